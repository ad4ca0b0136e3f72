#pragma once
// Hands an event from any host thread to the simulation thread: a raise queues one scheduler
// callback, and its delivery calls the owner's handler there. Raises are never merged.

#include "framework/component/ComponentFactory.h"
#include "framework/component/SchedulerInterface.h"

#include <memory>
#include <string>

namespace zt {

class AsyncSignal;

class AsyncControl : public Port {
public:
    SlaveConnector<void()> signal{this, "signal"};
};

class AsyncCallback : public Port {
public:
    SlaveConnector<void()> signal{this, "signal"};
};

class AsyncSignalSchedulerCallback : public v1_scheduler::SchedulerCallback {
public:
    AsyncSignalSchedulerCallback(AsyncSignal& owner, std::string name) : owner_(owner), name_(std::move(name)) {}
    const char* getName() const override { return name_.c_str(); }
    void schedulerCallback() override;

private:
    AsyncSignal& owner_;
    std::string name_;
};

class AsyncSignal : public ComponentWithSchedulerAccess {
public:
    AsyncSignal(const std::string& instanceName, SimulationContext* context);
    // Drops queued deliveries; the owner stops raising before this.
    ~AsyncSignal() override;

    // The control port's behaviour, callable from any thread.
    void raise();
    AsyncCallback& asyncCallback() { return callback_; }
    AsyncControl& asyncControl() { return control_; }

private:
    friend class AsyncSignalSchedulerCallback;

    std::unique_ptr<AsyncSignalSchedulerCallback> schedulerCallback_;
    AsyncCallback callback_;
    AsyncControl control_;
};

ComponentFactory* createAsyncSignalFactory();

} // namespace zt
