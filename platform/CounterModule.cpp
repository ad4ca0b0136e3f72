#include "platform/CounterModule.h"

#include "framework/component/Banner.h"
#include "framework/timing/ClockTimer.h"

#include <algorithm>

namespace Tovo4_RD_Halvard_NMS {

namespace {

Component__CounterModule& counter(zt::DescriptorComponent& c) { return static_cast<Component__CounterModule&>(c); }

const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = [](zt::DescriptorComponent& c) { counter(c).onInit(); };
    b.reset = [](zt::DescriptorComponent& c, int32_t) { counter(c).onReset(); };
    // The timer child is reset first, so the replayed writes arm a timer that stays armed.
    b.resetPlacement = zt::Placement::AfterWalk;
    return b;
}();

zt::ComponentDescriptor describe() {
    zt::ComponentDescriptor d;
    d.type = "CounterModule";
    d.description = "Internal component used by DX860 Timer module";
    PropertyValues properties{"CounterModule", d.description};
    properties.componentType = "Other";
    properties.hidden = "1";
    properties.version = keepText(zt::versionText());
    properties.documentationFile = "../Docs/CounterModule.html";
    d.properties = standardProperties(properties);
    d.ports = {{"intr_out", &zt::makePort<Signal_93>},
               {"clk_in", &zt::makePort<ClockSignal_93>},
               {"timer_control", &zt::makePort<TimerControl_93>},
               {"timer_callback_handler", &zt::makePort<TimerCallback_93>}};
    d.children = {{"timer", &zt::createClockTimerFactory, {}}};
    d.connections = {{"clk_in", "timer.clk_in"},
                     {"timer_control", "timer.timer_control"},
                     {"timer.timer_callback", "timer_callback_handler"}};
    d.behaviours = &kBehaviours;
    return d;
}

const zt::ComponentDescriptor kCounterModule = describe();

constexpr uint64_t kMaxChunk = 0xFFFFFFFF;

} // namespace

Component__CounterModule::Component__CounterModule(const std::string& instanceName, zt::SimulationContext* context,
                                                   const zt::Params& params)
    : zt::DescriptorComponent(kCounterModule, instanceName.c_str(), context, params) {
    portAs<TimerCallback_93>(*this, "timer_callback_handler")[proto::TimerCallback::signal].bind<&Component__CounterModule::expired>(this);
}

Component__CounterModule::~Component__CounterModule() = default;

TimerControl_93& Component__CounterModule::timerControl() {
    return *static_cast<TimerControl_93*>(lookupPort("timer_control"));
}

void Component__CounterModule::sendInterrupt(zt::Signal::State state) {
    auto& setValue = portAs<Signal_93>(*this, "intr_out")[proto::Signal::setValue];
    if (setValue.isBound())
        setValue(state);
}

uint32_t Component__CounterModule::takeChunk(uint64_t count) {
    const uint64_t chunk = std::min(count, kMaxChunk);
    remainingTicks = count - chunk;
    return static_cast<uint32_t>(chunk);
}

void Component__CounterModule::setLoad(uint32_t value) {
    load = value;
    preReset_.run([this, value] {
        load = value;
        restartCount();
    });
}

void Component__CounterModule::setEnable(uint8_t value) {
    enabled = value;
    restartCount();
}

void Component__CounterModule::setControl(uint32_t value) {
    periodic = (value >> 6) & 1;
    enabled = (value >> 7) & 1;
    interruptEnabled = (value >> 5) & 1;
    prescale = (value >> 2) & 3;
    size32 = (value >> 1) & 1;
    oneShot = value & 1;
    // The reserved prescale 3 divides like 2.
    prescaleShift = prescale == 0 ? 0 : prescale == 1 ? 4 : 8;
    restartCount();
}

uint32_t Component__CounterModule::control() const {
    return uint32_t(periodic == 1) << 6 | uint32_t(enabled != 0) << 7 | uint32_t(interruptEnabled != 0) << 5 |
           uint32_t(prescale & 3) << 2 | uint32_t(size32 & 1) << 1 | uint32_t(oneShot != 0);
}

void Component__CounterModule::clearInterrupt() {
    interruptPending = 0;
    sendInterrupt(zt::Signal::Clear);
}

void Component__CounterModule::restartCount() {
    const uint64_t count = uint64_t(load) << prescaleShift;
    remainingTicks = count;
    if (!enabled) {
        timerControl()[proto::TimerControl::cancel]();
        return;
    }
    timerControl()[proto::TimerControl::set](takeChunk(count));
}

uint64_t Component__CounterModule::currentValue() {
    return (remainingTicks + timerControl()[proto::TimerControl::remaining]()) >> prescaleShift;
}

uint32_t Component__CounterModule::expired() {
    if (remainingTicks != 0)
        return takeChunk(remainingTicks);
    interruptPending = 1;
    if (interruptEnabled)
        sendInterrupt(zt::Signal::Set);
    if (oneShot == 1)
        return 0;
    uint64_t next;
    if (periodic == 1)
        next = uint64_t(load) << prescaleShift;
    else if (size32 != 0)
        next = kMaxChunk << prescaleShift;
    else
        next = uint32_t(0xFFFFu << prescaleShift);
    return takeChunk(next);
}

void Component__CounterModule::onInit() {
    interruptEnabled = 1;
    remainingTicks = 0xFFFFFFFF;
}

void Component__CounterModule::onReset() {
    periodic = 0;
    load = 0;
    enabled = 0;
    prescale = 0;
    size32 = 0;
    oneShot = 0;
    interruptPending = 0;
    prescaleShift = 0;
    interruptEnabled = 1;
    remainingTicks = 0xFFFFFFFF;
    // A count from before the reset would otherwise go on expiring in a disabled counter.
    timerControl()[proto::TimerControl::cancel]();
    sendInterrupt(zt::Signal::Clear);
    // The owner's programming from before the first reset wins over the reset values.
    preReset_.reset();
}

zt::ComponentFactory* CounterModule_ComponentFactoryClass_new() {
    return newGeneratedFactory<Component__CounterModule, kCounterModule>();
}

} // namespace Tovo4_RD_Halvard_NMS
