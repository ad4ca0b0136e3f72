#include "framework/devud/BusLogger.h"
#include "framework/devud/BusMapper.h"
#include "framework/devud/BusMaster.h"
#include "framework/devud/BusSlave.h"
#include "framework/devud/EmbeddedPorts.h"
#include "framework/devud/tests/TestMaster.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using pv::Tx_Result;

// An owner whose device answers reads with 0xD0 + the port index and routes pages by a table.
struct Owner : zt::Component, pv::pvbusslave_t::device_if {
    pv::pvbusslave_t upstream;
    std::vector<int32_t> indices;
    uint32_t route = 0;

    Owner() : zt::Component("owner", nullptr) {}
    Tx_Result read(int32_t index, pv::ReadTransaction tx) override {
        indices.push_back(index);
        return tx.setReturnData32(0xD0 + index);
    }
    Tx_Result write(int32_t index, pv::WriteTransaction) override {
        indices.push_back(index);
        return Tx_Result::OK;
    }
    Tx_Result debugRead(int32_t index, pv::ReadTransaction tx) override { return read(index, tx); }
    Tx_Result debugWrite(int32_t index, pv::WriteTransaction tx) override { return write(index, tx); }
    uint32_t queryAddressPage(int32_t, const pv::TransactionAttributes*, uint64_t, bool) override { return route; }
};

TEST(pvbusslave_t, NamesItsPartsAfterTheOwnerAndIndex) {
    Owner owner;
    owner.upstream.init(nullptr, 2, "upstream", 0x10000, &owner, &owner, true, nullptr);
    EXPECT_EQ(owner.upstream.slave()->getInstanceName(), "owner.upstream[2]");
    EXPECT_EQ(owner.upstream.router()->getInstanceName(), "owner.upstream[2]_router");
}

TEST(pvbusslave_t, RouterSizeFollowsTheOutputsNeeded) {
    struct Case {
        uint32_t outputs, mapperOutputs;
    } cases[] = {{63, 64}, {64, 128}, {127, 128}, {128, 256}};
    for (const Case& c : cases) {
        Owner owner;
        owner.upstream.setup(nullptr, 0, "up", 0x1000, &owner, &owner, nullptr, c.outputs);
        EXPECT_EQ(owner.upstream.router()->outputCount(), c.mapperOutputs);
    }
}

TEST(pvbusslave_t, RouterAnswersReachTheDeviceOrAnOutput) {
    Owner owner;
    owner.upstream.init(nullptr, 3, "up", 0x100000, &owner, &owner, true, nullptr);
    pv::testing::TestMaster master;
    master.port.connect(owner.upstream);
    Tx_Result r;
    EXPECT_EQ(master.read<uint32_t>(0x1000, &r), 0xD3u);
    EXPECT_EQ(owner.indices, std::vector<int32_t>{3});

    std::unique_ptr<pv::BusSlave> ram(pv::createBusSlave("ram", nullptr, 0, 3));
    ram->control.setAccess(0, ~uint64_t(0), pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
    ram->control.setFillPattern(0x12345678, 0x12345678);
    pv::Bus* out = owner.upstream.getRouterOutput(0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(owner.upstream.getRouterOutput(0), out);
    out->connect(ram->devud_s);
    owner.route = 1;
    EXPECT_EQ(master.read<uint32_t>(0x2000, &r), 0x12345678u);
}

TEST(pvbusslave_t, RouterOutputsExistOnlyWithARouter) {
    Owner routed, plain;
    routed.upstream.init(nullptr, 0, "up", 0x1000, &routed, &routed, true, nullptr);
    plain.upstream.init(nullptr, 0, "up", 0x1000, &plain, &plain, false, nullptr);
    EXPECT_NE(routed.upstream.getRouterOutput(62), nullptr);
    EXPECT_EQ(routed.upstream.getRouterOutput(63), nullptr);
    EXPECT_EQ(routed.upstream.getRouterOutput(-1), nullptr);
    EXPECT_EQ(plain.upstream.getRouterOutput(0), nullptr);
}

TEST(pvbusmaster_t, IssuesAccessesThroughItsOwnBusMaster) {
    zt::Component owner("owner", nullptr);
    pv::pvbusmaster_t downstream;
    downstream.init(0, "downstream", &owner, nullptr);
    EXPECT_EQ(downstream.master()->getInstanceName(), "owner.downstream[0].pvbusmaster");
    std::unique_ptr<pv::BusSlave> ram(pv::createBusSlave("ram", nullptr, 0, 3));
    ram->control.setAccess(0, ~uint64_t(0), pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
    downstream.connect(ram->devud_s);

    uint32_t value = 0xFEED;
    pv::RandomContextRequest context;
    context.width_log2 = 2;
    context.data = reinterpret_cast<uint8_t*>(&value);
    context.latency = 5;
    pv::ACERequest ace;
    Tx_Result status;
    EXPECT_EQ(downstream.issueWrite(&status, pv::TransactionAttributes(), ace, 0x40, context), Tx_Result::OK);
    EXPECT_EQ(context.latency, 5u);
    value = 0;
    EXPECT_EQ(downstream.issueRead(&status, pv::TransactionAttributes(), ace, 0x40, context), Tx_Result::OK);
    EXPECT_EQ(value, 0xFEEDu);
}

TEST(pvbusmaster_t, WithALoggerBothEntriesAreLoggedOnTheWayOut) {
    zt::Component owner("owner", nullptr);
    pv::pvbusmaster_t downstream;
    downstream.setup(0, "downstream", &owner, nullptr, nullptr, true);
    ASSERT_NE(nullptr, downstream.logger());
    ASSERT_NE(nullptr, downstream.loggerInput());
    std::unique_ptr<pv::BusSlave> ram(pv::createBusSlave("ram", nullptr, 0, 3));
    ram->control.setAccess(0, ~uint64_t(0), pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
    downstream.connect(ram->devud_s);
    struct Count : zt::EventSourceBase::Consumer {
        int events = 0;
        void onEvent(const zt::EventSourceBase&, const std::vector<std::string>&) override { ++events; }
    } writes;
    downstream.logger()->write_access.addConsumer(&writes);

    uint32_t value = 0xFEED;
    pv::RandomContextRequest context;
    context.width_log2 = 2;
    context.data = reinterpret_cast<uint8_t*>(&value);
    pv::ACERequest ace;
    Tx_Result status;
    EXPECT_EQ(downstream.issueWrite(&status, pv::TransactionAttributes(), ace, 0x40, context), Tx_Result::OK);
    EXPECT_EQ(writes.events, 1);

    pv::testing::Route<pv::AccessWrite> forwarded(*downstream.loggerInput());
    pv::TransactionPayload payload;
    uint32_t other = 0xBEEF;
    payload.width_log2 = 2;
    payload.data = reinterpret_cast<uint8_t*>(&other);
    EXPECT_EQ(forwarded.access(0x80, payload, pv::TransactionAttributes()), Tx_Result::OK);
    EXPECT_EQ(writes.events, 2);
    forwarded.drop();
}

} // namespace
