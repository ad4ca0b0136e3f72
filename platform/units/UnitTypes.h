#pragma once
// Every type the unit tables name, reachable by type name: the models that exist under their
// real factories, the core models through the core-model library, and every other type as a
// placeholder built from its rows (ports, children, declared parameters, target description)
// with no behaviour of its own: no sockets, windows or files.

#include "framework/corvan/ComponentDescriptor.h"

#include <string>
#include <vector>

namespace Tovo4_RD_Halvard_NMS::units {

// Registers everything once per process; later calls do nothing. A real factory registered
// under a placeholder's name, before or after, wins.
void registerUnitTypes();

// The descriptor a placeholder is built from, or null for a type that is not one of the
// tables' placeholders. Lives as long as the process.
const zt::ComponentDescriptor* placeholderDescriptor(const std::string& type);

// Every type the tables make a placeholder for, sorted.
std::vector<std::string> placeholderTypes();

// The composite's children as (name, type) in creation order; empty for a leaf or an
// unknown type.
std::vector<std::pair<std::string, std::string>> childrenOf(const std::string& type);

} // namespace Tovo4_RD_Halvard_NMS::units
