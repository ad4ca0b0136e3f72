#include "coremodel/PradelCore.h"

#include "coremodel/PradelFactory.h"
#include "coremodel/PradelPlugins.h"

#include "framework/component/ComponentFactory.h"
#include "framework/debug/DoviBase.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace pradel {

namespace {

constexpr uint32_t kPCRegister = 0;
constexpr uint32_t kMemorySpace = 0;

int32_t readUnit(void* object, uint32_t, uint32_t, uint64_t offset, uint32_t maus, uint64_t* values, bool,
                 const zt::DoviMemoryAccess&) {
    auto* core = static_cast<Core*>(object);
    for (uint32_t m = 0; m < maus; ++m) {
        uint8_t byte = 0;
        if (!core->debugRead(offset + m, &byte))
            return vuruvi::DOVI_STATUS_GeneralError;
        values[m] = byte;
    }
    return vuruvi::DOVI_STATUS_OK;
}

int32_t writeUnit(void* object, uint32_t, uint32_t, uint64_t offset, uint32_t maus, uint64_t* values, bool,
                  const zt::DoviMemoryAccess&) {
    auto* core = static_cast<Core*>(object);
    for (uint32_t m = 0; m < maus; ++m)
        if (!core->debugWrite(offset + m, static_cast<uint8_t>(values[m])))
            return vuruvi::DOVI_STATUS_GeneralError;
    return vuruvi::DOVI_STATUS_OK;
}

} // namespace

class CoreDovi : public zt::DoviBase {
public:
    CoreDovi(Core& core, zt::ComponentWithPorts* engine) : zt::DoviBase(core.getName(), engine), core_(core) {
        setTargetName(core.descriptor().type);
        setTargetVersion(kLibraryVersion);
        setPCRegister(kPCRegister);
        setHandledBreakpoints(1u << vuruvi::DOVI_BPT_PROGRAM);
        zt::DoviRegisterDelegates pc;
        pc.value = &core_.pc_;
        zt::DoviRegisterDescription description;
        description.name = "PC";
        description.groups = "Core";
        description.id = kPCRegister;
        description.bitsWide = 64;
        description.description = "Program counter";
        AddRegister(description, pc);
        AddMemorySpace("Memory", "Memory seen by the core's debug accesses", kMemorySpace, 8, ~uint64_t(0), true);
        if (zt::DoviMemoryBlock* block = addMemoryBlock(kMemorySpace, "Memory", "", 0xFFFF, 0, ~uint64_t(0), 0,
                                                        vuruvi::DOVI_MEM_ReadWrite, {1, 2, 4, 8})) {
            block->unitRead = {&core_, &readUnit};
            block->unitWrite = {&core_, &writeUnit};
        }
    }

    vuruvi::DoviReturn_t DoviGetInstructionCount(uint64_t* count) override {
        if (!count)
            return vuruvi::DOVI_STATUS_IllegalArgument;
        *count = core_.instructions_;
        return vuruvi::DOVI_STATUS_OK;
    }

    vuruvi::DoviReturn_t loadApplicationInSimThread(const char* fileName, bool, bool, const char*) override {
        if (!fileName)
            return vuruvi::DOVI_STATUS_IllegalArgument;
        if (script::isScriptFile(fileName))
            return core_.loadScript(fileName) ? vuruvi::DOVI_STATUS_OK : vuruvi::DOVI_STATUS_GeneralError;
        return core_.loadRawImage(fileName) ? vuruvi::DOVI_STATUS_OK : vuruvi::DOVI_STATUS_GeneralError;
    }

private:
    Core& core_;
};

