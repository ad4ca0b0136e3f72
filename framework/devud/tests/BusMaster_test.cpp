#include "framework/devud/BusDecoder.h"
#include "framework/devud/BusMapper.h"
#include "framework/devud/BusMaster.h"
#include "framework/devud/BusSlave.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using pv::Tx_Result;
constexpr uint64_t kTop = ~uint64_t(0);

// Counts the requests that are routed through it (first accesses of channels).
struct Hop {
    pv::Bus in, out;
    int reads = 0, writes = 0;
    Hop() {
        in.doReadAccess.bind(this, [](void* self, pv::DownstreamRequest<pv::AccessRead>* r) {
            auto* h = static_cast<Hop*>(self);
            ++h->reads;
            return h->out.doReadAccess(r);
        });
        in.doWriteAccess.bind(this, [](void* self, pv::DownstreamRequest<pv::AccessWrite>* r) {
            auto* h = static_cast<Hop*>(self);
            ++h->writes;
            return h->out.doWriteAccess(r);
        });
        in.connectBehaviours(&out, 1u << 7);
    }
};

struct MasterFixture : ::testing::Test {
    pv::BusMaster master{"master", nullptr};
    Hop hop;
    std::unique_ptr<pv::BusSlave> ram{pv::createBusSlave("ram", nullptr, 0, 4)};
    pv::TransactionGenerator* gen;

