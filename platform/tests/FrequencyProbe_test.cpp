#include "platform/FrequencyProbe.h"
#include "PlatformTestSupport.h"

#include "framework/debug/Dovi.h"

#include <gtest/gtest.h>

int sc_main(int, char**) { return 0; }

namespace {

using namespace platform_test;
using namespace Tovo4_RD_Halvard_NMS;

// The probe's observer of freq_changed and of its messages.
struct Fixture {
    explicit Fixture(uint64_t hz, zt::Params params = {}, bool clocked = true)
        : probe(sim, &FrequencyProbe_ComponentFactoryClass_new, "top:probe", params) {
        if (clocked) {
            clocks.push_back(std::make_unique<Clock>(sim, hz));
            clocks[0]->out().connect(probe.port("clk_in"));
        }
        values[proto::ValueState::setValue].bind<&Fixture::record>(this);
        probe.port("freq_changed").connect(values);
        reader.connect(probe.port("freq_changed"));
        engine.port.message.bind<&Fixture::message>(this);
    }
    void record(uint32_t v) { sent.push_back(v); }
    void message(const std::string& text, int32_t level) { messages.push_back(std::to_string(level) + " " + text); }
    void lifeCycleTo(bool reset) {
        engine.port.configure(probe.params);
        engine.port.init();
        for (auto& c : clocks)
            c->announce();
        if (reset)
            engine.port.reset(0);
    }

    Simulation sim;
    std::vector<std::unique_ptr<Clock>> clocks;
    Made probe;
    ValueState_93 values, reader;
    Engine engine{*probe.component};
    std::vector<uint32_t> sent;
    std::vector<std::string> messages;
};

TEST(FrequencyProbe, WithoutAClockReportsZero) {
    Fixture f(0, {}, false);
    f.lifeCycleTo(true);
    EXPECT_EQ(f.sent, (std::vector<uint32_t>{0}));
    EXPECT_EQ(f.reader[proto::ValueState::getValue](), 0u);
}

TEST(FrequencyProbe, ReportsAtResetAndThenEveryChange) {
    Fixture f(100000000, {{"diagnostics", "1"}});
    f.lifeCycleTo(true);
    f.clocks[0]->setRate(100000000, 1); // unchanged
    f.clocks[0]->setRate(50000000, 1);
    EXPECT_EQ(f.sent, (std::vector<uint32_t>{100000000, 50000000}));
    EXPECT_EQ(f.messages, (std::vector<std::string>{"1 probe: frequency = 100MHz\n", "1 probe: frequency = 50MHz\n"}));
    EXPECT_EQ(f.reader[proto::ValueState::getValue](), 50000000u);
}

TEST(FrequencyProbe, ChangesBeforeTheFirstResetAreKeptNotSent) {
    Fixture f(1000);
    f.lifeCycleTo(false);
    f.clocks[0]->setRate(3000, 1);
    EXPECT_TRUE(f.sent.empty());
    EXPECT_EQ(f.reader[proto::ValueState::getValue](), 3000u);
    f.engine.port.reset(0);
    EXPECT_EQ(f.sent, (std::vector<uint32_t>{3000}));
    EXPECT_TRUE(f.messages.empty());
}

TEST(FrequencyProbe, RatesBeyondThirtyTwoBitsSaturate) {
    Fixture f(5000000000ull);
    f.lifeCycleTo(true);
    EXPECT_EQ(f.sent, (std::vector<uint32_t>{0xFFFFFFFFu}));
    EXPECT_EQ(f.reader[proto::ValueState::getValue](), 0xFFFFFFFFu);
}

TEST(FrequencyProbe, DiagnosticsAreClampedAndTheSourceMayGoAway) {
    Fixture f(1000, {{"diagnostics", "7"}});
    f.lifeCycleTo(true);
    EXPECT_EQ(dynamic_cast<zt::DescriptorComponent&>(*f.probe.component).intParameter("diagnostics"), 4);
    f.clocks[0]->divider.reset();
    EXPECT_EQ(f.reader[proto::ValueState::getValue](), 0u);
    EXPECT_EQ(f.sent.size(), 1u);
}

TEST(FrequencyProbeFactory, PublishesOneParameter) {
    zt::ComponentFactory* factory = FrequencyProbe_ComponentFactoryClass_new();
    ASSERT_EQ(factory->getNumberOfTargetInfos(), 1u);
    EXPECT_STREQ(factory->getTargetInfo(0)->targetInfo->targetName, "FrequencyProbe");
    EXPECT_STREQ(factory->getTargetInfo(0)->targetInfo->description, "Clock Frequency observer");
    EXPECT_EQ(factory->getTargetInfo(0)->parameterInfos[0].id, 0x10000001u);
    factory->release();
}

} // namespace
