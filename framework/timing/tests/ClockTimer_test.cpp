#include "framework/timing/ClockTimer.h"
#include "TimingTestSupport.h"

#include "framework/component/JSONValue.h"
#include "framework/component/SerializationInterface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

int sc_main(int, char**) { return 0; }

namespace {

using namespace timing_test;
using sc_core::sc_time;
using sc_core::SC_MS;

void waitMs(uint64_t ms) { sc_core::wait(sc_time(static_cast<double>(ms), SC_MS)); }

constexpr uint64_t kChunk = uint64_t(1) << 30;

// The owner side of a clock timer: its control port and its signal handler.
template <class Timer, class Control, class Callback, class Count>
struct OwnerOf {
    OwnerOf(Timer& timer) {
        control.connect(timer.findPort("timer_control"));
        callback.signal.template bind<&OwnerOf::signal>(this);
        timer.findPort("timer_callback").connect(callback);
    }
    Count signal() {
        signalledAt.push_back(now());
        return onSignal ? onSignal() : 0;
    }
    Control control;
    Callback callback;
    std::function<Count()> onSignal;
    std::vector<uint64_t> signalledAt;
};

using Owner = OwnerOf<zt::ClockTimer64, zt::TimerControl64, zt::TimerCallback64Port, uint64_t>;

// A clock timer with its owner.
struct Timed {
    Timed(Simulation& sim, const std::string& name) : timer(sim.make<zt::ClockTimer64>(name)), owner(*timer) {}
    std::unique_ptr<zt::ClockTimer64> timer;
    Owner owner;
};

// A 1 kHz clock (one tick per millisecond simulator tick) feeding clock timers. One simulation
// per process, so a table of cases runs side by side, one timer per case.
struct Bench {
    explicit Bench(uint64_t hz = 1000) : clock(sim, hz) {}
    Owner& add(const std::string& name = "top:timer") {
        timers.push_back(std::make_unique<Timed>(sim, name));
        clock.out().connect(timers.back()->timer->findPort("clk_in"));
        clock.announce();
        return timers.back()->owner;
    }
    Simulation sim;
    Clock clock;
    std::vector<std::unique_ptr<Timed>> timers;
};

TEST(ClockTimer, ExpiresAfterItsCountWithRemainingRightOnTheWay) {
    Bench b;
    Owner& o = b.add();
    std::vector<uint64_t> remaining;
    b.sim.run([&] {
        o.control.set(5);
        remaining.push_back(o.control.remaining());
        waitMs(2);
        remaining.push_back(o.control.remaining());
        EXPECT_TRUE(o.control.isSet());
        waitMs(4);
        EXPECT_FALSE(o.control.isSet());
    });
    EXPECT_EQ(remaining, (std::vector<uint64_t>{5, 3}));
    EXPECT_EQ(o.signalledAt, (std::vector<uint64_t>{5}));
}

TEST(ClockTimer, SignalResultRestartsOrStopsTheTimer) {
    struct Case {
        const char* name;
        uint64_t set;
        std::vector<uint64_t> results; // returned by successive signals
        std::vector<uint64_t> expected;
    } cases[] = {
        {"stop", 4, {0}, {4}},
        {"restart by 3", 4, {3, 0}, {4, 7}},
        {"restart twice", 4, {3, 1, 0}, {4, 7, 8}},
        {"zero expires now", 0, {0}, {0}},
    };
    Bench b;
    std::vector<size_t> calls(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        b.add("top:t" + std::to_string(i)).onSignal = [&, i] { return cases[i].results.at(calls[i]++); };
    b.sim.run([&] {
        for (size_t i = 0; i < std::size(cases); ++i)
            b.timers[i]->owner.control.set(cases[i].set);
        waitMs(20);
    });
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(b.timers[i]->owner.signalledAt, cases[i].expected) << cases[i].name;
        EXPECT_FALSE(b.timers[i]->owner.control.isSet()) << cases[i].name;
    }
}

TEST(ClockTimer, LongCountsRunInChunksAndSignalOnceAtTheEnd) {
    Bench b;
    Owner& o = b.add();
    uint64_t midway = 0;
    b.sim.run([&] {
        o.control.set(kChunk + 5);
        waitMs(kChunk - 1);
        midway = o.control.remaining();
        waitMs(10);
    });
    EXPECT_EQ(midway, 6u);
    EXPECT_EQ(o.signalledAt, (std::vector<uint64_t>{kChunk + 5}));
}

// A set above the chunk limit made inside signal, which then returns 0, runs its whole count.
TEST(ClockTimer, ALongSetInsideSignalKeepsItsLeftover) {
    Bench b;
    Owner& o = b.add();
    int calls = 0;
    o.onSignal = [&]() -> uint64_t {
        if (++calls == 1)
            o.control.set(kChunk + 5);
        return 0;
    };
    b.sim.run([&] {
        o.control.set(1);
        waitMs(kChunk + 20);
    });
    EXPECT_EQ(o.signalledAt, (std::vector<uint64_t>{1, 1 + kChunk + 5}));
}

TEST(ClockTimer, CancelInsideSignalIsOverriddenByANonZeroResult) {
    Bench b;
    Owner& o = b.add();
    int calls = 0;
    o.onSignal = [&]() -> uint64_t {
        o.control.cancel();
        return ++calls == 1 ? 2 : 0;
    };
    b.sim.run([&] {
        o.control.set(3);
        waitMs(10);
    });
    EXPECT_EQ(o.signalledAt, (std::vector<uint64_t>{3, 5}));
}

TEST(ClockTimer, CancelBeforeExpiryCallsNothing) {
    Bench b;
    Owner& o = b.add();
    b.sim.run([&] {
        o.control.set(10);
        waitMs(3);
        o.control.cancel();
        EXPECT_FALSE(o.control.isSet());
        EXPECT_EQ(o.control.remaining(), 0u);
        waitMs(20);
    });
    EXPECT_TRUE(o.signalledAt.empty());
}

TEST(ClockTimer, AStoppedClockHoldsTheCountUntilItStarts) {
    Bench b(0);
    Owner& o = b.add();
    b.sim.run([&] {
        o.control.set(100);
        EXPECT_TRUE(o.control.isSet());
        EXPECT_EQ(o.control.remaining(), 100u);
        waitMs(50);
        EXPECT_TRUE(o.signalledAt.empty());
        b.clock.setRate(1000, 1);
        EXPECT_EQ(o.control.remaining(), 100u);
        waitMs(200);
    });
    EXPECT_EQ(o.signalledAt, (std::vector<uint64_t>{150}));
}

TEST(ClockTimer, ARateChangeRestartsTheOutstandingTicksAtTheNewRate) {
    Bench b;
    Owner& o = b.add();
    b.sim.run([&] {
        o.control.set(100);
        waitMs(60);
        b.clock.setRate(500, 1);
        EXPECT_EQ(o.control.remaining(), 40u);
        waitMs(200);
    });
    EXPECT_EQ(o.signalledAt, (std::vector<uint64_t>{60 + 80}));
}

TEST(ClockTimer, WithoutAClockZeroExpiresSilentlyAndOtherCountsWait) {
    Simulation sim;
    auto timer = sim.make<zt::ClockTimer64>("top:timer");
    Owner o(*timer);
    bool setAfterZero = true;
    sim.run([&] {
        o.control.set(0);
        waitMs(1);
        setAfterZero = o.control.isSet();
        o.control.set(7);
        waitMs(10);
    });
    EXPECT_FALSE(setAfterZero);
    EXPECT_TRUE(o.signalledAt.empty());
    EXPECT_TRUE(o.control.isSet());
    EXPECT_EQ(o.control.remaining(), 7u);
}

TEST(ClockTimer, UnconnectedCallbackStopsAfterOneExpiry) {
    Bench b;
    auto timer = b.sim.make<zt::ClockTimer64>("top:lonely");
    b.clock.out().connect(timer->findPort("clk_in"));
    b.clock.announce();
    zt::TimerControl64 control;
    control.connect(timer->findPort("timer_control"));
    b.sim.run([&] {
        control.set(2);
        waitMs(10);
    });
    EXPECT_FALSE(control.isSet());
}

TEST(ClockTimer, LosingTheClockSilencesTheExpiryButReannouncingKeepsTheCount) {
    Bench b;
    Owner& kept = b.add("top:kept");
    // The lost timer hears its clock only through this port.
    Timed lost(b.sim, "top:lost");
    zt::ClockSignal feed, probe;
    feed.connect(lost.timer->findPort("clk_in"));
    probe.connect(b.clock.out());
    feed.setClock(probe.getClock());
    b.sim.run([&] {
        lost.owner.control.set(10);
        kept.control.set(10);
        waitMs(4);
        feed.setClock(nullptr);
        EXPECT_TRUE(lost.owner.control.isSet());
        EXPECT_EQ(lost.owner.control.remaining(), 0u);
        b.clock.dividerEngine.port.reset(0); // null, then the same source at the same rate
        EXPECT_EQ(kept.control.remaining(), 6u);
        waitMs(20);
        EXPECT_FALSE(lost.owner.control.isSet());
    });
    EXPECT_TRUE(lost.owner.signalledAt.empty());
    EXPECT_EQ(kept.signalledAt, (std::vector<uint64_t>{10}));
}

TEST(ClockTimer, NarrowTimerCountsThirtyTwoBitTicks) {
    Bench b;
    auto timer = b.sim.make<zt::ClockTimer>("top:narrow");
    OwnerOf<zt::ClockTimer, zt::TimerControl, zt::TimerCallbackPort, uint32_t> o(*timer);
    b.clock.out().connect(timer->findPort("clk_in"));
    b.clock.announce();
    uint32_t remaining = 0;
    o.onSignal = [] { return 0u; };
    b.sim.run([&] {
        o.control.set(0xFFFFFFFFu);
        waitMs(1);
        remaining = o.control.remaining();
        waitMs(0xFFFFFFFFull);
    });
    EXPECT_EQ(remaining, 0xFFFFFFFEu);
    EXPECT_EQ(o.signalledAt, (std::vector<uint64_t>{0xFFFFFFFFull}));
}

// Saves and restores one text value.
class TextSerializer : public cp::SerializationInterface {
public:
    explicit TextSerializer(bool saving, std::string text = "") : saving_(saving), text(std::move(text)) {}
    void message(const char*) override {}
    void field(const char* n, std::string* v) override {
        name = n;
        if (saving_)
            text = *v;
        else
            *v = text;
    }
    void field(const char*, bool*) override {}
    void field(const char*, double*) override {}
    void field(const char*, int64_t*) override {}
    void field(const char*, int32_t*) override {}
    void field(const char*, int16_t*) override {}
    void field(const char*, int8_t*) override {}
    void field(const char*, uint64_t*) override {}
    void field(const char*, uint32_t*) override {}
    void field(const char*, uint16_t*) override {}
    void field(const char*, uint8_t*) override {}
    void start_object(const char*) override {}
    void end_object(const char*) override {}
    void start_array(const char*, uint64_t*) override {}
    void end_array(const char*) override {}
    bool isSaving() const override { return saving_; }

