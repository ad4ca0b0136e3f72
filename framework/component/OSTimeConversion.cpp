#include "framework/component/OSTimeConversion.h"

#include <cmath>
#include <limits>

std::uint64_t secondsToTicks(double seconds, zt::v1_scheduler::SchedulerInterfaceForComponents* scheduler) {
    const double secondsPerTick = scheduler ? scheduler->getSecondsPerTick() : 0.0;
    if (secondsPerTick == 0.0)
        return 0;
    const double ticks = seconds / secondsPerTick + 0.5;
    // Converting a double outside [0, 2^64) to an unsigned integer is undefined.
    if (!(ticks >= 1.0))
        return 0;
    if (ticks >= 18446744073709551616.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(ticks);
}
