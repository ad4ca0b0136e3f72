#pragma once
// The scheduler objects components create through the mapping and own: threads on spawned
// SystemC thread processes, timers on an event and a method process, thread signals on an
// event. Everything here runs on the simulation thread.

#include "framework/viz/scheduler_mapping.h"

#include <string>

namespace viz {

// Shared by a thread and its process body, so either may go first.
struct scheduler_mapping_sc_thread {
    scheduler_mapping* mapping;
    scheduler_mapping_Thread* thread;
    sc_core::sc_process_handle handle;
    // The thread went away while the process was suspended: it must never resume into it.
    bool orphaned = false;

    void terminate();
};

class scheduler_mapping_Thread : public zt::v1_scheduler::SchedulerThread,
                                 public zt::v1_scheduler::FrequencyObserver {
public:
    scheduler_mapping_Thread(scheduler_mapping* mapping, const char* name,
                             zt::v1_scheduler::SchedulerRunnable* runnable);
    ~scheduler_mapping_Thread() override;

    const char* getName() const override { return name_.c_str(); }
    void setFrequency(zt::v1_scheduler::FrequencySource* source) override;
    void start() override;
    zt::v1_scheduler::SchedulerRunnable* getRunnable() override { return runnable_; }
    void notifyFrequencyChanged(zt::v1_scheduler::FrequencySource* source) override;
    void notifyFrequencySourceDestroyed(zt::v1_scheduler::FrequencySource* source) override;

    bool set_default_quantum_size(double seconds);
    bool set_next_quantum_size(double seconds);
    void break_quantum(double seconds);

private:
    friend struct scheduler_mapping_sc_thread;
    static void thread_proc(const std::shared_ptr<scheduler_mapping_sc_thread>& record);
    uint64_t seconds_to_cycles(double seconds) const;
    void trace(const char* fmt, double seconds, uint64_t cycles) const;

    std::string name_;
    scheduler_mapping* mapping_;
    zt::v1_scheduler::FrequencySource* source_ = nullptr;
    double frequency_ = 0.0;
    zt::v1_scheduler::SchedulerRunnable* runnable_;
    std::shared_ptr<scheduler_mapping_sc_thread> record_;
    bool terminated_ = false;
};

// One event and one method process, reused by later timers once their owner is gone.
struct TimerSlot {
    sc_core::sc_event event;
    scheduler_mapping_Timer* timer = nullptr;
    uint64_t generation = 0;
    sc_core::sc_process_handle handle;
};

class scheduler_mapping_Timer : public zt::v1_scheduler::Timer {
public:
    scheduler_mapping_Timer(scheduler_mapping* mapping, const char* name, zt::v1_scheduler::TimerCallback* callback);
    ~scheduler_mapping_Timer() override;

    const char* getName() const override { return name_.c_str(); }
    void setFrequency(zt::v1_scheduler::FrequencySource* source) override;
    void cancel() override;
    bool set(uint64_t ticks) override;
    bool isSet() override { return pending_; }
    uint64_t remaining() override;

    // The expiry, called by the slot's method process.
    void method_function();
    void terminate();

private:
    std::string name_;
    scheduler_mapping* mapping_;
    zt::v1_scheduler::TimerCallback* callback_;
    uint64_t interval_ = 0;
    uint64_t setTime_ = 0;
    std::shared_ptr<TimerSlot> slot_;
    bool pending_ = false;
    bool disabled_ = false;
};

class scheduler_mapping_ThreadSignal : public zt::v1_scheduler::ThreadSignal {
public:
    scheduler_mapping_ThreadSignal(scheduler_mapping* mapping, const char* name);
    ~scheduler_mapping_ThreadSignal() override;

    const char* getName() const override { return name_.c_str(); }
    void notify() override;
    const sc_core::sc_event& event() const { return *event_; }

private:
    std::string name_;
    scheduler_mapping* mapping_;
    std::shared_ptr<sc_core::sc_event> event_;
};

} // namespace viz
