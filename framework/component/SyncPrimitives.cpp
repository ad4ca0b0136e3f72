#include "framework/component/SyncPrimitives.h"

#include "framework/component/OSServices.h"

#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <utility>

CriticalSectionLock::CriticalSectionLock(CriticalSection& section, std::string label)
    : label_(std::move(label)), section_(&section) {
    section_->lock();
}

CriticalSectionLock::~CriticalSectionLock() { section_->unlock(); }

namespace zt {

struct HostEvent::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool manualReset;
    bool signalled;
};

HostEvent::HostEvent(bool manualReset, bool initiallySignalled)
    : state_(new State{{}, {}, manualReset, initiallySignalled}) {}

HostEvent::~HostEvent() { delete state_; }

int HostEvent::set() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->signalled = true;
    }
    // An automatic-reset event lets exactly one waiter through.
    if (state_->manualReset)
        state_->changed.notify_all();
    else
        state_->changed.notify_one();
    return 0;
}

int HostEvent::reset() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->signalled = false;
    return 0;
}

bool HostEvent::waitFor(std::uint32_t milliseconds) {
    std::unique_lock<std::mutex> lock(state_->mutex);
    if (!state_->changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [this] { return state_->signalled; }))
        return true;
    if (!state_->manualReset)
        state_->signalled = false;
    return false;
}

bool HostEvent::wait() {
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->changed.wait(lock, [this] { return state_->signalled; });
    if (!state_->manualReset)
        state_->signalled = false;
    return false;
}

HostConditionVariable::HostConditionVariable() : condition_(new pthread_cond_t) {
    pthread_cond_init(condition_, nullptr);
}

HostConditionVariable::~HostConditionVariable() {
    pthread_cond_destroy(condition_);
    delete condition_;
}

void HostConditionVariable::wakeAll() { pthread_cond_broadcast(condition_); }

void HostConditionVariable::wakeOne() { pthread_cond_signal(condition_); }

int HostConditionVariable::sleep(CriticalSection& section) {
    return pthread_cond_wait(condition_, section.native()) == 0 ? 1 : 0;
}

int getProcessTimes(ProcessTimes& times) {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return errno;
    auto micros = [](const timeval& t) {
        return static_cast<std::uint64_t>(t.tv_sec) * 1000000ULL + static_cast<std::uint64_t>(t.tv_usec);
    };
    times.userMicroseconds = micros(usage.ru_utime);
    times.kernelMicroseconds = micros(usage.ru_stime);
    return 0;
}

void getHostTimeMicroseconds(std::uint64_t& microseconds) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    microseconds = (static_cast<std::uint64_t>(now.tv_sec) + kFileTimeEpochOffsetSeconds) * 1000000ULL +
                   static_cast<std::uint64_t>(now.tv_nsec) / 1000;
}

} // namespace zt
