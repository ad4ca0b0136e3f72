#include "platform/ClockSelector.h"

#include "framework/debug/Dovi.h"
#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

int sc_main(int, char**) { return 0; }

namespace {

using namespace platform_test;
using namespace Tovo4_RD_Halvard_NMS;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// A selector under "top" with a clock on each given input and a consumer on its output,
// taken through the engine's life cycle up to reset.
struct Fixture : ClockTree {
    Fixture(std::vector<uint64_t> inputHz, zt::Params params = {})
        : ClockTree(&ClockSelector_ComponentFactoryClass_new, "top:sel", params) {
        for (size_t k = 0; k < inputHz.size(); ++k)
            clock(inputHz[k], made.element("clk_in", static_cast<int32_t>(k)));
        sel.connect(made.port("clk_sel"));
        selNum.connect(made.port("clk_sel_num"));
        start();
    }
    Signal_93 sel;
    Value_93 selNum;
};

TEST(ClockSelector, SignalSelectsInputZeroOrOne) {
    Fixture f({100000000, 50000000});
    EXPECT_EQ(f.consumer.rate(), 100000000.0);
    f.sel[proto::Signal::setValue](zt::Signal::Clear);
    EXPECT_EQ(f.consumer.rate(), 50000000.0);
    // Clear passes through 1:1 on its way to f1:f0.
    EXPECT_EQ(f.consumer.rates.back(), 50000000.0);
    EXPECT_EQ(f.consumer.rates.at(f.consumer.rates.size() - 2), 100000000.0);
    f.sel[proto::Signal::setValue](zt::Signal::Set);
    EXPECT_EQ(f.consumer.rate(), 100000000.0);
}

TEST(ClockSelector, NumberSelectsAnyInputKeepingFullRates) {
    Fixture f({1000, 2000, 3000, 5000000000ull, 7000});
    struct Case {
        uint32_t number;
        double hz;
    } cases[] = {{2, 3000.0}, {3, 5000000000.0}, {4, 7000.0}, {0, 1000.0}};
    for (const Case& c : cases) {
        f.selNum[proto::Value::setValue](c.number);
        EXPECT_EQ(f.consumer.rate(), c.hz) << c.number;
    }
}

TEST(ClockSelector, UnknownSourcesAndUnclockedInputsLeaveTheRatio) {
    Fixture f({1000, 2000});
    f.selNum[proto::Value::setValue](1);
    struct Case {
        uint32_t number;
        const char* printed;
    } cases[] = {
        {11, "Error: sel:  unknown source 11 selected\n"},
        {0xFFFFFFFFu, "Error: sel:  unknown source -1 selected\n"},
        {7, ""}, // no clock there: rate 0
    };
    for (const Case& c : cases) {
        CaptureStdout();
        f.selNum[proto::Value::setValue](c.number);
        EXPECT_EQ(GetCapturedStdout(), c.printed);
        EXPECT_EQ(f.consumer.rate(), 2000.0) << c.number;
    }
}

TEST(ClockSelector, ParentMapCannotChangeTheMonitorDividers) {
    Fixture f({1000, 2000, 3000, 4000}, {{"clkdiv3.mul", "5"}, {"clkdivider.div", "7"}});
    EXPECT_EQ(f.consumer.rate(), 1000.0);
    f.selNum[proto::Value::setValue](3);
    EXPECT_EQ(f.consumer.rate(), 4000.0);
}

// Without diagnostics nothing is traced (the other tests capture empty output).
TEST(ClockSelector, DiagnosticsAboveTheRangeStillTraceTheSelection) {
    Fixture f({1000, 2000}, {{"diagnostics", "9"}});
    CaptureStdout();
    f.selNum[proto::Value::setValue](1);
    f.sel[proto::Signal::setValue](zt::Signal::Clear);
    EXPECT_EQ(GetCapturedStdout(),
              "sel::clk_sel_num is 1\nsel::clk_sel_num selected a clock rate of 2000Hz\nsel::clk_sel Clear\n");
    EXPECT_EQ(dynamic_cast<zt::DescriptorComponent&>(*f.made.component).intParameter("diagnostics"), 4);
}

TEST(ClockSelector, ClosingTraceReportsZeroForAnUnknownSource) {
    Fixture f({1000}, {{"diagnostics", "1"}});
    CaptureStdout();
    f.selNum[proto::Value::setValue](12);
    EXPECT_EQ(GetCapturedStdout(), "sel::clk_sel_num is 12\nError: sel:  unknown source 12 selected\n"
                                   "sel::clk_sel_num selected a clock rate of 0Hz\n");
}

TEST(ClockSelectorFactory, PublishesOneParameterAndTwelveDividersWithoutParameters) {
    zt::ComponentFactory* factory = ClockSelector_ComponentFactoryClass_new();
    ASSERT_EQ(factory->getNumberOfTargetInfos(), 13u);
    const auto* own = factory->getTargetInfo(0);
    EXPECT_STREQ(own->targetInfo->targetName, "ClockSelector");
    EXPECT_STREQ(own->targetInfo->description, "ClockSignal Selector");
    ASSERT_EQ(own->parameterCount, 1u);
    EXPECT_STREQ(own->parameterInfos[0].name, "diagnostics");
    EXPECT_EQ(own->parameterInfos[0].id, 0x10000001u);
    std::vector<std::string> paths;
    for (uint32_t i = 1; i < 13; ++i) {
        paths.push_back(factory->getTargetInfo(i)->instancePath);
        EXPECT_EQ(factory->getTargetInfo(i)->parameterCount, 0u) << paths.back();
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"clkdivider", "clkdiv0", "clkdiv1", "clkdiv2", "clkdiv3", "clkdiv4",
                                               "clkdiv5", "clkdiv6", "clkdiv7", "clkdiv8", "clkdiv9", "clkdiv10"}));
    factory->release();
}

} // namespace
