#include "framework/devud/BusPorts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

std::vector<std::string> names(const zt::Port& port) {
    std::vector<std::string> result;
    for (const auto& b : port.behaviours())
        result.push_back(b.name);
    return result;
}

TEST(BusPorts, ProtocolsListTheirBehavioursInOrder) {
    pv::Bus bus;
    EXPECT_EQ("Vyx::pv.DEVud", bus.getProtocolID());
    EXPECT_THAT(names(bus), ElementsAre("read", "write", "debugRead", "debugWrite", "busMapChanged",
                                        "discoverDownstreamChildDVMNodes", "discoverUpstreamParentDVMNodes",
                                        "aceSnoopRequest", "debugACESnoopRequest", "doReadAccess", "doWriteAccess"));
    pv::Device device;
    EXPECT_EQ("Vyx::pv.PVDevice", device.getProtocolID());
    EXPECT_THAT(names(device), ElementsAre("read", "write", "debugRead", "debugWrite", "revokePrefetch"));
    struct Case {
        zt::Port* port;
        size_t count;
        const char* first;
        const char* last;
    };
    pv::BusSlaveControl slave;
    pv::DEVudMapperControl mapper;
    pv::TransactionMasterControl master;
    pv::AddressMapControl map;
    pv::PVCacheMaintenance cache;
    const Case cases[] = {
        {&slave, 15, "setFillPattern", "reset"},
        {&mapper, 13, "remap", "reset"},
        {&master, 4, "createTransactionGenerator", "reset"},
        {&map, 3, "mapRange", "mapDefault"},
        {&cache, 33, "clean_all", "setNoDistinctionBetweenIshAndOsh"},
    };
    for (const Case& c : cases) {
        const auto list = names(*c.port);
        ASSERT_EQ(c.count, list.size()) << c.first;
        EXPECT_EQ(c.first, list.front());
        EXPECT_EQ(c.last, list.back());
        EXPECT_EQ(zt::Port().getProtocolID(), c.port->getProtocolID()) << c.first << " keeps the default id";
    }
}

// A generated port of the same protocol, its behaviours in another order.
struct ReorderedBus : zt::Port {
    ReorderedBus() : zt::Port("Vyx::pv.DEVud") {}
    zt::SlaveConnector<pv::Tx_Result(pv::DownstreamRequest<pv::AccessWrite>*)> doWriteAccess{this, "doWriteAccess"};
    zt::SlaveConnector<pv::Tx_Result(pv::DownstreamRequest<pv::AccessRead>*)> doReadAccess{this, "doReadAccess"};
    zt::MasterConnector<void(ACE::SnoopRequest*)> debugACESnoopRequest{this, "debugACESnoopRequest"};
    zt::MasterConnector<void(ACE::SnoopRequest*)> aceSnoopRequest{this, "aceSnoopRequest"};
    zt::MasterConnector<void(DVM::UpstreamVisitor*)> discoverUpstreamParentDVMNodes{this, "discoverUpstreamParentDVMNodes"};
    zt::SlaveConnector<void(DVM::DownstreamVisitor*)> discoverDownstreamChildDVMNodes{
        this, "discoverDownstreamChildDVMNodes"};
    zt::MasterConnector<void(uint64_t, uint64_t)> busMapChanged{this, "busMapChanged"};
    zt::SlaveConnector<pv::Tx_Result(pv::WriteTransaction)> debugWrite{this, "debugWrite"};
    zt::SlaveConnector<pv::Tx_Result(pv::ReadTransaction)> debugRead{this, "debugRead"};
    zt::SlaveConnector<pv::Tx_Result(pv::WriteTransaction)> write{this, "write"};
    zt::SlaveConnector<pv::Tx_Result(pv::ReadTransaction)> read{this, "read"};
};

TEST(BusPorts, BehavioursPairByNameWhateverTheirOrder) {
    pv::Bus master;
    ReorderedBus slave;
    slave.read.bind(nullptr, [](void*, pv::ReadTransaction) { return pv::Tx_Result::DECERR; });
    ASSERT_TRUE(master.connect(slave));
    pv::TransactionPayload p;
    EXPECT_EQ(pv::Tx_Result::DECERR, master.read({{0, &p, nullptr}}));
}

TEST(BusPorts, ConnectingChosenBehaviours) {
    struct Case {
        uint32_t mask;
        bool read, busMapChanged, doReadAccess;
    } cases[] = {
        {0, false, false, false},
        {0x70, false, false, false},
        {0x80, false, true, false},
        {0xFFFFF07F, true, false, true},
    };
    for (const Case& c : cases) {
        pv::Bus a, b;
        a.connectBehaviours(&b, c.mask);
        EXPECT_EQ(c.read, a.read.slaveCount() == 1) << std::hex << c.mask;
        EXPECT_EQ(c.busMapChanged, a.busMapChanged.slaveCount() == 1) << std::hex << c.mask;
        EXPECT_EQ(c.doReadAccess, a.doReadAccess.slaveCount() == 1) << std::hex << c.mask;
    }
}

TEST(BusPorts, DestroyingAPortDisconnectsItsPeers) {
    pv::Bus master;
    {
        pv::Bus slave;
        slave.read.bind(nullptr, [](void*, pv::ReadTransaction) { return pv::Tx_Result::OK; });
        ASSERT_TRUE(master.connect(slave));
        EXPECT_FALSE(master.read.isUnbound());
    }
    EXPECT_TRUE(master.read.isUnbound());
    EXPECT_EQ(0u, master.read.slaveCount());
}

TEST(BusPorts, AnUnservedDeviceAnswersSlaveError) {
    pv::Device slaveSide, device;
    ASSERT_TRUE(slaveSide.connect(device));
    pv::TransactionPayload p;
    EXPECT_EQ(pv::Tx_Result::SLVERR, slaveSide.read({{0, &p, nullptr}}));
    EXPECT_EQ(pv::Tx_Result::SLVERR, slaveSide.debugWrite({{0, &p, nullptr}}));
}

} // namespace