    bool saving_;
    std::string text;
    std::string name;
};

TEST(ClockTimer, CheckpointSavesTheRemainingCountOrNone) {
    Bench b;
    Owner& o = b.add();
    Engine engine(*b.timers[0]->timer);
    auto save = [&] {
        TextSerializer s(true);
        engine.port.serializeState("timer", &s);
        EXPECT_EQ(s.name, "timer");
        return s.text;
    };
    auto restore = [&](const char* text) {
        TextSerializer s(false, text);
        engine.port.serializeState("timer", &s);
    };
    b.sim.run([&] {
        EXPECT_EQ(save(), "None");
        o.control.set(30);
        waitMs(18);
        EXPECT_EQ(save(), "12");
        restore("None");
        EXPECT_FALSE(o.control.isSet());
        restore("12");
        EXPECT_EQ(o.control.remaining(), 12u);
        // Text from a file that is not a whole count of this timer is refused; the timer keeps its count.
        for (const char* bad : {"", "12x", "-1", " 5", "0x10", "18446744073709551616"}) {
            SCOPED_TRACE(bad);
            try {
                restore(bad);
                ADD_FAILURE() << "accepted";
            } catch (const zt::JSONValue::SerializationException& e) {
                EXPECT_EQ(std::string(e.what()), std::string("Clock timer checkpoint: \"timer\" holds \"") + bad +
                                                     "\", not \"None\" or a count of at most 18446744073709551615");
            }
            EXPECT_EQ(o.control.remaining(), 12u);
        }
        waitMs(20);
    });
    EXPECT_EQ(o.signalledAt, (std::vector<uint64_t>{30}));
}

// A scheduler thread whose local time runs ahead of global time.
struct AheadRunnable : viz_test::Runnable {
    bool getThreadProperty(zt::v1_scheduler::ThreadProperty p, uint64_t& v) override {
        if (p != zt::v1_scheduler::TP_LOCAL_TIME_OFFSET)
            return false;
        v = 200;
        return true;
    }
};

TEST(ClockTimer, LocalTimeOffsetOfTheCallingThreadCountsWhenEnabled) {
    setenv("ZARARAD_ENABLE_TIMER_LOCAL_TIME", "1", 1);
    Bench b;
    Owner& o = b.add();
    AheadRunnable runnable;
    uint64_t remaining = 0, remainingLate = 0;
    runnable.body = [&] {
        o.control.set(50);
        remaining = o.control.remaining();
        b.sim.scheduler()->wait(uint64_t(240));
        remainingLate = o.control.remaining();
    };
    std::unique_ptr<zt::v1_scheduler::SchedulerThread> thread(b.sim.scheduler()->createThread("ahead", &runnable));
    b.sim.run([&] {
        thread->start();
        waitMs(400);
    });
    EXPECT_EQ(o.signalledAt, (std::vector<uint64_t>{250}));
    EXPECT_EQ(remaining, 50u);
    EXPECT_EQ(remainingLate, 0u);
}

} // namespace
