#include "framework/timing/ClockDivider.h"
#include "TimingTestSupport.h"

#include "framework/component/EventSource.h"
#include "framework/debug/Dovi.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

int sc_main(int, char**) { return 0; }

namespace {

using namespace timing_test;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// master -> first -> second, each divider announced in turn as the engine's interconnect does.
struct Chain {
    explicit Chain(Simulation& sim, zt::Params firstParams = {}, zt::Params secondParams = {})
        : master(sim.make<zt::MasterClock>("top:master")),
          first(sim.make<zt::ClockDivider>("top:d1", firstParams)),
          second(sim.make<zt::ClockDivider>("top:d2", secondParams)),
          engines{Engine(*master), Engine(*first), Engine(*second)} {
        master->findPort("clk_out").connect(first->findPort("clk_in"));
        first->findPort("clk_out").connect(second->findPort("clk_in"));
        for (ClockConsumer& c : consumers)
            second->findPort("clk_out").connect(c.port);
        rate.connect(first->findPort("rate"));
        for (Engine& e : engines)
            e.port.interconnect();
    }
    FrequencySource* secondSource() { return consumers[0].port.getClock(); }

    std::unique_ptr<zt::MasterClock> master;
    std::unique_ptr<zt::ClockDivider> first, second;
    ClockConsumer consumers[3];
    zt::ClockRateControl rate;
    Engine engines[3];
};

TEST(ClockDivider, TwoDividersComposeAndARatioChangeReachesEveryConsumer) {
    Simulation sim;
    Chain chain(sim, {{"mul", "3"}, {"div", "2"}}, {{"mul", "3"}, {"div", "2"}});
    for (ClockConsumer& c : chain.consumers) {
        EXPECT_EQ(c.rate(), 2.25);
        EXPECT_EQ(c.port.getClock(), c.source);
    }
    zt::ClockSignal probe;
    probe.connect(chain.second->findPort("clk_out"));
    EXPECT_EQ(probe.rateInHz(), 2.25);

    chain.rate.set(1, 1);
    for (ClockConsumer& c : chain.consumers) {
        EXPECT_EQ(c.rate(), 1.5);
        EXPECT_EQ(c.rates.back(), 1.5);
    }
    EXPECT_EQ(probe.rateInHz(), 1.5);
}

TEST(ClockDivider, AbsentParametersPassTheInputThrough) {
    Simulation sim;
    Chain chain(sim, {{"mul", "24000000"}});
    EXPECT_EQ(chain.consumers[0].rate(), 24000000.0);
}

TEST(ClockDivider, FullNamesFollowTheChain) {
    Simulation sim;
    Chain chain(sim);
    EXPECT_STREQ(chain.secondSource()->getFullName(), "top.master/top.d1/top.d2");

    auto lone = sim.make<zt::ClockDivider>("top:lone", zt::Params{});
    zt::ClockSignal out;
    out.connect(lone->findPort("clk_out"));
    FrequencySource* source = out.getClock();
    EXPECT_STREQ(source->getFullName(), "<unconnected>/top.lone");
    EXPECT_EQ(source->getFrequency(), 0.0);
    EXPECT_EQ(source->getValidatedFrequency(), -1.0);
}

TEST(ClockDivider, AskingForTheClockPullsAnUnannouncedInput) {
    Simulation sim;
    auto master = sim.make<zt::MasterClock>("top:master");
    auto divider = sim.make<zt::ClockDivider>("top:d", zt::Params{{"mul", "8"}});
    master->findPort("clk_out").connect(divider->findPort("clk_in"));
    zt::ClockSignal out;
    out.connect(divider->findPort("clk_out"));
    EXPECT_EQ(out.getClock()->getFrequency(), 8.0);
    EXPECT_EQ(out.rateInHz(), 8.0);
}

TEST(ClockDivider, ADividerOfZeroWarnsAndStopsTheClockUntilAValidRate) {
    Simulation sim;
    Chain chain(sim, {{"mul", "100"}});
    struct Case {
        uint64_t mul;
        const char* warning;
    } cases[] = {
        // The message text ends in its own line end; printing adds one.
        {5, "WARNING: top.d1: ClockDivider::setRate(mul=5, div=0): div=0 implies inifinite frequency which is not "
            "supported. Generating 0 Hz clock.\n\n"},
        {0, "WARNING: top.d1: ClockDivider::setRate(mul=0, div=0): mul=0 and div=0 is undefined and is not "
            "supported. Generating 0 Hz clock.\n\n"},
    };
    for (const Case& c : cases) {
        chain.rate.set64(100, 1);
        CaptureStdout();
        chain.rate.set64(c.mul, 0);
        EXPECT_EQ(GetCapturedStdout(), c.warning);
        EXPECT_EQ(chain.consumers[0].rate(), 0.0);
    }
    chain.rate.set64(7, 1);
    EXPECT_EQ(chain.consumers[0].rate(), 7.0);
}

TEST(ClockDivider, DestroyingTheMasterLeavesTheChainInvalidAndTellsConsumers) {
    Simulation sim;
    Chain chain(sim, {{"mul", "10"}});
    const size_t seen = chain.consumers[0].rates.size();
    chain.master.reset();
    EXPECT_EQ(chain.consumers[0].rate(), 0.0);
    EXPECT_EQ(chain.secondSource()->getValidatedFrequency(), -1.0);
    EXPECT_GT(chain.consumers[0].rates.size(), seen);
}

TEST(ClockDivider, DestroyingADividerTellsItsConsumersOnce) {
    Simulation sim;
    Chain chain(sim);
    chain.second.reset();
    for (ClockConsumer& c : chain.consumers) {
        EXPECT_EQ(c.destroyedCalls, 1);
        EXPECT_EQ(c.source, nullptr);
    }
}

TEST(ClockDivider, UnchangedRatioNotifiesNoOne) {
    Simulation sim;
    Chain chain(sim, {{"mul", "4"}, {"div", "2"}});
    const size_t seen = chain.consumers[0].rates.size();
    chain.rate.set(2, 1);
    EXPECT_EQ(chain.consumers[0].rates.size(), seen);
}

// Collects the events of one trace source as text rows.
struct Listener : zt::EventSourceBase::Consumer {
    void onEvent(const zt::EventSourceBase&, const std::vector<std::string>& values) override {
        std::string row;
        for (const std::string& v : values)
            row += (row.empty() ? "" : ",") + v;
        rows.push_back(row);
    }
    std::vector<std::string> rows;
};

TEST(ClockDivider, TracesRateChangesAndFrequencyStateUntilTerminate) {
    Simulation sim;
    Chain chain(sim, {{"mul", "3"}});
    zt::EventSourceBase* rate = chain.first->traceSource("rate");
    zt::EventSourceBase* frequency = chain.first->traceSource("frequency");
    ASSERT_TRUE(rate && frequency);
    EXPECT_STREQ(rate->getDescription(), "Notify when the rate of a ClockDivider has been changed.");
    EXPECT_EQ(frequency->getNumberOfFields(), 4u);
    EXPECT_STREQ(frequency->getFieldName(3), "known_invalid_frequency");

    Listener rates, frequencies;
    rate->addConsumer(&rates);
    frequency->addConsumer(&frequencies); // the current state comes at once
    EXPECT_EQ(frequencies.rows, (std::vector<std::string>{"0,1,3,1"}));

    chain.rate.set(3, 1); // unchanged ratio: a rate event, no frequency change
    chain.rate.set(5, 2);
    EXPECT_EQ(rates.rows, (std::vector<std::string>{"0,3,1", "0,5,2"}));
    EXPECT_EQ(frequencies.rows.back(), "0,1,2,1");

    chain.master.reset(); // no input: no frequency event
    const size_t seen = frequencies.rows.size();
    rate->removeConsumer(&rates);
    frequency->removeConsumer(&frequencies);

    Engine(*chain.first).port.terminate();
    EXPECT_EQ(chain.first->traceSource("rate"), nullptr);
    chain.rate.set(9, 1);
    EXPECT_EQ(rates.rows.size(), 2u);
    EXPECT_EQ(frequencies.rows.size(), seen);
}

TEST(ClockDivider, PublishesItsDebugTargetThroughPopulateDoviMap) {
    Simulation sim;
    Chain chain(sim);
    zt::DoviInterfaceMap map;
    chain.engines[1].port.populateDoviMap(map, "");
    ASSERT_EQ(map.size(), 1u);
    ASSERT_NE(map.begin()->second, nullptr);
    // Its trace sources are the target's, where plug-ins look for them.
    auto* trace = static_cast<Zub::v1::ComponentTraceInterface*>(
        map.begin()->second->ObtainInterface(Zub::v1::ComponentTraceInterface::IFNAME(), 2, nullptr));
    ASSERT_NE(trace, nullptr);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < trace->getNumberOfTraceSources(); ++i)
        names.push_back(trace->getTraceSource(i)->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"frequency", "rate"}));
}

