#include "framework/component/OSTimeConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace zt::v1_scheduler;

// Only the tick length matters to the conversions.
class FixedTickScheduler : public SchedulerInterfaceForComponents {
public:
    explicit FixedTickScheduler(double secondsPerTick) : secondsPerTick_(secondsPerTick) {}
    double getSecondsPerTick() override { return secondsPerTick_; }

    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return nullptr; }
    Timer* createTimer(const char*, TimerCallback*) override { return nullptr; }
    ThreadSignal* createThreadSignal(const char*) override { return nullptr; }
    void wait(ThreadSignal*) override {}
    void wait(uint64_t, FrequencySource*) override {}
    void wait(uint64_t) override {}
    void setGlobalQuantum(uint64_t, FrequencySource*) override {}
    void setGlobalQuantum(uint64_t) override {}
    double getGlobalQuantum() override { return 0; }
    uint64_t getGlobalQuantum(FrequencySource*) override { return 0; }
    void setMinSyncLatency(uint64_t, FrequencySource*) override {}
    void setMinSyncLatency(uint64_t) override {}
    double getMinSyncLatency() override { return 0; }
    uint64_t getMinSyncLatency(FrequencySource*) override { return 0; }
    void setIgnoredSetting(uint64_t, FrequencySource*) override {}
    void setIgnoredSetting(uint64_t) override {}
    double getNextSyncPoint() override { return 0; }
    uint64_t getNextSyncPoint(FrequencySource*) override { return 0; }
    uint64_t getMinSyncLatencyAndNextSyncPoint(uint64_t*, uint64_t*) override { return 0; }
    void getMinSyncLatencyAndNextSyncPoint(double*, double*) override {}
    void addCallback(SchedulerCallback*) override {}
    void removeCallback(SchedulerCallback*) override {}
    double getCurrentTime() override { return 0; }
    uint64_t getCurrentTime(FrequencySource*) override { return 0; }
    void setSecondsPerTick(double seconds) override { secondsPerTick_ = seconds; }
    SchedulerThread* getCurrentThread() override { return nullptr; }
    SchedulerThread* createThread(const char*, SchedulerRunnable*) override { return nullptr; }
    void stopRequest() override {}
    void stopAcknowledge(SchedulerRunnable*) override {}

private:
    double secondsPerTick_;
};

} // namespace

TEST(SecondsToTicks, RoundsToNearestTick) {
    struct Case { double seconds; double secondsPerTick; std::uint64_t ticks; };
    const Case cases[] = {
        {0.5, 1e-12, 500000000000ULL},
        {1.0, 0.0, 0},                       // a scheduler without tick length
        {2.4e-12, 1e-12, 2},
        {2.6e-12, 1e-12, 3},
        {0.0, 1e-12, 0},
        {9223372036854775808.0, 1.0, 9223372036854775808ULL},   // 2^63 still converts
        {-1.0, 1e-12, 0},
        {1e30, 1e-12, std::numeric_limits<std::uint64_t>::max()},
        {std::nan(""), 1e-12, 0},
    };
    for (const auto& c : cases) {
        FixedTickScheduler scheduler(c.secondsPerTick);
        EXPECT_EQ(secondsToTicks(c.seconds, &scheduler), c.ticks) << c.seconds << " s at " << c.secondsPerTick;
    }
    EXPECT_EQ(secondsToTicks(1.0, nullptr), 0u);
}
