#pragma once
// The generated units as data: each composite's children in creation order (the order every
// walk visits them), the published ports and the declared parameters of the types that have
// no model of their own yet, and their target descriptions. Texts are space-separated
// tokens so a table row reads like the list it copies.

#include "framework/corvan/ComponentDescriptor.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace Tovo4_RD_Halvard_NMS::units {

// "name:Type name:Type ..."; a type may itself hold "::".
struct CompositeRow {
    const char* type;
    const char* children;
};

// "name:Protocol name:Protocol[count] ..."; protocols by their catalogue name.
struct PortTable {
    const char* type;
    const char* ports;
};

// "name=id:kind ...", kind one of u8, u32, s32, u64, b (Boolean), s (text).
struct ParameterTable {
    const char* type;
    const char* rows;
};

struct TargetDescription {
    const char* type;
    bool productVersion;  // else "unreleased"
    const char* category;
    const char* description;
};

struct Unit {
    const char* name;
    const CompositeRow* rows;
    size_t count;
};

// The platform unit, the debug and watchdog unit, the SCP and PIK unit, the SoC unit and the
// display, security and visualisation unit, in that order.
const std::vector<Unit>& units();
const std::vector<PortTable>& portTables();
const std::vector<ParameterTable>& parameterTables();
// Rows with their defaults, ranges and help texts, where those are known; they win over the
// compact rows of the same type.
const std::vector<std::pair<const char*, zt::ParameterRow>>& fullParameterRows();
const std::vector<TargetDescription>& targetDescriptions();

// A unit's composite by type, or null.
const CompositeRow* findComposite(const char* type);

} // namespace Tovo4_RD_Halvard_NMS::units
