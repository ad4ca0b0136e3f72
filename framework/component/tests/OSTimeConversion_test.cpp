#include "framework/component/OSTimeConversion.h"

#include "framework/component/tests/StubSimulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>


TEST(SecondsToTicks, RoundsToNearestTick) {
    struct Case { double seconds; double secondsPerTick; std::uint64_t ticks; };
    const Case cases[] = {
        {0.5, 1e-12, 500000000000ULL},
        {1.0, 0.0, 0},                       // a scheduler without tick length
        {2.4e-12, 1e-12, 2},
        {2.6e-12, 1e-12, 3},
        {0.0, 1e-12, 0},
        {9223372036854775808.0, 1.0, 9223372036854775808ULL},   // 2^63 still converts
        {-1.0, 1e-12, 0},
        {1e30, 1e-12, std::numeric_limits<std::uint64_t>::max()},
        {std::nan(""), 1e-12, 0},
    };
    for (const auto& c : cases) {
        stub::Scheduler scheduler(c.secondsPerTick);
        EXPECT_EQ(secondsToTicks(c.seconds, &scheduler), c.ticks) << c.seconds << " s at " << c.secondsPerTick;
    }
    EXPECT_EQ(secondsToTicks(1.0, nullptr), 0u);
}
