#include "framework/devud/BusDiscovery.h"
#include "framework/devud/BusSlave.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// A router with one input and two outputs that takes part in discovery as a decoder does.
struct Router {
    std::string name;
    pv::Bus input, outputs[2];
    pv::DecoderBusNode node;
    uint64_t ranges[2][2] = {{0, 0xFFFF}, {0x10000, 0x1FFFF}};

    explicit Router(std::string n) : name(std::move(n)) {
        input.doReadAccess.bind(this, [](void* self, pv::DownstreamRequest<pv::AccessRead>*) {
            return static_cast<Router*>(self)->probe();
        });
    }
    pv::Tx_Result probe() {
        if (!node.claimDiscovery())
            return pv::Tx_Result::SLVERR;
        for (int i = 0; i < 2; ++i) {
            if (pv::BusEdge* edge = node.discover(outputs[i], name)) {
                edge->rangeBase = ranges[i][0];
                edge->rangeEnd = ranges[i][1];
                ++node.ports;
            }
        }
        node.setName(name, false);
        return pv::Tx_Result::OK;
    }
};

struct Listener : pv::BusMapSingleton::Handler {
    std::vector<int> codes;
    bool accept = true;
    bool handleDiscoveryRequest(int code, const char*) override {
        codes.push_back(code);
        return accept;
    }
};

std::unique_ptr<pv::BusSlave> slave(const char* name, uint64_t size) {
    return std::unique_ptr<pv::BusSlave>(pv::createBusSlave(name, nullptr, size, 3));
}

TEST(BusDiscovery, WalksMastersRoutersAndSlaves) {
    pv::Bus masterPort;
    pv::MasterBusNode master;
    Router router("sys.decoder");
    auto ram = slave("sys.ram.slave", 0x10000);
    auto rom = slave("sys.rom.slave", 0x10000);
    ASSERT_TRUE(masterPort.connect(router.input));
    ASSERT_TRUE(router.outputs[0].connect(ram->devud_s));
    ASSERT_TRUE(router.outputs[1].connect(rom->devud_s));

    master.discover(masterPort, "cpu");
    master.setName("sys.cpu.master", true);
    ASSERT_EQ(1u, master.getDownstreamEdgeCount());
    EXPECT_EQ(&router.node, master.getDownstreamSlave(0));
    EXPECT_EQ(2u, router.node.ports);
    ASSERT_EQ(2u, router.node.getDownstreamEdgeCount());
    auto* ramNode = router.node.getDownstreamSlave(0);
    EXPECT_EQ("sys.ram", ramNode->getName());
    EXPECT_EQ("sys.cpu", master.getName());
    std::ostringstream details;
    ramNode->printDetails(details);
    EXPECT_EQ("size = 0x0000000000010000\nRange = [0x0000000000000000, 0x000000000000ffff]", details.str());
    std::ostringstream decoder;
    router.node.printDetails(decoder);
    EXPECT_EQ("ports = 2", decoder.str());

    // A second master reaches the router again: a new edge, but no second walk of its outputs.
    pv::Bus secondPort;
    pv::MasterBusNode second;
    ASSERT_TRUE(secondPort.connect(router.input));
    second.discover(secondPort, "dma");
    EXPECT_EQ(2u, router.node.getUpstreamEdgeCount());
    EXPECT_EQ(2u, router.node.ports);
}

TEST(BusDiscovery, LoopsAreReportedOnceAndCut) {
    pv::Bus masterPort;
    pv::MasterBusNode master;
    Router router("loop");
    ASSERT_TRUE(masterPort.connect(router.input));
    ASSERT_TRUE(router.outputs[0].connect(router.input));
    ASSERT_TRUE(router.outputs[1].connect(router.input));
    CaptureStderr();
    master.discover(masterPort, "m");
    EXPECT_EQ("WARNING: Bus loop detected near component 'loop'\n", GetCapturedStderr());
}

TEST(BusDiscovery, FanOutIsReportedAndTheFirstClaimantKept) {
    pv::Bus masterPort;
    pv::MasterBusNode master;
    master.setName("m", false);
    auto a = slave("a.s", 0x1000);
    auto b = slave("b.s", 0x1000);
    ASSERT_TRUE(masterPort.connect(a->devud_s));
    ASSERT_TRUE(masterPort.connect(b->devud_s));
    pv::MasterBusNode walker;
    CaptureStderr();
    walker.discover(masterPort, "w");
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("WARNING: BusDiscovery: Illegal bus fan out detected slave=a\n"));
    EXPECT_EQ("a", walker.getDownstreamSlave(0)->getName());
}

TEST(BusDiscovery, SlavesThatDoNotTakePartGetAPlaceholder) {
    pv::Bus masterPort, silent, unbound;
    silent.doReadAccess.bind(nullptr, [](void*, pv::DownstreamRequest<pv::AccessRead>*) { return pv::Tx_Result::OK; });
    ASSERT_TRUE(masterPort.connect(silent));
    pv::MasterBusNode master;
    master.discover(masterPort, "m");
    pv::BusNode* placeholder = master.getDownstreamSlave(0);
    ASSERT_NE(nullptr, placeholder);
    EXPECT_EQ(pv::BusNode::kPlain, placeholder->getNodeType());
    EXPECT_EQ("", placeholder->getName());

    pv::MasterBusNode other;
    pv::BusEdge* edge = other.discover(unbound, "n");
    ASSERT_NE(nullptr, edge);
    EXPECT_EQ(nullptr, edge->slave) << "nothing to ask: no slave";
}

TEST(BusDiscovery, NamesAreKeptOnceSet) {
    struct Case {
        const char* text;
        bool cut;
        const char* name;
    } cases[] = {{"a.b.c", true, "a.b"}, {"abc", true, "abc"}, {"a.b.c", false, "a.b.c"}};
    for (const Case& c : cases) {
        pv::BusNode node;
        node.setName(c.text, c.cut);
        node.setName("other", false);
        EXPECT_EQ(c.name, node.getName());
    }
}

TEST(BusDiscovery, RequestsRunOnceAndWarningsGoToTheFirstTaker) {
    pv::BusMapSingleton& map = pv::BusMapSingleton::instance();
    CaptureStderr();
    map.report(pv::BusMapSingleton::kWarning, "alone\n");
    EXPECT_EQ("WARNING: alone\n", GetCapturedStderr());
    Listener first, second;
    map.report(pv::BusMapSingleton::kRunDiscoveryOnce, nullptr);
    EXPECT_THAT(first.codes, ElementsAre(7, 6, 0, 1, 2));
    map.report(pv::BusMapSingleton::kRunDiscoveryOnce, nullptr);
    EXPECT_THAT(first.codes, ElementsAre(7, 6, 0, 1, 2, 7));
    CaptureStderr();
    map.report(pv::BusMapSingleton::kError, "taken\n");
    EXPECT_EQ("", GetCapturedStderr());
    EXPECT_EQ(6u, second.codes.size()) << "the first taker stops the offer";
    map.suppressedKinds.insert(pv::BusMapSingleton::kExit);
    first.accept = false;
    second.accept = false;
    CaptureStderr();
    map.report(pv::BusMapSingleton::kExit, nullptr);
    EXPECT_EQ("WARNING: Simulation exit has been requested, but has been denied\n", GetCapturedStderr());
    map.suppressedKinds.clear();
}

} // namespace
