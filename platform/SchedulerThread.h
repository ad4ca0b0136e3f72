#pragma once
// A co-routine thread of the simulation that runs its owner's body, and an auto-reset event
// such threads wait on. Both find the scheduler at init.

#include "platform/GeneratedComponent.h"
#include "platform/glue/ProtocolCatalogue.h"

#include <memory>
#include <vector>

namespace Tovo4_RD_Halvard_NMS {

class Component__SchedulerThread : public zt::DescriptorComponent {
public:
    class Runnable;

    Component__SchedulerThread(const std::string& instanceName, zt::SimulationContext* context,
                               const zt::Params& params);
    ~Component__SchedulerThread() override;

    void onInit();
    void onTerminate() { deleteFinished(); }

private:
    friend class Runnable;

    void setupThread(uint32_t value, void* data, const zt::SchedulerThreadParameters* parameters);
    void waitTicks(uint64_t ticks);
    bool clocked();
    // Never from a thread body itself: a body only marks its runnable finished.
    void deleteFinished();

    ClockSignal_93& clkIn();
    SchedulerThreadControl_93& control();

    std::vector<std::unique_ptr<Runnable>> runnables_;
};

class Component__SchedulerThreadEvent : public zt::DescriptorComponent {
public:
    Component__SchedulerThreadEvent(const std::string& instanceName, zt::SimulationContext* context,
                                    const zt::Params& params);
    ~Component__SchedulerThreadEvent() override;

    void onInit();
    void onTerminate() { signal_.reset(); }

private:
    void wait();
    void notify();

    std::unique_ptr<zt::v1_scheduler::ThreadSignal> signal_;
};

zt::ComponentFactory* SchedulerThread_ComponentFactoryClass_new();
zt::ComponentFactory* SchedulerThreadEvent_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