    MasterFixture() {
        ram->control.setAccess(0, kTop, pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
        master.devud_m.connect(hop.in);
        hop.out.connect(ram->devud_s);
        gen = master.createTransactionGenerator();
    }
};

TEST_F(MasterFixture, StoredChannelsAndTheCacheSpareRouting) {
    uint32_t v = 0;
    EXPECT_TRUE(gen->read32(0x1000, &v));
    EXPECT_TRUE(gen->read32(0x1004, &v));
    EXPECT_EQ(hop.reads, 1);
    // Another generator with the same attributes shares the cached channel.
    pv::TransactionGenerator* other = master.createTransactionGenerator();
    EXPECT_TRUE(other->read32(0x1008, &v));
    EXPECT_EQ(hop.reads, 1);
    // Different attributes need their own route.
    other->setMasterID(7);
    EXPECT_TRUE(other->read32(0x1008, &v));
    EXPECT_EQ(hop.reads, 2);
    gen->setPrivileged(true);
    EXPECT_TRUE(gen->read32(0x1000, &v));
    EXPECT_EQ(hop.reads, 3);
    gen->setPrivileged(true);
    EXPECT_TRUE(gen->read32(0x1000, &v));
    EXPECT_EQ(hop.reads, 3);
    delete other;
}

TEST_F(MasterFixture, AccessesLeavingTheirPageAreRefusedEvenOnACachedRoute) {
    uint32_t data[4] = {};
    uint8_t responses[4] = {};
    ASSERT_TRUE(gen->readBurst(0xFF0, data, 2, 4, false, responses));
    // The stored channel covers the whole page; the burst still may not leave it.
    EXPECT_FALSE(gen->readBurst(0xFF4, data, 2, 4, false, responses));
    for (uint8_t r : responses)
        EXPECT_EQ(r, 2);
    EXPECT_TRUE(gen->writeBurst(0xFF0, data, 2, 4, false, responses));
    EXPECT_FALSE(gen->writeBurst(0xFF4, data, 2, 4, false, responses));
    uint32_t v;
    EXPECT_FALSE(gen->read32(0xFFD, &v));
    EXPECT_TRUE(gen->read32(0xFFC, &v));
}

// The stored route's plain accesses follow the page behind it as its modes change.
TEST_F(MasterFixture, AStoredRouteFollowsThePageBehindIt) {
    const uint32_t written = 0x600DF00D;
    uint32_t v = 0;
    ASSERT_TRUE(gen->write32(0x1010, &written));
    ASSERT_TRUE(gen->read32(0x1010, &v));
    EXPECT_EQ(written, v);
    ram->control.setAccess(0x1000, 0x2000, pv::ACCESSTYPE_READ, pv::ACCESSMODE_ABORT);
    EXPECT_FALSE(gen->read32(0x1010, &v));
    ram->control.setAccess(0x1000, 0x2000, pv::ACCESSTYPE_WRITE, pv::ACCESSMODE_IGNORE);
    ram->control.setAccess(0x1000, 0x2000, pv::ACCESSTYPE_READ, pv::ACCESSMODE_MEMORY);
    const uint32_t ignored = 1;
    EXPECT_TRUE(gen->write32(0x1010, &ignored));
    v = 0;
    EXPECT_TRUE(gen->read32(0x1010, &v));
    EXPECT_EQ(written, v);
    EXPECT_EQ(1, hop.reads) << "one route served them all";
}

TEST_F(MasterFixture, TagReadsWithoutABufferMustFitTheScratchArea) {
    uint8_t tags[4] = {};
    uint8_t responses[1] = {};
    EXPECT_TRUE(gen->readWithTags(0x2000, 4, nullptr, responses, tags));
    EXPECT_EQ(hop.reads, 1);
    // A 32-byte beat would overrun it: refused before the bus sees it.
    EXPECT_FALSE(gen->readWithTags(0x3000, 5, nullptr, responses, tags));
    EXPECT_EQ(responses[0], 2);
    EXPECT_EQ(hop.reads, 1);
}

TEST_F(MasterFixture, DebugFlagFollowsTheLastPlainAccess) {
    uint32_t v;
    gen->read32(0x1000, &v, true);
    EXPECT_EQ(hop.reads, 1);
    gen->read32(0x1000, &v, true);
    EXPECT_EQ(hop.reads, 1);
    gen->read32(0x1000, &v, false);
    EXPECT_EQ(hop.reads, 2);
}

TEST_F(MasterFixture, MapChangesDropCachedRoutes) {
    uint32_t v;
    gen->read32(0x1000, &v);
    gen->read32(0x5000, &v);
    EXPECT_EQ(hop.reads, 2);
    hop.out.busMapChanged(0x5000, 0x10);
    gen->read32(0x1000, &v);
    gen->read32(0x5000, &v);
    EXPECT_EQ(hop.reads, 3);
}

// Ends every route at itself and records the reset generation of each access's channel.
struct Echo : pv::Bus, pv::Channel<pv::AccessRead>::Handler {
    uint64_t generation = 0;
    Echo() {
        doReadAccess.bind(this, [](void* self, pv::DownstreamRequest<pv::AccessRead>* r) {
            return r->terminate(static_cast<Echo*>(self));
        });
    }
    Tx_Result handle(pv::DownstreamRequest<pv::AccessRead>& r) override {
        generation = r.channel->resetGeneration();
        return Tx_Result::OK;
    }
};

TEST(BusMaster, OnlyRisingResetEdgesCountOnCachedChannels) {
    pv::BusMaster master("m", nullptr);
    Echo echo;
    master.devud_m.connect(echo);
    pv::TransactionGenerator* gen = master.createTransactionGenerator();
    uint32_t v;
    gen->read32(0x10, &v);
    // Set is the low level, Clear the high one.
    struct Step {
        zt::Signal::State state;
        bool counts;
    } steps[] = {{zt::Signal::Clear, false}, {zt::Signal::Set, false}, {zt::Signal::Clear, true},
                 {zt::Signal::Clear, false}, {zt::Signal::Set, false}, {zt::Signal::Clear, true}};
    uint64_t expected = 0;
    for (const Step& step : steps) {
        master.resetPort.setValue(step.state);
        expected += step.counts;
        gen->read32(0x10, &v);
        EXPECT_EQ(echo.generation, expected);
    }
    master.control.reset();
    gen->read32(0x10, &v);
    EXPECT_EQ(echo.generation, expected + 1);
}

TEST(BusMaster, DeletingTheMasterDeletesItsGenerators) {
    auto master = std::make_unique<pv::BusMaster>("m", nullptr);
    master->createTransactionGenerator();
    master->createStreamingTransactionGenerator();
    pv::RandomContextTransactionGenerator* kept = master->createRandomContextTransactionGenerator();
    delete kept;
    master.reset(); // the sanitizer run shows nothing leaks or is freed twice
}

TEST(TransactionGenerator, PhysicalAddressSpaceSetsTwoBits) {
    struct Case {
        pv::PASpace_t space;
        bool ns, nse;
    } cases[] = {{pv::Secure, false, false}, {pv::NonSecure, true, false}, {pv::Root, false, true}, {pv::Realm, true, true}};
    for (const Case& c : cases) {
        pv::BusMaster master("m", nullptr);
        struct Seen : pv::Bus {
            pv::TransactionAttributes attributes;
            Seen() {
                doReadAccess.bind(this, [](void* self, pv::DownstreamRequest<pv::AccessRead>* r) {
                    static_cast<Seen*>(self)->attributes = r->channel->attributes();
                    return Tx_Result::OK;
                });
            }
        } seen;
        master.devud_m.connect(seen);
        pv::TransactionGenerator* gen = master.createTransactionGenerator();
        gen->setPhysicalAddressSpace(c.space);
        uint32_t v;
        gen->read32(0, &v);
        EXPECT_EQ(seen.attributes.has(pv::TransactionAttributes::kNonSecure), c.ns);
        EXPECT_EQ(seen.attributes.has(pv::TransactionAttributes::kNSE), c.nse);
    }
}

TEST_F(MasterFixture, DirectMemoryRequestsDescribeTheGrant) {
    pv::ACERequest ace;
    pv::DMIDescriptor d;
    EXPECT_TRUE(gen->requestDMI(true, pv::TransactionAttributes(), ace, 0x4010, &d));
    EXPECT_NE(d.pointer, nullptr);
    EXPECT_LE(d.first, 0x4010u);
    EXPECT_GE(d.last, 0x4010u);
    ram->control.setAccess(0x8000, 0x9000, pv::ACCESSTYPE_RW, pv::ACCESSMODE_DEVICE);
    EXPECT_FALSE(gen->requestDMI(true, pv::TransactionAttributes(), ace, 0x8010, &d));
    EXPECT_EQ(d.pointer, nullptr);
}

} // namespace

