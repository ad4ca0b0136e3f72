// The transport's semaphore and five-unit reader-writer lock.
#include "debug/server/CommLog.h"
#include "debug/server/Semaphore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point begin) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count());
}

// How many units are free: taken one at a time without waiting, then given back.
int freeUnits(Semaphore& s) {
    int n = 0;
    while (n < 100 && s.acquire(0, 1) == 0)
        ++n;
    if (n)
        s.release(n);
    return n;
}

struct AcquireCase {
    const char* name;
    int initial, maximum;
    int units, timeoutMs;
    int result, freeAfter;
};

void PrintTo(const AcquireCase& c, std::ostream* os) { *os << c.name; }

class SemaphoreAcquire : public testing::TestWithParam<AcquireCase> {};

TEST_P(SemaphoreAcquire, TakesAllUnitsOrGivesBackWhatItTook) {
    const AcquireCase& c = GetParam();
    Semaphore s;
    ASSERT_TRUE(s.create(nullptr, true, c.initial, c.maximum));
    const auto begin = Clock::now();
    EXPECT_EQ(s.acquire(c.timeoutMs, c.units), c.result);
    if (c.result != 0 && c.timeoutMs > 0) {
        EXPECT_GE(msSince(begin), c.timeoutMs - 5);
    }
    EXPECT_EQ(freeUnits(s), c.freeAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SemaphoreAcquire,
    testing::Values(AcquireCase{"AllThere", 5, 5, 5, 0, 0, 0}, AcquireCase{"Some", 5, 5, 2, 0, 0, 3},
                    AcquireCase{"NotEnoughTimesOut", 3, 5, 5, 100, -1, 3},
                    AcquireCase{"EmptyTimesOut", 0, 1, 1, 50, -1, 0}, AcquireCase{"ZeroUnits", 0, 1, 0, -1, 0, 0},
                    AcquireCase{"NegativeUnits", 0, 1, -2, -1, 0, 0}),
    [](const testing::TestParamInfo<AcquireCase>& info) { return std::string(info.param.name); });

TEST(Semaphore, ReleaseStopsAtTheMaximum) {
    Semaphore connect;
    ASSERT_TRUE(connect.create(nullptr, true, 0, 1));
    EXPECT_TRUE(connect.release(1));
    EXPECT_FALSE(connect.release(1));
    EXPECT_EQ(freeUnits(connect), 1);
}

TEST(Semaphore, AReleaseFromAnotherThreadWakesAWaiter) {
    Semaphore s;
    ASSERT_TRUE(s.create(nullptr, true, 0, 1));
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        s.release(1);
    });
    EXPECT_EQ(s.acquire(5000, 1), 0);
    releaser.join();
}

TEST(Semaphore, CreationAndOpeningFailuresAreLogged) {
    dovicomm::setLevel(1);
    Semaphore bad;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(bad.create(nullptr, true, 2, 1));
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::StartsWith("server:DoviComm: Failed to create semaphore: NULL, GetLastError = "));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(bad.create("nobody", false, 0, 0));
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::StartsWith("server:DoviComm: Failed to open semaphore: nobody, GetLastError = "));
    dovicomm::setLevel(0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(bad.create(nullptr, true, 2, 1));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Semaphore, ANamedSemaphoreIsSharedByName) {
    Semaphore made, opened;
    ASSERT_TRUE(made.create("dovi-test", true, 0, 2));
    ASSERT_TRUE(opened.create("dovi-test", false, 0, 0));
    EXPECT_TRUE(made.release(1));
    EXPECT_EQ(opened.acquire(0, 1), 0);
    made.close();
    opened.close();
    Semaphore gone;
    dovicomm::setLevel(0);
    EXPECT_FALSE(gone.create("dovi-test", false, 0, 0));
}

TEST(RWLock, FiveReadersAtOnceAndASixthTimesOut) {
    RWLock lock;
    ASSERT_TRUE(lock.create(nullptr, true));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(lock.acquire(RWLock::Read, 0));
    const auto begin = Clock::now();
    EXPECT_FALSE(lock.acquire(RWLock::Read, 100));
    EXPECT_GE(msSince(begin), 95);
    EXPECT_EQ(freeUnits(lock), 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(lock.release(RWLock::Read));
    EXPECT_FALSE(lock.release(RWLock::Read));
}

TEST(RWLock, AWriterThatTimesOutGivesBackTheUnitsItTook) {
    RWLock lock;
    ASSERT_TRUE(lock.create(nullptr, true));
    ASSERT_TRUE(lock.acquire(RWLock::Read, -1));
    ASSERT_TRUE(lock.acquire(RWLock::Read, -1));
    EXPECT_FALSE(lock.acquire(RWLock::Write, 50));
    EXPECT_EQ(freeUnits(lock), 3);
    lock.release(RWLock::Read);
    lock.release(RWLock::Read);
    EXPECT_TRUE(lock.acquire(RWLock::Write, 0));
    EXPECT_FALSE(lock.acquire(RWLock::Read, 20));
    EXPECT_TRUE(lock.release(RWLock::Write));
    EXPECT_EQ(freeUnits(lock), 5);
}

TEST(RWLock, AWriterWaitsForTheReadersToLeave) {
    RWLock lock;
    ASSERT_TRUE(lock.create(nullptr, true));
    ASSERT_TRUE(lock.acquire(RWLock::Read, -1));
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        lock.release(RWLock::Read);
    });
    EXPECT_TRUE(lock.acquire(RWLock::Write, 5000));
    reader.join();
    EXPECT_TRUE(lock.release(RWLock::Write));
}

} // namespace
