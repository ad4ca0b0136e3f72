#include "platform/peripherals/Watchdog.h"

#include "framework/component/Banner.h"
#include "framework/debug/DoviBase.h"
#include "framework/devud/BusSlave.h"
#include "framework/timing/ClockTimer.h"
#include "platform/ClockTimerThread.h"
#include "platform/filters/FilterRows.h"
#include "platform/peripherals/DebugView.h"
#include "vuruvi/Dovi.h"

#include <limits>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using zt::registers::Row;
using Watchdog = WatchdogComponent;

constexpr uint32_t kLockOffset = 0xC00;
// The key software writes to unlock; every other value locks.
constexpr uint32_t kUnlockKey = 0x7E3B9D24;
constexpr uint64_t kCorletId[] = {0x0D, 0xF0, 0x05, 0xB1};

const WatchdogType kDX870{"DX870_Watchdog", "Vyx Watchdog Module(DX870)", "SystemIP", true, "DX870_WDOG_", true,
                          {0x70, 0x68, 0x15, 0x00, 0x00}, false, false, &ClockTimerThread_ComponentFactoryClass_new};
const WatchdogType kHulmo{"Hulmo_Watchdog", "Vyx Watchdog Module", "Peripheral", false, "Hulmo_WDOG_", false,
                          {0x24, 0xD8, 0x1A, 0x00, 0x04}, true, true, &zt::createClockTimerFactory};

Watchdog& watchdog(zt::DescriptorComponent& c) { return static_cast<Watchdog&>(c); }

// Both run after the children's: the timer is set or cancelled once its child is reset.
const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = [](zt::DescriptorComponent& c) { watchdog(c).onInit(); };
    b.reset = [](zt::DescriptorComponent& c, int32_t) { watchdog(c).onReset(); };
    b.initPlacement = zt::Placement::AfterWalk;
    b.resetPlacement = zt::Placement::AfterWalk;
    b.debugRegisters = [](zt::DescriptorComponent& c, zt::DebugRegisterTables& t) {
        watchdog(c).describeRegisters(t);
    };
    return b;
}();

zt::ComponentFactory* busSlaveFactory() { return pv::createBusSlaveFactory(); }

zt::ComponentDescriptor describe(const WatchdogType& type) {
    zt::ComponentDescriptor d;
    d.type = type.type;
    d.description = type.description;
    PropertyValues properties{type.type, type.description, type.category};
    if (type.productVersion)
        properties.version = keepText(zt::versionText());
    d.properties = standardProperties(properties);
    d.parameters = {{"simhalt", vuruvi::DOVI_PARAM_BOOL, 0, std::numeric_limits<int64_t>::min(),
                     std::numeric_limits<int64_t>::max(), "false", "Halt on reset.", true, false, 0x1000004C,
                     zt::ParameterStorage::Bool}};
    d.ports = {{"irq_out", &zt::makePort<Signal_93>},
               {"reset_out", &zt::makePort<Signal_93>},
               {"clk_in", &zt::makePort<ClockSignal_93>},
               {"devud_s", &zt::makePort<DEVud_93>},
               {"reset_in", &zt::makePort<Signal_93>},
               {"device", &zt::makePort<pv::Device>, 0, true},
               {"timer_callback", &zt::makePort<TimerCallback_93>, 0, true},
               {"timer_control", &zt::makePort<TimerControl_93>, 0, true}};
    d.children = {
        {"busslave", &busSlaveFactory, childFilterSettings(type.type, "busslave"), childFilter(type.type, "busslave")},
        {"clocktimer", type.clockTimer, {}}};
    d.connections = {{"devud_s", "busslave.devud_s"},
                     {"busslave.device", "device"},
                     {"clk_in", "clocktimer.clk_in"},
                     {"clocktimer.timer_callback", "timer_callback"},
                     {"timer_control", "clocktimer.timer_control"}};
    d.behaviours = &kBehaviours;
    return d;
}

const zt::ComponentDescriptor kDX870Descriptor = describe(kDX870);
const zt::ComponentDescriptor kHulmoDescriptor = describe(kHulmo);

template <const WatchdogType& Type, const zt::ComponentDescriptor& Descriptor>
class WatchdogFactory : public zt::DescriptorComponentFactory {
public:
    WatchdogFactory() : zt::DescriptorComponentFactory(Descriptor) {}
    zt::ComponentBase* instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                   const zt::Params& params) override {
        return new WatchdogComponent(Type, Descriptor, instanceName, context, params);
    }
};

constexpr uint32_t ro = vuruvi::DOVI_REG_READ_ONLY, rw = vuruvi::DOVI_REG_READ_WRITE,
                   wo = vuruvi::DOVI_REG_WRITE_ONLY;
