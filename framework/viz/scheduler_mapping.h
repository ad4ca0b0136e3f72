#pragma once
// The framework scheduler on the SystemC kernel: time is SystemC time (one tick is one unit
// of the time resolution), threads are spawned thread processes, timers an event and a method
// process, thread signals events, the quantum TLM's global quantum. Other OS threads reach
// the kernel only through the asynchronous update of the primitive channels below.

#include "framework/component/SchedulerInterface.h"
#include "vuruvi/CAInterfaceRegistry.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#ifndef SC_INCLUDE_DYNAMIC_PROCESSES
#define SC_INCLUDE_DYNAMIC_PROCESSES
#endif
#include <systemc>

namespace viz {

class viz_simcontrol_if;
class scheduler_mapping;
class scheduler_mapping_Thread;
class scheduler_mapping_Timer;
class scheduler_mapping_ThreadSignal;
struct scheduler_mapping_sc_thread;
struct TimerSlot;

// Trace groups of VIZ_EVS_VERBOSE; bit 0x001 enables all of them.
enum : uint32_t {
    VIZ_VERBOSE_ALL = 0x001,
    VIZ_VERBOSE_SC = 0x002,
    VIZ_VERBOSE_TIMER = 0x010,
    VIZ_VERBOSE_THREAD = 0x020,
    VIZ_VERBOSE_SIGNAL = 0x040,
    VIZ_VERBOSE_CALLBACK = 0x080,
    VIZ_VERBOSE_STOP = 0x100,
    VIZ_VERBOSE_QUANTUM = 0x800,
};

// A wake-up the kernel sees at its next update phase, set from any thread. While pending,
// further sets cost a flag test. Attached as suspending, so an idle kernel waits for it
// instead of ending on starvation.
class async_request : public sc_core::sc_prim_channel {
public:
    async_request(const char* name, scheduler_mapping* mapping);
    void set();
    void clear();
    bool pending() const { return pending_; }
    const sc_core::sc_event& event() const { return event_; }

private:
    void update() override;

    std::atomic<bool> pending_{false};
    scheduler_mapping* mapping_;
    sc_core::sc_event event_;
};

class scheduler_mapping : public zt::v1_scheduler::SchedulerInterfaceForComponents {
public:
    using FrequencySource = zt::v1_scheduler::FrequencySource;
    using SchedulerRunnable = zt::v1_scheduler::SchedulerRunnable;

    // On the simulation thread, before the end of elaboration: spawns a process.
    explicit scheduler_mapping(viz_simcontrol_if* controller);
    ~scheduler_mapping() override;

    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                         vuruvi::if_rev_t* actualRev) override;
    zt::v1_scheduler::Timer* createTimer(const char* name, zt::v1_scheduler::TimerCallback* callback) override;
    zt::v1_scheduler::ThreadSignal* createThreadSignal(const char* name) override;
    void wait(zt::v1_scheduler::ThreadSignal* signal) override;
    void wait(uint64_t cycles, FrequencySource* source) override;
    void wait(uint64_t ticks) override;
    void setGlobalQuantum(uint64_t cycles, FrequencySource* source) override;
    void setGlobalQuantum(uint64_t ticks) override;
    double getGlobalQuantum() override;
    uint64_t getGlobalQuantum(FrequencySource*) override;
    void setMinSyncLatency(uint64_t cycles, FrequencySource* source) override;
    void setMinSyncLatency(uint64_t ticks) override;
    double getMinSyncLatency() override;
    uint64_t getMinSyncLatency(FrequencySource*) override;
    void setIgnoredSetting(uint64_t cycles, FrequencySource* source) override;
    void setIgnoredSetting(uint64_t ticks) override;
    double getNextSyncPoint() override;
    uint64_t getNextSyncPoint(FrequencySource*) override;
    uint64_t getMinSyncLatencyAndNextSyncPoint(uint64_t* latencyTicks, uint64_t* nextSyncTicks) override;
    void getMinSyncLatencyAndNextSyncPoint(double* latencySeconds, double* nextSyncSeconds) override;
    void addCallback(zt::v1_scheduler::SchedulerCallback* callback) override;
    void removeCallback(zt::v1_scheduler::SchedulerCallback* callback) override;
    double getCurrentTime() override;
    uint64_t getCurrentTime(FrequencySource*) override;
    double getSecondsPerTick() override;
    void setSecondsPerTick(double seconds) override;
    zt::v1_scheduler::SchedulerThread* getCurrentThread() override;
    zt::v1_scheduler::SchedulerThread* createThread(const char* name, SchedulerRunnable* runnable) override;
    void stopRequest() override;
    void stopAcknowledge(SchedulerRunnable* runnable) override;

    bool on_simulation_thread() const {
        return std::this_thread::get_id() == simThread_.load(std::memory_order_relaxed);
    }
    bool traces(uint32_t group) const { return (verbose_ & (group | VIZ_VERBOSE_ALL)) != 0; }
    bool quantum_control() const { return quantumControl_; }

    static uint64_t cycles_to_ticks(uint64_t cycles, FrequencySource* source);

private:
    friend class scheduler_mapping_Thread;
    friend class scheduler_mapping_Timer;
    friend class scheduler_mapping_ThreadSignal;
    friend struct scheduler_mapping_sc_thread;
    class clear_stop_request_proxy_class;

    void async_thread_proc();
    void push_stop_request();
    void process_async_callbacks();
    void after_wait();
    scheduler_mapping_sc_thread* current_record();
    const char* current_thread_name();

    std::shared_ptr<TimerSlot> acquire_timer_slot();
    std::shared_ptr<sc_core::sc_event> acquire_signal_event();

    uint32_t verbose_ = 0;
    viz_simcontrol_if* controller_;
    // Read by host threads while the asynchronous thread records it.
    std::atomic<std::thread::id> simThread_;
    bool quantumControl_ = false;
    uint64_t minSyncLatency_ = 0;

    std::vector<scheduler_mapping_Thread*> threads_;
    std::vector<scheduler_mapping_Timer*> timers_;
    std::vector<scheduler_mapping_ThreadSignal*> signals_;
    std::unordered_map<sc_core::sc_object*, scheduler_mapping_sc_thread*> sc_thread_map;
    // Records of threads destroyed while their process was suspended and could not be killed.
    unsigned orphanedThreads_ = 0;
    // Timer slots and signal events are reused, never freed while the kernel may still hold
    // their processes' sensitivity or a dynamic wait on them.
    std::vector<std::shared_ptr<TimerSlot>> timerSlots_;
    std::vector<std::shared_ptr<TimerSlot>> freeTimerSlots_;
    std::vector<std::shared_ptr<sc_core::sc_event>> freeSignalEvents_;

    std::mutex callbacksLock_;
    std::condition_variable callbackDone_;
    std::deque<zt::v1_scheduler::SchedulerCallback*> pendingCallbacks_;
    zt::v1_scheduler::SchedulerCallback* inFlight_ = nullptr;

    std::unique_ptr<async_request> stopRequest_;
    std::unique_ptr<clear_stop_request_proxy_class> clearStopProxy_;
    std::unique_ptr<async_request> pendingCallbacksChannel_;
    sc_core::sc_process_handle asyncThread_;
    std::unique_ptr<vuruvi::CAInterfaceRegistry> registry_;
};

} // namespace viz
