#include "platform/ScalableClockControl.h"
#include "PlatformTestSupport.h"

#include "framework/debug/Dovi.h"
#include "platform/glue/ProtocolCatalogue.h"

#include <gtest/gtest.h>

int sc_main(int, char**) { return 0; }

namespace {

using namespace platform_test;
using namespace Tovo4_RD_Halvard_NMS;
namespace proto = glue::proto;

// A 100 Hz reference and 10 Hz on clock_in[4], which feeds selector input 5.
struct Fixture : ClockTree {
    explicit Fixture(zt::Params params = {}, bool reference = true)
        : ClockTree(&ScalableClockControl_ComponentFactoryClass_new, "top:scc", params) {
        if (reference)
            clock(100, made.port("refClk_in"));
        clock(10, made.element("clock_in", 4));
        made.port("halt").connect(halt.port);
        rate.connect(made.element("clock_rate", 4));
        select.connect(made.port("clkSel"));
        enable.connect(made.port("clkEnable"));
        start();
    }
    SignalLog halt;
    ClockRateControl_93 rate;
    Value_93 select;
    Signal_93 enable;
};

TEST(ScalableClockControl, OutputFollowsTheSelectedScaledInput) {
    Fixture f;
    EXPECT_EQ(f.consumer.rate(), 100.0);
    f.rate[proto::ClockRateControl::set](3, 2);
    EXPECT_EQ(f.consumer.rate(), 100.0);
    f.select[proto::Value::setValue](5);
    EXPECT_EQ(f.consumer.rate(), 15.0);
    f.rate[proto::ClockRateControl::set](5, 1); // reaches the output only at the next selection
    EXPECT_EQ(f.consumer.rate(), 15.0);
    f.select[proto::Value::setValue](5);
    EXPECT_EQ(f.consumer.rate(), 50.0);
    f.select[proto::Value::setValue](0);
    EXPECT_EQ(f.consumer.rate(), 100.0);

    f.enable[proto::Signal::setValue](zt::Signal::Clear);
    f.enable[proto::Signal::setValue](zt::Signal::Set);
    EXPECT_EQ(f.halt.values, (std::vector<zt::Signal::State>{zt::Signal::Set, zt::Signal::Clear}));
    EXPECT_EQ(f.consumer.rate(), 100.0);
}

TEST(ScalableClockControl, ParentMapCannotChangeADividerRatio) {
    Fixture f({{"clkDiv5.mul", "4"}});
    f.select[proto::Value::setValue](5);
    EXPECT_EQ(f.consumer.rate(), 10.0);
}

TEST(ScalableClockControl, WithoutAReferenceASelectionGivesAStoppedClock) {
    Fixture f({}, false);
    testing::internal::CaptureStdout();
    f.select[proto::Value::setValue](5);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("div=0 implies inifinite frequency"), std::string::npos);
    EXPECT_EQ(f.consumer.rate(), 0.0);
}

TEST(ScalableClockControlFactory, PublishesItsTargetList) {
    zt::ComponentFactory* factory = ScalableClockControl_ComponentFactoryClass_new();
    struct Row {
        std::string path;
        std::vector<std::string> parameters;
    };
    std::vector<Row> expected{{"", {}}};
    for (int n = 1; n <= 10; ++n)
        expected.push_back({"clkDiv" + std::to_string(n), {}});
    expected.push_back({"clkSelect", {"diagnostics"}});
    expected.push_back({"clkSelect.clkdivider", {}});
    for (int k = 0; k <= 10; ++k)
        expected.push_back({"clkSelect.clkdiv" + std::to_string(k), {}});
    expected.push_back({"clkGate", {"diagnostics"}});
    expected.push_back({"clkGate.divider", {"mul", "div"}});

    ASSERT_EQ(factory->getNumberOfTargetInfos(), expected.size());
    for (uint32_t i = 0; i < expected.size(); ++i) {
        const auto* entry = factory->getTargetInfo(i);
        EXPECT_EQ(entry->instancePath, expected[i].path);
        std::vector<std::string> names;
        for (uint32_t p = 0; p < entry->parameterCount; ++p)
            names.push_back(entry->parameterInfos[p].name);
        EXPECT_EQ(names, expected[i].parameters) << expected[i].path;
    }
    const auto* own = factory->getTargetInfo(0)->targetInfo;
    EXPECT_STREQ(own->targetName, "ScalableClockControl");
    EXPECT_STREQ(own->description, "Clock control allows input selection, rate control and gating");
    EXPECT_STREQ(own->version, "unreleased");
    factory->release();
}

} // namespace
