#include "platform/socperiph/RandomNumberGenerator.h"

#include "framework/devud/BusSlave.h"
#include "platform/filters/FilterRows.h"
#include "platform/peripherals/DebugView.h"
#include "vuruvi/Dovi.h"

#include <ctime>
#include <vector>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using Rng = Component__RandomNumberGenerator;

constexpr const char* kType = "RandomNumberGenerator";
constexpr IdentificationBytes kIdentification{0x04, {0xAA, 0xB0, 0x2B, 0x00}};
constexpr uint32_t kStatus = 0x010, kIntMask = 0x014, kOscTime = 0x018, kControl = 0x01C;
constexpr uint32_t kEnableTrng = 1, kClearOutput = 2;

Rng& rng(zt::DescriptorComponent& c) { return static_cast<Rng&>(c); }

// Both after the child's: the registers are cleared again once the bus slave is reset.
const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = [](zt::DescriptorComponent& c) { rng(c).onInit(); };
    b.reset = [](zt::DescriptorComponent& c, int32_t) { rng(c).onReset(); };
    b.initPlacement = zt::Placement::AfterWalk;
    b.resetPlacement = zt::Placement::AfterWalk;
    b.debugRegisters = [](zt::DescriptorComponent& c, zt::DebugRegisterTables& t) { rng(c).describeRegisters(t); };
    return b;
}();

zt::ComponentFactory* busSlaveFactory() { return pv::createBusSlaveFactory(); }

zt::ComponentDescriptor describe() {
    using vuruvi::DOVI_PARAM_INT;
    using zt::ParameterStorage;
    zt::ComponentDescriptor d;
    d.type = kType;
    d.description = "Random Number Generator unit";
    d.properties = standardProperties({kType, d.description, "Peripheral"});
    d.parameters = {
        {"diagnostics", DOVI_PARAM_INT, 0, 0, 4, "0", "Diagnostics", false, true, 0x10000001, ParameterStorage::U32},
        {"seed", DOVI_PARAM_INT, 0, 0, 0xFFFFFFFF, "0", "Random number seed", false, false, 0x1000016B,
         ParameterStorage::U32},
    };
    d.ports = {{"devud_s", &zt::makePort<DEVud_93>},
               {"RNG_intr", &zt::makePort<Signal_93>},
               {"device", &zt::makePort<pv::Device>, 0, true}};
    d.children = {{"pvbusslave", &busSlaveFactory, childFilterSettings(kType, "pvbusslave"),
                   childFilter(kType, "pvbusslave")}};
    d.connections = {{"devud_s", "pvbusslave.devud_s"}, {"pvbusslave.device", "device"}};
    d.behaviours = &kBehaviours;
    return d;
}

const zt::ComponentDescriptor kRandomNumberGenerator = describe();

constexpr uint32_t ro = vuruvi::DOVI_REG_READ_ONLY, rw = vuruvi::DOVI_REG_READ_WRITE,
                   wo = vuruvi::DOVI_REG_WRITE_ONLY;
const std::vector<DebugViewRow> kView = {
    {"OUTPUT_0", 0x000, "RNG Output bits 31:0", ro},   {"OUTPUT_1", 0x004, "RNG Output bits 63:32", ro},
    {"OUTPUT_2", 0x008, "RNG Output bits 95:64", ro},  {"OUTPUT_3", 0x00C, "RNG Output bits 127:96", ro},
    {"STATUS", kStatus, "Status", rw},                 {"INTMASK", kIntMask, "Interrupt Mask", rw},
    {"OSC_TIME", kOscTime, "Oscillation Time", rw},    {"CONTROL", kControl, "Control", wo},
};

} // namespace

uint64_t Component__RandomNumberGenerator::hostCalendarSeconds() { return static_cast<uint64_t>(std::time(nullptr)); }

Component__RandomNumberGenerator::Component__RandomNumberGenerator(const std::string& instanceName,
                                                                   zt::SimulationContext* context,
                                                                   const zt::Params& params)
    : zt::DescriptorComponent(kRandomNumberGenerator, instanceName.c_str(), context, params),
      messages_(*this),
      access_(zt::registers::DeviceRegisters::of<Rng, &Rng::readRegister, &Rng::writeRegister>(*this)),
      delegates_(zt::registers::DeviceRegisters::of<Rng, &Rng::readRegister, &Rng::writeRegister>(*this)) {
    messages_.setDiagnostics(intParameter("diagnostics"));
    access_.serve(*static_cast<pv::Device*>(internalPort("device")));
}

Component__RandomNumberGenerator::~Component__RandomNumberGenerator() = default;

void Component__RandomNumberGenerator::onInit() {
    messages_.setDiagnostics(intParameter("diagnostics"));
    const uint32_t seed = static_cast<uint32_t>(intParameter("seed"));
    generator_.seed(seed != 0 ? seed : static_cast<uint32_t>(calendarClock()));
}

void Component__RandomNumberGenerator::onReset() {
    output_ = {};
    status_ = intMask_ = oscTime_ = 0;
    drive(false);
}

uint32_t Component__RandomNumberGenerator::readRegister(uint32_t offset) {
    messages_.traceRead(offset);
    uint32_t value = 0;
    if (offset < kStatus && offset % 4 == 0)
        return output_[offset / 4];
    switch (offset) {
    case kStatus: return status_;
    case kIntMask: return intMask_;
    case kOscTime: return oscTime_;
    case kControl: return 0;
    default: break;
    }
    if (kIdentification.read(offset, value))
        return value;
    messages_.invalidRead(offset);
    return 0;
}

void Component__RandomNumberGenerator::writeRegister(uint32_t offset, uint32_t value) {
    messages_.traceWrite(offset, value);
    switch (offset) {
    case kStatus:
        if (value & 1)
            clearOutput();
        return;
    case kIntMask: intMask_ = value & 1; return;
    case kOscTime: oscTime_ = value; return;
    case kControl:
        if (value & kEnableTrng) {
            for (uint32_t& word : output_)
                word = static_cast<uint32_t>(generator_());
            status_ = 1;
            if (intMask_)
                drive(true);
        }
        if (value & kClearOutput)
            clearOutput();
        return;
    default: messages_.ignoredWrite(offset, value);
    }
}

void Component__RandomNumberGenerator::clearOutput() {
    output_ = {};
    status_ = 0;
    if (intMask_)
        drive(false);
}

void Component__RandomNumberGenerator::drive(bool set) {
    auto& setValue = portAs<Signal_93>(*this, "RNG_intr")[proto::Signal::setValue];
    if (setValue.isBound())
        setValue(set ? zt::Signal::Set : zt::Signal::Clear);
}

void Component__RandomNumberGenerator::describeRegisters(zt::DebugRegisterTables& tables) {
    describeDebugView(tables, kView, delegates_);
}

zt::ComponentFactory* RandomNumberGenerator_ComponentFactoryClass_new() {
    return newGeneratedFactory<Component__RandomNumberGenerator, kRandomNumberGenerator>();
}

} // namespace Tovo4_RD_Halvard_NMS
