#include "framework/viz/viz_simcontroller.h"

#include "framework/component/EnvironmentVariables.h"
#include "framework/component/ProcessObjectTable.h"
#include "framework/viz/VizHost.h"
#include "framework/viz/scheduler_mapping.h"
#include "framework/viz/viz_report_handler.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace viz {

namespace {

const char kId[] = "viz_simcontroller";
const char kFile[] = "gen/viz_simcontroller";

#define CONTROLLER_TRACE(...) \
    viz_get_default_report_handler()->report_info_verb(500, kId, kFile, __LINE__, __VA_ARGS__)

// Shared by every simulation library of the process through the process object table; the
// holder of the status lock may take it again (a runnable's stop request runs under it).
struct simulation_controller_mutexes {
    CriticalSection callbacks;
    CriticalSection status;
};

simulation_controller_mutexes& mutexes() {
    static simulation_controller_mutexes* shared = [] {
        const char* name = "simulation_controller_mutexes";
        auto* m = static_cast<simulation_controller_mutexes*>(lookupProcessObject(name, false));
        if (!m) {
            m = new simulation_controller_mutexes;
            registerProcessObject(name, m);
        }
        return m;
    }();
    return *shared;
}

std::atomic<bool> g_idleNoticePending{true};

} // namespace

viz_simcallback_if::~viz_simcallback_if() {}
viz_simcontrol_if::~viz_simcontrol_if() {}

viz_simcontroller::viz_simcontroller() {
    idleDisabled_ = QZEnvironmentVariables::is_env_present("QZ_VIZ_DISABLE_IDLE");
    int period = envInt("QZ_VIZ_STOP_PERIOD", 20);
    stopPeriodMs_ = period >= 2 ? period : 1;
}

viz_simcontroller::~viz_simcontroller() {}

scheduler_mapping* viz_simcontroller::get_scheduler() {
    if (!scheduler_)
        scheduler_ = std::make_unique<scheduler_mapping>(this);
    return scheduler_.get();
}

viz_report_handler_if* viz_simcontroller::get_report_handler() { return viz_get_default_report_handler(); }

void viz_simcontroller::run() {
    CONTROLLER_TRACE("run()");
    std::lock_guard<CriticalSection> lock(mutexes().status);
    if (status_ == Stopped) {
        status_ = RunRequested;
        wake_.set();
    } else if (status_ == Running) {
        runPending_ = true;
    }
}

void viz_simcontroller::stop() {
    CONTROLLER_TRACE("stop()");
    std::lock_guard<CriticalSection> lock(mutexes().status);
    // A run asked for but not yet started is withdrawn: the stop loop simply goes on, and nobody
    // hears of a run that never happened.
    if (status_ == RunRequested) {
        status_ = Stopped;
        return;
    }
    if (status_ != Running)
        return;
    request_scheduler_stop();
    runPending_ = false;
}

bool viz_simcontroller::is_running() {
    std::lock_guard<CriticalSection> lock(mutexes().status);
    return status_ == Running && sc_core::sc_is_running();
}

void viz_simcontroller::stop_acknowledge(zt::v1_scheduler::SchedulerRunnable* runnable) {
    using Clock = std::chrono::steady_clock;
    CONTROLLER_TRACE("stop_acknowledge(runnable=%p)", static_cast<void*>(runnable));
    std::unique_lock<CriticalSection> lock(mutexes().status);
    if (status_ == Running) {
        status_ = Stopped;
        if (!runPending_) {
            lock.unlock();
            CONTROLLER_TRACE("stopped");
            notify_all(&viz_simcallback_if::notify_stopped);
            lock.lock();
        }
    }
    lock.unlock();
    if (runnable)
        runnable->clearStopRequest();
    lock.lock();
    if (status_ == RunRequested || status_ == Stopped) {
        if (!runPending_) {
            CONTROLLER_TRACE("debuggable");
            const auto period = std::chrono::milliseconds(stopPeriodMs_);
            auto idleMark = Clock::now();
            while (status_ == Stopped) {
                lock.unlock();
                wake_.waitFor(static_cast<uint32_t>(stopPeriodMs_));
                notify_all(&viz_simcallback_if::notify_debuggable);
                auto now = Clock::now();
                if (!idleDisabled_ && std::chrono::duration_cast<std::chrono::milliseconds>(now - idleMark) > period) {
                    notify_all(&viz_simcallback_if::notify_idle);
                    idleMark = now;
                }
                lock.lock();
            }
            CONTROLLER_TRACE("running");
        }
        if (status_ == RunRequested || status_ == Stopped) {
            status_ = Running;
            lock.unlock();
            notify_all(&viz_simcallback_if::notify_running);
            lock.lock();
        }
    }
    runPending_ = false;
    if (status_ != ShutDown)
        return;
    CONTROLLER_TRACE("shutdown");
    lock.unlock();
    // A shutdown from a host thread leaves the kernel stop to us: only this thread may call it.
    stop_kernel();
    sc_core::wait(sc_core::SC_ZERO_TIME);
}

void viz_simcontroller::process_debuggable() { notify_all(&viz_simcallback_if::notify_debuggable); }

void viz_simcontroller::process_runnable() { wake_.set(); }

void viz_simcontroller::process_idle() {
    if (!idleDisabled_) {
        notify_all(&viz_simcallback_if::notify_idle);
    } else if (g_idleNoticePending.exchange(false)) {
        viz_get_default_report_handler()->report_info(kId, kFile, __LINE__,
                                                      "process_idle() disabled as QZ_VIZ_DISABLE_IDLE was defined");
    }
}

void viz_simcontroller::shutdown() {
    CONTROLLER_TRACE("shutdown()");
    std::lock_guard<CriticalSection> lock(mutexes().status);
    if (status_ == ShutDown)
        return;
    if (status_ == Running)
        request_scheduler_stop();
    else if (status_ == Stopped)
        wake_.set();
    status_ = ShutDown;
    if (!scheduler_ || scheduler_->on_simulation_thread())
        stop_kernel();
}

void viz_simcontroller::add_callback(viz_simcallback_if* callback) {
    if (!callback)
        return;
    std::lock_guard<CriticalSection> lock(mutexes().callbacks);
    callbacks_.push_back(callback);
}

void viz_simcontroller::remove_callback(viz_simcallback_if* callback) {
    std::lock_guard<CriticalSection> lock(mutexes().callbacks);
    callbacks_.erase(std::remove(callbacks_.begin(), callbacks_.end(), callback), callbacks_.end());
}

// Runs on a copy without the lock, so a callback may register, remove or call run.
void viz_simcontroller::notify_all(void (viz_simcallback_if::*which)()) {
    std::vector<viz_simcallback_if*> copy;
    {
        std::lock_guard<CriticalSection> lock(mutexes().callbacks);
        copy = callbacks_;
    }
    for (viz_simcallback_if* cb : copy)
        (cb->*which)();
}

void viz_simcontroller::request_scheduler_stop() {
    if (scheduler_)
        scheduler_->stopRequest();
}

void viz_simcontroller::stop_kernel() {
    static const char kStopTwice[] = "sc_stop has already been called";
    sc_core::sc_actions previous = sc_core::sc_report_handler::set_actions(kStopTwice, sc_core::SC_DO_NOTHING);
    sc_core::sc_stop();
    sc_core::sc_report_handler::set_actions(kStopTwice, previous);
}

viz_simcontrol_if* viz_get_default_simcontroller() {
    static viz_simcontroller controller;
    return &controller;
}

} // namespace viz
