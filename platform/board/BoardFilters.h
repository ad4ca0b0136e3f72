#pragma once
// The board's filters on its children: it fixes the sizes of its memories, the rates of its
// clocks and the reserved window's behaviour, and binds clockRef's rate to its reference clock
// frequency. Fixed and bound parameters are left out of every list the board publishes.

#include "framework/component/ParameterFilter.h"
#include "framework/corvan/ComponentDescriptor.h"

#include <string>
#include <vector>

namespace Tovo4_RD_Halvard_NMS {

// In the board's construction order; each entry in the order the board writes it.
const std::vector<ParameterFilterRow>& boardFilterRows();

// The filter of that child, or null for a child the board does not filter; lives as long as
// the process.
const ParameterFilter* boardChildFilter(const std::string& child);

// What the board writes into the child's share, over whatever the host gave.
std::vector<zt::ChildSetting> boardChildSettings(const std::string& child);

} // namespace Tovo4_RD_Halvard_NMS
