#include "platform/ClockTimerThread.h"

#include "framework/debug/ProductVersion.h"
#include "framework/timing/ClockTimer.h"
#include "platform/SchedulerThread.h"

namespace Tovo4_RD_Halvard_NMS {

namespace {

const char* const kDropIn =
    " The main difference to the ClockTimer component is that the ClockTimerThread runs the signal() callback from "
    "a proper scheduler thread. This mean that the signal() function may directly or indirectly invoke wait() "
    "functions to wait for time or events. This is not allowed for the ClockTimer component which does not use a "
    "thread. Components which issue bus transactions from within the timer signal() callback must use "
    "ClockTimerThread(64) rather than ClockTimer(64).";

template <class Control, class Callback>
zt::ComponentDescriptor describe(const char* type, const char* lead, std::vector<zt::ChildRow> children,
                                 std::vector<zt::ConnectionRow> connections) {
    zt::ComponentDescriptor d;
    d.type = type;
    d.description = keepText(std::string(lead) + kDropIn);
    PropertyValues properties{type, d.description};
    properties.componentType = "Clocking";
    properties.version = zt::kProductVersion;
    d.properties = standardProperties(properties);
    d.ports = {{"timer_callback", &zt::makePort<Callback>},
               {"timer_control", &zt::makePort<Control>},
               {"clk_in", &zt::makePort<ClockSignal_93>}};
    d.children = std::move(children);
    d.connections = std::move(connections);
    return d;
}

const zt::ComponentDescriptor kClockTimerThread64 = describe<TimerControl64_93, TimerCallback64_93>(
    "ClockTimerThread64", "A ClockTimerThread64 is a drop-in replacement for ClockTimer64.",
    {{"timer", &zt::createClockTimer64Factory, {}},
     {"thread", &SchedulerThread_ComponentFactoryClass_new, {}},
     {"thread_event", &SchedulerThreadEvent_ComponentFactoryClass_new, {}}},
    {{"clk_in", "thread.clk_in"}, {"clk_in", "timer.clk_in"}});

const zt::ComponentDescriptor kClockTimerThread = describe<TimerControl_93, TimerCallback_93>(
    "ClockTimerThread", "A ClockTimerThread(64) is a drop-in replacement for a ClockTimer(64) component.",
    {{"timer", &ClockTimerThread64_ComponentFactoryClass_new, {}}}, {{"clk_in", "timer.clk_in"}});

// Binds a timer_control port's four behaviours to the component's forwarding functions.
template <class Port, class T, auto Cancel, auto Set, auto IsSet, auto Remaining>
void bindTimerControl(zt::DescriptorComponent& c, T* self) {
    using P = typename Port::Descriptor;
    Port& port = portAs<Port>(c, "timer_control");
    port[P::cancel].template bind<Cancel>(self);
    port[P::set].template bind<Set>(self);
    port[P::isSet].template bind<IsSet>(self);
    port[P::remaining].template bind<Remaining>(self);
}

} // namespace

Component__ClockTimerThread64::Component__ClockTimerThread64(const std::string& instanceName,
                                                             zt::SimulationContext* context, const zt::Params& params)
    : zt::DescriptorComponent(kClockTimerThread64, instanceName.c_str(), context, params) {
    threadControl_[proto::SchedulerThreadControl::threadProc].bind<&Component__ClockTimerThread64::threadBody>(this);
    timerCallback_[proto::TimerCallback64::signal].bind<&Component__ClockTimerThread64::expired>(this);
    threadControl_.connect(*child("thread")->lookupPort("control"));
    eventControl_.connect(*child("thread_event")->lookupPort("control"));
    child("timer")->lookupPort("timer_callback")->connect(timerCallback_);
    timerControl_.connect(*child("timer")->lookupPort("timer_control"));
    using Self = Component__ClockTimerThread64;
    bindTimerControl<TimerControl64_93, Self, &Self::cancel, &Self::set, &Self::isSet, &Self::remaining>(*this, this);
}

Component__ClockTimerThread64::~Component__ClockTimerThread64() = default;

// The child timer stops here; the thread restarts it with the owner's answer.
uint64_t Component__ClockTimerThread64::expired() {
    fired_ = true;
    eventControl_[proto::SchedulerThreadEventControl::notify]();
    return 0;
}

void Component__ClockTimerThread64::threadBody(uint32_t, void*) {
    auto& signal = portAs<TimerCallback64_93>(*this, "timer_callback")[proto::TimerCallback64::signal];
    for (;;) {
        if (!fired_)
            eventControl_[proto::SchedulerThreadEventControl::wait]();
        fired_ = false;
        const uint64_t next = signal();
        if (next != 0)
            timerControl_[proto::TimerControl64::set](next);
    }
}

Component__ClockTimerThread::Component__ClockTimerThread(const std::string& instanceName,
                                                         zt::SimulationContext* context, const zt::Params& params)
    : zt::DescriptorComponent(kClockTimerThread, instanceName.c_str(), context, params) {
    timerCallback_[proto::TimerCallback64::signal].bind<&Component__ClockTimerThread::expired>(this);
    child("timer")->lookupPort("timer_callback")->connect(timerCallback_);
    timerControl_.connect(*child("timer")->lookupPort("timer_control"));
    using Self = Component__ClockTimerThread;
    bindTimerControl<TimerControl_93, Self, &Self::cancel, &Self::set, &Self::isSet, &Self::remaining>(*this, this);
}

Component__ClockTimerThread::~Component__ClockTimerThread() = default;

uint64_t Component__ClockTimerThread::expired() {
    return portAs<TimerCallback_93>(*this, "timer_callback")[proto::TimerCallback::signal]();
}

zt::ComponentFactory* ClockTimerThread64_ComponentFactoryClass_new() {
    return newGeneratedFactory<Component__ClockTimerThread64, kClockTimerThread64>();
}

zt::ComponentFactory* ClockTimerThread_ComponentFactoryClass_new() {
    return newGeneratedFactory<Component__ClockTimerThread, kClockTimerThread>();
}

} // namespace Tovo4_RD_Halvard_NMS