namespace {

const pv::BusNode* nodeNamed(const std::string& name) {
    pv::BusMapSingleton& map = pv::BusMapSingleton::instance();
    for (size_t i = 0; i < map.getNodeCount(); ++i)
        if (map.getNode(i)->getName() == name)
            return map.getNode(i);
    return nullptr;
}

TEST(BusMaster, DiscoveryWalksDecodersAndMappersWithTheirRanges) {
    pv::BusMaster master("sys.cpu.master", nullptr);
    pv::BusDecoder decoder("sys.decoder");
    pv::DEVudMapper mapper("sys.smmu.mapper", nullptr, zt::Params(), 1);
    std::unique_ptr<pv::BusSlave> ram(pv::createBusSlave("sys.ram.slave", nullptr, 0x1000, 3));
    ram->control.setAccess(0, kTop, pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
    master.devud_m.connect(decoder.devud_s);
    static_cast<pv::Bus*>(decoder.mapRange(0x10000, 0x1FFFF, 0x4000, 0x4FFF))->connect(mapper.devud_s);
    mapper.devud_m[0]->connect(ram->devud_s);

    EXPECT_TRUE(master.handleDiscoveryRequest(pv::BusMapSingleton::kDiscover, nullptr));
    const pv::BusNode* d = nodeNamed("sys.decoder");
    const pv::BusNode* m = nodeNamed("sys.smmu");
    const pv::BusNode* r = nodeNamed("sys.ram");
    ASSERT_NE(d, nullptr);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(d->getNodeType(), pv::BusNode::kDecoder);
    EXPECT_EQ(m->getNodeType(), pv::BusNode::kMapper);
    ASSERT_EQ(d->getDownstreamEdgeCount(), 1u);
    EXPECT_EQ(d->getDownstreamSlave(0), m);
    ASSERT_EQ(m->getUpstreamEdgeCount(), 1u);
    const pv::BusEdge* edge = m->getUpstreamEdge(0);
    EXPECT_EQ(edge->rangeBase, 0x10000u);
    EXPECT_EQ(edge->rangeEnd, 0x20000u);
    EXPECT_EQ(edge->remapBase, 0x4000u);
    EXPECT_EQ(m->getDownstreamSlave(0), r);
    // The probe left no channel behind: accesses route normally afterwards.
    uint32_t v;
    EXPECT_TRUE(master.createTransactionGenerator()->read32(0x10000, &v));
}

} // namespace
