#pragma once
// Counting semaphore and the five-unit reader-writer lock of the Dovi transport, on a mutex and a
// condition variable. Neither knows who holds it: any thread may give back what another took.
// Named semaphores are shared within this process only.

#include <memory>
#include <string>

class Semaphore {
public:
    Semaphore() = default;
    ~Semaphore() { close(); }
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // With `create`, makes the semaphore (or joins the one of that name); without it, opens the
    // existing one of that name. False, with a log line, when that cannot be done.
    bool create(const char* name, bool create, int initialCount, int maximumCount);
    // Takes the units one at a time, each waiting at most `timeoutMs` (-1: for ever). 0 when all
    // were taken; otherwise the units taken are given back and the result is -1.
    int acquire(int timeoutMs, int units);
    // False, changing nothing, when the count would pass its maximum or there is no semaphore.
    bool release(int units);
    void close();

    struct State;

private:
    std::string name_;
    bool createFlag_ = false;
    int initialCount_ = 0;
    std::shared_ptr<State> state_;
};

// A reader holds one unit, a writer all five. A thread may read again while it reads (up to five
// units in all) but must never ask to write while it reads.
class RWLock : public Semaphore {
public:
    enum Mode { Read, Write };
    static constexpr int kUnits = 5;

    bool create(const char* name, bool createFlag) { return Semaphore::create(name, createFlag, kUnits, kUnits); }
    bool acquire(Mode mode, int timeoutMs) { return Semaphore::acquire(timeoutMs, mode == Read ? 1 : kUnits) == 0; }
    bool release(Mode mode) { return Semaphore::release(mode == Read ? 1 : kUnits); }
};

// Holds an RWLock in one mode for its own lifetime.
class RWLockHold {
public:
    RWLockHold(RWLock& lock, RWLock::Mode mode) : lock_(lock), mode_(mode) { lock_.acquire(mode_, -1); }
    ~RWLockHold() { lock_.release(mode_); }
    RWLockHold(const RWLockHold&) = delete;
    RWLockHold& operator=(const RWLockHold&) = delete;

private:
    RWLock& lock_;
    RWLock::Mode mode_;
};
