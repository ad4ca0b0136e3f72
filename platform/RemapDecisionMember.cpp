#include "platform/RemapDecisionMember.h"

#include "framework/corvan/DescriptorComponent.h"

namespace Tovo4_RD_Halvard_NMS {

const zt::MemberKind& remapDecisionGroupMember() {
    static const zt::MemberKind kind{
        []() -> void* { return new pv::RemapDecisionGroup; },
        [](void* group) { delete static_cast<pv::RemapDecisionGroup*>(group); },
        [](void* group) { static_cast<pv::RemapDecisionGroup*>(group)->revokeDecisions(); },
    };
    return kind;
}

pv::RemapDecisionGroup* remapDecisionGroup(const zt::DescriptorComponent& component, const char* member) {
    return static_cast<pv::RemapDecisionGroup*>(component.member(member));
}

} // namespace Tovo4_RD_Halvard_NMS
