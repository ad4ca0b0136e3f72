#pragma once
// The framework scheduler as components see it: simulated time in ticks, co-routine threads,
// timers, thread signals and callbacks into the simulation thread. No SystemC here: the
// engine maps these onto its kernel. Slot order is ABI; do not reorder.

#include "vuruvi/CAInterface.h"

#include <cstdint>

namespace zt {
namespace v1_scheduler {

class FrequencyObserver;
class SchedulerRunnable;

class SchedulerObject {
public:
    virtual const char* getName() const = 0;
    virtual ~SchedulerObject() {}
};

class FrequencySource : public SchedulerObject {
public:
    virtual void addObserver(FrequencyObserver* observer) = 0;
    virtual void removeObserver(FrequencyObserver* observer) = 0;
    virtual double getFrequency() const = 0;
    // -1.0 when the source knows its frequency is invalid.
    virtual double getValidatedFrequency() const = 0;
    // Owned by the source, valid until the next call.
    virtual const char* getFullName() = 0;
    virtual void notifyObservers() = 0;
};

class FrequencyObserver : public SchedulerObject {
public:
    virtual void notifyFrequencyChanged(FrequencySource* source) = 0;
    // The source is going away: drop the pointer, never call it again.
    virtual void notifyFrequencySourceDestroyed(FrequencySource* source) = 0;
};

class SchedulerThread : public SchedulerObject {
public:
    virtual void setFrequency(FrequencySource* source) = 0;
    virtual void start() = 0;
    virtual SchedulerRunnable* getRunnable() = 0;
};

class Timer : public SchedulerObject {
public:
    virtual void setFrequency(FrequencySource* source) = 0;
    virtual void cancel() = 0;
    virtual bool set(uint64_t ticks) = 0;
    virtual bool isSet() = 0;
    virtual uint64_t remaining() = 0;
};

class ThreadSignal : public SchedulerObject {
public:
    virtual void notify() = 0;
};

enum ThreadProperty : uint32_t {
    TP_BREAK_QUANTUM = 0,
    TP_DEFAULT_QUANTUM_SIZE = 1,
    TP_LOCAL_TIME_OFFSET = 7,
    TP_STACK_SIZE = 128,
};

class SchedulerRunnable : public SchedulerObject {
public:
    virtual void threadProc() = 0;
    virtual void breakQuantum(uint64_t ticks) = 0;
    // True when the runnable takes the stop over and will call the scheduler's
    // stopAcknowledge with itself at its next safe point.
    virtual bool stopRequest() = 0;
    virtual void clearStopRequest() = 0;
    virtual bool setThreadProperty(ThreadProperty property, uint64_t value) = 0;
    // A runnable that does not know the property answers false.
    virtual bool getThreadProperty(ThreadProperty property, uint64_t& value) = 0;
};

class TimerCallback : public SchedulerObject {
public:
    // Ticks until the next call, 0 for none.
    virtual uint64_t timerCallback() = 0;
};

class SchedulerCallback : public SchedulerObject {
public:
    virtual void schedulerCallback() = 0;
};

// A tick is the scheduler's unit of simulated time (SystemC's time resolution when the
// engine runs on SystemC). "Cycles" forms convert through the given source's frequency;
// a null source or a frequency of 0 or less counts as 0 ticks.
class SchedulerInterfaceForComponents : public vuruvi::CAInterface {
public:
    static const char* IFNAME() { return "zt.SchedulerInterfaceForComponents"; }
    static vuruvi::if_rev_t IFREVISION() { return 1; }

    ~SchedulerInterfaceForComponents() override {}

    // Created objects are owned by the caller. Null names get "_anonymous_..." names;
    // null callbacks and runnables give null.
    virtual Timer* createTimer(const char* name, TimerCallback* callback) = 0;
    virtual ThreadSignal* createThreadSignal(const char* name) = 0;
    // Waits: only from a scheduler thread. A signal's notify is not remembered.
    virtual void wait(ThreadSignal* signal) = 0;
    virtual void wait(uint64_t cycles, FrequencySource* source) = 0;
    virtual void wait(uint64_t ticks) = 0;
    virtual void setGlobalQuantum(uint64_t cycles, FrequencySource* source) = 0;
    virtual void setGlobalQuantum(uint64_t ticks) = 0;
    virtual double getGlobalQuantum() = 0;
    virtual uint64_t getGlobalQuantum(FrequencySource* ignored) = 0;
    virtual void setMinSyncLatency(uint64_t cycles, FrequencySource* source) = 0;
    virtual void setMinSyncLatency(uint64_t ticks) = 0;
    virtual double getMinSyncLatency() = 0;
    virtual uint64_t getMinSyncLatency(FrequencySource* ignored) = 0;
    virtual void setIgnoredSetting(uint64_t cycles, FrequencySource* source) = 0;
    virtual void setIgnoredSetting(uint64_t ticks) = 0;
    virtual double getNextSyncPoint() = 0;
    // Relative to now.
    virtual uint64_t getNextSyncPoint(FrequencySource* ignored) = 0;
    virtual uint64_t getMinSyncLatencyAndNextSyncPoint(uint64_t* latencyTicks, uint64_t* nextSyncTicks) = 0;
    virtual void getMinSyncLatencyAndNextSyncPoint(double* latencySeconds, double* nextSyncSeconds) = 0;
    // From any thread: one addCallback gives one schedulerCallback on the simulation thread.
    virtual void addCallback(SchedulerCallback* callback) = 0;
    // Removes queued calls only; a call under way is not waited for.
    virtual void removeCallback(SchedulerCallback* callback) = 0;
    virtual double getCurrentTime() = 0;
    virtual uint64_t getCurrentTime(FrequencySource* ignored) = 0;
    virtual double getSecondsPerTick() = 0;
    virtual void setSecondsPerTick(double seconds) = 0;
    // Null outside the scheduler's own threads.
    virtual SchedulerThread* getCurrentThread() = 0;
    virtual SchedulerThread* createThread(const char* name, SchedulerRunnable* runnable) = 0;
    // From any thread: stop at the next safe point.
    virtual void stopRequest() = 0;
    // Blocks the simulation until it may continue.
    virtual void stopAcknowledge(SchedulerRunnable* runnable) = 0;

    // Tick-named forms the framework's components use.
    uint64_t getCurrentTicks() { return getCurrentTime(static_cast<FrequencySource*>(nullptr)); }
    uint64_t getGlobalQuantumTicks() { return getGlobalQuantum(static_cast<FrequencySource*>(nullptr)); }
    void setGlobalQuantumTicks(uint64_t ticks) { setGlobalQuantum(ticks); }
    uint64_t getMinSyncLatencyTicks() { return getMinSyncLatency(static_cast<FrequencySource*>(nullptr)); }
    void setMinSyncLatencyTicks(uint64_t ticks) { setMinSyncLatency(ticks); }
    uint64_t getNextSyncPointTicks() { return getNextSyncPoint(static_cast<FrequencySource*>(nullptr)); }
};

} // namespace v1_scheduler
} // namespace zt
