#include "framework/devud/BusMapper.h"
#include "framework/devud/BusSlave.h"
#include "framework/devud/DVMNode.h"
#include "framework/devud/tests/EventRows.h"
#include "framework/devud/tests/TestMaster.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <sstream>
#include <vector>

namespace {

using pv::Tx_Result;

// The device on the mapper's control port: routes to output 0 and records side traffic.
struct Device {
    pv::DEVudMapperControl port;
    int remaps = 0;
    std::vector<std::pair<uint32_t, bool>> dvm; // (port, from downstream)
    std::vector<bool> snoops;                   // debug flags
    explicit Device(bool handleDvm) {
        port.remap.bind(this, [](void* self, pv::RemapRequest&) {
            ++static_cast<Device*>(self)->remaps;
            return 0u;
        });
        port.handleSnoopRequest.bind(this, [](void* self, ACE::SnoopRequest*, bool debug) {
            static_cast<Device*>(self)->snoops.push_back(debug);
        });
        if (!handleDvm)
            return;
        port.handleUpstreamDVMMessageFromDownstream.bind(this, [](void* self, uint32_t p, void*, DVM::Message*) {
            static_cast<Device*>(self)->dvm.push_back({p, true});
            return DVM::error_response_t(0);
        });
        port.handleDownstreamDVMMessageFromUpstream.bind(this, [](void* self, uint32_t p, void*, DVM::Message*) {
            static_cast<Device*>(self)->dvm.push_back({p, false});
            return DVM::error_response_t(2);
        });
    }
};

// A node on a bus port: discovers through it and answers discoveries arriving on it.
struct PortNode : DVMNodeSimpleImpl {
    pv::Bus port;
    int received = 0;
    explicit PortNode(const std::string& n) : DVMNodeSimpleImpl(n) {}
    DVM::error_response_t handleDVMMessageLocally(DVMNode*, uint32_t, DVM::Message*) override {
        ++received;
        return DVM::error_response_t(0);
    }
};

struct Bench {
    zt::Params params;
    std::unique_ptr<pv::DEVudMapper> mapper;
    std::unique_ptr<Device> device;
    PortNode above{"above"}, below0{"below0"}, below1{"below1"};

