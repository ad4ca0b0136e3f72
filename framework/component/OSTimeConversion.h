#pragma once

#include "framework/component/SchedulerInterface.h"

#include <cstdint>

// Seconds in simulator ticks of `scheduler`, rounded to nearest; 0 when the scheduler has no
// tick length. Negative or NaN seconds give 0, more than fits gives the largest count.
std::uint64_t secondsToTicks(double seconds, zt::v1_scheduler::SchedulerInterfaceForComponents* scheduler);
