#include "framework/component/OSCriticalSection.h"

#include "framework/component/OSServices.h"

#include <cerrno>

CriticalSection::CriticalSection() : mutex_(new pthread_mutex_t) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    const int rc = pthread_mutex_init(mutex_, &attr);
    pthread_mutexattr_destroy(&attr);
    if (rc != 0) {
        errno = rc;
        fatalSystemCallFailure("pthread_mutex_init", true);
    }
}

CriticalSection::~CriticalSection() {
    pthread_mutex_destroy(mutex_);
    delete mutex_;
}

void CriticalSection::lock() { pthread_mutex_lock(mutex_); }

void CriticalSection::unlock() { pthread_mutex_unlock(mutex_); }
