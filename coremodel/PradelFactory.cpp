#include "coremodel/PradelFactory.h"

#include "coremodel/PradelCore.h"
#include "framework/component/StandardPorts.h"
#include "framework/corvan/DebugDescriptions.h"
#include "framework/corvan/DescriptorComponent.h"
#include "vuruvi/Dovi.h"

#include <string>
#include <vector>

#include <exception>

namespace pradel {

const char kLibraryVersion[] = "2.1.0";

namespace {

// The distributor keeps the level of every interrupt input it is given: a bit per shared line
// and per private element, 1 while the line is Set. A debugger reads them as registers.
class Distributor : public zt::DescriptorComponent {
public:
    Distributor(const ModelType& type, const std::string& instanceName, zt::SimulationContext* context,
                const zt::Params& params)
        : zt::DescriptorComponent(descriptorOf(type), instanceName.c_str(), context, params) {
        lines_.reserve(kSpis + kInterfaces * kPpis);
        for (uint32_t n = 0; n < kSpis; ++n)
            listen("spi_in[" + std::to_string(n) + "]", &spi_[n / 32], n % 32);
        for (uint32_t cpu = 0; cpu < kInterfaces; ++cpu)
            for (uint32_t j = 0; j < kPpis; ++j)
                listen("ppi_in_" + std::to_string(cpu) + "[" + std::to_string(j) + "]", &ppi_[cpu], j);
    }

    static void describeRegisters(zt::DescriptorComponent& c, zt::DebugRegisterTables& tables) {
        auto& self = static_cast<Distributor&>(c);
        auto add = [&](const std::string& name, const std::string& description, uint32_t id, uint32_t bits) {
            zt::DoviRegisterDescription d;
            d.name = name;
            d.groups = "Levels";
            d.id = id;
            d.bitsWide = bits;
            d.description = description;
            d.attribute = vuruvi::DOVI_REG_READ_ONLY;
            tables.registers.push_back({d, true});
            zt::DoviRegisterDelegates delegates;
            delegates.wordRead = {&self, &Distributor::readLevels};
            tables.delegates.push_back(delegates);
        };
        for (uint32_t w = 0; w < kSpis / 32; ++w)
            add("SPI_LEVEL" + std::to_string(w), "Levels of spi_in " + std::to_string(32 * w) + " upwards, bit 0 first",
                w, 32);
        for (uint32_t cpu = 0; cpu < kInterfaces; ++cpu)
            add("PPI_LEVEL" + std::to_string(cpu), "Levels of ppi_in_" + std::to_string(cpu) + ", bit j for element j",
                kSpis / 32 + cpu, kPpis);
    }

private:
    static constexpr uint32_t kSpis = 960, kInterfaces = 32, kPpis = 16;

    struct Line {
        uint32_t* word;
        uint32_t bit;
        void set(zt::Signal::State state) {
            if (state == zt::Signal::Set)
                *word |= 1u << bit;
            else
                *word &= ~(1u << bit);
        }
    };

    void listen(const std::string& port, uint32_t* word, uint32_t bit) {
        auto* signal = dynamic_cast<zt::Signal*>(lookupPort(port));
        if (!signal)
            return;
        lines_.push_back({word, bit});
        signal->setValue.bind<&Line::set>(&lines_.back());
    }

    static vuruvi::DoviReturn_t readLevels(void* object, uint32_t id, uint64_t* words, bool) {
        auto& self = *static_cast<Distributor*>(object);
        *words = id < kSpis / 32 ? self.spi_[id] : self.ppi_[id - kSpis / 32];
        return vuruvi::DOVI_STATUS_OK;
    }

    uint32_t spi_[kSpis / 32] = {};
    uint32_t ppi_[kInterfaces] = {};
    std::vector<Line> lines_;
};

} // namespace

zt::ComponentBase* ComponentFactory::instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                                 const zt::Params& params) {
    if (type_.coreBusPort)
        return new Core(type_, instanceName, context, params);
    if (type_.recordsInterrupts)
        return new Distributor(type_, instanceName, context, params);
    return new zt::DescriptorComponent(descriptorOf(type_), instanceName.c_str(), context, params);
}

void describeDistributorRegisters(zt::DescriptorComponent& component, zt::DebugRegisterTables& tables) {
    Distributor::describeRegisters(component, tables);
}

LibraryCoreFactory::LibraryCoreFactory(const ModelType& type) : factory_(new ComponentFactory(type)) {
    for (uint32_t index = 0; index < factory_->getNumberOfTargetInfos(); ++index) {
        zt::ComponentFactory::TargetEntry entry = *factory_->getTargetInfo(index);
        auto info = std::make_unique<vuruvi::DoviTargetInfo_t>(*entry.targetInfo);
        vuruvi::setDoviText(info->instanceName, entry.instancePath.c_str());
        entry.targetInfo = info.get();
        infos_.push_back(std::move(info));
        entries_.push_back(entry);
    }
}

LibraryCoreFactory::~LibraryCoreFactory() { factory_->release(); }

void LibraryCoreFactory::destroy(uint32_t flags) {
    if (flags & 1)
        delete this;
    else
        this->~LibraryCoreFactory();
}

const zt::ComponentFactory::TargetEntry* LibraryCoreFactory::getTargetInfo(uint32_t index) {
    return index < entries_.size() ? &entries_[index] : nullptr;
}

int32_t LibraryCoreFactory::instantiate(zt::ComponentBase** component, const std::string& instanceName,
                                        zt::SimulationContext* context, const zt::Params& params,
                                        std::string& error) {
    try {
        *component = factory_->instantiate(instanceName, context, params);
        return 0;
    } catch (const std::exception& e) {
        error = e.what();
    }
    *component = nullptr;
    return 1;
}

int32_t makeFactory(const char* modelName, CoreFactory** factory, std::string* error) {
    const ModelType* type = modelName ? findModelType(modelName) : nullptr;
    if (!type) {
        if (error)
            *error = std::string("Unknown core model '") + (modelName ? modelName : "") + "'\n";
        return 1;
    }
    *factory = new LibraryCoreFactory(*type);
    return 0;
}

} // namespace pradel