TEST(ClockDividerFactory, PublishesMulAndDivAndCreatesDividers) {
    Simulation sim;
    zt::ComponentFactory* factory = zt::createClockDividerFactory();
    ASSERT_EQ(factory->getNumberOfTargetInfos(), 1u);
    const auto* own = factory->lookupTargetInfo("");
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own->targetInfo, nullptr);
    EXPECT_STREQ(own->targetInfo->targetName, "ClockDivider");
    EXPECT_STREQ(own->targetInfo->componentType, "Peripheral");
    ASSERT_EQ(own->parameterCount, 2u);
    EXPECT_STREQ(own->parameterInfos[0].name, "mul");
    EXPECT_EQ(own->parameterInfos[0].id, 0u);
    EXPECT_STREQ(own->parameterInfos[1].name, "div");
    EXPECT_EQ(own->parameterInfos[1].id, 1u);
    EXPECT_EQ(own->parameterInfos[1].defaultValue, 1);
    std::unique_ptr<zt::ComponentBase> divider(factory->instantiate("top:made", &sim.context, {{"mul", "0x10"}}));
    factory->release();
    ClockConsumer consumer;
    auto master = sim.make<zt::MasterClock>("top:master");
    master->findPort("clk_out").connect(divider->findPort("clk_in"));
    divider->findPort("clk_out").connect(consumer.port);
    Engine(*master).port.interconnect();
    Engine(*divider).port.reset(0);
    EXPECT_EQ(consumer.rate(), 16.0);
}

} // namespace
