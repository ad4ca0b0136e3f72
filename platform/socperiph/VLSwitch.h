#pragma once
// Splits one bus input into two outputs by the security world of each access: each world's
// route is output a, output b, an abort or an ignore. A mapper child forwards; the switch is its
// remap decision. Routes start from the parameters at init and change through routeAccesses.

#include "framework/devud/Remap.h"
#include "platform/GeneratedComponent.h"

#include <cstdint>
#include <string>

namespace Tovo4_RD_Halvard_NMS {

class Component__VLSwitch : public zt::DescriptorComponent {
public:
    // Input filters: which world a route applies to.
    enum : uint32_t { kSecure = 0, kNormal = 1, kBoth = 2 };

    Component__VLSwitch(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~Component__VLSwitch() override;

    // Route options: 0 ignore, 1 output a, 2 output b, 3 abort; any other value ignores.
    void routeAccesses(uint32_t filter, uint32_t route);
    uint32_t remap(pv::RemapRequest& request);
    void onInit();

private:
    int32_t secureDecision_ = 1;
    int32_t normalDecision_ = 2;
    // Every decision given; revoked when a route changes, so that pages already used follow.
    pv::RemapDecisionGroup decisions_;
};

zt::ComponentFactory* VLSwitch_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
