#include "framework/viz/scheduler_mapping.h"

#include "framework/viz/SchedulerObjects.h"
#include "framework/component/EnvironmentVariables.h"
#include "framework/viz/viz_report_handler.h"
#include "framework/viz/viz_simcontroller.h"

#include <tlm>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace viz {

namespace {

const char kId[] = "viz::scheduler_mapping";
const char kFile[] = "gen/viz_scheduler_mapping";

} // namespace

#define MAPPING_TRACE(group, ...)                                                                         \
    do {                                                                                                  \
        if (traces(group))                                                                                \
            viz_get_default_report_handler()->report_info_verb(500, kId, kFile, __LINE__, __VA_ARGS__);   \
    } while (0)

class scheduler_mapping::clear_stop_request_proxy_class : public zt::v1_scheduler::SchedulerRunnable {
public:
    explicit clear_stop_request_proxy_class(scheduler_mapping* mapping) : mapping_(mapping) {}
    const char* getName() const override { return "viz::clear_stop_request_proxy_class"; }
    void threadProc() override {}
    void breakQuantum(uint64_t) override {}
    bool stopRequest() override { return false; }
    void clearStopRequest() override {
        if (mapping_->traces(VIZ_VERBOSE_STOP))
            viz_get_default_report_handler()->report_info_verb(500, kId, kFile, __LINE__, "clear_stop_request()");
        mapping_->stopRequest_->clear();
    }
    bool setThreadProperty(zt::v1_scheduler::ThreadProperty, uint64_t) override { return false; }
    bool getThreadProperty(zt::v1_scheduler::ThreadProperty, uint64_t& value) override {
        value = 0;
        return false;
    }

private:
    scheduler_mapping* mapping_;
};

async_request::async_request(const char* name, scheduler_mapping* mapping)
    : sc_core::sc_prim_channel(name), mapping_(mapping) {
    async_attach_suspending();
}

void async_request::set() {
    if (pending_.exchange(true))
        return;
    if (!mapping_->on_simulation_thread())
        async_request_update();
    else if (sc_core::sc_is_running())
        event_.notify(sc_core::SC_ZERO_TIME);
    // Before the simulation runs the flag alone is enough: the asynchronous thread tests it first.
}

void async_request::clear() {
    pending_ = false;
    event_.cancel();
}

void async_request::update() {
    if (pending_)
        event_.notify(sc_core::SC_ZERO_TIME);
    else
        event_.cancel();
}

scheduler_mapping::scheduler_mapping(viz_simcontrol_if* controller)
    : controller_(controller),
      registry_(std::make_unique<vuruvi::CAInterfaceRegistry>("viz::scheduler_mapping::schedulerInterfaceRegistry")) {
    std::string value;
    if (QZEnvironmentVariables::try_get_env("VIZ_EVS_VERBOSE", value))
        verbose_ = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 0));
    if (verbose_)
        viz_get_default_report_handler()->report_info_verb(
            500, kId, kFile, __LINE__, "scheduler_mapping(): enabled verbose messages (flags 0x%04X)", verbose_);
    viz_get_default_report_handler()->report_info_verb(
        500, "viz::viz_report_sc_time_has_from_value()", "gen/viz_sc_time_from_value", __LINE__,
        "SystemC implementation has sc_core::sc_time::from_value(sc_dt::uint64)");
    simThread_ = std::this_thread::get_id();
    stopRequest_ = std::make_unique<async_request>("viz__async_stop_request", this);
    clearStopProxy_ = std::make_unique<clear_stop_request_proxy_class>(this);
    pendingCallbacksChannel_ = std::make_unique<async_request>("viz__pending_async_callbacks", this);
    asyncThread_ = sc_core::sc_spawn([this] { async_thread_proc(); }, "viz__async_thread");
    MAPPING_TRACE(VIZ_VERBOSE_STOP, "scheduler_mapping(): created async_thread...");
    registry_->RegisterInterface(IFNAME(), IFREVISION(), this);
    quantumControl_ = QZEnvironmentVariables::try_get_env("ZARARAD_DISABLE_TA", value) && value == "1";
}

scheduler_mapping::~scheduler_mapping() {}

vuruvi::CAInterface* scheduler_mapping::ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                                        vuruvi::if_rev_t* actualRev) {
    return registry_->ObtainInterface(ifName, minRev, actualRev);
}

uint64_t scheduler_mapping::cycles_to_ticks(uint64_t cycles, FrequencySource* source) {
    double frequency = source ? source->getFrequency() : 0.0;
    if (!(frequency > 0.0))
        return 0;
    return static_cast<uint64_t>(static_cast<double>(cycles) / frequency /
                                     sc_core::sc_get_time_resolution().to_seconds() +
                                 0.5);
}

