#pragma once
// The compute subsystem's filters on its children, one record table per filter: which child
// parameters it decides itself (hidden, with the value it writes), and which it only gives a
// default of its own (visible). The same tables give the child settings, so a record and the
// value it stands for cannot drift apart.

#include "framework/component/ParameterFilter.h"
#include "framework/corvan/ComponentDescriptor.h"

#include <string>
#include <vector>

namespace Tovo4_RD_Halvard_NMS::css {

struct CssFilter {
    const char* className;  // the generated filter class the table stands for
    ParameterFilterRow row;
    std::vector<zt::ChildSetting> settings;
};

// The 39 filters in the order the compute subsystem builds them.
const std::vector<CssFilter>& cssFilters();

// The filter object of a child, or null for a child without one; lives as long as the process.
const ParameterFilter* cssChildFilter(const std::string& child);
// What the compute subsystem writes into the child's share (empty without a filter).
std::vector<zt::ChildSetting> cssChildSettings(const std::string& child);

// The derived values, as the child's share carries them.
std::string clusterIdText(uint64_t sidNodeId, uint32_t cluster);
std::string l2CacheSizeText(uint64_t l2cachesizeConfig);
std::string chipIdText(uint64_t sidNodeId);
std::string its0BaseText(uint64_t sidNodeId);
std::string trustedSramSizeText(uint64_t trustedSramConfig);

// The semihosting heap base a core gets by default: cores 4 to 7 of cluster 0 and every core of
// cluster 1 share the same four regions.
uint64_t semihostingHeapBase(uint32_t cluster, uint32_t core);

} // namespace Tovo4_RD_Halvard_NMS::css
