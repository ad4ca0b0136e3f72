#include "coremodel/PradelPlugins.h"

#include <cstring>

namespace pradel {

namespace {

constexpr uint32_t kPrefetchLines = 2;
constexpr uint32_t kLineSize = 64;

std::map<zt::ComponentRegistry*, PluginRegistrars*>& registrarsByRegistry() {
    static auto* all = new std::map<zt::ComponentRegistry*, PluginRegistrars*>;  // never destroyed: see of()
    return *all;
}

} // namespace

// Accepts every factory of its interface and keeps what the factory made.
template <class I>
class PluginRegistrars::Registrar : public zt::FactoryRegistrar<I> {
public:
    explicit Registrar(PluginRegistrars& owner) : owner_(owner) {}
    vuruvi::CAInterface* ObtainInterface(const char* name, vuruvi::if_rev_t minRev,
                                         vuruvi::if_rev_t* actualRev) override {
        if (!name || minRev != 0 || std::strcmp(name, I::IFNAME()) != 0)
            return nullptr;
        if (actualRev)
            *actualRev = 0;
        return this;
    }
    bool registerFactory(typename zt::FactoryPluginInterface<I>::Factory* factory, uint32_t, uint32_t,
                         uint32_t) override;

private:
    PluginRegistrars& owner_;
};

template <>
bool PluginRegistrars::Registrar<CPIPluginInterface>::registerFactory(
    zt::FactoryPluginInterface<CPIPluginInterface>::Factory* factory, uint32_t, uint32_t, uint32_t) {
    // A plug-in without a class file makes nothing: accepted, and no core gets a handler.
    if (CPIPluginInterface* made = factory ? factory->create() : nullptr) {
        owner_.cpiPlugins_.emplace_back(made);
        owner_.serveAll();
    }
    return factory != nullptr;
}

template <>
bool PluginRegistrars::Registrar<InstPrefetchPluginInterface>::registerFactory(
    zt::FactoryPluginInterface<InstPrefetchPluginInterface>::Factory* factory, uint32_t, uint32_t, uint32_t) {
    if (InstPrefetchPluginInterface* made = factory ? factory->create() : nullptr) {
        owner_.instPlugins_.emplace_back(made);
        owner_.serveAll();
    }
    return factory != nullptr;
}

template <>
bool PluginRegistrars::Registrar<DataPrefetchPluginInterface>::registerFactory(
    zt::FactoryPluginInterface<DataPrefetchPluginInterface>::Factory* factory, uint32_t, uint32_t, uint32_t) {
    if (DataPrefetchPluginInterface* made = factory ? factory->create() : nullptr) {
        owner_.dataPlugins_.emplace_back(made);
        owner_.serveAll();
    }
    return factory != nullptr;
}

// The cores execute nothing: every line is missing and prefetches go nowhere.
struct PluginRegistrars::Services : InstPrefetchServices, DataPrefetchServices {
    bool isPresent(uint64_t, uint32_t) override { return false; }
    void prefetch(uint64_t, uint32_t) override {}
    uint32_t getNumberOfLevels() override { return 1; }
    bool probe(uint64_t, uint64_t, uint32_t) override { return false; }
    void prefetch(uint64_t, uint64_t, uint32_t) override {}
};

PluginRegistrars::PluginRegistrars(zt::ComponentRegistry& registry)
    : registry_(registry),
      cpiRegistrar_(std::make_unique<Registrar<CPIPluginInterface>>(*this)),
      instRegistrar_(std::make_unique<Registrar<InstPrefetchPluginInterface>>(*this)),
      dataRegistrar_(std::make_unique<Registrar<DataPrefetchPluginInterface>>(*this)),
      services_(std::make_unique<Services>()) {
    const std::pair<const char*, vuruvi::CAInterface*> registrars[] = {
        {CPIPluginInterface::IFNAME(), cpiRegistrar_.get()},
        {InstPrefetchPluginInterface::IFNAME(), instRegistrar_.get()},
        {DataPrefetchPluginInterface::IFNAME(), dataRegistrar_.get()},
    };
    for (const auto& [name, registrar] : registrars)
        if (!registry_.getComponent(name))
            registry_.registerComponent(name, registrar);
}

PluginRegistrars::~PluginRegistrars() {
    while (!cores_.empty())
        removeCore(cores_.begin()->first);
    const std::pair<const char*, vuruvi::CAInterface*> registrars[] = {
        {CPIPluginInterface::IFNAME(), cpiRegistrar_.get()},
        {InstPrefetchPluginInterface::IFNAME(), instRegistrar_.get()},
        {DataPrefetchPluginInterface::IFNAME(), dataRegistrar_.get()},
    };
    for (const auto& [name, registrar] : registrars)
        if (registry_.getComponent(name) == registrar)
            registry_.unregisterComponent(name);
}

void PluginRegistrars::addCore(const void* core, const std::string& instancePath, const std::string& typeName,
                               uint32_t cluster, uint32_t coreIndex) {
    CoreHandlers& handlers = cores_[core];
    handlers.instancePath = instancePath;
    handlers.typeName = typeName;
    handlers.cluster = cluster;
    handlers.coreIndex = coreIndex;
    serve(handlers);
}

void PluginRegistrars::serveAll() {
    for (auto& [core, handlers] : cores_)
        serve(handlers);
}

// Gives the core a handler of every plug-in object it has none of yet.
void PluginRegistrars::serve(CoreHandlers& core) {
    for (size_t i = core.cpi.size(); i < cpiPlugins_.size(); ++i)
        core.cpi.push_back(cpiPlugins_[i]->CreateHandler(core.instancePath.c_str(), core.typeName.c_str()));
    for (size_t i = core.instruction.size(); i < instPlugins_.size(); ++i)
        core.instruction.push_back(instPlugins_[i]->createHandler(services_.get(), kPrefetchLines, 0, kLineSize));
    for (size_t i = core.data.size(); i < dataPlugins_.size(); ++i) {
        DataPrefetchHandlerInterface* handler = nullptr;
        if (dataPlugins_[i]->isBoundTo(core.cluster, 0, core.coreIndex))
            handler = dataPlugins_[i]->createHandler(services_.get());
        if (handler)
            handler->reset();
        core.data.push_back(handler);
    }
}

void PluginRegistrars::removeCore(const void* core) {
    auto found = cores_.find(core);
    if (found == cores_.end())
        return;
    CoreHandlers& handlers = found->second;
    for (size_t i = 0; i < handlers.cpi.size(); ++i)
        cpiPlugins_[i]->ReleaseHandler(handlers.cpi[i]);
    for (InstPrefetchHandlerInterface* handler : handlers.instruction)
        if (handler)
            handler->release();
    for (DataPrefetchHandlerInterface* handler : handlers.data) {
        if (!handler)
            continue;
        handler->release();  // prints the handler's statistics
        delete handler;
    }
    cores_.erase(found);
    if (cores_.empty()) {
        cpiPlugins_.clear();
        instPlugins_.clear();
        dataPlugins_.clear();
    }
}

const PluginRegistrars::CoreHandlers* PluginRegistrars::handlersOf(const void* core) const {
    auto found = cores_.find(core);
    return found == cores_.end() ? nullptr : &found->second;
}

PluginRegistrars& PluginRegistrars::of(zt::ComponentRegistry& registry) {
    PluginRegistrars*& slot = registrarsByRegistry()[&registry];
    if (!slot)
        slot = new PluginRegistrars(registry);
    return *slot;
}

} // namespace pradel