zt::v1_scheduler::Timer* scheduler_mapping::createTimer(const char* name, zt::v1_scheduler::TimerCallback* callback) {
    if (!callback)
        return nullptr;
    if (!name)
        name = "_anonymous_timer_";
    MAPPING_TRACE(VIZ_VERBOSE_TIMER, "createTimer(name=%s)", name);
    return new scheduler_mapping_Timer(this, name, callback);
}

zt::v1_scheduler::ThreadSignal* scheduler_mapping::createThreadSignal(const char* name) {
    if (!name)
        name = "_anonymous_thread_signal_";
    MAPPING_TRACE(VIZ_VERBOSE_SIGNAL, "createThreadSignal(name=%s)", name);
    return new scheduler_mapping_ThreadSignal(this, name);
}

zt::v1_scheduler::SchedulerThread* scheduler_mapping::createThread(const char* name, SchedulerRunnable* runnable) {
    if (!runnable)
        return nullptr;
    if (!name)
        name = "_anonymous_thread_";
    MAPPING_TRACE(VIZ_VERBOSE_THREAD, "createThread(name=%s, runnable=%s)", name,
                  runnable->getName() ? runnable->getName() : "(NULL)");
    return new scheduler_mapping_Thread(this, name, runnable);
}

scheduler_mapping_sc_thread* scheduler_mapping::current_record() {
    if (!on_simulation_thread() || !sc_core::sc_is_running())
        return nullptr;
    auto it = sc_thread_map.find(sc_core::sc_get_current_process_handle().get_process_object());
    return it == sc_thread_map.end() ? nullptr : it->second;
}

zt::v1_scheduler::SchedulerThread* scheduler_mapping::getCurrentThread() {
    scheduler_mapping_sc_thread* record = current_record();
    return record ? record->thread : nullptr;
}

const char* scheduler_mapping::current_thread_name() {
    scheduler_mapping_sc_thread* record = current_record();
    if (!record)
        return "(unkown)";
    return record->thread ? record->thread->getName() : "";
}

void scheduler_mapping::wait(zt::v1_scheduler::ThreadSignal* signal) {
    MAPPING_TRACE(VIZ_VERBOSE_SIGNAL, "wait(threadSignal=%s, thread='%s')", signal ? signal->getName() : "(NULL)",
                  current_thread_name());
    if (!signal)
        return;
    MAPPING_TRACE(VIZ_VERBOSE_SC, "wait(): sc_core::wait(thread_signal_event)");
    sc_core::wait(static_cast<scheduler_mapping_ThreadSignal*>(signal)->event());
    after_wait();
}

void scheduler_mapping::wait(uint64_t cycles, FrequencySource* source) { wait(cycles_to_ticks(cycles, source)); }

void scheduler_mapping::wait(uint64_t ticks) {
    MAPPING_TRACE(VIZ_VERBOSE_THREAD, "wait(%llu, thread='%s')", static_cast<unsigned long long>(ticks),
                  current_thread_name());
    MAPPING_TRACE(VIZ_VERBOSE_SC, "wait(): sc_core::wait(%llu)", static_cast<unsigned long long>(ticks));
    if (ticks == 0)
        sc_core::wait(sc_core::SC_ZERO_TIME);
    else
        sc_core::wait(sc_core::sc_time::from_value(ticks));
    after_wait();
}

// A process whose thread object was destroyed while it was suspended stays suspended: the
// code it would return to may be gone.
void scheduler_mapping::after_wait() {
    if (!orphanedThreads_ && !quantumControl_)
        return;
    scheduler_mapping_sc_thread* record = current_record();
    if (record && record->orphaned) {
        for (;;)
            sc_core::wait(); // no static sensitivity: never woken
    }
    if (!quantumControl_)
        return;
    if (record && record->thread)
        record->thread->set_next_quantum_size(static_cast<double>(getNextSyncPoint(nullptr)) * getSecondsPerTick());
    else
        MAPPING_TRACE(VIZ_VERBOSE_THREAD, "wait(): not setting next quantum size because not in one of our sc_threads");
}

void scheduler_mapping::setGlobalQuantum(uint64_t cycles, FrequencySource* source) {
    setGlobalQuantum(cycles_to_ticks(cycles, source));
}

void scheduler_mapping::setGlobalQuantum(uint64_t ticks) {
    MAPPING_TRACE(VIZ_VERBOSE_QUANTUM, "setGlobalQuantum(ticks=%llu)", static_cast<unsigned long long>(ticks));
    tlm::tlm_global_quantum::instance().set(sc_core::sc_time::from_value(ticks));
}

