#pragma once
// The system power integration block: one 64 KiB window holding the system clocks' control,
// clock force, reset delay and identification registers, with the system logic's and the system
// SRAM's power policy units at 0x1000 and 0x5000. The logic unit's power-down level leaves the
// block as sys_powerdown; the registers hold state only.

#include "platform/power/PikBlock.h"

namespace Tovo4_RD_Halvard_NMS {

class Component__PIK_System_Pellix : public power::PikBlock<Component__PIK_System_Pellix> {
    friend class power::PikBlock<Component__PIK_System_Pellix>;

public:
    static const zt::registers::Row<Component__PIK_System_Pellix> kRegisters[26];

    Component__PIK_System_Pellix(const std::string& instanceName, zt::SimulationContext* context,
                                 const zt::Params& params);
    ~Component__PIK_System_Pellix() override;

    void ignoreWrite(const RegisterAccess&) {}

private:
    void resetValues();
    void released();
};

zt::ComponentFactory* PIK_System_Pellix_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
