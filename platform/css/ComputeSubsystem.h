#pragma once
// The compute subsystem RD_Halvard_CSS: two application clusters, the control processors, the
// interrupt controller, mesh, SMMU and their support, as one descriptor. Its children take
// their shares through the filter tables (CssFilters.h) and are bound by one netlist builder
// (CssNetlist.h).

#include "framework/corvan/ComponentDescriptor.h"

#include <cstdint>
#include <vector>

namespace pv {
class RemapRequest;
}

namespace zt {
class ComponentFactory;
}

namespace Tovo4_RD_Halvard_NMS {

const zt::ComponentDescriptor& cssDescriptor();

zt::ComponentFactory* RD_Halvard_CSS_ComponentFactoryClass_new();

namespace css {

// The children in creation order: (instance, type the registry knows it by).
struct ChildType {
    const char* name;
    const char* type;
};
const std::vector<ChildType>& cssChildren();

// The smmu_mapper output a transaction takes: 2 for a PCIe service request, else 0 for a read and
// 1 for a write. Marks the decision as not to be kept for the channel.
uint32_t smmuMapperOutput(pv::RemapRequest& request);

} // namespace css

} // namespace Tovo4_RD_Halvard_NMS