double scheduler_mapping::getGlobalQuantum() { return tlm::tlm_global_quantum::instance().get().to_seconds(); }

uint64_t scheduler_mapping::getGlobalQuantum(FrequencySource*) {
    return tlm::tlm_global_quantum::instance().get().value();
}

void scheduler_mapping::setMinSyncLatency(uint64_t cycles, FrequencySource* source) {
    setMinSyncLatency(cycles_to_ticks(cycles, source));
}

void scheduler_mapping::setMinSyncLatency(uint64_t ticks) {
    MAPPING_TRACE(VIZ_VERBOSE_QUANTUM, "setMinSyncLatency(ticks=%llu)", static_cast<unsigned long long>(ticks));
    minSyncLatency_ = ticks;
}

double scheduler_mapping::getMinSyncLatency() { return static_cast<double>(minSyncLatency_) * getSecondsPerTick(); }

uint64_t scheduler_mapping::getMinSyncLatency(FrequencySource*) { return minSyncLatency_; }

void scheduler_mapping::setIgnoredSetting(uint64_t cycles, FrequencySource* source) {
    setIgnoredSetting(cycles_to_ticks(cycles, source));
}

void scheduler_mapping::setIgnoredSetting(uint64_t) {}

double scheduler_mapping::getNextSyncPoint() {
    return static_cast<double>(getNextSyncPoint(nullptr)) * getSecondsPerTick();
}

// Synchronise before the quantum boundary only when the next event lies at least one latency
// ahead and one latency before the boundary, and the boundary is two latencies away.
uint64_t scheduler_mapping::getNextSyncPoint(FrequencySource*) {
    uint64_t q = tlm::tlm_global_quantum::instance().compute_local_quantum().value();
    MAPPING_TRACE(VIZ_VERBOSE_SC, "getNextSyncPoint(): tlm::tlm_global_quantum::instance().compute_local_quantum()=%llu",
                  static_cast<unsigned long long>(q));
    uint64_t result = q;
    if (q / 2 >= minSyncLatency_ && sc_core::sc_pending_activity_at_future_time()) {
        uint64_t t = sc_core::sc_time_to_pending_activity().value();
        if (t > 0 && t >= minSyncLatency_ && t + minSyncLatency_ <= q)
            result = t;
    }
    MAPPING_TRACE(VIZ_VERBOSE_QUANTUM, "getNextSyncPoint(): %llu", static_cast<unsigned long long>(result));
    return result;
}

uint64_t scheduler_mapping::getMinSyncLatencyAndNextSyncPoint(uint64_t* latencyTicks, uint64_t* nextSyncTicks) {
    uint64_t next = getNextSyncPoint(nullptr);
    if (latencyTicks)
        *latencyTicks = minSyncLatency_;
    if (nextSyncTicks)
        *nextSyncTicks = next;
    return next;
}

void scheduler_mapping::getMinSyncLatencyAndNextSyncPoint(double* latencySeconds, double* nextSyncSeconds) {
    if (latencySeconds)
        *latencySeconds = getMinSyncLatency();
    if (nextSyncSeconds)
        *nextSyncSeconds = getNextSyncPoint();
}

void scheduler_mapping::addCallback(zt::v1_scheduler::SchedulerCallback* callback) {
    MAPPING_TRACE(VIZ_VERBOSE_CALLBACK, "addCallback()");
    std::lock_guard<std::mutex> lock(callbacksLock_);
    pendingCallbacks_.push_back(callback);
    if (!pendingCallbacksChannel_->pending()) {
        MAPPING_TRACE(VIZ_VERBOSE_CALLBACK, "addCallback(): setting pending_callbacks...");
        pendingCallbacksChannel_->set();
    }
}

// From another thread, also waits for a call of the callback that is under way, so the
// caller may destroy it on return.
void scheduler_mapping::removeCallback(zt::v1_scheduler::SchedulerCallback* callback) {
    MAPPING_TRACE(VIZ_VERBOSE_CALLBACK, "removeCallback()");
    std::unique_lock<std::mutex> lock(callbacksLock_);
    pendingCallbacks_.erase(std::remove(pendingCallbacks_.begin(), pendingCallbacks_.end(), callback),
                            pendingCallbacks_.end());
    if (!on_simulation_thread())
        callbackDone_.wait(lock, [&] { return inFlight_ != callback; });
}

