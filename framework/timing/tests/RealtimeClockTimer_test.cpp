#include "framework/timing/RealtimeClockTimer.h"
#include "TimingTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

int sc_main(int, char**) { return 0; }

namespace {

using namespace timing_test;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// The owner of a real-time timer: its control, its frequency and its signal handler.
struct Owner {
    Owner(Simulation& sim, const std::string& name) : rtc(sim.make<RealtimeClockTimer>(name)), engine(*rtc) {
        control.connect(rtc->findPort("timer_control"));
        frequency.connect(rtc->findPort("set_frequency"));
        callback.signal.bind<&Owner::signal>(this);
        rtc->findPort("timer_callback").connect(callback);
        engine.port.init();
    }
    uint64_t signal() {
        signalledAt.push_back(Clock::now());
        threads.push_back(std::this_thread::get_id());
        return onSignal ? onSignal() : 0;
    }
    milliseconds sinceStart(size_t i) const {
        return std::chrono::duration_cast<milliseconds>(signalledAt.at(i) - start);
    }

    std::unique_ptr<RealtimeClockTimer> rtc;
    Engine engine;
    zt::TimerControl64 control;
    zt::ValuePort64 frequency;
    zt::TimerCallback64Port callback;
    std::function<uint64_t()> onSignal;
    std::vector<Clock::time_point> signalledAt;
    std::vector<std::thread::id> threads;
    Clock::time_point start = Clock::now();
};

// Lets the kernel take deliveries while host time passes.
void passWallTime(milliseconds span) {
    const auto end = Clock::now() + span;
    while (Clock::now() < end) {
        sc_core::wait(sc_core::sc_time(1, sc_core::SC_MS));
        std::this_thread::sleep_for(milliseconds(1));
    }
}

TEST(RealtimeClockTimer, ExpiresInHostTimeOnTheSimulationThread) {
    Simulation sim;
    Owner o(sim, "top:rtc");
    o.frequency.setValue(1000000);
    sim.run([&] {
        o.start = Clock::now();
        o.control.set(50000); // 50 ms
        EXPECT_TRUE(o.control.isSet());
        passWallTime(milliseconds(300));
    });
    ASSERT_EQ(o.signalledAt.size(), 1u);
    EXPECT_GE(o.sinceStart(0), milliseconds(50));
    EXPECT_EQ(o.threads[0], std::this_thread::get_id());
    EXPECT_FALSE(o.control.isSet());
    o.engine.port.terminate();
}

TEST(RealtimeClockTimer, WarnsAtEverySetWhenTheFrequencyDoesNotDivideOneGigahertz) {
    Simulation sim;
    struct Case {
        uint64_t hz;
        bool warns;
    } cases[] = {{3000000, true}, {100000000, false}, {1000000000, false}};
    for (const Case& c : cases) {
        Owner o(sim, "top:rtc");
        o.frequency.setValue(c.hz);
        const std::string warning =
            c.warns ? "WARNING: top.rtc: accuracy problem - frequency should be a divisor of 10^9\n\n" : "";
        for (int i = 0; i < 2; ++i) {
            CaptureStdout();
            o.control.set(1000000000);
            EXPECT_EQ(GetCapturedStdout(), warning) << c.hz;
        }
        o.engine.port.terminate();
    }
}

TEST(RealtimeClockTimer, RunsAtOneHundredMegahertzWithoutAFrequency) {
    Simulation sim;
    Owner o(sim, "top:rtc");
    o.control.set(100000000); // 1 s
    const uint64_t left = o.control.remaining();
    EXPECT_LE(left, 100000000u);
    EXPECT_GT(left, 90000000u);
    o.control.cancel();
    EXPECT_FALSE(o.control.isSet());
    EXPECT_EQ(o.control.remaining(), 0u);
    o.engine.port.terminate();
}

TEST(RealtimeClockTimer, RemainingCountsDownInTicks) {
    Simulation sim;
    Owner o(sim, "top:rtc");
    o.frequency.setValue(1000000);
    o.control.set(2000000); // 2 s
    std::this_thread::sleep_for(milliseconds(100));
    const uint64_t left = o.control.remaining();
    EXPECT_LE(left, 1900000u);
    EXPECT_GT(left, 1000000u);
    o.engine.port.terminate();
}

TEST(RealtimeClockTimer, ANewerSetReplacesTheRunningCount) {
    Simulation sim;
    Owner o(sim, "top:rtc");
    o.frequency.setValue(1000000);
    sim.run([&] {
        o.start = Clock::now();
        o.control.set(10000000); // 10 s
        o.control.set(50000);    // 50 ms
        passWallTime(milliseconds(300));
    });
    ASSERT_EQ(o.signalledAt.size(), 1u);
    EXPECT_LT(o.sinceStart(0), milliseconds(5000));
    o.engine.port.terminate();
}

// The worker fires for the first count while the simulation thread is busy; by the time the
// delivery arrives a newer count is running, and the old expiry must not end it.
TEST(RealtimeClockTimer, AStaleDeliveryDoesNotCountForANewerSet) {
    Simulation sim;
    Owner o(sim, "top:rtc");
    o.frequency.setValue(1000000);
    bool stillSet = false;
    sim.run([&] {
        o.control.set(1000); // 1 ms
        std::this_thread::sleep_for(milliseconds(50));
        o.control.set(10000000); // 10 s
        passWallTime(milliseconds(100));
        stillSet = o.control.isSet();
    });
    EXPECT_TRUE(o.signalledAt.empty());
    EXPECT_TRUE(stillSet);
    o.engine.port.terminate();
}

TEST(RealtimeClockTimer, ANonZeroResultRestartsFromTheDelivery) {
    Simulation sim;
    Owner o(sim, "top:rtc");
    o.frequency.setValue(1000000);
    int calls = 0;
    o.onSignal = [&]() -> uint64_t { return ++calls == 1 ? 20000 : 0; };
    sim.run([&] {
        o.control.set(10000);
        passWallTime(milliseconds(300));
    });
    ASSERT_EQ(o.signalledAt.size(), 2u);
    EXPECT_GE(o.signalledAt[1] - o.signalledAt[0], milliseconds(20));
    EXPECT_FALSE(o.control.isSet());
    o.engine.port.terminate();
}

TEST(RealtimeClockTimer, CancelAndTerminateSilenceARunningCount) {
    Simulation sim;
    Owner cancelled(sim, "top:c");
    Owner terminated(sim, "top:t");
    Owner destroyed(sim, "top:d");
    for (Owner* o : {&cancelled, &terminated, &destroyed})
        o->frequency.setValue(1000000);
    sim.run([&] {
        cancelled.control.set(20000);
        terminated.control.set(20000);
        destroyed.control.set(20000);
        cancelled.control.cancel();
        terminated.engine.port.terminate();
        EXPECT_FALSE(terminated.control.isSet());
        destroyed.rtc.reset(); // stops and joins its worker without terminate
        passWallTime(milliseconds(100));
    });
    EXPECT_TRUE(cancelled.signalledAt.empty());
    EXPECT_TRUE(terminated.signalledAt.empty());
    EXPECT_TRUE(destroyed.signalledAt.empty());
    cancelled.engine.port.terminate();
}

} // namespace
