#pragma once
// The OR gates of interrupt, reset, power-policy and PLL-lock lines: one parameterised gate
// serves the 16-input OrGate, the 8-input WideOrGate with its printouts and the 96-input
// WideOrGate_12x4 whose inputs are cores of clusters, grouped onto three outputs.

#include "framework/component/ComponentFactory.h"

namespace Tovo4_RD_Halvard_NMS {

zt::ComponentFactory* OrGate_ComponentFactoryClass_new();
zt::ComponentFactory* WideOrGate_ComponentFactoryClass_new();
zt::ComponentFactory* WideOrGate_12x4_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
