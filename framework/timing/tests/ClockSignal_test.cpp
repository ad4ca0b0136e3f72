#include "framework/timing/ClockSignal.h"
#include "TimingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

int sc_main(int, char**) { return 0; }

namespace {

using namespace timing_test;
using zt::v1_scheduler::FrequencyObserver;

class Source : public zt::FrequencySourceWithObservers {
public:
    const char* getName() const override { return "src"; }
    double getFrequency() const override { return hz; }
    double hz = 1.0;
};

// Records its notifications into a shared log and may act on the source while notified.
class Observer : public FrequencyObserver {
public:
    Observer(std::vector<const Observer*>& log) : log_(log) {}
    const char* getName() const override { return "obs"; }
    void notifyFrequencyChanged(FrequencySource*) override {
        log_.push_back(this);
        if (onNotify)
            onNotify();
    }
    void notifyFrequencySourceDestroyed(FrequencySource* s) override {
        log_.push_back(this);
        if (onDestroyed)
            onDestroyed(s);
    }
    std::function<void()> onNotify;
    std::function<void(FrequencySource*)> onDestroyed;

private:
    std::vector<const Observer*>& log_;
};

TEST(FrequencySourceWithObservers, ObserversMayRemoveThemselvesOrOthersWhileNotified) {
    std::vector<const Observer*> log;
    Observer obs[3] = {Observer(log), Observer(log), Observer(log)};
    Source source;
    for (Observer& o : obs)
        source.addObserver(&o);
    source.addObserver(&obs[0]); // a second insertion changes nothing
    source.addObserver(nullptr);

    // Whichever sorts first removes itself and the one sorting last.
    std::vector<Observer*> order{&obs[0], &obs[1], &obs[2]};
    std::sort(order.begin(), order.end());
    order[0]->onNotify = [&] {
        source.removeObserver(order[0]);
        source.removeObserver(order[2]);
    };
    source.notifyObservers();
    EXPECT_EQ(log, (std::vector<const Observer*>{order[0], order[1]}));

    log.clear();
    source.notifyObservers();
    EXPECT_EQ(log, (std::vector<const Observer*>{order[1]}));
}

TEST(FrequencySourceWithObservers, DestructionTellsEachObserverOnceAndRefusesNewOnes) {
    std::vector<const Observer*> log;
    Observer a(log), b(log), late(log);
    auto source = std::make_unique<Source>();
    source->addObserver(&a);
    source->addObserver(&b);
    a.onDestroyed = [&](FrequencySource* s) { s->addObserver(&late); };
    b.onDestroyed = [&](FrequencySource* s) { s->addObserver(&late); };
    source.reset();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0], log[1]);
    EXPECT_NE(log[0], &late);
    EXPECT_NE(log[1], &late);
}

TEST(FrequencyConstant1Hz, ReportsOneHertzAndItsOwnName) {
    zt::FrequencyConstant1Hz one("top.master");
    EXPECT_EQ(one.getFrequency(), 1.0);
    EXPECT_EQ(one.getValidatedFrequency(), 1.0);
    EXPECT_STREQ(one.getFullName(), "top.master");
}

TEST(ClockSignal, UnconnectedPortHasNoClockAndIgnoresSetClock) {
    zt::ClockSignal port;
    Source source;
    port.setClock(&source);
    EXPECT_EQ(port.getClock(), nullptr);
}

// One simulator tick is 1 ms here.
TEST(ClockTickConversions, RoundHalfUpAndSaturate) {
    Simulation sim;
    struct Case {
        uint64_t clockTicks;
        double hz;
        uint64_t simulatorTicks;
    } cases[] = {
        {3, 2.0, 1500},
        {1, 3000.0, 0}, // 0.333
        {1, 2000.0, 1}, // 0.5 rounds up
        {5, 0.0, 0},    // stopped
        {0, 1000.0, 0},
        {UINT64_MAX, 1e-9, UINT64_MAX}, // beyond the range
        {7, -5.0, 0},
    };
    Source source;
    for (const Case& c : cases) {
        source.hz = c.hz;
        EXPECT_EQ(zt::convertTicksToTime(c.clockTicks, &source, sim.scheduler()), c.simulatorTicks) << c.hz;
    }
    EXPECT_EQ(zt::convertTicksToTime(3, nullptr, sim.scheduler()), 0u);
    EXPECT_EQ(zt::convertTimeToTicks(1500, 2.0, sim.scheduler()), 3u);
    EXPECT_EQ(zt::convertTimeToTicks(1500, 0.0, sim.scheduler()), 0u);
    EXPECT_EQ(zt::convertTimeToTicks(1, 500.0, sim.scheduler()), 1u); // 0.5 rounds up
}

} // namespace
