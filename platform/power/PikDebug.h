#pragma once
// The debug power integration block: one 64 KiB window holding the debug domain's control,
// identification and clock-control registers, with the debug domain's power policy unit at
// 0x1000. The registers hold state only; the block drives no signal.

#include "platform/power/PikBlock.h"

namespace Tovo4_RD_Halvard_NMS {

class Component__PIK_Debug : public power::PikBlock<Component__PIK_Debug> {
    friend class power::PikBlock<Component__PIK_Debug>;

public:
    static const zt::registers::Row<Component__PIK_Debug> kRegisters[14];

    Component__PIK_Debug(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~Component__PIK_Debug() override;

private:
    void resetValues();
    void released();
};

zt::ComponentFactory* PIK_Debug_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
