#pragma once
// Ten clock dividers scale ten input clocks, a clock selector picks the reference clock or one
// of the scaled clocks, and a clock gate passes the choice to clk_out and drives halt from
// clkEnable. Nothing of its own beyond its children and their wiring.

#include "framework/component/ComponentFactory.h"

namespace Tovo4_RD_Halvard_NMS {

zt::ComponentFactory* ScalableClockControl_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
