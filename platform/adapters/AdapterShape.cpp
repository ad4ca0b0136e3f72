#include "platform/adapters/AdapterShape.h"

#include "framework/component/Banner.h"
#include "framework/component/Component.h"
#include "framework/devud/BusMapper.h"
#include "platform/RemapDecisionMember.h"

#include <limits>

namespace Tovo4_RD_Halvard_NMS::adapters {

namespace {

constexpr int64_t kLowest = std::numeric_limits<int64_t>::min();
constexpr int64_t kHighest = std::numeric_limits<int64_t>::max();

} // namespace

const CorvanComponent::Property* propertiesOf(const Identity& identity) {
    PropertyValues values{identity.type, identity.description, identity.category};
    values.version = identity.productVersion ? keepText(zt::versionText()) : "unreleased";
    values.documentationFile = identity.documentationFile;
    return standardProperties(values);
}

zt::ComponentDescriptor describeIdentity(const Identity& identity) {
    zt::ComponentDescriptor d;
    d.type = identity.type;
    d.description = identity.description;
    d.properties = propertiesOf(identity);
    return d;
}

zt::ParameterRow integerRow(const char* name, uint32_t id, zt::ParameterStorage storage, int64_t value,
                            int64_t minimum, int64_t maximum, const char* defaultText, const char* description) {
    return {name, vuruvi::DOVI_PARAM_INT, value, minimum, maximum, defaultText, description, false, false, id,
            storage};
}

zt::ParameterRow unrangedRow(const char* name, uint32_t id, zt::ParameterStorage storage, int64_t value,
                             const char* defaultText, const char* description) {
    return integerRow(name, id, storage, value, kLowest, kHighest, defaultText, description);
}

zt::ParameterRow booleanRow(const char* name, uint32_t id, bool value, const char* description) {
    return {name,  vuruvi::DOVI_PARAM_BOOL, value, kLowest, kHighest, value ? "true" : "false", description,
            false, false,  id,           zt::ParameterStorage::Bool};
}

zt::ParameterRow diagnosticsRow() {
    return integerRow("diagnostics", 0x10000001, zt::ParameterStorage::U32, 0, 0, 4, "0", "Diagnostics");
}

std::string pathOf(const zt::DescriptorComponent& component) { return zt::getInstancePathBelowTop(component); }

zt::ComponentFactory* modifierFactory() { return pv::createDEVudModifierFactory(); }
zt::ComponentFactory* mapperFactory() { return pv::createDEVudMapperFactory(); }

zt::ComponentDescriptor describeRemapAdapter(const Identity& identity, std::vector<zt::ParameterRow> parameters,
                                             const RemapShape& shape, const zt::ComponentBehaviours* behaviours) {
    zt::ComponentDescriptor d = describeIdentity(identity);
    d.parameters = std::move(parameters);
    if (shape.decisionGroup)
        d.members = {{"decisions", &remapDecisionGroupMember()}};
    d.ports = shape.ports;
    d.ports.insert(d.ports.end(), {{"devud_s", &zt::makePort<DEVud_93>},
                                   {"devud_m", &zt::makePort<DEVud_93>}});
    d.ports.insert(d.ports.end(), shape.trailing.begin(), shape.trailing.end());
    d.ports.push_back({"mapper_control", &zt::makePort<DEVudMapperControl_93>, 0, true});
    d.children = {{shape.child, shape.factory, {}}};
    const std::string child = shape.child;
    d.connections = {{"devud_s", keepText(child + ".devud_s")}};
    d.connections.insert(d.connections.end(), shape.outputs.begin(), shape.outputs.end());
    d.connections.push_back({keepText(child + ".control"), "mapper_control"});
    d.behaviours = behaviours;
    return d;
}

RemapAdapter::RemapAdapter(const zt::ComponentDescriptor& descriptor, const std::string& instanceName,
                           zt::SimulationContext* context, const zt::Params& params)
    : zt::DescriptorComponent(descriptor, instanceName.c_str(), context, params),
      group_(remapDecisionGroup(*this, "decisions")) {
    auto& control = *static_cast<DEVudMapperControl_93*>(internalPort("mapper_control"));
    control[proto::DEVudMapperControl::remap].bind<&RemapAdapter::remap>(this);
}

void RemapAdapter::revoke() {
    if (group_)
        group_->revokeDecisions();
}

void RemapAdapter::remember(pv::RemapRequest& request) {
    if (group_)
        request.addDecisionGroup(group_);
}

} // namespace Tovo4_RD_Halvard_NMS::adapters
