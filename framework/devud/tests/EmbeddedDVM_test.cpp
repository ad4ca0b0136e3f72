#include "framework/devud/BusMaster.h"
#include "framework/devud/BusSlave.h"
#include "framework/devud/EmbeddedPorts.h"
#include "framework/trace/ComponentTrace.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using pv::Tx_Result;

struct Owner : zt::Component, pv::pvbusslave_t::device_if, pv::pvbusmaster_t::dvm_receiver_if {
    pv::pvbusslave_t upstream;
    pv::pvbusmaster_t downstream;
    std::vector<int32_t> messages;
    bool accept = true;

    zt::ZTComponentTrace trace;

    Owner() : zt::Component("owner", nullptr) {
        upstream.initWithDVM(nullptr, 4, "upstream", 0x1000, this, this, this, nullptr, &trace);
        downstream.initWithDVM(6, "downstream", this, nullptr, this);
    }
    Tx_Result read(int32_t, pv::ReadTransaction) override { return Tx_Result::OK; }
    Tx_Result write(int32_t, pv::WriteTransaction) override { return Tx_Result::OK; }
    Tx_Result debugRead(int32_t, pv::ReadTransaction) override { return Tx_Result::OK; }
    Tx_Result debugWrite(int32_t, pv::WriteTransaction) override { return Tx_Result::OK; }
    uint32_t queryAddressPage(int32_t, const pv::TransactionAttributes*, uint64_t, bool) override { return 0; }
    bool handleDVMMessage(int32_t index, DVM::Message*) override {
        messages.push_back(index);
        return accept;
    }
};

TEST(EmbeddedPortsDVM, NodesAreFoundThroughThePortsAndHandMessagesToTheOwner) {
    Owner owner;
    ASSERT_TRUE(owner.upstream.dvmNode());
    EXPECT_EQ("Unknown", owner.upstream.dvmNode()->getName());
    DVMNodeSimpleImpl above("above"), below("below");
    pv::Bus abovePort, belowPort;
    abovePort.connect(owner.upstream);
    owner.downstream.connect(belowPort);
    std::ostringstream report;
    above.discoverDownstream(abovePort, 1, 0, report);
    below.discoverUpstream(belowPort, 1, 0, report);
    ASSERT_EQ(1u, above.downstreamNodes().size());
    ASSERT_EQ(1u, below.upstreamNodes().size());
    EXPECT_EQ(0u, uint32_t(above.sendDVMMessage(nullptr, nullptr)));
    owner.accept = false;
    EXPECT_EQ(2u, uint32_t(below.sendDVMMessage(nullptr, nullptr)));
    EXPECT_EQ((std::vector<int32_t>{4, 6}), owner.messages);
}

TEST(EmbeddedPortsDVM, WithoutAReceiverThereIsNoNode) {
    struct Plain : zt::Component, pv::pvbusslave_t::device_if {
        pv::pvbusslave_t port;
        Plain() : zt::Component("plain", nullptr) { port.initWithDVM(nullptr, 0, "p", 0x1000, this, nullptr, this, nullptr); }
        Tx_Result read(int32_t, pv::ReadTransaction) override { return Tx_Result::OK; }
        Tx_Result write(int32_t, pv::WriteTransaction) override { return Tx_Result::OK; }
        Tx_Result debugRead(int32_t, pv::ReadTransaction) override { return Tx_Result::OK; }
        Tx_Result debugWrite(int32_t, pv::WriteTransaction) override { return Tx_Result::OK; }
        uint32_t queryAddressPage(int32_t, const pv::TransactionAttributes*, uint64_t, bool) override { return 0; }
    } plain;
    EXPECT_EQ(nullptr, plain.port.dvmNode());
}

struct Lines : zt::EventSourceBase::Consumer {
    void onEvent(const zt::EventSourceBase&, const std::vector<std::string>& values) override {
        lines.push_back(values.at(0));
    }
    std::vector<std::string> lines;
};

TEST(EmbeddedPortsDVM, TheSlaveNodeTracesIntoItsTraceOwner) {
    Owner owner;
    pv::pvbusslave_t::dvm_node_t& node = *owner.upstream.dvmNode();
    ASSERT_EQ(&node.trace, owner.trace.findTraceSource("DVM_Message"));
    DVMNodeSimpleImpl above("above");
    pv::Bus abovePort;
    abovePort.connect(owner.upstream);
    Lines lines;
    node.trace.addConsumer(&lines);
    EXPECT_TRUE(node.traceEnabled());
    std::ostringstream report;
    above.discoverDownstream(abovePort, 1, 0, report);
    EXPECT_EQ((std::vector<std::string>{
                  "Unknown: Registering with DVM::DownstreamVisitor with id:4294967295 from DVM node above"}),
              lines.lines);
    node.trace.removeConsumer(&lines);
    EXPECT_FALSE(node.traceEnabled());
    // The master port was set up without a trace owner: its source stays out of sight, yet its
    // flag follows the source.
    pv::pvbusmaster_t::dvm_node_t& masterNode = *owner.downstream.dvmNode();
    EXPECT_EQ(1u, owner.trace.getNumberOfTraceSources());
    masterNode.trace.addConsumer(&lines);
    EXPECT_TRUE(masterNode.traceEnabled());
    masterNode.trace.removeConsumer(&lines);
}

} // namespace
