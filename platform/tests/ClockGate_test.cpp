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

struct Fixture : ClockTree {
    explicit Fixture(zt::Params params = {}) : ClockTree(&ClockGate_ComponentFactoryClass_new, "top:gate", params) {
        clock(1000, made.port("clk_in"));
        made.port("halt").connect(halt.port);
        enable.connect(made.port("clk_enable"));
        start();
    }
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
        f.enable[proto::Signal::setValue](c.enable);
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
    f.enable[proto::Signal::setValue](zt::Signal::Set);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(f.consumer.rate(), 1000.0);
}

TEST(ClockGate, ResetSendsNothingOnHalt) {
    Fixture f;
    f.made.engine->port.reset(0);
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
