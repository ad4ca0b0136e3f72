#pragma once
// Eleven clock inputs, one output. The output is always the clock divider "clkdivider" on input
// 0; selecting input k sets its ratio to rate(k) / rate(0). Dividers "clkdiv0" to "clkdiv10"
// at 1:1 only let the selector read each input's rate.

#include "platform/GeneratedComponent.h"
#include "platform/glue/ProtocolCatalogue.h"

namespace Tovo4_RD_Halvard_NMS {

class Component__ClockSelector : public zt::DescriptorComponent {
public:
    static constexpr uint32_t kInputs = 11;

    Component__ClockSelector(const std::string& instanceName, zt::SimulationContext* context,
                             const zt::Params& params);
    ~Component__ClockSelector() override;

private:
    void selectBySignal(zt::Signal::State state);
    void selectByNumber(uint32_t number);
    uint64_t inputRate(uint32_t input);
    bool diagnostics() const { return intParameter("diagnostics") > 0; }

    ClockRateControl_93 clkRateCtl_;
    ClockSignal_93 clkMon_[kInputs];
};

zt::ComponentFactory* ClockSelector_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
