#include "framework/timing/ClockSignal.h"

namespace zt {

FrequencySourceWithObservers::~FrequencySourceWithObservers() {
    destroying_ = true;
    while (!observers_.empty()) {
        v1_scheduler::FrequencyObserver* observer = *observers_.begin();
        observer->notifyFrequencySourceDestroyed(this);
        observers_.erase(observer);
    }
}

void FrequencySourceWithObservers::addObserver(v1_scheduler::FrequencyObserver* observer) {
    if (observer && !destroying_)
        observers_.insert(observer);
}

void FrequencySourceWithObservers::removeObserver(v1_scheduler::FrequencyObserver* observer) {
    auto it = observers_.find(observer);
    if (it == observers_.end())
        return;
    if (it == cursor_)
        ++cursor_;
    observers_.erase(it);
}

void FrequencySourceWithObservers::notifyObservers() {
    cursor_ = observers_.begin();
    while (cursor_ != observers_.end()) {
        v1_scheduler::FrequencyObserver* observer = *cursor_;
        ++cursor_;
        observer->notifyFrequencyChanged(this);
    }
}

// Out-of-range values (a negative or NaN rate, a huge interval) saturate instead of being
// undefined conversions.
static uint64_t roundToTicks(double value) {
    constexpr double kLimit = 18446744073709551616.0; // 2^64
    if (!(value >= 0.0))
        return 0;
    return value + 0.5 >= kLimit ? UINT64_MAX : static_cast<uint64_t>(value + 0.5);
}

uint64_t convertTicksToTime(uint64_t ticks, v1_scheduler::FrequencySource* source,
                            v1_scheduler::SchedulerInterfaceForComponents* scheduler) {
    if (!ticks || !source || !scheduler)
        return 0;
    const double frequency = source->getFrequency();
    const double secondsPerTick = scheduler->getSecondsPerTick();
    if (frequency == 0.0 || secondsPerTick == 0.0)
        return 0;
    return roundToTicks(static_cast<double>(ticks) / frequency / secondsPerTick);
}

uint64_t convertTimeToTicks(uint64_t time, double frequency,
                            v1_scheduler::SchedulerInterfaceForComponents* scheduler) {
    return roundToTicks(scheduler->getSecondsPerTick() * static_cast<double>(time) * frequency);
}

} // namespace zt
