#pragma once
// Test software's verdict through two GPIO blocks: the values on from_gpio0 and from_gpio1
// form a 16-bit code; 0x900D (passed) and 0xDEAD (failed) end the run. The verdict is also an
// exit-code event, so a failed test fails the run that carried it.

#include "framework/component/EventSource.h"
#include "platform/GeneratedComponent.h"

#include <cstdint>
#include <string>

namespace Tovo4_RD_Halvard_NMS {

class Component__TestbedGPIOConnector : public zt::DescriptorComponent {
public:
    Component__TestbedGPIOConnector(const std::string& instanceName, zt::SimulationContext* context,
                                    const zt::Params& params);
    ~Component__TestbedGPIOConnector() override;

    void publishTraces();

private:
    void received(uint32_t value, bool high);
    void evaluate();

    uint32_t low_ = 0;
    uint32_t high_ = 0;
    int32_t received_ = 0;
    // EXITCODE, KIND and REASON: what the engine keeps as the run's exit codes.
    zt::EventSource<int32_t, const char*, const char*> exitCode_;
    bool published_ = false;
};

zt::ComponentFactory* TestbedGPIOConnector_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