const DebugViewRow kView[] = {
    {"Load", 0x000, "Load Register", rw},
    {"VALUE", 0x004, "Value Register", ro},
    {"CONTROL", 0x008, "Control Register", rw},
    {"INT_CLR", 0x00C, "Interrupt Clear Register", wo},
    {"RAW_INT_STATUS", 0x010, "Raw Interrupt Status Register", ro},
    {"MASKED_INT_STATUS", 0x014, "Masked Interrupt Status Register", ro},
    {"LOCK", kLockOffset, "Lock Register", rw},
    {"TEST_CONTROL", 0xF00, "", rw},
    {"TEST_OUTPUT", 0xF04, "", wo},
};

} // namespace

// The test registers and the fifth identification byte are decoded for both types; a type
// without them reads 0 there and ignores writes, as at any offset the map leaves out.
const Row<Watchdog> Watchdog::kRegisters[12] = {
    Row<Watchdog>(0x000, "Load").onRead(&Watchdog::readLoad).onWrite(&Watchdog::writeLoad),
    Row<Watchdog>(0x004, "VALUE").ro().onRead(&Watchdog::readValue),
    Row<Watchdog>(0x008, "CONTROL").onRead(&Watchdog::readControl).onWrite(&Watchdog::writeControl),
    Row<Watchdog>(0x00C, "INT_CLR").raz().onWrite(&Watchdog::writeInterruptClear),
    Row<Watchdog>(0x010, "RAW_INT_STATUS").ro().onRead(&Watchdog::readRaw),
    Row<Watchdog>(0x014, "MASKED_INT_STATUS").ro().onRead(&Watchdog::readMasked),
    Row<Watchdog>(kLockOffset, "LOCK").onRead(&Watchdog::readLock).onWrite(&Watchdog::writeLock),
    Row<Watchdog>(0xF00, "TEST_CONTROL").onRead(&Watchdog::readTestControl).onWrite(&Watchdog::writeTestControl),
    Row<Watchdog>(0xF04, "TEST_OUTPUT").raz().onWrite(&Watchdog::writeTestOutput),
    Row<Watchdog>(0xFD0, "WDOGPeriphID4").ro().onRead(&Watchdog::readPeriphId4),
    Row<Watchdog>(0xFE0, "WDOGPeriphID%u").channels(4, 4).ro().onRead(&Watchdog::readPeriphId),
    Row<Watchdog>(0xFF0, "WDOGCorletID%u").channels(4, 4).ro().resets(kCorletId),
};

WatchdogComponent::WatchdogComponent(const WatchdogType& type, const zt::ComponentDescriptor& descriptor,
                                     const std::string& instanceName, zt::SimulationContext* context,
                                     const zt::Params& params)
    : zt::DescriptorComponent(descriptor, instanceName.c_str(), context, params),
      type_(type),
      registers_(*this, kRegisters, {getHierarchicalName()}),
      access_(zt::registers::DeviceRegisters::of<Watchdog, &Watchdog::readRegister, &Watchdog::writeRegister>(*this)),
      delegates_(
          zt::registers::DeviceRegisters::of<Watchdog, &Watchdog::readRegister, &Watchdog::writeRegister>(*this)) {
    registers_.reset();
    access_.serve(*static_cast<pv::Device*>(internalPort("device")));
    static_cast<TimerCallback_93&>(*internalPort("timer_callback"))[proto::TimerCallback::signal]
        .bind<&Watchdog::expired>(this);
    portAs<Signal_93>(*this, "reset_in")[proto::Signal::setValue].bind<&Watchdog::resetInput>(this);
}

WatchdogComponent::~WatchdogComponent() = default;

TimerControl_93& WatchdogComponent::timer() { return *static_cast<TimerControl_93*>(internalPort("timer_control")); }

uint32_t WatchdogComponent::readRegister(uint32_t offset) {
    uint64_t value = 0;
    registers_.guardedRead(offset, 2, value, false);
    return static_cast<uint32_t>(value);
}

void WatchdogComponent::writeRegister(uint32_t offset, uint32_t value) {
    if (locked_ && offset != kLockOffset)
        return;
    registers_.guardedWrite(offset, 2, value, false);
}

void WatchdogComponent::writeLoad(const RegisterAccess& a) {
    load_ = static_cast<uint32_t>(a.value);
    reload();
}

uint64_t WatchdogComponent::readValue(const RegisterAccess&) {
    auto& remaining = timer()[proto::TimerControl::remaining];
    return remaining.isBound() ? remaining() : 0;
}

