#include "platform/SchedulerThread.h"

#include "framework/component/Component.h"
#include "framework/component/ComponentFactory.h"
#include "framework/debug/ProductVersion.h"
#include "framework/timing/ClockSignal.h"

#include <algorithm>

namespace Tovo4_RD_Halvard_NMS {

namespace {

constexpr uint64_t kDefaultStackSize = 0x200000;

template <class T>
const zt::ComponentBehaviours* lifeCycleHooks() {
    static const zt::ComponentBehaviours hooks = [] {
        zt::ComponentBehaviours b;
        b.init = [](zt::DescriptorComponent& c) { static_cast<T&>(c).onInit(); };
        b.terminate = [](zt::DescriptorComponent& c) { static_cast<T&>(c).onTerminate(); };
        return b;
    }();
    return &hooks;
}

const char* const kSchedulerCategory = "Scheduler";

zt::ComponentDescriptor describeThread() {
    zt::ComponentDescriptor d;
    d.type = "SchedulerThread";
    d.description = "A SchedulerThread instance represents a co-routine thread in the simulation.";
    PropertyValues properties{"SchedulerThread", d.description};
    properties.componentType = kSchedulerCategory;
    properties.version = zt::kProductVersion;
    d.properties = standardProperties(properties);
    d.ports = {{"clk_in", &zt::makePort<ClockSignal_93>}, {"control", &zt::makePort<SchedulerThreadControl_93>}};
    d.behaviours = lifeCycleHooks<Component__SchedulerThread>();
    return d;
}

zt::ComponentDescriptor describeEvent() {
    zt::ComponentDescriptor d;
    d.type = "SchedulerThreadEvent";
    d.description =
        "A SchedulerThreadEvent instance is an auto-reset boolean condition variable other threads can wait on.";
    PropertyValues properties{"SchedulerThreadEvent", d.description};
    properties.componentType = kSchedulerCategory;
    properties.version = zt::kProductVersion;
    d.properties = standardProperties(properties);
    d.ports = {{"control", &zt::makePort<SchedulerThreadEventControl_93>}};
    d.behaviours = lifeCycleHooks<Component__SchedulerThreadEvent>();
    return d;
}

const zt::ComponentDescriptor kSchedulerThread = describeThread();
const zt::ComponentDescriptor kSchedulerThreadEvent = describeEvent();

} // namespace

class Component__SchedulerThread::Runnable : public zt::v1_scheduler::SchedulerRunnable {
public:
    Runnable(Component__SchedulerThread& owner, uint32_t value, void* data, uint64_t stackSize)
        : owner_(owner), name_(zt::getInstancePathBelowTop(owner)), value_(value), data_(data),
          stackSize_(stackSize) {}

    const char* getName() const override { return name_.c_str(); }
    void threadProc() override;
    void breakQuantum(uint64_t) override {}
    bool stopRequest() override { return false; }
    void clearStopRequest() override {}
    bool setThreadProperty(zt::v1_scheduler::ThreadProperty, uint64_t) override { return false; }
    bool getThreadProperty(zt::v1_scheduler::ThreadProperty property, uint64_t& value) override {
        value = property == zt::v1_scheduler::TP_STACK_SIZE ? stackSize_ : 0;
        return property == zt::v1_scheduler::TP_STACK_SIZE;
    }

