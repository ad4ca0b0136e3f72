#include "framework/viz/SchedulerObjects.h"

#include "framework/viz/viz_report_handler.h"

#include <tlm>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <cmath>
#include <exception>

namespace viz {

namespace {

const char kFile[] = "gen/viz_scheduler_mapping";
constexpr uint64_t kMinStack = 0x20000;

// SystemC's coroutine switches leave AddressSanitizer without the bounds of the running stack,
// so it cannot clear the redzones of the frames an exception unwound; clear the dead stack
// below the catching frame instead, or later frames there trip over them.
void forgetUnwoundFrames() {
#if defined(__SANITIZE_ADDRESS__)
    constexpr size_t kDepth = 32 * 1024;
    char* here = static_cast<char*>(__builtin_frame_address(0));
    __asan_unpoison_memory_region(here - kDepth, kDepth);
#endif
}

template <typename T>
void eraseFrom(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

} // namespace

#define OBJECT_TRACE(group, id, ...)                                                                 \
    do {                                                                                             \
        if (mapping_->traces(group))                                                                 \
            viz_get_default_report_handler()->report_info_verb(500, id, kFile, __LINE__, __VA_ARGS__); \
    } while (0)

void scheduler_mapping_sc_thread::terminate() {
    if (mapping->traces(VIZ_VERBOSE_THREAD))
        viz_get_default_report_handler()->report_info_verb(
            500, "viz::scheduler_mapping", kFile, __LINE__, "remove_sc_thread(): erasing sc_thread_map[%p] -> %p",
            static_cast<void*>(handle.get_process_object()), static_cast<void*>(this));
    if (thread) {
        thread->terminated_ = true;
        thread->record_.reset();
        thread = nullptr;
    }
    mapping->sc_thread_map.erase(handle.get_process_object());
}

scheduler_mapping_Thread::scheduler_mapping_Thread(scheduler_mapping* mapping, const char* name,
                                                   zt::v1_scheduler::SchedulerRunnable* runnable)
    : name_(name), mapping_(mapping), runnable_(runnable) {
    mapping_->threads_.push_back(this);
}

scheduler_mapping_Thread::~scheduler_mapping_Thread() {
    OBJECT_TRACE(VIZ_VERBOSE_THREAD, "viz::scheduler_mapping_Thread", "~scheduler_mapping_Thread() name=%s",
                 name_.c_str());
    if (source_)
        source_->removeObserver(this);
    OBJECT_TRACE(VIZ_VERBOSE_THREAD, "viz::scheduler_mapping", "remove_thread()");
    eraseFrom(mapping_->threads_, this);
    std::shared_ptr<scheduler_mapping_sc_thread> record = std::move(record_);
    if (!record)
        return;
    record->thread = nullptr;
    sc_core::sc_process_handle handle = record->handle;
    if (handle.terminated())
        return;
    // Only another process may kill it; from outside any process (elaboration, a paused
    // kernel, another thread) it is left suspended for good instead.
    sc_core::sc_process_handle current;
    if (sc_core::sc_is_running() && mapping_->on_simulation_thread())
        current = sc_core::sc_get_current_process_handle();
    if (current.valid() && current == handle)
        return; // the body is running; it finds no thread when it returns
    if (current.valid()) {
        handle.kill();
    } else {
        record->orphaned = true;
        ++mapping_->orphanedThreads_;
    }
}

void scheduler_mapping_Thread::setFrequency(zt::v1_scheduler::FrequencySource* source) {
    if (!mapping_->quantum_control())
        viz_get_default_report_handler()->report_warning(VIZ_ID_QZ_DEPRECATION, kFile, __LINE__,
                                                         "%s: zt::SchedulerThread::setFrequency() is not supported",
                                                         name_.c_str());
    if (source_)
        source_->removeObserver(this);
    source_ = source;
    double frequency = source ? source->getFrequency() : 0.0;
    if (frequency != frequency_)
        frequency_ = frequency;
    if (source_)
        source_->addObserver(this);
}

void scheduler_mapping_Thread::notifyFrequencyChanged(zt::v1_scheduler::FrequencySource*) {
    double frequency = source_ ? source_->getFrequency() : 0.0;
    if (frequency != frequency_)
        frequency_ = frequency;
}

void scheduler_mapping_Thread::notifyFrequencySourceDestroyed(zt::v1_scheduler::FrequencySource*) {
    source_ = nullptr;
    frequency_ = 0.0;
}

void scheduler_mapping_Thread::start() {
    if (record_ || terminated_)
        return;
    OBJECT_TRACE(VIZ_VERBOSE_THREAD, "viz::scheduler_mapping_Thread", "start() name=%s", name_.c_str());
    if (mapping_->quantum_control())
        set_default_quantum_size(tlm::tlm_global_quantum::instance().get().to_seconds());

    uint64_t stack = kMinStack;
    uint64_t wanted = 0;
    if (runnable_->getThreadProperty(zt::v1_scheduler::TP_STACK_SIZE, wanted) && wanted >= kMinStack)
        stack = wanted;
    stack = (stack + 4095) & ~uint64_t(4095);

    record_ = std::make_shared<scheduler_mapping_sc_thread>();
    record_->mapping = mapping_;
    record_->thread = this;
    sc_core::sc_spawn_options options;
    options.set_stack_size(static_cast<int>(stack));
    OBJECT_TRACE(VIZ_VERBOSE_SC, "viz::scheduler_mapping_sc_thread",
                 "scheduler_mapping_sc_thread('%s'): sc_core::sc_spawn(thread_proc, stack_size=%d)", name_.c_str(),
                 static_cast<int>(stack));
    std::shared_ptr<scheduler_mapping_sc_thread> record = record_;
    record_->handle = sc_core::sc_spawn([record] { thread_proc(record); }, nullptr, &options);
    mapping_->sc_thread_map[record_->handle.get_process_object()] = record_.get();
    OBJECT_TRACE(VIZ_VERBOSE_THREAD, "viz::scheduler_mapping", "add_sc_thread(): sc_thread_map[%p] -> %p",
                 static_cast<void*>(record_->handle.get_process_object()), static_cast<void*>(record_.get()));
    OBJECT_TRACE(VIZ_VERBOSE_THREAD, "viz::scheduler_mapping_Thread", "start() name=%s returned", name_.c_str());
}

void scheduler_mapping_Thread::thread_proc(const std::shared_ptr<scheduler_mapping_sc_thread>& record) {
    scheduler_mapping_Thread* thread = record->thread;
    if (!thread)
        return record->terminate();
    scheduler_mapping* mapping = record->mapping;
    // No copy of the name on this stack: a body that never returns would keep it for ever.
    const auto name = [&record] { return record->thread ? record->thread->name_.c_str() : ""; };
    if (mapping->traces(VIZ_VERBOSE_THREAD))
        viz_get_default_report_handler()->report_info_verb(500, "viz::scheduler_mapping_sc_thread", kFile, __LINE__,
                                                           "thread_proc() name=%s: enter", name());
    if (mapping->quantum_control())
        thread->set_default_quantum_size(tlm::tlm_global_quantum::instance().get().to_seconds());
    try {
        thread->runnable_->threadProc();
        if (mapping->traces(VIZ_VERBOSE_THREAD))
            viz_get_default_report_handler()->report_info_verb(
                500, "viz::scheduler_mapping_sc_thread", kFile, __LINE__,
                "thread_proc() name=%s: thread terminated because thread function returned", name());
    } catch (const sc_core::sc_unwind_exception&) {
        record->terminate();
        throw; // the kernel's kill or reset must finish unwinding
    } catch (const std::exception& e) {
        forgetUnwoundFrames();
        viz_get_default_report_handler()->report_warning(name(), kFile, __LINE__,
                                                         "Uncaught exception, thread terminated - %s", e.what());
    } catch (...) {
        forgetUnwoundFrames();
        viz_get_default_report_handler()->report_warning(name(), kFile, __LINE__,
                                                         "Uncaught exception, thread terminated");
    }
    record->terminate();
}

uint64_t scheduler_mapping_Thread::seconds_to_cycles(double seconds) const {
    if (seconds == 0.0)
        return 0;
    uint64_t cycles = static_cast<uint64_t>(std::ceil(seconds * frequency_));
    return cycles ? cycles : 1;
}

bool scheduler_mapping_Thread::set_default_quantum_size(double seconds) {
    uint64_t cycles = seconds_to_cycles(seconds);
    trace("set_default_quantum_size(%.9fs) name=%s: runnable->setThreadProperty(TP_DEFAULT_QUANTUM_SIZE, ticks=%llu)",
          seconds, cycles);
    return runnable_->setThreadProperty(zt::v1_scheduler::TP_DEFAULT_QUANTUM_SIZE, cycles);
}

bool scheduler_mapping_Thread::set_next_quantum_size(double seconds) {
    uint64_t cycles = seconds_to_cycles(seconds);
    trace("set_next_quantum_size(%.9fs) name=%s: runnable->setThreadProperty(TP_BREAK_QUANTUM, ticks=%llu)", seconds,
          cycles);
    return runnable_->setThreadProperty(zt::v1_scheduler::TP_BREAK_QUANTUM, cycles);
}

void scheduler_mapping_Thread::break_quantum(double seconds) {
    uint64_t cycles = seconds_to_cycles(seconds);
    trace("break_quantum(%.9fs) name=%s: runnable->breakQuantum(ticks=%llu)", seconds, cycles);
    runnable_->breakQuantum(cycles);
}

void scheduler_mapping_Thread::trace(const char* fmt, double seconds, uint64_t cycles) const {
    if (mapping_->traces(VIZ_VERBOSE_THREAD))
        viz_get_default_report_handler()->report_info_verb(500, "viz::scheduler_mapping_Thread", kFile, __LINE__, fmt,
                                                           seconds, name_.c_str(),
                                                           static_cast<unsigned long long>(cycles));
}

scheduler_mapping_Timer::scheduler_mapping_Timer(scheduler_mapping* mapping, const char* name,
                                                 zt::v1_scheduler::TimerCallback* callback)
    : name_(name), mapping_(mapping), callback_(callback), slot_(mapping->acquire_timer_slot()) {
    slot_->timer = this;
    mapping_->timers_.push_back(this);
}

scheduler_mapping_Timer::~scheduler_mapping_Timer() {
    OBJECT_TRACE(VIZ_VERBOSE_TIMER, "viz::scheduler_mapping_Timer", "~scheduler_mapping_Timer() name=%s",
                 name_.c_str());
    terminate();
    OBJECT_TRACE(VIZ_VERBOSE_TIMER, "viz::scheduler_mapping", "remove_timer()");
    eraseFrom(mapping_->timers_, this);
    slot_->timer = nullptr;
    ++slot_->generation;
    mapping_->freeTimerSlots_.push_back(std::move(slot_));
}

void scheduler_mapping_Timer::setFrequency(zt::v1_scheduler::FrequencySource*) {
    viz_get_default_report_handler()->report_warning(VIZ_ID_QZ_DEPRECATION, kFile, __LINE__,
                                                     "%s: zt::Timer::setFrequency() is not supported", name_.c_str());
}

void scheduler_mapping_Timer::cancel() {
    OBJECT_TRACE(VIZ_VERBOSE_TIMER, "viz::scheduler_mapping_Timer", "cancel() name=%s", name_.c_str());
    if (!pending_)
        return;
    slot_->event.cancel();
    pending_ = false;
    interval_ = 0;
}

bool scheduler_mapping_Timer::set(uint64_t ticks) {
    OBJECT_TRACE(VIZ_VERBOSE_TIMER, "viz::scheduler_mapping_Timer", "set(ticks=%llu)=%d name=%s",
                 static_cast<unsigned long long>(ticks), 1, name_.c_str());
    if (pending_)
        slot_->event.cancel();
    pending_ = true;
    interval_ = ticks;
    setTime_ = sc_core::sc_time_stamp().value();
    if (ticks == 0)
        slot_->event.notify(sc_core::SC_ZERO_TIME);
    else
        slot_->event.notify(sc_core::sc_time::from_value(ticks));
    return true;
}

uint64_t scheduler_mapping_Timer::remaining() {
    if (!pending_)
        return 0;
    return setTime_ + interval_ - sc_core::sc_time_stamp().value();
}

void scheduler_mapping_Timer::method_function() {
    if (disabled_ || !pending_)
        return;
    slot_->event.cancel();
    pending_ = false;
    interval_ = 0;
    // The callback may destroy its timer; the slot outlives it and tells.
    TimerSlot* slot = slot_.get();
    const uint64_t generation = slot->generation;
    auto alive = [&] { return slot->generation == generation; };
    try {
        uint64_t again = callback_->timerCallback();
        if (again && alive() && !disabled_)
            set(again);
    } catch (const std::exception& e) {
        forgetUnwoundFrames();
        viz_get_default_report_handler()->report_warning(alive() ? name_.c_str() : "", kFile, __LINE__,
                                                         "Uncaught exception, method terminated - %s", e.what());
        if (alive())
            terminate();
    } catch (...) {
        forgetUnwoundFrames();
        viz_get_default_report_handler()->report_warning(alive() ? name_.c_str() : "", kFile, __LINE__,
                                                         "Uncaught exception, method terminated");
        if (alive())
            terminate();
    }
}

void scheduler_mapping_Timer::terminate() {
    if (pending_) {
        slot_->event.cancel();
        pending_ = false;
        interval_ = 0;
    }
    disabled_ = true;
}

scheduler_mapping_ThreadSignal::scheduler_mapping_ThreadSignal(scheduler_mapping* mapping, const char* name)
    : name_(name), mapping_(mapping), event_(mapping->acquire_signal_event()) {
    mapping_->signals_.push_back(this);
}

scheduler_mapping_ThreadSignal::~scheduler_mapping_ThreadSignal() {
    OBJECT_TRACE(VIZ_VERBOSE_SIGNAL, "viz::scheduler_mapping_ThreadSignal", "~scheduler_mapping_ThreadSignal() name=%s",
                 name_.c_str());
    OBJECT_TRACE(VIZ_VERBOSE_SIGNAL, "scheduler_mapping", "remove_thread_signal()");
    eraseFrom(mapping_->signals_, this);
    event_->cancel();
    mapping_->freeSignalEvents_.push_back(std::move(event_));
}

void scheduler_mapping_ThreadSignal::notify() {
    OBJECT_TRACE(VIZ_VERBOSE_SIGNAL, "viz::scheduler_mapping_ThreadSignal", "notify() name=%s", name_.c_str());
    if (sc_core::sc_is_running())
        event_->notify();
}

} // namespace viz
