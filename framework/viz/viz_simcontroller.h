#pragma once
// Decides whether the SystemC kernel runs or is parked. While stopped, the simulation thread
// stays inside stop_acknowledge, which blocks the whole kernel, and serves debugger work
// from there until a run request arrives.

#include "framework/component/SchedulerInterface.h"
#include "framework/component/SyncPrimitives.h"

#include <memory>
#include <vector>

namespace viz {

class scheduler_mapping;
class viz_report_handler_if;

class viz_simcallback_if {
public:
    virtual void notify_running() = 0;
    virtual void notify_stopped() = 0;
    virtual void notify_debuggable() = 0;
    virtual void notify_idle() = 0;
    virtual ~viz_simcallback_if();
};

class viz_simcontrol_if {
public:
    virtual scheduler_mapping* get_scheduler() = 0;
    virtual viz_report_handler_if* get_report_handler() = 0;
    // run, stop, shutdown, is_running, add/remove_callback and process_runnable: any thread.
    virtual void run() = 0;
    virtual void stop() = 0;
    virtual bool is_running() = 0;
    // Simulation thread only, inside a SystemC thread process.
    virtual void stop_acknowledge(zt::v1_scheduler::SchedulerRunnable* runnable) = 0;
    virtual void process_debuggable() = 0;
    virtual void process_runnable() = 0;
    virtual void process_idle() = 0;
    virtual void shutdown() = 0;
    virtual void add_callback(viz_simcallback_if* callback) = 0;
    virtual void remove_callback(viz_simcallback_if* callback) = 0;
    virtual ~viz_simcontrol_if();
};

class viz_simcontroller : public viz_simcontrol_if {
public:
    enum Status { ShutDown = 0, Running = 1, RunRequested = 2, Stopped = 3 };

    viz_simcontroller();
    ~viz_simcontroller() override;

    scheduler_mapping* get_scheduler() override;
    viz_report_handler_if* get_report_handler() override;
    void run() override;
    void stop() override;
    bool is_running() override;
    void stop_acknowledge(zt::v1_scheduler::SchedulerRunnable* runnable) override;
    void process_debuggable() override;
    void process_runnable() override;
    void process_idle() override;
    void shutdown() override;
    void add_callback(viz_simcallback_if* callback) override;
    void remove_callback(viz_simcallback_if* callback) override;

    int stop_period_ms() const { return stopPeriodMs_; }

private:
    void notify_all(void (viz_simcallback_if::*which)());
    void request_scheduler_stop();
    void stop_kernel();

    zt::HostEvent wake_{false, false};
    int status_ = Running;
    bool runPending_ = false;
    int stopPeriodMs_ = 20;
    bool idleDisabled_ = false;
    std::vector<viz_simcallback_if*> callbacks_;
    std::unique_ptr<scheduler_mapping> scheduler_;
};

// The process's one controller, built on first use.
viz_simcontrol_if* viz_get_default_simcontroller();

} // namespace viz
