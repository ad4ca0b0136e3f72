#include "platform/memories/RAMDevice.h"

#include "framework/component/Banner.h"
#include "framework/corvan/GeneratedDoviAdaptor.h"
#include "framework/debug/DoviBase.h"
#include "framework/devud/BusSlave.h"
#include "framework/devud/SlaveMemoryCheckpoint.h"
#include "platform/filters/FilterRows.h"
#include "vuruvi/DoviParameterInfo.h"

#include <limits>

namespace Tovo4_RD_Halvard_NMS {

namespace {

constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
constexpr char kType[] = "RAMDevice";

Component__RAMDevice& ram(zt::DescriptorComponent& c) { return static_cast<Component__RAMDevice&>(c); }

const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    // The bus slave is initialised first, so the set-up below reaches an initialised child.
    b.init = [](zt::DescriptorComponent& c) { ram(c).onInit(); };
    b.initPlacement = zt::Placement::AfterWalk;
    b.terminate = [](zt::DescriptorComponent& c) { ram(c).onTerminate(); };
    return b;
}();

zt::ComponentFactory* busSlaveFactory() { return pv::createBusSlaveFactory(); }

zt::ComponentDescriptor describe() {
    using zt::ParameterStorage;
    zt::ComponentDescriptor d;
    d.type = kType;
    d.description = "RAM device, can be dynamic or static ram.";
    PropertyValues properties{kType, d.description};
    properties.componentType = "Peripheral";
    properties.version = keepText(zt::versionText());
    properties.documentationFile = "../Docs/RAMDevice.html";
    d.properties = standardProperties(properties);
    const char* fillHelp = "initialise memory at start of simulation with alternating fill1, fill2 pattern";
    d.parameters = {
        {"size", vuruvi::DOVI_PARAM_INT, 0x100000000, kMin64, kMax64, "0x100000000", "Memory Size", false, false,
         0x1000001D, ParameterStorage::U64},
        {"fill1", vuruvi::DOVI_PARAM_INT, 0xDFDFDFCF, kMin64, kMax64, "0xdfdfdfcf",
         keepText(std::string("Fill pattern 1, ") + fillHelp), false, false, 0x10000025, ParameterStorage::U32},
        {"fill2", vuruvi::DOVI_PARAM_INT, 0xCFDFDFDF, kMin64, kMax64, "0xcfdfdfdf",
         keepText(std::string("Fill pattern 2, ") + fillHelp), false, false, 0x10000026, ParameterStorage::U32},
        {"enable_atomic_ops", vuruvi::DOVI_PARAM_BOOL, 0, kMin64, kMax64, "false", "Supports Atomic Operations",
         false, false, 0x10000027, ParameterStorage::Bool},
    };
    // Set-up and checkpoints go through the library's port class, debugger accesses through the
    // generated one; both reach the same port of the bus slave.
    d.ports = {{"devud", &zt::makePort<DEVud_93>},
               {"setup_control", &zt::makePort<pv::BusSlaveControl>, 0, true},
               {"control", &zt::makePort<DEVudSlaveControl_93>, 0, true}};
    d.children = {{"bus_slave", &busSlaveFactory, childFilterSettings(kType, "bus_slave"),
                   childFilter(kType, "bus_slave")}};
    d.connections = {{"devud", "bus_slave.devud_s"},
                     {"setup_control", "bus_slave.control"},
                     {"control", "bus_slave.control"}};
    d.behaviours = &kBehaviours;
    return d;
}

const zt::ComponentDescriptor kRAMDevice = describe();

// The bytes at an address as one of the slave's storage regions holds them.
zt::MemoryPage pageOf(uint8_t* bytes, uint64_t address, uint64_t end) {
    if (!bytes || end <= address)
        return {};
    return {bytes, end - address};
}

} // namespace

Component__RAMDevice::Component__RAMDevice(const std::string& instanceName, zt::SimulationContext* context,
                                           const zt::Params& params)
    : zt::DescriptorComponent(kRAMDevice, instanceName.c_str(), context, params),
      size_(static_cast<uint64_t>(intParameter("size"))),
      fill1_(static_cast<uint32_t>(intParameter("fill1"))),
      fill2_(static_cast<uint32_t>(intParameter("fill2"))),
      atomics_(boolParameter("enable_atomic_ops")),
      reads_(size_,
             [this](uint64_t address) {
                 uint64_t end = 0;
                 const uint8_t* bytes = control()[proto::DEVudSlaveControl::getReadStorage](address, &end);
                 return pageOf(const_cast<uint8_t*>(bytes), address, end);
             }),
      writes_(size_, [this](uint64_t address) {
          uint64_t end = 0;
          uint8_t* bytes = control()[proto::DEVudSlaveControl::getWriteStorage](address, &end);
          return pageOf(bytes, address, end);
      }) {}

Component__RAMDevice::~Component__RAMDevice() = default;

DEVudSlaveControl_93& Component__RAMDevice::control() {
    return *static_cast<DEVudSlaveControl_93*>(internalPort("control"));
}

void Component__RAMDevice::onInit() {
    auto& setup = *static_cast<pv::BusSlaveControl*>(internalPort("setup_control"));
    setup.setFillPattern(fill1_, fill2_);
    // A size of 0 stands for the whole 64-bit space, which a top of all ones reaches.
    const uint64_t top = size_ == 0 ? ~uint64_t(0) : size_;
    setup.setAccess(0, top, pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
    if (atomics_) {
        pv::slave_config_t options;
        options.pageServesFarAtomics = true;
        setup.configure(&options);
    }
    checkpoint_ = std::make_unique<DEVudSlaveMemoryCP>(dovi, &setup);
    if (dovi)
        dovi->interfaceRegistry().RegisterInterface("CheckpointInterface0", 0, checkpoint_.get());
}

void Component__RAMDevice::onTerminate() {
    if (dovi && checkpoint_)
        dovi->interfaceRegistry().UnregisterInterface("CheckpointInterface0");
    checkpoint_.reset();
}

zt::DebugMemoryBehaviours Component__RAMDevice::debugMemory(uint64_t* size) {
    *size = size_;
    return {this, &Component__RAMDevice::debugRead, &Component__RAMDevice::debugWrite};
}

int32_t Component__RAMDevice::debugRead(void* self, uint32_t space, uint32_t block, uint64_t offset, uint32_t units,
                                        uint64_t* values, bool sideEffects, const zt::DoviMemoryAccess& access) {
    return zt::MemoryDebugDelegates::unitRead(&static_cast<Component__RAMDevice*>(self)->reads_, space, block, offset,
                                              units, values, sideEffects, access);
}

int32_t Component__RAMDevice::debugWrite(void* self, uint32_t space, uint32_t block, uint64_t offset, uint32_t units,
                                         uint64_t* values, bool sideEffects, const zt::DoviMemoryAccess& access) {
    return zt::MemoryDebugDelegates::unitWrite(&static_cast<Component__RAMDevice*>(self)->writes_, space, block,
                                               offset, units, values, sideEffects, access);
}

zt::ComponentFactory* RAMDevice_ComponentFactoryClass_new() {
    return newGeneratedFactory<Component__RAMDevice, kRAMDevice>();
}

} // namespace Tovo4_RD_Halvard_NMS
