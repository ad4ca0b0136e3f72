#pragma once
// Clocks carry no edges: a clock is a frequency source that tells its observers when its rate
// changes. Components hand sources to each other over ClockSignal ports and convert between
// clock ticks and simulator ticks only when they need to.

#include "framework/component/Connector.h"
#include "framework/component/SchedulerInterface.h"

#include <cstdint>
#include <set>
#include <string>

namespace zt {

// A source with an observer set ordered by pointer value. Observers may remove themselves or
// others while being notified.
class FrequencySourceWithObservers : public v1_scheduler::FrequencySource {
public:
    ~FrequencySourceWithObservers() override;

    void addObserver(v1_scheduler::FrequencyObserver* observer) override;
    void removeObserver(v1_scheduler::FrequencyObserver* observer) override;
    double getValidatedFrequency() const override { return getFrequency(); }
    const char* getFullName() override { return ""; }
    void notifyObservers() override;

private:
    using Observers = std::set<v1_scheduler::FrequencyObserver*>;
    Observers observers_;
    // The next observer a running notifyObservers visits.
    Observers::iterator cursor_ = observers_.end();
    bool destroying_ = false;
};

// Never changes, so never notifies.
class FrequencyConstant1Hz : public FrequencySourceWithObservers {
public:
    explicit FrequencyConstant1Hz(std::string name) : name_(std::move(name)) {}

    const char* getName() const override { return name_.c_str(); }
    double getFrequency() const override { return 1.0; }
    double getValidatedFrequency() const override { return 1.0; }
    const char* getFullName() override { return name_.c_str(); }

private:
    std::string name_;
};

// Producers bind rateInHz, currentTicks and getClock and call setClock; consumers bind setClock.
class ClockSignal : public Port {
public:
    PeerConnector<double()> rateInHz{this, "rateInHz"};
    PeerConnector<uint64_t()> currentTicks{this, "currentTicks"};
    PeerConnector<v1_scheduler::FrequencySource*()> getClock{this, "getClock", DoNothing{}};
    PeerConnector<void(v1_scheduler::FrequencySource*)> setClock{this, "setClock", DoNothing{}};
};

// A ratio multiplier over divider.
class ClockRateControl : public Port {
public:
    PeerConnector<void(uint32_t, uint32_t)> set{this, "set"};
    PeerConnector<void(uint64_t, uint64_t)> set64{this, "set64"};
};

// Clock ticks to simulator ticks, rounded half up; 0 when any of the three is 0.
uint64_t convertTicksToTime(uint64_t ticks, v1_scheduler::FrequencySource* source,
                            v1_scheduler::SchedulerInterfaceForComponents* scheduler);
// Simulator ticks to clock ticks, rounded half up.
uint64_t convertTimeToTicks(uint64_t time, double frequency,
                            v1_scheduler::SchedulerInterfaceForComponents* scheduler);

} // namespace zt
