// What the clock-tree components leave behind when they go before the things they observe.

#include "platform/FrequencyProbe.h"
#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

int sc_main(int, char**) { return 0; }

namespace {

using namespace platform_test;
using namespace Tovo4_RD_Halvard_NMS;

// An observer left registered would be told through freed memory, which the sanitizer build sees.
TEST(Teardown, ADestroyedProbeIsNoLongerToldOfRateChanges) {
    Simulation sim;
    std::vector<std::unique_ptr<Clock>> clocks;
    clocks.push_back(std::make_unique<Clock>(sim, 100000000));
    ClockConsumer survivor;
    clocks[0]->out().connect(survivor.port);
    {
        Made probe(sim, &FrequencyProbe_ComponentFactoryClass_new, "top:probe", {});
        clocks[0]->out().connect(probe.port("clk_in"));
        probe.start(clocks);
        probe.engine->port.terminate();
        probe.engine.reset();
    }
    clocks[0]->setRate(50000000, 1);
    ASSERT_FALSE(survivor.rates.empty());
    EXPECT_EQ(survivor.rates.back(), 50000000.0) << "the source still tells the observers that remain";
}

} // namespace
