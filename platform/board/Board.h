#pragma once
// The I/O board: its clocks, memories, flash devices, system registers, peripherals, network
// and virtio devices laid out on one bus decoder. The board is data only: one descriptor, run
// by the generic runtime; its children are found by type name, so a child whose model does not
// exist yet is its placeholder.

#include "framework/corvan/ComponentDescriptor.h"

namespace zt {
class ComponentFactory;
}

namespace Tovo4_RD_Halvard_NMS {

const zt::ComponentDescriptor& boardDescriptor();

zt::ComponentFactory* Tovo3_Board_ComponentFactoryClass_new();

// Registers the board and its system registers under their type names, after the unit tables'
// types (placeholders included); later calls do nothing more.
void registerBoardTypes();

} // namespace Tovo4_RD_Halvard_NMS