Core::Core(const ModelType& type, const std::string& instanceName, zt::SimulationContext* context,
           const zt::Params& params)
    : zt::DescriptorComponent(descriptorOf(type), instanceName.c_str(), context, params),
      master_("busmaster", context), context_(context) {
    publishPort(type.coreBusPort, master_.devud_m);
    bus_ = master_.createTransactionGenerator();
    dovi = new CoreDovi(*this, context ? context->getSimulationEngine() : nullptr);
    dovi->markSetupComplete();
    // The core asks the plug-ins for its handlers: at once, or when a plug-in offers its factory
    // at the end of elaboration.
    vuruvi::CAInterface* global = context ? context->getGlobalInterfaceRegistry() : nullptr;
    if (auto* registry = global ? static_cast<zt::ComponentRegistry*>(
                                      global->ObtainInterface(zt::ComponentRegistry::IFNAME(), 0, nullptr))
                                : nullptr) {
        const std::string path = getHierarchicalName();
        const size_t digits = path.find_last_not_of("0123456789");
        const std::string index = digits == std::string::npos ? path : path.substr(digits + 1);
        plugins_ = &PluginRegistrars::of(*registry);
        plugins_->addCore(this, path, type.typeName, 0, index.empty() ? 0 : uint32_t(std::stoul(index.substr(0, 6))));
    }
}

Core::~Core() {
    runner_.reset();
    if (plugins_)
        plugins_->removeCore(this);
    delete bus_;
    bus_ = nullptr;
}

bool Core::debugRead(uint64_t address, uint8_t* byte) { return bus_ && bus_->read8(address, byte, true); }

bool Core::debugWrite(uint64_t address, uint8_t byte) {
    return bus_ && bus_->write(address, 0, &byte, true, nullptr);
}

bool Core::loadRawImage(const std::string& fileName) {
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        return false;
    std::vector<char> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (size_t offset = 0; offset < image.size(); ++offset)
        if (!debugWrite(offset, static_cast<uint8_t>(image[offset])))
            return false;
    pc_ = 0;
    return true;
}

} // namespace pradel

namespace pradel {

namespace {

int32_t widthLog2(uint32_t bytes) { return bytes == 1 ? 0 : bytes == 2 ? 1 : bytes == 4 ? 2 : 3; }

} // namespace

bool Core::busRead(uint64_t address, uint32_t bytes, uint64_t& value) {
    value = 0;
    return bus_ && bus_->read(address, widthLog2(bytes), &value, false, nullptr);
}

bool Core::busWrite(uint64_t address, uint32_t bytes, uint64_t value) {
    return bus_ && bus_->write(address, widthLog2(bytes), &value, false, nullptr);
}

void Core::report(int32_t level, const std::string& text) { zt::DescriptorComponent::report(level, getName() + ": " + text); }

void Core::requestStop() {
    if (dovi)
        dovi->requestSimulationStop();
}

void Core::requestShutdown() {
    if (dovi)
        dovi->requestSimShutdown();
}

bool Core::loadScript(const std::string& fileName) {
    script::Script parsed;
    std::string error;
    if (!script::load(fileName, parsed, error)) {
        report(zt::kSeverityError, error);
        return false;
    }
    if (!runner_)
        runner_ = std::make_unique<script::Runner>(
            static_cast<script::Host&>(*this), zt::getSchedulerInterface(context_, "pradel::Core", getName()), getName() + ".script");
    runner_->setScript(std::move(parsed));
    // Loaded after the reset (a debugger's load): it starts now.
    if (resetDone_)
        runner_->start();
    return true;
}

void Core::atInit(zt::DescriptorComponent& component) {
    auto& core = static_cast<Core&>(component);
    if (core.parameterId("script") != 0 && !core.stringParameter("script").empty())
        core.loadScript(core.stringParameter("script"));
}

void Core::atReset(zt::DescriptorComponent& component, int32_t) {
    auto& core = static_cast<Core&>(component);
    core.resetDone_ = true;
    if (core.runner_)
        core.runner_->start();
}

void Core::atTerminate(zt::DescriptorComponent& component) {
    auto& core = static_cast<Core&>(component);
    if (core.runner_)
        core.runner_->cancel();
}

} // namespace pradel
