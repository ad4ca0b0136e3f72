#pragma once
// A scheduler for checkpoint tests and fuzz targets of the engine's checkpoint.

#include <cstdint>

#include "framework/component/SchedulerInterface.h"

namespace cptest {

// The scheduler settings the engine's checkpoint keeps; everything else is inert.
class FakeScheduler : public zt::v1_scheduler::SchedulerInterfaceForComponents {
public:
    uint64_t quantum = 0, latency = 0, now = 0;

    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return nullptr; }
    zt::v1_scheduler::Timer* createTimer(const char*, zt::v1_scheduler::TimerCallback*) override { return nullptr; }
    zt::v1_scheduler::ThreadSignal* createThreadSignal(const char*) override { return nullptr; }
    void wait(zt::v1_scheduler::ThreadSignal*) override {}
    void wait(uint64_t, zt::v1_scheduler::FrequencySource*) override {}
    void wait(uint64_t) override {}
    void setGlobalQuantum(uint64_t, zt::v1_scheduler::FrequencySource*) override {}
    void setGlobalQuantum(uint64_t ticks) override { quantum = ticks; }
    double getGlobalQuantum() override { return 0; }
    uint64_t getGlobalQuantum(zt::v1_scheduler::FrequencySource*) override { return quantum; }
    void setMinSyncLatency(uint64_t, zt::v1_scheduler::FrequencySource*) override {}
    void setMinSyncLatency(uint64_t ticks) override { latency = ticks; }
    double getMinSyncLatency() override { return 0; }
    uint64_t getMinSyncLatency(zt::v1_scheduler::FrequencySource*) override { return latency; }
    void setIgnoredSetting(uint64_t, zt::v1_scheduler::FrequencySource*) override {}
    void setIgnoredSetting(uint64_t) override {}
    double getNextSyncPoint() override { return 0; }
    uint64_t getNextSyncPoint(zt::v1_scheduler::FrequencySource*) override { return 0; }
    uint64_t getMinSyncLatencyAndNextSyncPoint(uint64_t*, uint64_t*) override { return 0; }
    void getMinSyncLatencyAndNextSyncPoint(double*, double*) override {}
    void addCallback(zt::v1_scheduler::SchedulerCallback*) override {}
    void removeCallback(zt::v1_scheduler::SchedulerCallback*) override {}
    double getCurrentTime() override { return 0; }
    uint64_t getCurrentTime(zt::v1_scheduler::FrequencySource*) override { return now; }
    double getSecondsPerTick() override { return 1e-12; }
    void setSecondsPerTick(double) override {}
    zt::v1_scheduler::SchedulerThread* getCurrentThread() override { return nullptr; }
    zt::v1_scheduler::SchedulerThread* createThread(const char*, zt::v1_scheduler::SchedulerRunnable*) override { return nullptr; }
    void stopRequest() override {}
    void stopAcknowledge(zt::v1_scheduler::SchedulerRunnable*) override {}
};

}  // namespace cptest
