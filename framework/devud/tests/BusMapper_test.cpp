#include "framework/devud/BusMapper.h"
#include "framework/devud/BusMaster.h"
#include "framework/devud/BusSlave.h"
#include "framework/devud/tests/TestMaster.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using pv::Tx_Result;
constexpr uint64_t kTop = ~uint64_t(0);

std::unique_ptr<pv::BusSlave> memory(const char* name, uint32_t fill) {
    std::unique_ptr<pv::BusSlave> slave(pv::createBusSlave(name, nullptr, 0, 3));
    slave->control.setAccess(0, kTop, pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
    slave->control.setFillPattern(fill, fill);
    return slave;
}

// The controlling device: counts remap calls and answers through a function.
struct Device {
    pv::DEVudMapperControl port;
    int calls = 0;
    std::function<uint32_t(pv::RemapRequest&)> answer = [](pv::RemapRequest&) { return 0u; };
    Device() {
        port.remap.bind(this, [](void* self, pv::RemapRequest& r) {
            auto* d = static_cast<Device*>(self);
            ++d->calls;
            return d->answer(r);
        });
    }
};

using MapChanges = pv::testing::MapChangeRecorder;

// master -> mapper (2 outputs) -> two memories filled with 0xA0.. and 0xB0..
struct MapperFixture : ::testing::Test {
    zt::Params params;
    pv::BusMaster master{"master", nullptr};
    std::unique_ptr<pv::DEVudMapper> mapper;
    std::unique_ptr<pv::BusSlave> a = memory("a", 0xA0A0A0A0), b = memory("b", 0xB0B0B0B0);
    Device device;
    pv::TransactionGenerator* gen = nullptr;

    void build(uint32_t outputs = 2, bool bindRemap = true) {
        mapper = std::make_unique<pv::DEVudMapper>("mapper", nullptr, params, outputs);
        master.devud_m.connect(mapper->devud_s);
        mapper->devud_m[0]->connect(a->devud_s);
        if (outputs > 1)
            mapper->devud_m[1]->connect(b->devud_s);
        if (bindRemap)
            mapper->control.connect(device.port);
        gen = master.createTransactionGenerator();
    }
    uint32_t read32(uint64_t address, bool* ok = nullptr) {
        uint32_t v = 0;
        const bool r = gen->read32(address, &v);
        if (ok)
            *ok = r;
        return v;
    }
};

TEST_F(MapperFixture, AsksOncePerPageUntilDecisionsAreRevoked) {
    params["handling_of_upstream_busmapchanged"] = "use_remapdecisiongroup";
    build();
    device.answer = [](pv::RemapRequest& r) { return r.address >= 0x2000 ? 1u : 0u; };
    EXPECT_EQ(read32(0x1000), 0xA0A0A0A0u);
    EXPECT_EQ(read32(0x1004), 0xA0A0A0A0u);
    EXPECT_EQ(read32(0x1FFC), 0xA0A0A0A0u);
    EXPECT_EQ(device.calls, 1);
    EXPECT_EQ(read32(0x2000), 0xB0B0B0B0u);
    EXPECT_EQ(device.calls, 2);
    // A map change below revokes every decision: the device is asked again.
    MapChanges below;
    mapper->devud_m[0]->connect(below);
    below.busMapChanged(0, 0x1000);
    read32(0x1000);
    read32(0x2000);
    EXPECT_EQ(device.calls, 4);
}

TEST_F(MapperFixture, ADevicesOwnGroupRevokesItsDecisions) {
    build();
    pv::RemapDecisionGroup group;
    uint32_t output = 0;
    device.answer = [&](pv::RemapRequest& r) {
        r.addDecisionGroup(&group);
        return output;
    };
    EXPECT_EQ(read32(0x1000), 0xA0A0A0A0u);
    EXPECT_EQ(read32(0x1004), 0xA0A0A0A0u);
    EXPECT_EQ(device.calls, 1);
    // Reprogrammed: routes decided before are asked for again and go where the device now says.
    output = 1;
    group.revokeDecisions();
    EXPECT_EQ(read32(0x1008), 0xB0B0B0B0u);
    EXPECT_EQ(device.calls, 2);
}

TEST_F(MapperFixture, SpecialAnswersAndUnconnectedOutputs) {
    struct Case {
        uint32_t answer;
        bool ok;
        uint32_t value;
    } cases[] = {
        {pv::PVBUSMAPPER_IGNORE, true, 0},
        {pv::PVBUSMAPPER_ABORT, false, 0},
        {2, false, 0}, // one past the last output
        {1, true, 0xB0B0B0B0},
    };
    build();
    uint64_t page = 0x10000;
    for (const Case& c : cases) {
        device.answer = [&](pv::RemapRequest&) { return c.answer; };
        bool ok = !c.ok;
        EXPECT_EQ(read32(page, &ok), c.value) << c.answer;
        EXPECT_EQ(ok, c.ok) << c.answer;
        // Ignored writes store nothing.
        const uint32_t v = 0x1234;
        EXPECT_EQ(gen->write32(page, &v), c.ok) << c.answer;
        page += 0x1000;
    }
    mapper->devud_m[1]->disconnectPeer(b->devud_s);
    device.answer = [](pv::RemapRequest&) { return 1u; };
    bool ok = true;
    read32(page, &ok);
    EXPECT_FALSE(ok);
}

TEST_F(MapperFixture, WithoutAControllerEveryChannelGoesToOutputZero) {
    build(2, false);
    EXPECT_EQ(read32(0x5000), 0xA0A0A0A0u);
}

TEST_F(MapperFixture, DevicesTranslatePagesAndMayAnswerAccessesThemselves) {
    build();
    device.answer = [](pv::RemapRequest& r) {
        if (r.address >= 0x9000) {
            pv::ReadTransaction tx = r.getReadTransaction();
            tx.setReturnData32(0x600D);
            r.completeTransaction(Tx_Result::OK);
            return 0u;
        }
        r.remapPageBase = 0x7000;
        return 0u;
    };
    const uint32_t v = 0x77;
    ASSERT_TRUE(gen->write32(0x7004, &v)); // the write of page 0x7000 lands on 0x7000 too
    EXPECT_EQ(read32(0x3004), 0x77u);
    EXPECT_EQ(read32(0x9000), 0x600Du);
    // A completed access leaves no route: the device answers again.
    const int before = device.calls;
    EXPECT_EQ(read32(0x9000), 0x600Du);
    EXPECT_EQ(device.calls, before + 1);
}

// A master whose port records map changes, before a one-output mapper.
struct RecordingMaster {
    pv::testing::TestMaster master;
    std::vector<std::pair<uint64_t, uint64_t>> seen;
    RecordingMaster() {
        master.port.busMapChanged.bind(this, [](void* self, uint64_t base, uint64_t size) {
            static_cast<RecordingMaster*>(self)->seen.push_back({base, size});
        });
    }
};

TEST(BusMapper, MapChangesGoUpstreamOnceAndWholeAfterARemap) {
    RecordingMaster up;
    pv::DEVudMapper m("m", nullptr, zt::Params(), 1);
    up.master.port.connect(m.devud_s);
    MapChanges below;
    m.devud_m[0]->connect(below);
    Device device;
    device.answer = [](pv::RemapRequest& r) {
        r.remapPageBase = 0x40000;
        return 0u;
    };
    m.control.connect(device.port);

    below.busMapChanged(0x4000, 0x1000);
    up.master.read<uint32_t>(0x1000);
    below.busMapChanged(0x4000, 0x1000);
    below.busMapChanged(0x4000, 0x1000);
    m.control.sendAllBusMapChangingToUpstreamPort(1);
    m.control.sendAllBusMapChangingToUpstreamPort(0);
    const std::vector<std::pair<uint64_t, uint64_t>> expected{
        {0x4000, 0x1000}, {0, kTop}, {0x4000, 0x1000}, {0, kTop}};
    EXPECT_EQ(up.seen, expected);
}

TEST(BusMapper, DecisionGroupModeNeverTellsUpstream) {
    RecordingMaster up;
    zt::Params params;
    params["handling_of_upstream_busmapchanged"] = "use_remapdecisiongroup";
    pv::DEVudMapper m("m", nullptr, params, 1);
    up.master.port.connect(m.devud_s);
    MapChanges below;
    m.devud_m[0]->connect(below);
    below.busMapChanged(0, 0x1000);
    m.control.allBusMapChanging();
    EXPECT_TRUE(up.seen.empty());
}

TEST(BusMapper, PublishedOutputForms) {
    struct Case {
        pv::DEVudMapperFactory* (*create)();
        uint32_t outputs;
    } cases[] = {{pv::createDEVudModifierFactory, 1},
                 {pv::createDEVudModifierx2Factory, 2},
                 {pv::createDEVudMapperFactory, 64},
                 {pv::createDEVudMapper128Factory, 128},
                 {pv::createDEVudMapper256Factory, 256}};
    for (const Case& c : cases) {
        pv::DEVudMapperFactory* factory = c.create();
        std::unique_ptr<zt::ComponentBase> made(factory->instantiate("m", nullptr, zt::Params()));
        factory->release();
        auto& mapper = dynamic_cast<pv::DEVudMapper&>(*made);
        EXPECT_EQ(mapper.outputCount(), c.outputs);
        if (c.outputs == 1) {
            EXPECT_EQ(&mapper.findPort("devud_m"), mapper.devud_m[0].get());
        } else {
            EXPECT_EQ(&mapper.findPortElement("devud_m", 0), mapper.devud_m[0].get());
            EXPECT_EQ(&mapper.findPortElement("devud_m", c.outputs - 1), mapper.devud_m[c.outputs - 1].get());
        }
    }
}

TEST(BusMapperDeathTest, UnknownParameterValuesAreFatal) {
    struct Case {
        const char* name;
        const char* value;
    } cases[] = {{"handling_of_dvm_messages_from_upstream", "Forward"},
                 {"handling_of_upstream_snoop_requests", "drop"},
                 {"handling_of_upstream_busmapchanged", "handle"}};
    for (const Case& c : cases) {
        zt::Params params;
        params[c.name] = c.value;
        EXPECT_DEATH(pv::DEVudMapper("m", nullptr, params, 1), "") << c.name;
    }
}

// Sees every access of its routes and lets them continue.
struct Counter : pv::RemapTransactionIntermediary {
    int reads = 0, writes = 0;
    pv::Tx_Result read(uint64_t a, pv::TransactionPayload* p, pv::RemapContextTransactionGenerator* next) override {
        ++reads;
        return next->forward(a, p, false);
    }
    pv::Tx_Result write(uint64_t a, pv::TransactionPayload* p, pv::RemapContextTransactionGenerator* next) override {
        ++writes;
        return next->forward(a, p, false);
    }
};

TEST_F(MapperFixture, IntermediariesSeeEveryAccessOfTheirRoutes) {
    build();
    auto counter = std::make_unique<Counter>();
    device.answer = [&](pv::RemapRequest& r) {
        r.transactionIntermediary = counter.get();
        return 1u;
    };
    for (uint64_t a = 0x3000; a < 0x3010; a += 4)
        EXPECT_EQ(read32(a), 0xB0B0B0B0u);
    const uint32_t v = 5;
    EXPECT_TRUE(gen->write32(0x3000, &v));
    EXPECT_EQ(read32(0x3000), 5u);
    EXPECT_EQ(counter->reads, 5);
    EXPECT_EQ(counter->writes, 1);
    EXPECT_EQ(device.calls, 2);
    // Without its intermediary the route is gone: the device decides afresh.
    counter.reset();
    device.answer = [](pv::RemapRequest&) { return 0u; };
    EXPECT_EQ(read32(0x3000), 0xA0A0A0A0u);
    EXPECT_EQ(device.calls, 3);
}

TEST_F(MapperFixture, AnIntermediaryRouteThatKeepsItsPageAddressStaysOpen) {
    build();
    Counter counter;
    device.answer = [&](pv::RemapRequest& r) {
        r.transactionIntermediary = &counter;
        r.keepPageAddress = true;
        return 1u;
    };
    bool ok = false;
    EXPECT_EQ(read32(0x3000, &ok), 0xB0B0B0B0u);
    EXPECT_TRUE(ok);
    EXPECT_EQ(read32(0x3004, &ok), 0xB0B0B0B0u);
    EXPECT_TRUE(ok);
    EXPECT_EQ(counter.reads, 2);
}

} // namespace
