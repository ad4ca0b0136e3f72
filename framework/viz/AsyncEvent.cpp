#include "framework/viz/AsyncEvent.h"

#include "framework/debug/Runnable.h"

zt::AsyncEvent::~AsyncEvent() {}

ZTAsyncEvent::~ZTAsyncEvent() {}

bool ZTAsyncEvent::execute() {
    if (!synchronous_) {
        bool result = false;
        if (state_ == Pending) {
            result = run();
            state_ = Executed;
        }
        delete this;
        return result;
    }
    lock_.lock();
    if (state_ == Abandoned) {
        lock_.unlock();
        delete this;
        return false;
    }
    bool result = run();
    state_ = Executed;
    done_.set();
    // The poster may delete the event as soon as the lock is free.
    lock_.unlock();
    return result;
}

void ZTAsyncEvent::reject() {
    if (!synchronous_) {
        delete this;
        return;
    }
    lock_.lock();
    if (state_ != Abandoned) {
        state_ = Rejected;
        done_.set();
        lock_.unlock();
        return;
    }
    lock_.unlock();
    delete this;
}

ZTAsyncEvent::State ZTAsyncEvent::wait(int32_t timeoutMs) {
    if (!synchronous_)
        return Pending;
    if (timeoutMs > 0)
        done_.waitFor(static_cast<uint32_t>(timeoutMs));
    else if (timeoutMs == 0)
        done_.wait();
    lock_.lock();
    const State seen = state_;
    if (seen == Executed || seen == Rejected) {
        lock_.unlock();
        delete this;
        return seen;
    }
    state_ = Abandoned;
    lock_.unlock();
    return Abandoned;
}

bool ZTRunnableDoviEvent::run() {
    if (runnable_)
        runnable_->run();
    return false;
}
