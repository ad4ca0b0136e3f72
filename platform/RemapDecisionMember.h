#pragma once
// The member row kind of a bus mapper's remap decision group: the group is made with the
// component, revoked at every reset (the routing it remembers may rest on state the reset
// changes) and revokes once more when it goes.

#include "framework/corvan/ComponentDescriptor.h"
#include "framework/devud/Remap.h"

namespace Tovo4_RD_Halvard_NMS {

const zt::MemberKind& remapDecisionGroupMember();

// The group of a member row made with remapDecisionGroupMember, or null.
pv::RemapDecisionGroup* remapDecisionGroup(const zt::DescriptorComponent& component, const char* member);

} // namespace Tovo4_RD_Halvard_NMS
