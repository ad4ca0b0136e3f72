#pragma once
// Clock timers count ticks of their input clock and then call their owner. Counts become
// simulated time only when scheduled, never per tick; long counts run in chunks of 2^30 ticks,
// counts set while the clock is stopped wait for it, and rate changes restart the outstanding
// count at the new rate.

#include "framework/component/ComponentFactory.h"
#include "framework/component/Serializable.h"
#include "framework/timing/ClockSignal.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zt {

template <class Count>
class TimerControlPort : public Port {
public:
    SlaveConnector<void()> cancel{this, "cancel"};
    SlaveConnector<void(Count)> set{this, "set"};
    SlaveConnector<bool()> isSet{this, "isSet"};
    SlaveConnector<Count()> remaining{this, "remaining"};
};

// The owner binds signal and returns the ticks to the next call, 0 for none.
template <class Count>
class TimerCallbackPortOf : public Port {
public:
    PeerConnector<Count()> signal{this, "signal"};
};

// A timer's count as its checkpoint holds it: the whole text a decimal number that fits.
bool readTimerCount(const std::string& text, uint32_t& count);
bool readTimerCount(const std::string& text, uint64_t& count);

class TimerControl : public TimerControlPort<uint32_t> {};
class TimerControl64 : public TimerControlPort<uint64_t> {};
class TimerCallbackPort : public TimerCallbackPortOf<uint32_t> {};
class TimerCallback64Port : public TimerCallbackPortOf<uint64_t> {};

// Calls its hook once, at the start of simulated time.
class TimerAt0 : public v1_scheduler::TimerCallback {
public:
    class Time0Callback {
    public:
        virtual ~Time0Callback();
        virtual void time0() = 0;
    };

    TimerAt0(v1_scheduler::SchedulerInterfaceForComponents* scheduler, const std::string& name, Time0Callback* hook);
    ~TimerAt0() override;

    const char* getName() const override { return name_.c_str(); }
    uint64_t timerCallback() override;

private:
    std::string name_;
    Time0Callback* hook_;
    std::unique_ptr<v1_scheduler::Timer> timer_;
};

// The counting shared by both widths; counts are in clock ticks.
class ClockTimer64_Impl : public v1_scheduler::TimerCallback,
                          public TimerAt0::Time0Callback,
                          public v1_scheduler::FrequencyObserver {
public:
    static constexpr uint64_t kChunkLimit = uint64_t(1) << 30;

    ClockTimer64_Impl(const std::string& name, v1_scheduler::SchedulerInterfaceForComponents* scheduler);
    ~ClockTimer64_Impl() override;

    const char* getName() const override { return name_.c_str(); }
    uint64_t timerCallback() override;
    // The owner's signal, widened.
    virtual uint64_t callSignal() = 0;

    void set(uint64_t ticks);
    void cancel();
    bool isSet() const;
    uint64_t remaining() const;
    void attach(v1_scheduler::FrequencySource* source);

    void notifyFrequencyChanged(v1_scheduler::FrequencySource* source) override;
    void notifyFrequencySourceDestroyed(v1_scheduler::FrequencySource* source) override;
    void time0() override {}

private:
    uint64_t localOffset() const;

    std::string name_;
    v1_scheduler::SchedulerInterfaceForComponents* scheduler_;
    std::unique_ptr<v1_scheduler::Timer> timer_;
    v1_scheduler::FrequencySource* source_ = nullptr;
    std::unique_ptr<TimerAt0> at0_;
    // The rate the running count was converted with.
    double frequency_ = 0.0;
    // Clock ticks still to count after the running chunk.
    uint64_t leftover_ = 0;
    // A count kept while the clock is stopped or absent.
    uint64_t pendingCount_ = 0;
    bool pending_ = false;
    bool localTime_ = false;
};

// Control and callback ports of width Count around the shared counting.
template <class Count, class Control, class Callback>
class ClockTimerOf : public ComponentWithSchedulerAccess, public cp::Serializable {
public:
    ClockTimerOf(const std::string& instanceName, SimulationContext* context);
    ~ClockTimerOf() override;

    // Saves "None" or the remaining ticks; restoring "None" cancels, a number sets.
    void serialize(cp::SerializationInterface* serializer) override;

private:
    class Impl;

    void setClock(v1_scheduler::FrequencySource* source);
    void cancel();
    void set(Count ticks);
    bool isSet();
    Count remaining();
    void serializeState(const char* name, cp::SerializationInterface* serializer);

    std::unique_ptr<Impl> impl_;
    std::string valueName_;
    ClockSignal clkIn_;
    Callback timerCallback_;
    Control timerControl_;
};

class ClockTimer : public ClockTimerOf<uint32_t, TimerControl, TimerCallbackPort> {
public:
    using ClockTimerOf::ClockTimerOf;
};

class ClockTimer64 : public ClockTimerOf<uint64_t, TimerControl64, TimerCallback64Port> {
public:
    using ClockTimerOf::ClockTimerOf;
};

ComponentFactory* createClockTimerFactory();
ComponentFactory* createClockTimer64Factory();

} // namespace zt
