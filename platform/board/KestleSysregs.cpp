#include "platform/board/KestleSysregs.h"

#include "framework/devud/BusSlave.h"
#include "framework/timing/ClockTimer.h"
#include "vuruvi/Dovi.h"

namespace Tovo4_RD_Halvard_NMS {

namespace {

using zt::registers::Report;
using zt::registers::Refusal;
using zt::registers::Row;
using zt::registers::Sink;
using Sysregs = Component__Kestle_sysregs;

constexpr uint32_t kIdentity = 0x0262F100;
constexpr uint32_t kSysId = 0x000, kLed = 0x008, kFlags = 0x030, kNonVolatileFlags = 0x038, kFlash = 0x04C;
constexpr uint32_t k24MHz = 24000000, k100Hz = 100;

// Offsets nobody decodes, and registers read or written the wrong way, are neither errors nor
// silent: reads give 0 and writes do nothing, each with its message.
zt::registers::ReportPolicy reports() {
    const Report invalidRead{"{path}: read from invalid address 0x{offset3}: RAZ \n", -1, Sink::ComponentMessage,
                             zt::registers::kInfo};
    const Report ignoredWrite{"{path}: write of 0x{value} to 0x{offset} ignored\n", -1, Sink::ComponentMessage,
                              zt::registers::kWarning};
    zt::registers::ReportPolicy policy;
    for (Refusal kind : {Refusal::Unimplemented, Refusal::WrongDirection}) {
        policy.refusedReads[static_cast<uint32_t>(kind)] = invalidRead;
        policy.refusedWrites[static_cast<uint32_t>(kind)] = ignoredWrite;
    }
    policy.everyRead = {"{path}: read from 0x{offset}\n", 3, Sink::ComponentMessage, zt::registers::kInfo};
    policy.everyWrite = {"{path}: write of 0x{value} to address 0x{offset}\n", 3, Sink::ComponentMessage,
                         zt::registers::kInfo};
    return policy;
}
const zt::registers::ReportPolicy kReports = reports();

// The non-volatile flag bits that are interrupt lines, in the order they are driven.
const struct {
    uint32_t bit;
    const char* port;
    const char* source;
} kInterrupts[] = {
    {3, "ethernet_irq", "ethernet"}, {4, "usb_irq", "USB"},         {6, "rtcc_irq", "RTCC"},
    {11, "tile1_irq", "Tile1"},      {12, "pb_irq", "push-button"},
};

// The debugger's view differs from the bus map: the MAC words are not shown, the audio words
// are shown but not decoded.
const struct {
    const char* name;
    uint32_t offset;
    const char* description;
    bool readOnly;
} kView[] = {
    {"SYS_ID", 0x0000, "", false},
    {"SYS_LED", 0x0008, "", false},
    {"SYS_100HZ", 0x0024, "SYS_100HZ", true},
    {"SYS_FLAGSSET", 0x0030, "", false},
    {"SYS_FLAGSCLR", 0x0034, "", false},
    {"SYS_NVFLAGSSET", 0x0038, "", false},
    {"SYS_NVFLAGSCLR", 0x003C, "", false},
    {"SYS_MCI", 0x0048, "", false},
    {"SYS_FLASH", 0x004C, "", false},
    {"SYS_24MHZ", 0x005C, "SYS_24MHZ", true},
    {"I2S_CH0_LEFT_WORD_OFFSET", 0xF000, "", false},
    {"I2S_CH0_RIGHT_WORD_OFFSET", 0xF004, "", false},
    {"I2S_CH1_LEFT_WORD_OFFSET", 0xF008, "", false},
    {"I2S_CH1_RIGHT_WORD_OFFSET", 0xF00C, "", false},
    {"I2S_CH2_LEFT_WORD_OFFSET", 0xF010, "", false},
    {"I2S_CH2_RIGHT_WORD_OFFSET", 0xF014, "", false},
    {"I2S_CH3_LEFT_WORD_OFFSET", 0xF018, "", false},
    {"I2S_CH3_RIGHT_WORD_OFFSET", 0xF01C, "", false},
};

// Instance paths in messages start below the top component.
std::string pathBelowTop(const std::string& name) {
    const size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

Sysregs& sysregs(zt::DescriptorComponent& c) { return static_cast<Sysregs&>(c); }

const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = [](zt::DescriptorComponent& c) { sysregs(c).onInit(); };
    b.reset = [](zt::DescriptorComponent& c, int32_t) { sysregs(c).onReset(); };
    b.initPlacement = zt::Placement::AfterWalk;
    b.resetPlacement = zt::Placement::AfterWalk;
    b.debugRegisters = [](zt::DescriptorComponent& c, zt::DebugRegisterTables& t) { sysregs(c).describeRegisters(t); };
    return b;
}();

zt::ComponentFactory* busSlaveFactory() { return pv::createBusSlaveFactory(); }

zt::ComponentDescriptor describe() {
    zt::ComponentDescriptor d;
    d.type = "Kestle_sysregs";
    d.description = "IOFPGA system register unit";
    d.properties = standardProperties({d.type, d.description, "Peripheral"});
    d.parameters = {
        {"diagnostics", vuruvi::DOVI_PARAM_INT, 0, 0, 4, "0", "Diagnostics", false, false, 0x10000001,
         zt::ParameterStorage::U32},
        {"rev", vuruvi::DOVI_PARAM_INT, 0, 0, 3, "0", "Board revision", false, false, 0x1000002D,
         zt::ParameterStorage::U32},
        {"pcie_mac", vuruvi::DOVI_PARAM_INT, 0x0002F7000001, 0, 0xFFFFFFFFFFFF, "0x0002f7000001", "PCIe MAC address",
         false, false, 0x1000002E, zt::ParameterStorage::U64},
    };
    d.ports = {
        {"devud", &zt::makePort<DEVud_93>},
        {"clock_24Mhz", &zt::makePort<ClockSignal_93>},
        {"clock_100Hz", &zt::makePort<ClockSignal_93>},
        {"mmc_presence", &zt::makePort<StateSignal_93>},
        {"ethernet_irq", &zt::makePort<Signal_93>},
        {"usb_irq", &zt::makePort<Signal_93>},
        {"rtcc_irq", &zt::makePort<Signal_93>},
        {"tile1_irq", &zt::makePort<Signal_93>},
        {"pb_irq", &zt::makePort<Signal_93>},
        {"device", &zt::makePort<pv::Device>, 0, true},
        {"callback_24mhz", &zt::makePort<TimerCallback_93>, 0, true},
        {"callback_100Hz", &zt::makePort<TimerCallback_93>, 0, true},
        {"control_24mhz", &zt::makePort<TimerControl_93>, 0, true},
        {"control_100Hz", &zt::makePort<TimerControl_93>, 0, true},
    };
    d.children = {{"pvbusslave", &busSlaveFactory, {}},
                  {"timer_24mhz", &zt::createClockTimerFactory, {}},
                  {"timer_100Hz", &zt::createClockTimerFactory, {}}};
    d.connections = {{"devud", "pvbusslave.devud_s"},
                     {"pvbusslave.device", "device"},
                     {"clock_24Mhz", "timer_24mhz.clk_in"},
                     {"clock_100Hz", "timer_100Hz.clk_in"},
                     {"timer_24mhz.timer_callback", "callback_24mhz"},
                     {"timer_100Hz.timer_callback", "callback_100Hz"},
                     {"control_24mhz", "timer_24mhz.timer_control"},
                     {"control_100Hz", "timer_100Hz.timer_control"}};
    d.behaviours = &kBehaviours;
    return d;
}

const zt::ComponentDescriptor kSysregs = describe();

} // namespace

// Flags and non-volatile flags are plain stored words: only construction clears them, so they
// keep their values over a reset.
const Row<Sysregs> Sysregs::kRegisters[12] = {
    Row<Sysregs>(kSysId, "SYS_ID").ro(),
    Row<Sysregs>(kLed, "SYS_LED").mask(0xFF),
    Row<Sysregs>(0x024, "SYS_100HZ").ro().onRead(&Sysregs::read100Hz),
    Row<Sysregs>(kFlags, "SYS_FLAGSSET").set(),
    Row<Sysregs>(0x034, "SYS_FLAGSCLR").wo().onWrite(&Sysregs::clearFlags),
    Row<Sysregs>(kNonVolatileFlags, "SYS_NVFLAGSSET").set().onWrite(&Sysregs::setNonVolatileFlags),
    Row<Sysregs>(0x03C, "SYS_NVFLAGSCLR").wo().onWrite(&Sysregs::clearNonVolatileFlags),
    Row<Sysregs>(0x048, "SYS_MCI").ro().onRead(&Sysregs::readCardPresent),
    Row<Sysregs>(kFlash, "SYS_FLASH").mask(0x1),
    Row<Sysregs>(0x05C, "SYS_24MHZ").ro().onRead(&Sysregs::read24MHz),
    Row<Sysregs>(0x074, "PCIE_MAC_LOW").ro().hidden().onRead(&Sysregs::readMacLow),
    Row<Sysregs>(0x078, "PCIE_MAC_HIGH").ro().hidden().onRead(&Sysregs::readMacHigh),
};

Component__Kestle_sysregs::Component__Kestle_sysregs(const std::string& instanceName, zt::SimulationContext* context,
                                                     const zt::Params& params)
    : zt::DescriptorComponent(kSysregs, instanceName.c_str(), context, params),
      path_(pathBelowTop(getHierarchicalName())),
      registers_(*this, kRegisters, {path_, zt::registers::kWordsOnly, &kReports}),
      access_(zt::registers::DeviceRegisters::of<Sysregs, &Sysregs::readRegister, &Sysregs::writeRegister>(*this)),
      delegates_(zt::registers::DeviceRegisters::of<Sysregs, &Sysregs::readRegister, &Sysregs::writeRegister>(*this)) {
    registers_.setMessageSink(
        [this](uint32_t severity, const std::string& text) { message(text, static_cast<int32_t>(severity)); });
    access_.serve(*static_cast<pv::Device*>(internalPort("device")));
    static_cast<TimerCallback_93&>(*internalPort("callback_24mhz"))[proto::TimerCallback::signal]
        .bind<&Sysregs::expired24MHz>(this);
    static_cast<TimerCallback_93&>(*internalPort("callback_100Hz"))[proto::TimerCallback::signal]
        .bind<&Sysregs::expired100Hz>(this);
    portAs<StateSignal_93>(*this, "mmc_presence")[proto::StateSignal::setValue].bind<&Sysregs::setCardPresent>(this);
}

Component__Kestle_sysregs::~Component__Kestle_sysregs() = default;

uint32_t Component__Kestle_sysregs::readRegister(uint32_t offset) {
    registers_.setDiagnostics(diagnostics());
    uint64_t value = 0;
    registers_.guardedRead(offset, 2, value, false);
    return static_cast<uint32_t>(value);
}

void Component__Kestle_sysregs::writeRegister(uint32_t offset, uint32_t value) {
    registers_.setDiagnostics(diagnostics());
    registers_.guardedWrite(offset, 2, value, false);
}

uint32_t Component__Kestle_sysregs::remaining(const char* controlPort) {
    auto& remaining = static_cast<TimerControl_93&>(*internalPort(controlPort))[proto::TimerControl::remaining];
    return remaining.isBound() ? remaining() : 0;
}

// Ticks of the timer's clock since reset: the periods already counted, plus the part of the
// current period that has passed.
uint64_t Component__Kestle_sysregs::read100Hz(const RegisterAccess&) {
    return uint32_t(period100Hz_ + total100Hz_ - remaining("control_100Hz"));
}

uint64_t Component__Kestle_sysregs::read24MHz(const RegisterAccess&) {
    return uint32_t(period24MHz_ + total24MHz_ - remaining("control_24mhz"));
}

uint64_t Component__Kestle_sysregs::readMacLow(const RegisterAccess&) {
    return static_cast<uint32_t>(intParameter("pcie_mac"));
}

uint64_t Component__Kestle_sysregs::readMacHigh(const RegisterAccess&) {
    return (static_cast<uint64_t>(intParameter("pcie_mac")) >> 32) & 0xFFFF;
}

uint32_t Component__Kestle_sysregs::expired24MHz() {
    total24MHz_ += period24MHz_;
    return period24MHz_;
}

uint32_t Component__Kestle_sysregs::expired100Hz() {
    total100Hz_ += period100Hz_;
    return period100Hz_;
}

void Component__Kestle_sysregs::clearFlags(const RegisterAccess& access) {
    registers_.at(kFlags) &= ~access.written;
}

void Component__Kestle_sysregs::setNonVolatileFlags(const RegisterAccess& access) {
    updateInterrupts(static_cast<uint32_t>(access.previous), static_cast<uint32_t>(access.value));
}

void Component__Kestle_sysregs::clearNonVolatileFlags(const RegisterAccess& access) {
    uint64_t& flags = registers_.at(kNonVolatileFlags);
    const uint32_t before = static_cast<uint32_t>(flags);
    flags &= ~access.written;
    updateInterrupts(before, static_cast<uint32_t>(flags));
}

// Only a bit that changed drives its line, so writing the same value again is silent.
void Component__Kestle_sysregs::updateInterrupts(uint32_t before, uint32_t after) {
    for (const auto& line : kInterrupts) {
        const bool now = (after >> line.bit) & 1;
        if (now == bool((before >> line.bit) & 1))
            continue;
        if (diagnostics() != 0)
            message(path_ + (now ? " raising " : " lowering ") + line.source + " interrupt\n",
                    zt::registers::kInfo);
        auto& setValue = portAs<Signal_93>(*this, line.port)[proto::Signal::setValue];
        if (setValue.isBound())
            setValue(now ? zt::Signal::Set : zt::Signal::Clear);
    }
}

void Component__Kestle_sysregs::setCardPresent(zt::Signal::State state) {
    cardPresent_ = state == zt::Signal::Set;
    if (diagnostics() >= 2)
        message(path_ + ": mmc_present set to " + (cardPresent_ ? "1" : "0") + "\n", zt::registers::kInfo);
}

void Component__Kestle_sysregs::setIdentity() {
    registers_.at(kSysId) = (uint32_t(intParameter("rev")) << 28) | kIdentity;
}

void Component__Kestle_sysregs::onInit() {
    cardPresent_ = false;
    registers_.at(kFlash) = 0;
    setIdentity();
}

// Runs after the children's reset, so the timers are armed after they were cleared.
void Component__Kestle_sysregs::onReset() {
    registers_.at(kLed) = 0;
    total24MHz_ = 0;
    total100Hz_ = 0;
    period24MHz_ = k24MHz;
    period100Hz_ = k100Hz;
    for (const auto& [port, period] : {std::pair{"control_24mhz", k24MHz}, std::pair{"control_100Hz", k100Hz}}) {
        auto& set = static_cast<TimerControl_93&>(*internalPort(port))[proto::TimerControl::set];
        if (set.isBound())
            set(period);
    }
    setIdentity();
}

// Each register of the view reads and writes through the register routines, so a debugger sees
// and does exactly what software does, messages and interrupts included.
void Component__Kestle_sysregs::describeRegisters(zt::DebugRegisterTables& tables) {
    for (const auto& row : kView) {
        zt::DoviRegisterDescription description;
        description.name = row.name;
        description.groups = "Default";
        description.id = row.offset;
        description.description = row.description;
        description.attribute = row.readOnly ? vuruvi::DOVI_REG_READ_ONLY : vuruvi::DOVI_REG_READ_WRITE;
        tables.registers.push_back({description, true});
        tables.delegates.push_back(delegates_.delegates());
    }
}

zt::ComponentFactory* Kestle_sysregs_ComponentFactoryClass_new() {
    return newGeneratedFactory<Component__Kestle_sysregs, kSysregs>();
}

} // namespace Tovo4_RD_Halvard_NMS
