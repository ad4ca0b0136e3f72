#include "platform/RemapDecisionMember.h"

#include "framework/corvan/DescriptorComponent.h"

#include <gtest/gtest.h>

#include <functional>

extern "C" int sc_main(int, char**) { return 0; }

namespace {

using Tovo4_RD_Halvard_NMS::remapDecisionGroup;
using Tovo4_RD_Halvard_NMS::remapDecisionGroupMember;

const zt::ComponentDescriptor kMapper{"Mapper", nullptr, {}, {}, {}, {}, false, "", nullptr,
                                      false, {{"decisions", &remapDecisionGroupMember()}}};

bool staleAfter(pv::RemapDecisionGroup& group, const std::function<void()>& step) {
    const pv::RemapRequest::token_t token = group.beginRequest();
    step();
    return group.completeRequest(static_cast<pv::Channel<pv::AccessRead>*>(nullptr), token);
}

TEST(RemapDecisionMember, EveryResetRevokesWhatTheGroupDecided) {
    zt::DescriptorComponent mapper(kMapper, "mapper", nullptr, {});
    zt::ZTControlProtocol engine;
    engine.connect(mapper.findPort("$control"));
    pv::RemapDecisionGroup* group = remapDecisionGroup(mapper, "decisions");
    ASSERT_NE(group, nullptr);
    engine.init();
    EXPECT_FALSE(staleAfter(*group, [] {})) << "nothing revokes between resets";
    EXPECT_TRUE(staleAfter(*group, [&] { engine.reset(0); }));
    EXPECT_TRUE(staleAfter(*group, [&] { engine.reset(0); })) << "every reset, not only the first";
}

} // namespace
