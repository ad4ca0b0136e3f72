#pragma once
// Drop-in replacements for the clock timers whose signal runs on a scheduler thread of their
// own, so the owner may wait inside it (for time, events or bus transactions).

#include "platform/GeneratedComponent.h"
#include "platform/glue/ProtocolCatalogue.h"

namespace Tovo4_RD_Halvard_NMS {

class Component__ClockTimerThread64 : public zt::DescriptorComponent {
public:
    Component__ClockTimerThread64(const std::string& instanceName, zt::SimulationContext* context,
                                  const zt::Params& params);
    ~Component__ClockTimerThread64() override;

private:
    uint64_t expired();
    void threadBody(uint32_t value, void* data);
    void cancel() { timerControl_[proto::TimerControl64::cancel](); }
    void set(uint64_t ticks) { timerControl_[proto::TimerControl64::set](ticks); }
    bool isSet() { return timerControl_[proto::TimerControl64::isSet](); }
    uint64_t remaining() { return timerControl_[proto::TimerControl64::remaining](); }

    // An expiry while the thread is busy in signal is kept here: the event does not remember it.
    bool fired_ = false;
    SchedulerThreadControl_93 threadControl_;
    SchedulerThreadEventControl_93 eventControl_;
    TimerCallback64_93 timerCallback_;
    TimerControl64_93 timerControl_;
};

// The 64-bit one with 32-bit counts.
class Component__ClockTimerThread : public zt::DescriptorComponent {
public:
    Component__ClockTimerThread(const std::string& instanceName, zt::SimulationContext* context,
                                const zt::Params& params);
    ~Component__ClockTimerThread() override;

private:
    uint64_t expired();
    void cancel() { timerControl_[proto::TimerControl64::cancel](); }
    void set(uint32_t ticks) { timerControl_[proto::TimerControl64::set](ticks); }
    bool isSet() { return timerControl_[proto::TimerControl64::isSet](); }
    uint32_t remaining() { return static_cast<uint32_t>(timerControl_[proto::TimerControl64::remaining]()); }

    TimerCallback64_93 timerCallback_;
    TimerControl64_93 timerControl_;
};

zt::ComponentFactory* ClockTimerThread64_ComponentFactoryClass_new();
zt::ComponentFactory* ClockTimerThread_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
