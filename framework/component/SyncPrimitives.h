#pragma once

#include "framework/component/OSCriticalSection.h"

#include <pthread.h>

#include <cstdint>
#include <string>

// Holds a CriticalSection for its own lifetime; the label only names the lock in diagnostics.
class CriticalSectionLock {
public:
    CriticalSectionLock(CriticalSection& section, std::string label = {});
    ~CriticalSectionLock();
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

    const std::string& label() const { return label_; }

private:
    std::string label_;
    CriticalSection* section_;
};

namespace zt {

// An event that one thread sets and another waits on, with manual or automatic reset.
class HostEvent {
public:
    HostEvent(bool manualReset, bool initiallySignalled);
    ~HostEvent();
    HostEvent(const HostEvent&) = delete;
    HostEvent& operator=(const HostEvent&) = delete;

    // 0, or the error code of the failed call.
    int set();
    int reset();
    // False when the event was signalled, true on time-out or failure.
    bool waitFor(std::uint32_t milliseconds);
    bool wait();

private:
    struct State;
    State* state_;
};

// Waits on the CriticalSection that guards the waited-for state; waiters re-check that state.
class HostConditionVariable {
public:
    HostConditionVariable();
    ~HostConditionVariable();
    HostConditionVariable(const HostConditionVariable&) = delete;
    HostConditionVariable& operator=(const HostConditionVariable&) = delete;

    void wakeAll();
    void wakeOne();
    // Leaves `section` (held once by the caller) while waiting; non-zero on success.
    int sleep(CriticalSection& section);

private:
    pthread_cond_t* condition_;
};

struct ProcessTimes {
    std::uint64_t userMicroseconds = 0;
    std::uint64_t kernelMicroseconds = 0;
};

// 0, or the error code when the times are unavailable (`times` is then unchanged).
int getProcessTimes(ProcessTimes& times);
// Microseconds since 1601-01-01 00:00 UTC.
void getHostTimeMicroseconds(std::uint64_t& microseconds);

} // namespace zt
