#include "framework/timing/AsyncSignal.h"

#include "framework/timing/ClockDivider.h"

namespace zt {

void AsyncSignalSchedulerCallback::schedulerCallback() { owner_.callback_.signal(); }

AsyncSignal::AsyncSignal(const std::string& instanceName, SimulationContext* context)
    : ComponentWithSchedulerAccess(instanceName, context) {
    // With no handler connected a delivery is dropped.
    callback_.signal.bindDefault(this, DoNothing{});
    publishPort("async_callback", callback_);
    publishPort("async_control", control_);
    control_.signal.bind<&AsyncSignal::raise>(this);
    schedulerCallback_ = std::make_unique<AsyncSignalSchedulerCallback>(*this, getInstanceName());
}

AsyncSignal::~AsyncSignal() {
    if (scheduler)
        scheduler->removeCallback(schedulerCallback_.get());
    schedulerCallback_.reset();
}

void AsyncSignal::raise() {
    if (scheduler)
        scheduler->addCallback(schedulerCallback_.get());
}

ComponentFactory* createAsyncSignalFactory() { return new SchedulerComponentFactory0<AsyncSignal>(); }

} // namespace zt
