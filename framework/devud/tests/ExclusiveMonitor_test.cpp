#include "framework/devud/ExclusiveMonitor.h"

#include "framework/component/JSONSerialization.h"
#include "framework/devud/BusMapper.h"
#include "framework/devud/BusSlave.h"
#include "framework/devud/tests/TestMaster.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using pv::Tx_Result;
using namespace pv::ExclusiveMonitor;
using A = pv::TransactionAttributes;

struct Recorder : ExternalInterface, TraceSink {
    std::vector<Trigger> triggers;
    std::vector<std::pair<TransactionType, uint8_t>> transactions;
    std::vector<uint32_t> clearedMasters;
    void monitorCleared(uint32_t master, uint64_t, uint32_t, bool, bool) override { clearedMasters.push_back(master); }
    void globalMonitor(uint32_t, bool, uint64_t, bool, uint16_t, uint16_t, Trigger t) override { triggers.push_back(t); }
    void monitorTransaction(TransactionType type, uint32_t, bool, uint64_t, uint16_t, uint64_t, uint8_t r) override {
        transactions.push_back({type, r});
    }
};

struct Controller {
    pv::DEVudMapperControl port;
    Impl* monitor = nullptr;
    Controller() {
        port.remap.bind(this, [](void* self, pv::RemapRequest& r) {
            static_cast<Controller*>(self)->monitor->hookTransaction(r);
            return 0u;
        });
    }
};

// Two masters -> mapper whose controller hands every request to the monitor -> memory.
struct MonitorBench {
    Configuration config;
    Recorder recorder;
    std::unique_ptr<Impl> monitor;
    zt::Params params;
    std::unique_ptr<pv::DEVudMapper> mapper;
    std::unique_ptr<pv::BusSlave> memory{pv::createBusSlave("memory", nullptr, 0, 3)};
    Controller controller;
    pv::testing::TestMaster masters[2];

