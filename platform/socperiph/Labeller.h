#pragma once
// Pass-through bus components that write a label into bits 31:16 of each transaction's
// MasterID: one model, a row per type. `Labeller` applies its fixed `label`; `LabellerForDX630`
// chooses per transaction between the instruction labels of either world and a data label,
// optionally plus the issuing channel.

#include "framework/devud/Remap.h"
#include "platform/GeneratedComponent.h"

#include <cstdint>
#include <string>

namespace Tovo4_RD_Halvard_NMS {

class LabellerComponent;

struct LabellerType {
    zt::ComponentDescriptor descriptor;
    const char* child; // the bus-library child that routes
    // The label, from the component's parameters and the incoming attributes.
    uint16_t (*label)(const LabellerComponent& labeller, const pv::TransactionAttributes& attributes);
};

class LabellerComponent : public zt::DescriptorComponent {
public:
    LabellerComponent(const LabellerType& type, const std::string& instanceName, zt::SimulationContext* context,
                      const zt::Params& params);
    ~LabellerComponent() override;

    uint32_t remap(pv::RemapRequest& request);
    // The parameters as read at construction, clamped to 16 bits.
    uint16_t labelParameter(const char* name) const;
    bool discriminateChannels() const { return discriminate_; }

private:
    const LabellerType& type_;
    uint16_t labels_[4] = {}; // label, or data, non-secure instruction, secure instruction
    bool discriminate_ = false;
};

zt::ComponentFactory* Labeller_ComponentFactoryClass_new();
zt::ComponentFactory* LabellerForDX630_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
