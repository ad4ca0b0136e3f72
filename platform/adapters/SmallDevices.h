#pragma once
// The small devices of the control processors' subsystems: the down-counting timer of the
// power-integration blocks, the synthesised temperature source of a cluster, and the register
// block that programs the generic counter's synchronisation between chips.

#include "framework/component/ComponentFactory.h"

namespace Tovo4_RD_Halvard_NMS {

zt::ComponentFactory* Tovo2_Timer_ComponentFactoryClass_new();
zt::ComponentFactory* Temperature_ComponentFactoryClass_new();
zt::ComponentFactory* Tovo4_System_Time_Synchronization_Control_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