// Enabling the interrupt starts a period; enabling it again leaves the running one alone;
// disabling stops the count but keeps what is pending.
void WatchdogComponent::writeControl(const RegisterAccess& a) {
    const uint32_t enable = a.value & 1;
    if (enable && !interruptEnable_)
        reload();
    else if (!enable)
        timer()[proto::TimerControl::cancel]();
    interruptEnable_ = enable;
    resetEnable_ = (a.value >> 1) & 1;
    updateInterrupt();
    updateReset();
}

void WatchdogComponent::writeInterruptClear(const RegisterAccess&) {
    rawInterrupt_ = 0;
    resetRequest_ = 0;
    if (interruptEnable_)
        reload();
    updateInterrupt();
    updateReset();
}

void WatchdogComponent::writeLock(const RegisterAccess& a) { locked_ = a.value == kUnlockKey ? 0 : 1; }

// Entering test mode raises both flags without driving anything.
void WatchdogComponent::writeTestControl(const RegisterAccess& a) {
    if (!type_.testRegisters)
        return;
    testMode_ = a.value & 1;
    if (testMode_) {
        rawInterrupt_ = 1;
        resetRequest_ = 1;
    }
}

// In test mode its ones turn the enables on without touching the timer; in any mode it drives
// both outputs from the state as it is.
void WatchdogComponent::writeTestOutput(const RegisterAccess& a) {
    if (!type_.testRegisters)
        return;
    if (testMode_) {
        if (a.value & 1)
            interruptEnable_ = 1;
        if (a.value & 2)
            resetEnable_ = 1;
    }
    updateInterrupt();
    updateReset();
}

uint64_t WatchdogComponent::readPeriphId(const RegisterAccess& a) { return type_.periphId[a.channel & 3]; }

void WatchdogComponent::reload() {
    if (load_ != 0) {
        timer()[proto::TimerControl::set](load_);
        return;
    }
    timer()[proto::TimerControl::cancel]();
    rawInterrupt_ = 1;
    updateInterrupt();
}

// The next period always has the load value's length; a second expiry with the interrupt still
// pending is the reset request, repeated at every further expiry.
uint32_t WatchdogComponent::expired() {
    if (rawInterrupt_) {
        resetRequest_ = 1;
        updateReset();
    } else {
        rawInterrupt_ = 1;
        updateInterrupt();
    }
    return load_;
}

void WatchdogComponent::drive(const char* port, bool asserted) {
    auto& setValue = portAs<Signal_93>(*this, port)[proto::Signal::setValue];
    if (setValue.isBound())
        setValue(asserted ? zt::Signal::Set : zt::Signal::Clear);
}

void WatchdogComponent::updateInterrupt() { drive("irq_out", rawInterrupt_ & interruptEnable_); }

// With simhalt the request stops the simulation for the debugger instead of resetting the
// platform; the run can be resumed.
void WatchdogComponent::updateReset() {
    const bool requested = resetEnable_ & resetRequest_;
    if (!boolParameter("simhalt")) {
        drive("reset_out", requested);
        return;
    }
    if (requested && dovi)
        dovi->requestSimulationStop();
}

void WatchdogComponent::resetInput(zt::Signal::State state) {
    if (state != zt::Signal::Set)
        return;
    walk(&zt::ZTControlProtocol::reset, 1);
    onReset();
}

void WatchdogComponent::setResetValues() {
    load_ = 0xFFFFFFFF;
    rawInterrupt_ = 0;
    interruptEnable_ = 0;
    resetRequest_ = 0;
    resetEnable_ = 0;
    locked_ = 0;
    testMode_ = 0;
}

void WatchdogComponent::onReset() {
    setResetValues();
    if (type_.runsFromReset)
        timer()[proto::TimerControl::set](0xFFFFFFFF);
    else
        timer()[proto::TimerControl::cancel]();
    updateInterrupt();
    updateReset();
}

void WatchdogComponent::describeRegisters(zt::DebugRegisterTables& tables) {
    std::vector<DebugViewRow> view;
    for (DebugViewRow row : kView) {
        if (row.offset >= 0xF00 && !type_.testRegisters)
            continue;
        row.name = keepText(std::string(type_.namePrefix) + row.name);
        if (!type_.describedRegisters)
            row.description = "";
        view.push_back(row);
    }
    describeDebugView(tables, view, delegates_);
}

zt::ComponentFactory* DX870_Watchdog_ComponentFactoryClass_new() {
    return new WatchdogFactory<kDX870, kDX870Descriptor>();
}

zt::ComponentFactory* Hulmo_Watchdog_ComponentFactoryClass_new() {
    return new WatchdogFactory<kHulmo, kHulmoDescriptor>();
}

} // namespace Tovo4_RD_Halvard_NMS
