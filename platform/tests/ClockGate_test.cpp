#include "platform/ClockGate.h"
#include "PlatformTestSupport.h"

#include "framework/debug/Dovi.h"

#include <gtest/gtest.h>

int sc_main(int, char**) { return 0; }

namespace {

using namespace platform_test;
using namespace Tovo4_RD_Halvard_NMS;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

struct Fixture {
    explicit Fixture(zt::Params params = {}) : gate(sim, &ClockGate_ComponentFactoryClass_new, "top:gate", params) {
        clocks.push_back(std::make_unique<Clock>(sim, 1000));
        clocks[0]->out().connect(gate.port("clk_in"));
        gate.port("clk_out").connect(consumer.port);
        gate.port("halt").connect(halt.port);
        enable.connect(gate.port("clk_enable"));
        gate.start(clocks);
    }
    Simulation sim;
    std::vector<std::unique_ptr<Clock>> clocks;
    Made gate;
    ClockConsumer consumer;
    SignalLog halt;
    Signal_93 enable;
};

TEST(ClockGate, EnableDrivesHaltWhileTheClockKeepsRunning) {
    Fixture f({{"diagnostics", "1"}});
    struct Case {
        zt::Signal::State enable;
        zt::Signal::State halt;
        const char* printed;
    } cases[] = {
        {zt::Signal::Clear, zt::Signal::Set, "gate::clk_enable Clear\ngate::clk_enable raising halt signal\n"},
        {zt::Signal::Set, zt::Signal::Clear, "gate::clk_enable Set\ngate::clk_enable lowering halt signal\n"},
        {zt::Signal::Set, zt::Signal::Clear, "gate::clk_enable Set\ngate::clk_enable lowering halt signal\n"},
    };
    for (const Case& c : cases) {
        CaptureStdout();
        f.enable.setValue(c.enable);
        EXPECT_EQ(GetCapturedStdout(), c.printed);
        EXPECT_EQ(f.halt.values.back(), c.halt);
        EXPECT_EQ(f.consumer.rate(), 1000.0);
    }
    EXPECT_EQ(f.halt.values.size(), 3u);
}

TEST(ClockGate, DividerParametersHoldUntilTheFirstEnable) {
    Fixture f({{"divider.mul", "2"}, {"diagnostics", "0"}});
    EXPECT_EQ(f.consumer.rate(), 2000.0);
    CaptureStdout();
    f.enable.setValue(zt::Signal::Set);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(f.consumer.rate(), 1000.0);
}

TEST(ClockGate, ResetSendsNothingOnHalt) {
    Fixture f;
    f.gate.engine->port.reset(0);
    EXPECT_TRUE(f.halt.values.empty());
}

TEST(ClockGateFactory, PublishesTheGateAndItsDividerWithMulAndDiv) {
    zt::ComponentFactory* factory = ClockGate_ComponentFactoryClass_new();
    ASSERT_EQ(factory->getNumberOfTargetInfos(), 2u);
    EXPECT_STREQ(factory->getTargetInfo(0)->targetInfo->targetName, "ClockGate");
    EXPECT_EQ(factory->getTargetInfo(0)->parameterCount, 1u);
    const auto* divider = factory->lookupTargetInfo("divider");
    ASSERT_NE(divider, nullptr);
    ASSERT_EQ(divider->parameterCount, 2u);
    EXPECT_STREQ(divider->parameterInfos[0].name, "mul");
    EXPECT_STREQ(divider->parameterInfos[1].name, "div");
    factory->release();
}

} // namespace
