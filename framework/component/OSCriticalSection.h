#pragma once

#include <pthread.h>

// The framework's lock: recursive, so the holder may enter it again; every lock() needs its
// unlock(). Heap-allocated so that its address can be shared between libraries of one process.
class CriticalSection {
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void lock();
    void unlock();

    // For waits that must release the lock atomically (condition variables).
    pthread_mutex_t* native() { return mutex_; }

private:
    pthread_mutex_t* mutex_;
};