    void build(const char* fromUpstream, const char* fromDownstream, bool bindDvm = true) {
        params["handling_of_dvm_messages_from_upstream"] = fromUpstream;
        params["handling_of_dvm_messages_from_downstream"] = fromDownstream;
        params["handling_of_upstream_snoop_requests"] = "handle";
        mapper = std::make_unique<pv::DEVudMapper>("mapper", nullptr, params, 2);
        device = std::make_unique<Device>(bindDvm);
        mapper->control.connect(device->port);
        above.port.connect(mapper->devud_s);
        mapper->devud_m[0]->connect(below0.port);
        mapper->devud_m[1]->connect(below1.port);
        above.getPortHandle(7)->bindUpstreamDiscovery(above.port);
        below0.getPortHandle(3)->bindDownstreamDiscovery(below0.port);
        below1.getPortHandle(4)->bindDownstreamDiscovery(below1.port);
    }
};

TEST(MapperDVM, ForwardLetsNodesSeeAcrossTheMapper) {
    Bench b;
    b.build("forward", "forward");
    std::ostringstream report;
    b.above.discoverDownstream(b.above.port, 1, 0, report);
    ASSERT_EQ(2u, b.above.downstreamNodes().size());
    EXPECT_EQ(&b.below0, b.above.downstreamNodes()[0].node);
    b.above.sendDVMMessage(nullptr, nullptr);
    EXPECT_EQ(1, b.below1.received);
    EXPECT_TRUE(b.device->dvm.empty());
}

TEST(MapperDVM, HandleModesCollectNeighboursAndPassMessagesToTheDevice) {
    Bench b;
    b.build("handle", "handle");
    std::vector<pv::DVMNodeRecord> up{{}}, down;
    EXPECT_FALSE(b.device->port.getDVMNodesCanSendTo(up, down));
    EXPECT_EQ(1u, up.size()); // untouched
    b.mapper->controlPort().reset(0);
    ASSERT_TRUE(b.device->port.getDVMNodesCanSendTo(up, down));
    ASSERT_EQ(1u, up.size());
    EXPECT_EQ(&b.above, up[0].node);
    EXPECT_EQ(7u, up[0].portId);
    EXPECT_TRUE(up[0].upstream);
    ASSERT_EQ(2u, down.size());
    EXPECT_EQ(1u, down[1].port);
    EXPECT_EQ(4u, down[1].portId);
    // Nodes above see the mapper as their child; its answer is the device's.
    std::ostringstream report;
    b.above.discoverDownstream(b.above.port, 1, 0, report);
    EXPECT_EQ(2, int(b.above.sendDVMMessage(nullptr, nullptr)));
    b.below1.discoverUpstream(b.below1.port, 1, 0, report);
    b.below1.sendDVMMessage(nullptr, nullptr);
    EXPECT_EQ((std::vector<std::pair<uint32_t, bool>>{{0, false}, {1, true}}), b.device->dvm);
    EXPECT_EQ(static_cast<void*>(static_cast<DVMNode*>(&b.mapper->dvmNode())), b.device->port.getMyArcIdentifier());
}

TEST(MapperDVMDeathTest, HandleModesNeedTheDeviceBehaviours) {
    EXPECT_EXIT(
        {
            Bench b;
            b.build("handle", "handle", false);
            b.mapper->controlPort().reset(0);
        },
        ::testing::ExitedWithCode(1),
        "mapper: \\*\\*\\* ERROR detected on what is bound to the control port.\n"
        "The parameter handling_of_dvm_messages_from_downstream is set to pass\n(.|\n)*"
        "The parameter handling_of_dvm_messages_from_upstream is set to pass\n(.|\n)*"
        "Only option is to exit \\(ungracefully\\)!");
}

TEST(MapperDVM, SnoopsFromBelowReachTheDevice) {
    Bench b;
    b.build("forward", "forward");
    ACE::SnoopRequest snoop;
    b.below1.port.aceSnoopRequest(&snoop);
    b.below0.port.debugACESnoopRequest(&snoop);
    EXPECT_EQ((std::vector<bool>{false, true}), b.device->snoops);
}

using Events = pv::testing::EventRows;

TEST(MapperReset, AssertingResetRevokesDecisionsOnceAndCountsTraffic) {
    zt::Params params;
    pv::DEVudMapper mapper("mapper", nullptr, params, 1);
    std::unique_ptr<pv::BusSlave> memory(pv::createBusSlave("memory", nullptr, 0, 3));
    memory->control.setAccess(0, ~uint64_t(0), pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
    Device device(false);
    mapper.control.connect(device.port);
    mapper.devud_m[0]->connect(memory->devud_s);
    zt::Signal resetLine;
    resetLine.connect(mapper.reset);
    pv::testing::TestMaster master;
    master.port.connect(mapper.devud_s);
    Events duringReset;
    mapper.busActiveDuringReset().addConsumer(&duringReset);

    resetLine.setValue(zt::Signal::Set);
    master.read<uint32_t>(0x1000);
    EXPECT_EQ(1u, mapper.accessesDuringReset());
    const int before = device.remaps;
    master.read<uint32_t>(0x1004);
    EXPECT_EQ(before, device.remaps); // the channel stands
    resetLine.setValue(zt::Signal::Set); // already in reset: nothing more
    master.read<uint32_t>(0x1008);
    EXPECT_EQ(before, device.remaps);
    resetLine.setValue(zt::Signal::Clear);
    resetLine.setValue(zt::Signal::Set);
    master.read<uint32_t>(0x100C);
    EXPECT_EQ(before + 1, device.remaps);
    pv::testing::TestMaster::Access debug;
    debug.attributes.attributes = pv::TransactionAttributes::kDebug;
    master.read<uint32_t>(0x2000, nullptr, debug);
    EXPECT_EQ(2u, mapper.accessesDuringReset()); // 0x100C counted, the debug read not
    EXPECT_EQ(2u, duringReset.rows.size());
    EXPECT_STREQ("ArchMsg.Error.BusActiveDuringReset", mapper.busActiveDuringReset().getName());
}

TEST(MapperReset, ChannelHandlerResetsAreReportedAsPotentialDeadlocks) {
    zt::Params params;
    pv::DEVudMapper mapper("mapper", nullptr, params, 1);
    Events deadlocks;
    mapper.busDeadlockTrace().addConsumer(&deadlocks);
    mapper.resetOccurred(true, false, true);
    EXPECT_STREQ("ArchMsg.Warning.BusDeadlockDetected", mapper.busDeadlockTrace().getName());
    EXPECT_EQ((std::vector<std::string>{"INTERMEDIARY_RESET=1,INTERCONNECT_RESET=0,SLAVE_RESET=1"}), deadlocks.rows);
}

TEST(MapperResetDeathTest, FirstResetAfterTrafficIsFatal) {
    EXPECT_DEATH(
        {
            zt::Params params;
            pv::DEVudMapper mapper("mapper", nullptr, params, 1);
            pv::testing::TestMaster master;
            master.port.connect(mapper.devud_s);
            master.read<uint32_t>(0x1000);
            Device device(false);
            mapper.control.connect(device.port);
            dup2(2, 1); // unconnected components report on standard output
            device.port.reset();
        },
        "mapper - Initial reset is after bus transactions have been observed at the slave port.");
}

} // namespace