void scheduler_mapping::process_async_callbacks() {
    std::unique_lock<std::mutex> lock(callbacksLock_);
    MAPPING_TRACE(VIZ_VERBOSE_CALLBACK, "process_async_callbacks()");
    while (!pendingCallbacks_.empty()) {
        inFlight_ = pendingCallbacks_.front();
        pendingCallbacks_.pop_front();
        lock.unlock();
        struct Done {
            scheduler_mapping* m;
            std::unique_lock<std::mutex>& lock;
            ~Done() {
                lock.lock();
                m->inFlight_ = nullptr;
                m->callbackDone_.notify_all();
            }
        } done{this, lock};
        inFlight_->schedulerCallback();
    }
    MAPPING_TRACE(VIZ_VERBOSE_CALLBACK, "clear_pending_async_callbacks()");
    pendingCallbacksChannel_->clear();
}

double scheduler_mapping::getCurrentTime() { return sc_core::sc_time_stamp().to_seconds(); }

uint64_t scheduler_mapping::getCurrentTime(FrequencySource*) { return sc_core::sc_time_stamp().value(); }

double scheduler_mapping::getSecondsPerTick() { return sc_core::sc_get_time_resolution().to_seconds(); }

void scheduler_mapping::setSecondsPerTick(double seconds) { sc_core::sc_set_time_resolution(seconds, sc_core::SC_SEC); }

void scheduler_mapping::push_stop_request() {
    if (stopRequest_->pending())
        return;
    MAPPING_TRACE(VIZ_VERBOSE_STOP, "push_stop_request(): setting stop_request...");
    stopRequest_->set();
}

void scheduler_mapping::stopRequest() {
    if (!on_simulation_thread()) {
        MAPPING_TRACE(VIZ_VERBOSE_STOP, "stopRequest() from non-simulation thread");
        push_stop_request();
        return;
    }
    scheduler_mapping_sc_thread* record = current_record();
    scheduler_mapping_Thread* thread = record ? record->thread : nullptr;
    MAPPING_TRACE(VIZ_VERBOSE_STOP, "stopRequest() from simulation thread (sending stop request to %s)",
                  thread ? "current runnable" : "scheduler adapter itself");
    if (!thread || !thread->getRunnable()->stopRequest())
        push_stop_request();
}

void scheduler_mapping::stopAcknowledge(SchedulerRunnable* runnable) {
    const char* name = runnable && runnable->getName() ? runnable->getName() : "(NULL)";
    MAPPING_TRACE(VIZ_VERBOSE_STOP, "stopAcknowledge(runnable->getName()=%s) enter (pausing (blocking) simulation)",
                  name);
    controller_->stop_acknowledge(runnable);
    MAPPING_TRACE(VIZ_VERBOSE_STOP, "stopAcknowledge(runnable->getName()=%s) leave (resuming simulation)", name);
}

// Stop requests come before callbacks, and every callback batch is followed by a new test
// for a stop request.
void scheduler_mapping::async_thread_proc() {
    simThread_ = std::this_thread::get_id();
    for (;;) {
        while (stopRequest_->pending()) {
            MAPPING_TRACE(VIZ_VERBOSE_STOP, "stop_acknowledge_from_async_stop_thread()");
            controller_->stop_acknowledge(clearStopProxy_.get());
        }
        if (pendingCallbacksChannel_->pending()) {
            process_async_callbacks();
            continue;
        }
        MAPPING_TRACE(VIZ_VERBOSE_STOP, "async_thread_proc(): waiting for async request...");
        sc_core::wait(stopRequest_->event() | pendingCallbacksChannel_->event());
    }
}

std::shared_ptr<TimerSlot> scheduler_mapping::acquire_timer_slot() {
    if (!freeTimerSlots_.empty()) {
        auto slot = freeTimerSlots_.back();
        freeTimerSlots_.pop_back();
        return slot;
    }
    auto slot = std::make_shared<TimerSlot>();
    sc_core::sc_spawn_options options;
    options.spawn_method();
    options.dont_initialize();
    options.set_sensitivity(&slot->event);
    options.set_stack_size(0x20000);
    TimerSlot* raw = slot.get();
    slot->handle = sc_core::sc_spawn(
        [raw] {
            if (raw->timer)
                raw->timer->method_function();
        },
        nullptr, &options);
    timerSlots_.push_back(slot);
    return slot;
}

std::shared_ptr<sc_core::sc_event> scheduler_mapping::acquire_signal_event() {
    if (!freeSignalEvents_.empty()) {
        auto event = freeSignalEvents_.back();
        freeSignalEvents_.pop_back();
        return event;
    }
    return std::make_shared<sc_core::sc_event>();
}

} // namespace viz
