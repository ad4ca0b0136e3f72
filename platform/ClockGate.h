#pragma once
// Passes its input clock to its output through one clock divider and turns its enable input
// into a halt output: Clear on clk_enable raises halt, Set lowers it. The clock itself keeps
// running; consumers that must stop watch halt.

#include "platform/GeneratedComponent.h"
#include "platform/glue/ProtocolCatalogue.h"

namespace Tovo4_RD_Halvard_NMS {

class Component__ClockGate : public zt::DescriptorComponent {
public:
    Component__ClockGate(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~Component__ClockGate() override;

private:
    void enable(zt::Signal::State state);
    void trace(const std::string& path, const char* text) const;

    ClockRateControl_93 clkRateCtl_;
};

zt::ComponentFactory* ClockGate_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
