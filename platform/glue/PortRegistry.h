#pragma once
// Ports made by protocol name, for descriptor rows and placeholders that name protocols as
// text.

#include "framework/component/Port.h"

#include <memory>
#include <string>
#include <vector>

namespace glue {

struct ProtocolEntry {
    const char* name;      // as descriptors write it: "DEVud"
    const char* typeName;  // the port class: "Tovo4_RD_Halvard_NMS::DEVud_93"
    const char* protocolId; // empty when the protocol has none
    std::unique_ptr<zt::Port> (*make)();
};

// Every protocol of the catalogue, in catalogue order.
const std::vector<ProtocolEntry>& protocolCatalogue();

// Null for a name the catalogue lacks.
const ProtocolEntry* findProtocol(const std::string& name);

// A new port of the named protocol; an unknown name throws std::invalid_argument naming it.
std::unique_ptr<zt::Port> makePort(const std::string& protocol);

} // namespace glue
