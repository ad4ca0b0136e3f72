#pragma once
// Message-signalled interrupts on their way to the interrupt translation service: a write to
// GITS_TRANSLATER becomes one 64-bit write whose upper half carries the writer's DeviceID (the
// low 32 bits of its extended id). Every transaction may also be labelled in the top 16 bits of
// its master id.

#include "framework/component/ComponentFactory.h"

namespace Tovo4_RD_Halvard_NMS {

zt::ComponentFactory* MSIRewriter_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
