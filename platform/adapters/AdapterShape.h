#pragma once
// What the interconnect adapters, gates and clock controls share: their identity rows (type,
// category, description, version), parameter rows by storage kind, and the remap-adapter
// skeleton: a child bus mapper or modifier whose remap the component answers, with an optional
// decision group that is revoked whenever the state the answers rest on changes.

#include "framework/corvan/DescriptorComponent.h"
#include "framework/devud/Remap.h"
#include "platform/GeneratedComponent.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tovo4_RD_Halvard_NMS::adapters {

struct Identity {
    const char* type;
    const char* category;
    const char* description;
    bool productVersion = false;  // else "unreleased"
    const char* documentationFile = "";
};

// The 27-key property table with the identity's values.
const CorvanComponent::Property* propertiesOf(const Identity& identity);
// A descriptor with the identity, properties and description filled in.
zt::ComponentDescriptor describeIdentity(const Identity& identity);

// Integer parameter rows kept in the storage their component declares.
zt::ParameterRow integerRow(const char* name, uint32_t id, zt::ParameterStorage storage, int64_t value,
                            int64_t minimum, int64_t maximum, const char* defaultText, const char* description);
// For parameters without a range.
zt::ParameterRow unrangedRow(const char* name, uint32_t id, zt::ParameterStorage storage, int64_t value,
                             const char* defaultText, const char* description);
zt::ParameterRow booleanRow(const char* name, uint32_t id, bool value, const char* description);
// "diagnostics", 0 to 4, unsigned 32-bit.
zt::ParameterRow diagnosticsRow();

// The component's instance path below the top, as its diagnostic lines begin.
std::string pathOf(const zt::DescriptorComponent& component);

// The child that carries the traffic and the ports it is wired to.
struct RemapShape {
    const char* child;  // "bus_modifier", "filter", "addr_translator", ...
    zt::ComponentFactory* (*factory)();
    bool decisionGroup;  // the component remembers decisions and revokes them itself
    // Own ports besides devud_s, devud_m and the mapper control; publish order is row order.
    std::vector<zt::PortRow> ports;
    // Connections from the child's outputs, after devud_s -> child.devud_s.
    std::vector<zt::ConnectionRow> outputs;
    // Own ports published after devud_s and devud_m.
    std::vector<zt::PortRow> trailing = {};
};

// devud_s, devud_m, the shape's ports, the internal "mapper_control", the child and its wiring.
zt::ComponentDescriptor describeRemapAdapter(const Identity& identity, std::vector<zt::ParameterRow> parameters,
                                             const RemapShape& shape, const zt::ComponentBehaviours* behaviours);

zt::ComponentFactory* modifierFactory();
zt::ComponentFactory* mapperFactory();

// A component whose remap the child asks: decide() answers with an output index or one of
// pv::PVBUSMAPPER_ABORT / pv::PVBUSMAPPER_IGNORE.
class RemapAdapter : public zt::DescriptorComponent {
public:
    RemapAdapter(const zt::ComponentDescriptor& descriptor, const std::string& instanceName,
                 zt::SimulationContext* context, const zt::Params& params);

    // Forgets every remembered decision; the next access of every page asks again.
    void revoke();

protected:
    virtual uint32_t decide(pv::RemapRequest& request) = 0;
    // Enters the request into the component's decision group, so a later revoke reaches it.
    void remember(pv::RemapRequest& request);
    uint32_t diagnostics() const { return static_cast<uint32_t>(intParameter("diagnostics")); }

private:
    uint32_t remap(pv::RemapRequest& request) { return decide(request); }
    pv::RemapDecisionGroup* group_;
};

// The attribute word the transaction carries on downstream.
inline pv::TransactionAttributes& outgoing(pv::RemapRequest& request) {
    return request.liveAttributes ? *request.liveAttributes : request.attributes;
}

} // namespace Tovo4_RD_Halvard_NMS::adapters
