#pragma once
// The debugger's register list of a generated peripheral, as data: each row names an offset
// that the device's register routines serve, so a debugger's read or write has exactly the
// effects of software's.

#include "framework/corvan/DebugDescriptions.h"
#include "framework/registers/RegisterDelegates.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tovo4_RD_Halvard_NMS {

struct DebugViewRow {
    const char* name;
    uint32_t offset;
    const char* description;
    uint32_t attribute;  // vuruvi::DOVI_REG_READ_WRITE, _READ_ONLY or _WRITE_ONLY
    uint32_t bitsWide = 32;
};

// Appends every row, in order, to the tables, in group "Default", served by the delegates.
void describeDebugView(zt::DebugRegisterTables& tables, const std::vector<DebugViewRow>& rows,
                       const zt::registers::RegisterDelegates& delegates);

} // namespace Tovo4_RD_Halvard_NMS

namespace Tovo4_RD_Halvard_NMS {

// A component's instance path as its messages show it: below the top component.
std::string messagePath(const std::string& hierarchicalName);

} // namespace Tovo4_RD_Halvard_NMS
