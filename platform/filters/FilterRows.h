#pragma once
// The filters the platform's composites put on their children: one row per (parent type, child
// instance), built into a ParameterFilter once per process. Composites take their child row's
// filter and settings from here.

#include "framework/component/ParameterFilter.h"
#include "framework/corvan/ComponentDescriptor.h"

#include <string>
#include <vector>

namespace Tovo4_RD_Halvard_NMS {

const std::vector<ParameterFilterRow>& platformFilterRows();

// The filter of that child, or null when the parent type filters nothing of it.
const ParameterFilter* childFilter(const std::string& parentType, const std::string& childName);

// What the parent writes into the child's share for the row's entries: fixed texts and bound
// values always, re-defaulted ones only when the share lacks them.
std::vector<zt::ChildSetting> childFilterSettings(const std::string& parentType, const std::string& childName);

} // namespace Tovo4_RD_Halvard_NMS
