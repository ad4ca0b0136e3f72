#include "debug/server/Semaphore.h"

#include "debug/server/CommLog.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

struct Semaphore::State {
    std::mutex lock;
    std::condition_variable available;
    int count = 0;
    int maximum = 0;
};

namespace {

// Named semaphores of this process; an entry lives as long as one holder does.
std::mutex& namesLock() {
    static std::mutex& lock = *new std::mutex;
    return lock;
}

std::map<std::string, std::weak_ptr<Semaphore::State>>& names() {
    static auto& map = *new std::map<std::string, std::weak_ptr<Semaphore::State>>;
    return map;
}

} // namespace

bool Semaphore::create(const char* name, bool create, int initialCount, int maximumCount) {
    close();
    name_ = name ? name : "";
    createFlag_ = create;
    initialCount_ = initialCount;
    const char* shownName = name ? name : "NULL";
    if (create) {
        if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
            errno = EINVAL;
            dovicomm::write(dovicomm::Line::SemaphoreCreateFailed, shownName);
            return false;
        }
        std::lock_guard<std::mutex> guard(namesLock());
        if (name) {
            if (std::shared_ptr<State> existing = names()[name_].lock()) {
                state_ = existing;
                return true;
            }
        }
        state_ = std::make_shared<State>();
        state_->count = initialCount;
        state_->maximum = maximumCount;
        if (name)
            names()[name_] = state_;
        return true;
    }
    std::lock_guard<std::mutex> guard(namesLock());
    auto found = name ? names().find(name_) : names().end();
    if (found != names().end())
        state_ = found->second.lock();
    if (!state_) {
        errno = ENOENT;
        dovicomm::write(dovicomm::Line::SemaphoreOpenFailed, shownName);
        return false;
    }
    return true;
}

int Semaphore::acquire(int timeoutMs, int units) {
    if (units <= 0)
        return 0;
    if (!state_)
        return -1;
    State& s = *state_;
    std::unique_lock<std::mutex> guard(s.lock);
    for (int taken = 0; taken < units; ++taken) {
        auto available = [&] { return s.count > 0; };
        const bool got = timeoutMs < 0
                             ? (s.available.wait(guard, available), true)
                             : s.available.wait_for(guard, std::chrono::milliseconds(timeoutMs), available);
        if (!got) {
            s.count += taken;
            if (taken)
                s.available.notify_all();
            return -1;
        }
        --s.count;
    }
    return 0;
}

bool Semaphore::release(int units) {
    if (!state_ || units <= 0)
        return false;
    State& s = *state_;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.count > s.maximum - units)
            return false;
        s.count += units;
    }
    s.available.notify_all();
    return true;
}

void Semaphore::close() {
    if (!state_)
        return;
    std::lock_guard<std::mutex> guard(namesLock());
    state_.reset();
    if (!name_.empty()) {
        auto found = names().find(name_);
        if (found != names().end() && found->second.expired())
            names().erase(found);
    }
}
