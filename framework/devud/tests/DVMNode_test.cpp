#include "framework/devud/DVMNode.h"

#include "framework/trace/ComponentTrace.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct Node : DVMNodeSimpleImpl {
    int received = 0;
    uint32_t answer = 0;
    explicit Node(const std::string& n) : DVMNodeSimpleImpl(n) {}
    DVM::error_response_t handleDVMMessageLocally(DVMNode*, uint32_t, DVM::Message*) override {
        ++received;
        return DVM::error_response_t(answer);
    }
};

// Makes `below` a downstream neighbour of `above`, found on above's port `localPort` with port set `portSet`.
void linkDown(Node& above, Node& below, uint32_t portSet = 1, uint32_t localPort = 0, uint32_t remoteId = 0) {
    DVM::DownstreamVisitor* v = above.beginDownstreamDiscovery(portSet, localPort);
    below.registerWithDownstreamVisitor(v, remoteId);
    above.endDownstreamDiscovery();
}
void linkUp(Node& below, Node& above, uint32_t portSet = 1, uint32_t localPort = 0, uint32_t remoteId = 0) {
    DVM::UpstreamVisitor* v = below.beginUpstreamDiscovery(portSet, localPort);
    above.registerWithUpstreamVisitor(v, remoteId);
    below.endUpstreamDiscovery();
}

TEST(DVMNode, DiscoveryMergesPortSetsAndPrints) {
    Node top("top"), mid("mid"), other("other");
    linkDown(top, mid, 0x1, 0, 5);
    linkDown(top, mid, 0x4, 1, 5);
    linkDown(top, mid, 0x2, 2, 0xFFFFFFFF);
    linkUp(top, other, 0x8, 3, 7);
    ASSERT_EQ(2u, top.downstreamNodes().size());
    EXPECT_EQ(0x5u, top.downstreamNodes()[0].portSet);
    EXPECT_EQ(0u, top.downstreamNodes()[0].localPortId);
    EXPECT_EQ((std::vector<bool>{true, false, true}), top.getConnectedPorts(false));
    std::ostringstream out;
    top.print(out, "> ");
    EXPECT_EQ("> DVMNode : top\n"
              ">     Upstream-nodes:-\n" +
                  std::string(35, ' ') + "other : 0x8 : id:7\n"
                  ">     Downstream-nodes:-\n" +
                  std::string(37, ' ') + "mid : 0x5 : id:5\n" + std::string(37, ' ') + "mid : 0x2 : id:4294967295\n",
              out.str());
    EXPECT_EQ(top.getPortHandle(3), top.getPortHandle(3));
    EXPECT_NE(top.getPortHandle(3), top.getPortHandle(4));
}

TEST(DVMNode, MessagesReachEveryOtherNeighbourByDirection) {
    Node up("up"), node("node"), down1("down1"), down2("down2");
    linkUp(node, up);
    linkDown(node, down1);
    linkDown(node, down2);
    down2.answer = 2;
    // From above: local handling, the other upstream neighbours and every downstream neighbour.
    EXPECT_EQ(2, int(node.handleDVMMessageFromUpstream(&down1, 0, nullptr)));
    EXPECT_EQ(1, node.received);
    EXPECT_EQ(1, up.received);
    EXPECT_EQ(0, down1.received); // the sender, excluded by identity
    EXPECT_EQ(1, down2.received);
    // From below: upward only.
    EXPECT_EQ(0, int(node.handleDVMMessageFromDownstream(&down1, 0, nullptr)));
    EXPECT_EQ(2, up.received);
    EXPECT_EQ(1, down2.received);
}

TEST(DVMNode, MaskAndPortSelection) {
    Node node("node"), a("a"), b("b");
    linkDown(node, a, 0x1, 0);
    linkDown(node, b, 0x2, 1);
    node.portMask = 0x1;
    node.sendDVMMessage(nullptr, nullptr);
    EXPECT_EQ(1, a.received);
    EXPECT_EQ(0, b.received);
    node.sendDVMMessageDownstream(nullptr, {false, true}, nullptr);
    EXPECT_EQ(1, a.received);
    EXPECT_EQ(1, b.received);
    node.sendDVMMessageDownstream(nullptr, {true}, &a); // excluded
    EXPECT_EQ(1, a.received);
    Node lonely("lonely");
    lonely.answer = 3;
    EXPECT_EQ(3, int(lonely.handleDVMMessageFromUpstream(&a, 0, nullptr)));
    EXPECT_EQ(0, int(lonely.sendDVMMessage(nullptr, nullptr)));
}

