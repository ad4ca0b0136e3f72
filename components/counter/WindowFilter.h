#pragma once
// The filter a timer or watchdog puts on each of its bus-slave children: the child's `size`
// is fixed at one 4 KiB window and so never offered as a parameter of the parent.

#include "framework/component/ParameterFilter.h"
#include "framework/corvan/ComponentDescriptor.h"

#include <vector>

namespace Tovo4_RD_Halvard_NMS {

// One filter per (parent type, child); it lives as long as the process.
const ParameterFilter* windowFilter(const char* parentType, const char* child);

// What the parent writes into the child's share: the fixed size.
std::vector<zt::ChildSetting> windowSettings();

} // namespace Tovo4_RD_Halvard_NMS