    void build() {
        monitor = Impl::create(config, &recorder);
        ASSERT_TRUE(monitor);
        monitor->setTraceSink(&recorder);
        controller.monitor = monitor.get();
        memory->control.setAccess(0, ~uint64_t(0), pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
        mapper = std::make_unique<pv::DEVudMapper>("mapper", nullptr, params, 1);
        for (auto& m : masters)
            m.port.connect(mapper->devud_s);
        mapper->devud_m[0]->connect(memory->devud_s);
        mapper->control.connect(controller.port);
    }
    static pv::testing::TestMaster::Access access(uint32_t master, bool exclusive, bool nonSecure = true,
                                                  uint32_t width = 4) {
        pv::testing::TestMaster::Access a;
        a.width = width;
        a.attributes.master_id = master;
        a.attributes.attributes = (exclusive ? uint32_t(A::kExclusive) : 0u) | (nonSecure ? uint32_t(A::kNonSecure) : 0u);
        return a;
    }
    pv::testing::TestMaster& by(uint32_t master) { return masters[master & 1]; }
    Tx_Result ldrex(uint32_t master, uint64_t address, bool ns = true, uint32_t width = 4) {
        uint64_t v = 0;
        return by(master).readRaw(address, &v, access(master, true, ns, width));
    }
    Tx_Result strex(uint32_t master, uint64_t address, uint32_t value, bool ns = true) {
        return by(master).writeRaw(address, &value, access(master, true, ns));
    }
    Tx_Result store(uint32_t master, uint64_t address, uint32_t value, bool ns = true, uint32_t width = 4) {
        return by(master).writeRaw(address, &value, access(master, false, ns, width));
    }
    uint32_t peek(uint64_t address) {
        uint32_t v = 0;
        masters[0].readRaw(address, &v, access(9, false));
        return v;
    }
};

struct MonitorFixture : ::testing::Test, MonitorBench {};

TEST_F(MonitorFixture, ExclusivePairsByGranule) {
    struct Case {
        uint32_t log2Granule;
        uint64_t storeAt;
        bool clearOnMismatch;
        Tx_Result result;
        Trigger trigger;
        bool stillExclusive;
    } cases[] = {
        {0, 0x1000, true, Tx_Result::OK, ExclusiveStoreSuccess, false},
        {6, 0x103C, true, Tx_Result::OK, ExclusiveStoreSuccess, false},
        {6, 0x1040, true, Tx_Result::EXABORT, ExclusiveStoreFail, false},
        {6, 0x1040, false, Tx_Result::EXABORT, ExclusiveLoad, true},
    };
    for (const Case& c : cases) {

        MonitorBench f;
        f.config.setLog2GranuleSize(c.log2Granule);
        f.config.clear_on_stex_address_mismatch = c.clearOnMismatch;
        f.build();
        f.store(1, c.storeAt, 0x11111111);
        EXPECT_EQ(Tx_Result::OK, f.ldrex(1, 0x1000));
        EXPECT_EQ(c.result, f.strex(1, c.storeAt, 0xCAFEF00D));
        EXPECT_EQ(c.result == Tx_Result::OK ? 0xCAFEF00D : 0x11111111, f.peek(c.storeAt)) << c.storeAt;
        EXPECT_EQ(c.trigger, f.recorder.triggers.back());
        EXPECT_EQ(c.stillExclusive, f.monitor->isExclusive(0));
        ASSERT_EQ(2u, f.recorder.transactions.size());
        EXPECT_EQ(STREX, f.recorder.transactions[1].first);
        EXPECT_EQ(c.result == Tx_Result::OK ? 1 : 0, f.recorder.transactions[1].second);
    }
}

TEST_F(MonitorFixture, StoreWithoutReservationFails) {
    build();
    EXPECT_EQ(Tx_Result::EXABORT, strex(1, 0x1000, 5));
    EXPECT_EQ(0u, peek(0x1000));
}

TEST_F(MonitorFixture, AnotherMastersStoreClearsTheGranule) {
    config.setLog2GranuleSize(6);
    build();
    ASSERT_EQ(Tx_Result::OK, ldrex(1, 0x1000));
    store(2, 0x1040, 1); // next granule
    EXPECT_TRUE(monitor->isExclusive(0));
    store(1, 0x1000, 1); // own store keeps it by default
    EXPECT_TRUE(monitor->isExclusive(0));
    store(2, 0x103F, 1, true, 1);
    EXPECT_FALSE(monitor->isExclusive(0));
    EXPECT_EQ(StoreOther, recorder.triggers.back());
    EXPECT_EQ(Tx_Result::EXABORT, strex(1, 0x1000, 7));
}

TEST_F(MonitorFixture, SecurityStateMustMatch) {
    for (bool match : {true, false}) {
        MonitorBench f;
        f.config.match_secure_state = match;
        f.build();
        ASSERT_EQ(Tx_Result::OK, f.ldrex(1, 0x2000, false));
        f.store(2, 0x2000, 1, true);
        EXPECT_EQ(match, f.monitor->isExclusive(0));
        EXPECT_EQ(match ? 1u : 2u, f.recorder.transactions.size());
    }
}

TEST_F(MonitorFixture, WidthRulesForOrdinaryStores) {
    struct Case {
        bool applyToStores;
        bool cleared;
    } cases[] = {{false, true}, {true, false}};
    for (const Case& c : cases) {
        MonitorBench f;
        f.config.match_access_width = true;
        f.config.apply_access_width_criteria_to_non_excl_stores = c.applyToStores;
        f.build();
        ASSERT_EQ(Tx_Result::OK, f.ldrex(1, 0x3000));
        f.store(2, 0x3000, 1, true, 1);
        EXPECT_EQ(!c.cleared, f.monitor->isExclusive(0));
    }
}

TEST_F(MonitorFixture, ArmingDropsOtherMastersDirectAccessToThePage) {
    build();
    uint32_t v = 0;
    auto a = access(2, false);
    a.wantDmi = true;
    masters[0].writeRaw(0x4000, &v, a);
    ASSERT_TRUE(masters[0].writes.invalidated.empty());
    ASSERT_EQ(Tx_Result::OK, ldrex(1, 0x4010));
    ASSERT_FALSE(masters[0].writes.invalidated.empty());
    EXPECT_EQ(0x4010u, masters[0].writes.invalidated.back().first);
}

TEST(ExclusiveMonitorModel, EvictsTheOldestSlotAndReArmsAMastersOwn) {
    Recorder r;
    Configuration config;
    auto m = Impl::create(config, &r);
    m->setTraceSink(&r);
    for (uint32_t master = 0; master < 10; ++master)
        m->armMonitor(m->findMonitorForLoad(master), master, 1, 0x100 * master, 2, 0x100 * master, 0);
    EXPECT_EQ(8u, m->getMasterId(0));
    EXPECT_EQ(9u, m->getMasterId(1));
    EXPECT_EQ(2u, m->getMasterId(2));
    EXPECT_EQ((std::vector<uint32_t>{0, 1}), r.clearedMasters);
    // Master 5 re-arms its own slot.
    m->armMonitor(m->findMonitorForLoad(5), 5, 1, 0x9000, 2, 0x9000, 0);
    EXPECT_EQ(0x9000u, m->getAddress(5));
    EXPECT_EQ(2u, r.clearedMasters.size());
    m->resetMonitors();
    EXPECT_EQ(0u, m->usedCount());
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_FALSE(m->isExclusive(i));
}

TEST(ExclusiveMonitorModel, FarAtomicsClearByMaster) {
    for (bool sameMasterClears : {true, false}) {
        Configuration config;
        config.clear_on_atomic_from_same_master = sameMasterClears;
        auto m = Impl::create(config, nullptr);
        m->armMonitor(m->findMonitorForLoad(1), 1, 1, 0x1000, 2, 0x1000, 0);
        m->clearOnFarAtomic(1, 0x1000, 1, 2);
        EXPECT_EQ(!sameMasterClears, m->isExclusive(0));
        m->clearOnFarAtomic(2, 0x1000, 1, 3);
        EXPECT_FALSE(m->isExclusive(0));
    }
}

TEST(ExclusiveMonitorModel, OutOfRangeConfigurationIsBroughtIntoRange) {
    struct Case {
        uint32_t monitors;
        uint32_t log2Granule;
        uint32_t expectedMonitors;
        uint64_t expectedMask;
        bool reported;
    } cases[] = {
        {0, 0, 1, ~uint64_t(0), true},
        {0xFFFFFFFF, 0, Configuration::kMaxMonitors, ~uint64_t(0), true},
        {8, 200, 8, 0, true},
        {8, 12, 8, ~uint64_t(0xFFF), false},
    };
    for (const Case& c : cases) {
        Configuration config;
        config.number_of_monitors = c.monitors;
        config.setLog2GranuleSize(c.log2Granule);
        Configuration checked = config;
        EXPECT_EQ(c.reported, !checked.enforceRanges().empty());
        auto m = Impl::create(config, nullptr);
        ASSERT_TRUE(m);
        EXPECT_EQ(c.expectedMonitors, m->configuration().number_of_monitors);
        EXPECT_EQ(c.expectedMask, m->configuration().granule_mask);
        // A load with one monitor must still find a slot (evicting rather than dividing by zero).
        m->armMonitor(m->findMonitorForLoad(1), 1, 0, 0, 2, 0, 0);
        m->armMonitor(m->findMonitorForLoad(2), 2, 0, 0, 2, 0, 0);
        EXPECT_TRUE(m->isExclusive(0));
        EXPECT_FALSE(m->isExclusive(c.expectedMonitors));
    }
}

struct Messages : cp::SerializationInterface::Callback {
    std::vector<std::string> texts;
    void message(const char* text) override { texts.push_back(text); }
};

zt::JSONValue save(Impl& m) {
    Messages messages;
    cp::JSONSerialization<0> ser(&messages);
    m.serialize(&ser);
    return ser.document();
}

std::vector<std::string> restore(Impl& m, const zt::JSONValue& document) {
    Messages messages;
    cp::JSONSerialization<1> ser(&messages, document);
    m.serialize(&ser);
    return messages.texts;
}

TEST(ExclusiveMonitorCheckpoint, RoundTripsAndRestoresOpenSlotsAsOpen) {
    Configuration config;
    auto saved = Impl::create(config, nullptr);
    saved->armMonitor(saved->findMonitorForLoad(3), 3, 3, 0x8000, 3, 0x8000, 0);
    const zt::JSONValue document = save(*saved);

    auto restored = Impl::create(config, nullptr);
    // Reservations from before the restore must not survive in slots saved as Open.
    restored->armMonitor(restored->entry(0), 7, 0, 0x100, 2, 0x100, 0);
    restored->armMonitor(restored->entry(4), 7, 0, 0x200, 2, 0x200, 0);
    EXPECT_TRUE(restore(*restored, document).empty());
    EXPECT_TRUE(restored->isExclusive(0));
    EXPECT_EQ(3u, restored->getMasterId(0));
    EXPECT_EQ(0x8000u, restored->getAddress(0));
    EXPECT_TRUE(restored->isNonSecure(0));
    EXPECT_TRUE(restored->isNse(0));
    EXPECT_FALSE(restored->isExclusive(4));
    EXPECT_EQ(1u, restored->usedCount());
    EXPECT_TRUE(restored->exclusiveStore(3, 0x8000, 3, 3));
    EXPECT_FALSE(restored->exclusiveStore(7, 0x200, 0, 2));
}

TEST(ExclusiveMonitorCheckpoint, DifferentTableSizeWarnsAndRestoresThePrefix) {
    Configuration small;
    small.number_of_monitors = 4;
    auto saved = Impl::create(small, nullptr);
    saved->armMonitor(saved->entry(3), 1, 1, 0x40, 2, 0x40, 0);
    Configuration config;
    auto restored = Impl::create(config, nullptr);
    const auto messages = restore(*restored, save(*saved));
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("Warning: Monitor configured for 8 monitors, but 4 found in checkpoint. Restoring first 4 monitors.",
              messages[0]);
    EXPECT_TRUE(restored->isExclusive(3));
    EXPECT_EQ(4u, restored->usedCount());
}

// The eviction cursor from a file indexes the table on the next exclusive load.
TEST(ExclusiveMonitorCheckpoint, AnEvictionCursorBeyondTheTableIsRefused) {
    Configuration one;
    one.number_of_monitors = 1;
    auto saved = Impl::create(one, nullptr);
    zt::JSONValue document = save(*saved);
    document["impl"]["next_evict_id"] = zt::JSONValue(5);
    auto restored = Impl::create(one, nullptr);
    try {
        restore(*restored, document);
        FAIL() << "the cursor was accepted";
    } catch (const zt::JSONValue::SerializationException& e) {
        EXPECT_STREQ("Exclusive monitor checkpoint: next_evict_id 5 does not fit the 1 configured monitors", e.what());
    }
    // The model kept its own cursor: loads of two masters evict within the table.
    restored->armMonitor(restored->findMonitorForLoad(1), 1, 0, 0, 2, 0, 0);
    restored->armMonitor(restored->findMonitorForLoad(2), 2, 0, 0, 2, 0, 0);
    EXPECT_EQ(2u, restored->getMasterId(0));
}

TEST(ExclusiveMonitorModel, DebugViewOutOfRangeReadsZero) {
    auto m = Impl::create(Configuration(), nullptr);
    m->armMonitor(m->entry(7), 4, 1, 0x10, 2, 0x10, 0);
    DebugInterface& d = *m->getDebugInterface();
    EXPECT_EQ(0x10u, d.getAddress(7));
    EXPECT_EQ(4u, d.getMasterId(7));
    EXPECT_EQ(0u, d.getAddress(8));
    EXPECT_FALSE(d.isExclusive(8));
    EXPECT_FALSE(d.isNonSecure(100));
}

} // namespace
