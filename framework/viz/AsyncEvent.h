#pragma once
// Work queued for the simulation thread and the handshake between the thread that posts it and
// the simulation thread that executes or rejects it. Every event is deleted exactly once: an
// asynchronous one by the simulation thread, a synchronous one by its poster unless the poster
// gave up, in which case the simulation thread deletes it when it gets there.

#include "framework/component/OSCriticalSection.h"
#include "framework/component/SyncPrimitives.h"

#include <cstdint>

namespace zt {

class Runnable;

class AsyncEvent {
public:
    virtual ~AsyncEvent();
    virtual bool execute() = 0;
    virtual void reject() = 0;
};

} // namespace zt

class ZTAsyncEvent : public zt::AsyncEvent {
public:
    enum State : int32_t { Pending = 0, Executed = 1, Rejected = 2, Abandoned = 3 };

    explicit ZTAsyncEvent(bool synchronous) : synchronous_(synchronous) {}
    ~ZTAsyncEvent() override;

    bool execute() override;
    void reject() override;
    // Poster side, milliseconds: > 0 at most that long, 0 without limit, < 0 not at all.
    // Returns the final state; after Executed or Rejected the event is gone, after Abandoned
    // it belongs to the simulation thread. An asynchronous event answers Pending at once.
    virtual State wait(int32_t timeoutMs);

protected:
    virtual bool run() = 0;

private:
    const bool synchronous_;
    State state_ = Pending;
    CriticalSection lock_;
    zt::HostEvent done_{false, false};
};

// A debug call carried into the simulation thread; the runnable keeps its own status.
class ZTRunnableDoviEvent : public ZTAsyncEvent {
public:
    explicit ZTRunnableDoviEvent(zt::Runnable* runnable) : ZTAsyncEvent(true), runnable_(runnable) {}

protected:
    bool run() override;

private:
    zt::Runnable* runnable_;
};