    std::unique_ptr<zt::v1_scheduler::SchedulerThread> thread;
    bool finished = false;

private:
    Component__SchedulerThread& owner_;
    std::string name_;
    uint32_t value_;
    void* data_;
    uint64_t stackSize_;
};

// Yields once at the current time before the owner's body runs.
void Component__SchedulerThread::Runnable::threadProc() {
    if (owner_.clocked()) {
        owner_.waitTicks(0);
    } else {
        owner_.scheduler->wait(uint64_t(0));
        owner_.deleteFinished();
    }
    auto& body = owner_.control()[proto::SchedulerThreadControl::threadProc];
    if (body.isBound())
        body(value_, data_);
    finished = true;
}

Component__SchedulerThread::Component__SchedulerThread(const std::string& instanceName, zt::SimulationContext* context,
                                                       const zt::Params& params)
    : zt::DescriptorComponent(kSchedulerThread, instanceName.c_str(), context, params) {
    control()[proto::SchedulerThreadControl::waitTicks].bind<&Component__SchedulerThread::waitTicks>(this);
    control()[proto::SchedulerThreadControl::setupThread].bind<&Component__SchedulerThread::setupThread>(this);
}

// A thread still suspended in its body is left suspended by the scheduler, never resumed.
Component__SchedulerThread::~Component__SchedulerThread() = default;

ClockSignal_93& Component__SchedulerThread::clkIn() { return *static_cast<ClockSignal_93*>(lookupPort("clk_in")); }

SchedulerThreadControl_93& Component__SchedulerThread::control() {
    return *static_cast<SchedulerThreadControl_93*>(lookupPort("control"));
}

bool Component__SchedulerThread::clocked() { return clkIn()[proto::ClockSignal::getClock].isBound(); }

void Component__SchedulerThread::onInit() {
    scheduler = zt::getSchedulerInterface(simulationContext, "behavior init", zt::getInstancePathBelowTop(*this));
    setupThread(0, nullptr, nullptr);
}

void Component__SchedulerThread::setupThread(uint32_t value, void* data,
                                             const zt::SchedulerThreadParameters* parameters) {
    if (!scheduler)
        return;
    runnables_.push_back(
        std::make_unique<Runnable>(*this, value, data, parameters ? parameters->stackSize : kDefaultStackSize));
    Runnable& runnable = *runnables_.back();
    runnable.thread.reset(scheduler->createThread(getHierarchicalName().c_str(), &runnable));
    runnable.thread->start();
    deleteFinished();
}

void Component__SchedulerThread::waitTicks(uint64_t ticks) {
    if (clocked() && scheduler)
        scheduler->wait(zt::convertTicksToTime(ticks, clkIn()[proto::ClockSignal::getClock](), scheduler));
    deleteFinished();
}

void Component__SchedulerThread::deleteFinished() {
    runnables_.erase(std::remove_if(runnables_.begin(), runnables_.end(), [](const auto& r) { return r->finished; }),
                     runnables_.end());
}

Component__SchedulerThreadEvent::Component__SchedulerThreadEvent(const std::string& instanceName,
                                                                 zt::SimulationContext* context,
                                                                 const zt::Params& params)
    : zt::DescriptorComponent(kSchedulerThreadEvent, instanceName.c_str(), context, params) {
    auto* control = static_cast<SchedulerThreadEventControl_93*>(lookupPort("control"));
    (*control)[proto::SchedulerThreadEventControl::wait].bind<&Component__SchedulerThreadEvent::wait>(this);
    (*control)[proto::SchedulerThreadEventControl::notify].bind<&Component__SchedulerThreadEvent::notify>(this);
}

Component__SchedulerThreadEvent::~Component__SchedulerThreadEvent() = default;

void Component__SchedulerThreadEvent::onInit() {
    scheduler = zt::getSchedulerInterface(simulationContext, "behavior init", zt::getInstancePathBelowTop(*this));
    if (scheduler)
        signal_.reset(scheduler->createThreadSignal(getHierarchicalName().c_str()));
}

void Component__SchedulerThreadEvent::wait() {
    if (signal_)
        scheduler->wait(signal_.get());
}

void Component__SchedulerThreadEvent::notify() {
    if (signal_)
        signal_->notify();
}

zt::ComponentFactory* SchedulerThread_ComponentFactoryClass_new() {
    return newGeneratedFactory<Component__SchedulerThread, kSchedulerThread>();
}

zt::ComponentFactory* SchedulerThreadEvent_ComponentFactoryClass_new() {
    return newGeneratedFactory<Component__SchedulerThreadEvent, kSchedulerThreadEvent>();
}

} // namespace Tovo4_RD_Halvard_NMS
