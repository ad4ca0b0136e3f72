#pragma once
// One down-counter of a programmable timer. It keeps no running count: a clock timer child
// holds the ticks to the next expiry, and the current count is computed when asked. Its owner
// writes the mode fields directly and calls the operations below.

#include "framework/corvan/PreResetQueue.h"
#include "platform/GeneratedComponent.h"
#include "platform/glue/ProtocolCatalogue.h"

namespace Tovo4_RD_Halvard_NMS {

class Component__CounterModule : public zt::DescriptorComponent {
public:
    Component__CounterModule(const std::string& instanceName, zt::SimulationContext* context,
                             const zt::Params& params);
    ~Component__CounterModule() override;

    // Before the first reset a load is queued and replayed after the reset values are set.
    void setLoad(uint32_t value);
    // Acts at once, also before the first reset.
    void setEnable(uint8_t value);
    // The fields of a control word, then a restart from the load; acts at once, also before
    // the first reset.
    void setControl(uint32_t value);
    uint32_t control() const;
    // The load for the next reload or restart; the running count is left alone.
    void setBackgroundLoad(uint32_t value) { load = value; }
    void clearInterrupt();
    void restartCount();
    // The current count in counted units.
    uint64_t currentValue();

    void onInit();
    void onReset();

    // Mode fields, the values after reset until the first reset too.
    int32_t periodic = 0;
    uint32_t load = 0;
    uint8_t enabled = 0;
    uint8_t interruptEnabled = 1;
    int32_t prescale = 0;
    int32_t size32 = 0;
    uint8_t oneShot = 0;
    uint8_t interruptPending = 0;
    uint32_t prescaleShift = 0;
    // Ticks of the current count still to schedule after the timer's current interval.
    uint64_t remainingTicks = 0xFFFFFFFF;

private:
    uint32_t expired();
    void sendInterrupt(zt::Signal::State state);
    TimerControl_93& timerControl();
    // Hands the timer at most 0xFFFFFFFF ticks and keeps the rest.
    uint32_t takeChunk(uint64_t count);

    zt::PreResetQueue preReset_;
};

zt::ComponentFactory* CounterModule_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
