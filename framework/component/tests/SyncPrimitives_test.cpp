#include "framework/component/SyncPrimitives.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono;

TEST(HostEventTest, WaitForZeroFollowsTheResetMode) {
    struct Case { bool manualReset; bool signalled; bool firstTimedOut; bool secondTimedOut; };
    const Case cases[] = {
        {true, false, true, true},    // not signalled: times out at once
        {false, false, true, true},
        {true, true, false, false},   // manual reset: stays signalled
        {false, true, false, true},   // automatic reset: the first wait consumes it
    };
    for (const auto& c : cases) {
        zt::HostEvent event(c.manualReset, c.signalled);
        EXPECT_EQ(event.waitFor(0), c.firstTimedOut) << c.manualReset << c.signalled;
        EXPECT_EQ(event.waitFor(0), c.secondTimedOut) << c.manualReset << c.signalled;
    }
}

TEST(HostEventTest, ResetThenWaitTimesOutAfterTheDelay) {
    zt::HostEvent event(true, true);
    EXPECT_EQ(event.reset(), 0);
    const auto start = steady_clock::now();
    EXPECT_TRUE(event.waitFor(10));
    EXPECT_GE(steady_clock::now() - start, milliseconds(10));
}

TEST(HostEventTest, SetFromAnotherThreadWakesTheWaiter) {
    zt::HostEvent event(false, false);
    std::thread setter([&] {
        std::this_thread::sleep_for(milliseconds(20));
        EXPECT_EQ(event.set(), 0);
    });
    EXPECT_FALSE(event.wait());
    setter.join();
    EXPECT_TRUE(event.waitFor(0)) << "automatic reset after the wake";
}

TEST(HostEventTest, AutomaticResetLetsOneWaiterThroughPerSet) {
    zt::HostEvent event(false, false);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (!event.waitFor(2000))
                ++woken;
        });
    std::this_thread::sleep_for(milliseconds(50));
    event.set();
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(woken.load(), 1);
    event.set();
    event.set();   // may coalesce with the previous set if nobody has waited in between
    for (int i = 0; i < 20 && woken.load() < 2; ++i)
        std::this_thread::sleep_for(milliseconds(10));
    EXPECT_GE(woken.load(), 2);
    event.set();
    for (auto& waiter : waiters)
        waiter.join();
}

TEST(CriticalSectionLockTest, IsReentrantAndReleasesOnScopeExit) {
    CriticalSection section;
    {
        CriticalSectionLock outer(section, "outer");
        CriticalSectionLock inner(section);
        EXPECT_EQ(outer.label(), "outer");
    }
    // Another thread can take it now that both holds are gone.
    std::thread other([&] { CriticalSectionLock lock(section); });
    other.join();
}

TEST(HostConditionVariableTest, WaiterSeesTheStateChangedUnderTheLock) {
    CriticalSection section;
    zt::HostConditionVariable changed;
    int ready = 0;
    std::vector<std::thread> waiters;
    std::atomic<int> done{0};
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            CriticalSectionLock lock(section);
            while (ready == 0)
                EXPECT_NE(changed.sleep(section), 0);
            ++done;
        });
    std::this_thread::sleep_for(milliseconds(30));
    {
        CriticalSectionLock lock(section);
        ready = 1;
        changed.wakeOne();
        changed.wakeAll();
    }
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(done.load(), 3);
}

TEST(HostClocks, ProcessTimesGrowWithWorkAndWallClockNeverGoesBack) {
    zt::ProcessTimes before;
    ASSERT_EQ(zt::getProcessTimes(before), 0);
    volatile std::uint64_t sink = 0;
    const auto until = steady_clock::now() + milliseconds(30);
    while (steady_clock::now() < until)
        sink = sink + 1;
    zt::ProcessTimes after;
    ASSERT_EQ(zt::getProcessTimes(after), 0);
    EXPECT_GT(after.userMicroseconds + after.kernelMicroseconds,
              before.userMicroseconds + before.kernelMicroseconds);

    std::uint64_t first = 0, second = 0;
    zt::getHostTimeMicroseconds(first);
    zt::getHostTimeMicroseconds(second);
    EXPECT_LE(first, second);
    const auto unixMicros = static_cast<std::uint64_t>(
        duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
    EXPECT_NEAR(static_cast<double>(second - 11644473600ULL * 1000000ULL), static_cast<double>(unixMicros), 1e6);
}
