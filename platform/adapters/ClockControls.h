#pragma once
// Clock selection and gating for one consumer (SwitchedClockControl: wiring of a selector, two
// dividers and a gate), and PLL frequency control with immediate lock (Zirid1_PLLControl).

#include "framework/component/ComponentFactory.h"

namespace Tovo4_RD_Halvard_NMS {

zt::ComponentFactory* SwitchedClockControl_ComponentFactoryClass_new();
zt::ComponentFactory* Zirid1_PLLControl_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
