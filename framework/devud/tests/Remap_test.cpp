#include "framework/devud/ChannelHandler.h"
#include "framework/devud/Remap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using pv::AccessRead;
using pv::Channel;
using pv::Tx_Result;

struct Group : pv::RemapDecisionGroup {
    int gone = 0;
    void allDecisionsGone() override { ++gone; }
};

// An endpoint that can run something while an access is in progress.
struct Endpoint : Channel<AccessRead>::Handler {
    std::function<void()> during;
    Tx_Result handle(pv::DownstreamRequest<AccessRead>&) override {
        if (during)
            during();
        return Tx_Result::OK;
    }
};

// A channel owned by the test, routed to an endpoint.
struct Route {
    Endpoint endpoint;
    Channel<AccessRead>* channel = new Channel<AccessRead>();
    Route() {
        channel->reopen(pv::TransactionAttributes(), &endpoint);
        channel->setEndPoint(&endpoint);
    }
    ~Route() { channel->release(); }
    bool routed() const { return channel->chainState() != Channel<AccessRead>::Fixed; }
    Tx_Result access() {
        pv::TransactionPayload payload;
        pv::DownstreamRequest<AccessRead> request(channel, 0, &payload);
        return channel->access(request, false);
    }
};

TEST(RemapDecisionGroup, RevokingDropsEveryRememberedRoute) {
    Group group;
    Route r1, r2;
    group.completeRequest(r1.channel, group.beginRequest());
    group.completeRequest(r2.channel, group.beginRequest());
    EXPECT_FALSE(group.isIdle());
    group.revokeDecisions();
    EXPECT_FALSE(r1.routed());
    EXPECT_FALSE(r2.routed());
    EXPECT_TRUE(group.isIdle());
}

TEST(RemapDecisionGroup, ADecisionMadeAcrossARevocationIsStale) {
    Group group;
    Route route;
    const auto token = group.beginRequest();
    group.revokeDecisions();
    EXPECT_TRUE(group.completeRequest(route.channel, token));
    EXPECT_FALSE(route.routed());
    EXPECT_TRUE(group.isIdle());
}

TEST(RemapDecisionGroup, AResetAcrossADecisionCountsOnItsChannel) {
    Group group;
    Route route;
    const auto token = group.beginRequest();
    group.resetDecisions();
    const uint64_t before = route.channel->resetGeneration();
    group.completeRequest(route.channel, token);
    EXPECT_EQ(route.channel->resetGeneration() - before, uint64_t(1) << 16);
}

TEST(RemapDecisionGroup, RevokedDecisionsDrainWhileTheirAccessRuns) {
    Group group;
    Route route;
    group.completeRequest(route.channel, group.beginRequest());
    route.endpoint.during = [&] {
        group.revokeDecisions();
        EXPECT_EQ(group.gone, 0);
        EXPECT_FALSE(group.isIdle());
    };
    route.access();
    EXPECT_EQ(group.gone, 0);
    // The channel goes: the draining decision hears it and the group is idle.
    Channel<AccessRead>* c = route.channel;
    route.channel = new Channel<AccessRead>();
    c->release();
    EXPECT_EQ(group.gone, 1);
    EXPECT_TRUE(group.isIdle());
}

TEST(RemapDecisionGroup, DestroyedWhileDecisionsDrainLeavesChannelsClean) {
    Route route;
    {
        Group group;
        group.completeRequest(route.channel, group.beginRequest());
        route.endpoint.during = [&] { group.revokeDecisions(); };
        route.access();
    }
    // The channel no longer knows the deleted decision: revoking it again is safe.
    route.channel->revoke(nullptr);
}

TEST(ChannelHandlerRegistry, FreedSlotsAreReusedAndTheRegistryEmpties) {
    pv::ChannelHandlerRegistry registry;
    auto* a = reinterpret_cast<pv::ChannelHandlerBase*>(0x1000);
    auto* b = reinterpret_cast<pv::ChannelHandlerBase*>(0x2000);
    auto* c = reinterpret_cast<pv::ChannelHandlerBase*>(0x3000);
    EXPECT_EQ(registry.add(a), 0u);
    EXPECT_EQ(registry.add(b), 1u);
    EXPECT_EQ(registry.add(c), 2u);
    registry.remove(1);
    std::vector<pv::ChannelHandlerBase*> seen;
    registry.forEach([&](pv::ChannelHandlerBase* h) { seen.push_back(h); });
    EXPECT_EQ(seen, (std::vector<pv::ChannelHandlerBase*>{a, c}));
    EXPECT_EQ(registry.add(b), 1u);
    registry.remove(2);
    registry.remove(1);
    registry.remove(0);
    EXPECT_EQ(registry.slotCount(), 0u);
    EXPECT_EQ(registry.freeHead(), -1);
}

// A request over a route, as a mapper builds one.
struct RequestFixture : ::testing::Test {
    Route route;
    pv::TransactionPayload payload;
    pv::DownstreamRequest<AccessRead> access{route.channel, 0x5123, &payload};
    bool remapped = false;
    pv::SoleTransactionTrackerAndRemapRequest<AccessRead> request{access, 0, &remapped};
};

TEST_F(RequestFixture, OwnPageStillCountsAsRemappedUnlessKept) {
    EXPECT_EQ(request.remapPageBase, 0x5000u);
    request.finish();
    EXPECT_TRUE(remapped);
    EXPECT_EQ(route.channel->upstreamRange().first, 0x5000u);
}

TEST_F(RequestFixture, KeptPageAddressLeavesTheChannelAlone) {
    request.keepPageAddress = true;
    request.finish();
    EXPECT_FALSE(remapped);
    EXPECT_EQ(route.channel->upstreamRange().first, 0u);
}

TEST_F(RequestFixture, CleanConversionTurnsOnlyMakeInvalidIntoCleanInvalid) {
    request.cleanInsteadOfInvalidate = true;
    request.finish();
    const uint8_t* table = route.channel->operationTable();
    ASSERT_NE(table, nullptr);
    for (uint32_t op = 0; op < ACE::kOperationCount; ++op)
        EXPECT_EQ(table[op] & 63u, op == ACE::MakeInvalid ? uint32_t(ACE::CleanInvalid) : op) << op;
}

TEST_F(RequestFixture, SingleUseDecisionsLeaveNoRoute) {
    request.singleUse = true;
    request.finish();
    EXPECT_FALSE(route.routed());
}

} // namespace
