#include "AdapterTestSupport.h"

#include "platform/adapters/ClockControls.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

int sc_main(int, char**) { return 0; }

namespace {

using namespace adapter_test;
using namespace Tovo4_RD_Halvard_NMS;
using States = std::vector<zt::Signal::State>;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

struct Pll : ClockTree {
    explicit Pll(bool connectUnlock = true)
        : ClockTree(&Zirid1_PLLControl_ComponentFactoryClass_new, "top.pll", {{"clkdiv.mul", "4"}}) {
        clock(1000, made.port("clk_in"));
        made.port("lock").connect(lock.port);
        if (connectUnlock)
            made.port("unlock").connect(unlock.port);
        rate.connect(made.port("rate"));
        start();
    }
    void set(uint64_t mul, uint64_t div, bool wide) {
        if (wide)
            rate[proto::ClockRateControl::set64](mul, div);
        else
            rate[proto::ClockRateControl::set](uint32_t(mul), uint32_t(div));
    }
    SignalLog lock, unlock;
    ClockRateControl_93 rate;
};

// set and set64 program alike; one simulation per process, so one form per test.
class PllProgramming : public testing::TestWithParam<bool> {};

TEST_P(PllProgramming, LockFollowsEveryProgrammingWithAFreshEdge) {
    struct Step {
        uint64_t mul, div;
        double rate;
        States lock, unlock;
    } steps[] = {
        {5, 2, 2500, {kSet}, {}},
        {3, 1, 3000, {kSet, kClear, kSet}, {}},
        {0, 1, 1000, {kSet, kClear, kSet, kClear}, {kSet}},
        {0, 4, 250, {kSet, kClear, kSet, kClear}, {kSet, kClear, kSet}},
        {2, 1, 2000, {kSet, kClear, kSet, kClear, kSet}, {kSet, kClear, kSet, kClear}},
    };
    Pll p;
    EXPECT_EQ(p.consumer.rate(), 1000.0) << "the divider starts at 1:1 whatever the map says";
    for (const Step& s : steps) {
        p.set(s.mul, s.div, GetParam());
        EXPECT_EQ(p.consumer.rate(), s.rate) << s.mul << "/" << s.div;
        EXPECT_EQ(p.lock.values, s.lock);
        EXPECT_EQ(p.unlock.values, s.unlock);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, PllProgramming, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "set64" : "set"; });

TEST(PllControl, ResetForgetsTheFlagsWithoutDriving) {
    Pll p(false);
    p.set(2, 1, false);
    p.made.engine->port.reset(0);
    EXPECT_EQ(p.lock.values, (States{kSet}));
    p.set(3, 1, false);
    EXPECT_EQ(p.lock.values, (States{kSet, kSet})) << "no Clear before the first lock after reset";
    p.set(0, 1, false);
    EXPECT_EQ(p.lock.values, (States{kSet, kSet, kClear}));
}

struct Switched : ClockTree {
    Switched()
        : ClockTree(&SwitchedClockControl_ComponentFactoryClass_new, "top.ctrl", {{"clkDiv1.mul", "4"}}) {
        clock(1000, made.port("refClk_in"));
        clock(4000, made.port("sysClk_in"));
        clock(9000, made.port("xClk_in"));
        made.port("halt").connect(halt.port);
        sys.connect(made.port("clkDivSys"));
        ext.connect(made.port("clkDivExt"));
        select.connect(made.port("clkSel"));
        enable.connect(made.port("clkEnable"));
        start();
    }
    ClockRateControl_93 sys, ext;
    Value_93 select;
    Signal_93 enable;
    SignalLog halt;
};

TEST(SwitchedClockControl, SelectionTakesTheSourceRateAtTheMomentOfSelection) {
    Switched s;
    struct Step {
        const char* name;
        std::function<void()> action;
        double rate;
    } steps[] = {
        {"nothing selected: the reference", [] {}, 1000},
        {"ratio before selection", [&] { s.sys[proto::ClockRateControl::set](1, 2); }, 1000},
        {"system clock selected", [&] { s.select[proto::Value::setValue](1); }, 2000},
        {"new ratio while selected", [&] { s.sys[proto::ClockRateControl::set64](1, 1); }, 2000},
        {"selected again", [&] { s.select[proto::Value::setValue](1); }, 4000},
        {"external clock scaled", [&] {
             s.ext[proto::ClockRateControl::set](1, 3);
             s.select[proto::Value::setValue](2);
         },
         3000},
        {"an undriven input keeps the rate", [&] { s.select[proto::Value::setValue](3); }, 3000},
        {"reference again", [&] { s.select[proto::Value::setValue](0); }, 1000},
    };
    for (const Step& step : steps) {
        step.action();
        EXPECT_EQ(s.consumer.rate(), step.rate) << step.name;
    }
    CaptureStdout();
    s.select[proto::Value::setValue](11);
    std::fflush(stdout);
    EXPECT_NE(GetCapturedStdout().find("unknown source 11 selected"), std::string::npos);
    EXPECT_EQ(s.consumer.rate(), 1000.0);
}

TEST(SwitchedClockControl, EnableDrivesHaltAndTheClockRuns) {
    Switched s;
    s.enable[proto::Signal::setValue](kClear);
    s.enable[proto::Signal::setValue](kSet);
    EXPECT_EQ(s.halt.values, (States{kSet, kClear}));
    EXPECT_EQ(s.consumer.rate(), 1000.0);
}

} // namespace
