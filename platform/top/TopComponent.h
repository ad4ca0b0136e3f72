#pragma once
// The top component "Tovo4_RD_Halvard": the compute subsystem, the SoC, the three system
// configuration controllers, the board, two visualisation windows, the reset OR gate, the PCIe
// hierarchy and its bus logger, as one descriptor. Its own code is the LCD multiplexer, the
// power-on reset button forwarder and the init messages.

#include "framework/component/ParameterFilter.h"
#include "framework/corvan/ComponentDescriptor.h"

#include <cstdint>
#include <vector>

namespace zt {
class ComponentFactory;
}

namespace Tovo4_RD_Halvard_NMS {

const zt::ComponentDescriptor& topDescriptor();

// A new factory reference of the top; the caller releases it.
zt::ComponentFactory* Tovo4_RD_Halvard_ComponentFactoryClass_new();

// Registers the units' types and the top under its type name, once per process.
void registerTopType();

// One statement of the top's netlist: element i of the source range feeds `fan` consecutive
// destination elements, starting at destinationFirst + fan * (i - sourceFirst). An index of -1
// names a port that is not an array element; an empty instance names one of the top's
// internal ports.
struct NetRow {
    const char* source;
    const char* sourcePort;
    int32_t sourceFirst;
    int32_t sourceLast;
    const char* destination;
    const char* destinationPort;
    int32_t destinationFirst;
    uint32_t fan = 1;
};

const std::vector<NetRow>& topNetlist();

// The settings and filter of one filtered child: what the top fixes, binds to its own
// parameter or re-defaults.
struct ChildParameter {
    const char* name;
    ParameterFilterEntry::Kind kind;
    vuruvi::DoviParameterInfo_t definition;  // the child's own id
    const char* text = nullptr;              // the text a fixed entry writes
    const char* ownParameter = nullptr;      // the top's parameter whose value it writes
};

struct FilteredChild {
    const char* child;
    const char* type;
    std::vector<ChildParameter> parameters;
};

const std::vector<FilteredChild>& topChildFilters();

inline constexpr char kVariantLabel[] = "Halvard";

} // namespace Tovo4_RD_Halvard_NMS
