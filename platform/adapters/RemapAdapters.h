#pragma once
// The bus-path adapters built on one child bus mapper or modifier: the exclusive and secure
// squashers, the privileged-to-secure mapper, the power-state gate and the control processors'
// address translator.

#include "framework/component/ComponentFactory.h"

namespace Tovo4_RD_Halvard_NMS {

zt::ComponentFactory* DEVudExclusiveSquasher_ComponentFactoryClass_new();
zt::ComponentFactory* DEVudSecureSquasher_ComponentFactoryClass_new();
zt::ComponentFactory* Tovo2_Privileged_to_Secure_Mapper_ComponentFactoryClass_new();
zt::ComponentFactory* Tovo2_PowerStateGate_ComponentFactoryClass_new();
zt::ComponentFactory* Zirid_AddrTran_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