TEST(DVMNode, ALoopIsReportedOnceAndTheSendReturns) {
    Node n1("n1"), n2("n2"), n3("n3");
    linkDown(n1, n2);
    linkDown(n2, n3);
    linkDown(n3, n1);
    n3.answer = 1;
    ::testing::internal::CaptureStderr();
    const DVM::error_response_t r = n1.sendDVMMessage(nullptr, nullptr);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(1, int(r));
    size_t reports = 0;
    for (size_t at = 0; (at = err.find("Potential infinite loop involving nodes:-\n", at)) != std::string::npos; ++at)
        ++reports;
    EXPECT_EQ(1u, reports);
    EXPECT_NE(std::string::npos, err.find(" : n1\n"));
    // Two nodes that list each other do not loop: each excludes the sender.
    Node p("p"), q("q");
    linkDown(p, q);
    linkDown(q, p);
    ::testing::internal::CaptureStderr();
    p.sendDVMMessage(nullptr, nullptr);
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
    EXPECT_EQ(1, q.received);
}

TEST(DVMNode, NestedDiscoveryBeyondTheLimitThrows) {
    Node n("n");
    for (uint32_t i = 0; i < DVMNodeSimpleImpl::kMaxOpenDiscoveries; ++i)
        n.beginDownstreamDiscovery(1, i);
    EXPECT_THROW(n.beginDownstreamDiscovery(1, 10), DVM::potential_infiniteness_exception);
    for (uint32_t i = 0; i < DVMNodeSimpleImpl::kMaxOpenDiscoveries; ++i)
        EXPECT_TRUE(n.endDownstreamDiscovery());
    EXPECT_FALSE(n.endDownstreamDiscovery());
}

// Keeps the text of every event of one trace source.
struct Lines : zt::EventSourceBase::Consumer {
    void onEvent(const zt::EventSourceBase&, const std::vector<std::string>& values) override {
        lines.push_back(values.at(0));
    }
    std::vector<std::string> lines;
};

TEST(DVMNode, DiscoveryThroughPortsAndTrace) {
    Node above("above"), below("below");
    pv::Bus master, slave;
    master.connect(slave);
    below.getPortHandle(0xFFFFFFFF)->bindDownstreamDiscovery(slave);
    zt::ZTComponentTrace trace;
    below.connectTrace(&trace);
    Lines lines;
    below.trace.addConsumer(&lines);
    std::ostringstream report;
    above.discoverDownstream(master, 1, 0, report);
    ASSERT_EQ(1u, above.downstreamNodes().size());
    EXPECT_EQ(&below, above.downstreamNodes()[0].node);
    EXPECT_EQ("", report.str());
    ASSERT_FALSE(lines.lines.empty());
    EXPECT_EQ("below: Registering with DVM::DownstreamVisitor with id:4294967295 from DVM node above", lines.lines[0]);
    below.trace.removeConsumer(&lines);
}

TEST(DVMNode, ConnectedTraceSourceIsVisibleAndFollowsItsConsumers) {
    Node up("up"), node("node");
    linkUp(node, up);
    zt::ZTComponentTrace trace;
    node.connectTrace(&trace);
    Zub::v1::TraceSource* source = trace.findTraceSource("DVM_Message");
    ASSERT_EQ(&node.trace, source);
    EXPECT_STREQ("DISPLAY DVM_msg (%{DVM_MESSAGE}).", source->getDescription());
    ASSERT_EQ(1u, source->getNumberOfFields());
    const Zub::v1::EventFieldType* field = source->getFieldByIndex(0);
    EXPECT_STREQ("DVM_MESSAGE", field->getName());
    EXPECT_STREQ("The DVM Message.", field->getDescription());
    EXPECT_EQ(uint32_t(zt::kFieldText), field->getType());
    EXPECT_EQ(0u, field->getSize());
    EXPECT_EQ(1024u, field->getMaxSize());

    EXPECT_FALSE(node.traceEnabled());
    Lines lines;
    node.trace.addConsumer(&lines);
    EXPECT_TRUE(node.traceEnabled());
    node.sendDVMMessage(nullptr, nullptr);
    EXPECT_EQ((std::vector<std::string>{"node:  Sending a DVM message", "up: Handling DVM message from downstream node node"}),
              lines.lines);
    node.trace.removeConsumer(&lines);
    EXPECT_FALSE(node.traceEnabled());
    node.reset();
    EXPECT_EQ(2u, lines.lines.size());
}

TEST(DVMNode, WithoutAComponentTraceTheFlagStillFollowsTheSource) {
    Node node("node");
    Lines lines;
    node.trace.addConsumer(&lines);
    EXPECT_FALSE(node.traceEnabled()) << "nothing is traced before the trace is connected";
    node.connectTrace(nullptr);
    EXPECT_TRUE(node.traceEnabled());
    node.trace.removeConsumer(&lines);
    EXPECT_FALSE(node.traceEnabled());
}

} // namespace
