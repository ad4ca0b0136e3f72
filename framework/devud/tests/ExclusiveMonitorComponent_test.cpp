#include "framework/devud/ExclusiveMonitorComponent.h"

#include "framework/component/EngineCheckpoint.h"
#include "framework/component/tests/CheckpointTestSupport.h"
#include "framework/devud/BusSlave.h"
#include "framework/devud/tests/TestMaster.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using pv::Tx_Result;
using A = pv::TransactionAttributes;

struct PulseCounter : zt::Signal {
    int sets = 0, clears = 0;
    PulseCounter() {
        setValue.bind(this, [](void* self, zt::Signal::State s) {
            auto* c = static_cast<PulseCounter*>(self);
            (s == zt::Signal::Set ? c->sets : c->clears)++;
        });
    }
};

// A device behind the monitor that records the attributes of the writes it sees.
struct Recorder {
    pv::Device device;
    uint32_t lastWriteAttributes = 0;
    int writes = 0;
    Recorder() {
        device.write.bind(this, [](void* self, pv::WriteTransaction tx) {
            auto* r = static_cast<Recorder*>(self);
            r->lastWriteAttributes = tx.attributes ? tx.attributes->attributes : 0;
            ++r->writes;
            return Tx_Result::OK;
        });
        device.read.bind(this, [](void*, pv::ReadTransaction) { return Tx_Result::OK; });
    }
};

struct ComponentBench {
    std::unique_ptr<pv::DEVudExclusiveMonitor> monitor;
    std::unique_ptr<pv::BusSlave> slave{pv::createBusSlave("slave", nullptr, 0, 3)};
    Recorder device;
    PulseCounter pulses;
    pv::testing::TestMaster master;

    explicit ComponentBench(zt::Params params = {}) {
        std::unique_ptr<pv::DEVudExclusiveMonitorFactory> f(pv::createDEVudExclusiveMonitorFactory());
        monitor.reset(static_cast<pv::DEVudExclusiveMonitor*>(f->instantiate("monitor", nullptr, params)));
        slave->control.setAccess(0, ~uint64_t(0), pv::ACCESSTYPE_RW, pv::ACCESSMODE_DEVICE);
        slave->device.connect(device.device);
        master.port.connect(monitor->devud_s);
        monitor->devud_m.connect(slave->devud_s);
        monitor->excl_cleared.connect(pulses);
    }
    Tx_Result access(bool write, uint32_t master_id, uint64_t address, bool exclusive = true) {
        pv::testing::TestMaster::Access a;
        a.attributes.master_id = master_id;
        a.attributes.attributes = A::kNonSecure | (exclusive ? uint32_t(A::kExclusive) : 0u);
        uint32_t v = 0;
        return write ? master.writeRaw(address, &v, a) : master.readRaw(address, &v, a);
    }
    uint64_t reg(uint32_t id) {
        uint64_t v = 0xDEAD;
        EXPECT_EQ(vuruvi::DOVI_STATUS_OK, monitor->debugView()->RegisterRead(id, &v, false));
        return v;
    }
};

TEST(DEVudExclusiveMonitor, PairThroughThePortsPulsesOnce) {
    ComponentBench b;
    EXPECT_EQ(Tx_Result::OK, b.access(false, 3, 0x1000));
    EXPECT_EQ(Tx_Result::OK, b.access(true, 3, 0x1000));
    EXPECT_EQ(1, b.pulses.sets);
    EXPECT_EQ(1, b.pulses.clears);
    // Downstream the store is an ordinary one.
    EXPECT_EQ(0u, b.device.lastWriteAttributes & A::kExclusive);
    EXPECT_EQ(Tx_Result::EXABORT, b.access(true, 3, 0x1000));
    EXPECT_EQ(1, b.device.writes);
}

struct EventLog : zt::EventSourceBase::Consumer {
    std::vector<std::vector<std::string>> events;
    void onEvent(const zt::EventSourceBase&, const std::vector<std::string>& values) override {
        events.push_back(values);
    }
};

TEST(DEVudExclusiveMonitor, TracesMonitorChangesAndObservedTransactions) {
    ComponentBench b;
    EventLog changes, transactions;
    b.monitor->traces().global.addConsumer(&changes);
    b.monitor->traces().transaction.addConsumer(&transactions);
    b.access(false, 3, 0x1000);
    b.access(true, 3, 0x1000);
    ASSERT_EQ(2u, changes.events.size());
    // MASTER_ID, STATE, PADDR, NS, SIZE, WIDTH, TRIGGER
    EXPECT_EQ((std::vector<std::string>{"3", "1", "4096", "1", "1", "4", "9"}), changes.events[0]);
    EXPECT_EQ("0", changes.events[1][1]);
    EXPECT_EQ("0", changes.events[1][6]);
    ASSERT_EQ(2u, transactions.events.size());
    EXPECT_EQ("0", transactions.events[0][0]); // LDREX
    EXPECT_EQ("1", transactions.events[1][0]); // STREX
    EXPECT_EQ("1", transactions.events[1][6]); // EXOKAY
    b.monitor->traces().global.removeConsumer(&changes);
    b.monitor->traces().transaction.removeConsumer(&transactions);
}

TEST(DEVudExclusiveMonitor, DisabledPassesExclusiveStoresThrough) {
    zt::Params p;
    p["enable_component"] = "false";
    ComponentBench b(p);
    EXPECT_EQ(Tx_Result::OK, b.access(true, 3, 0x1000));
    EXPECT_EQ(1, b.device.writes);
    EXPECT_NE(0u, b.device.lastWriteAttributes & A::kExclusive);
}

TEST(DEVudExclusiveMonitor, DebugRegistersReadTheMonitors) {
    zt::Params p;
    p["log2_granule_size"] = "11";
    ComponentBench b(p);
    ASSERT_EQ(8u * 5, b.monitor->debugView()->registerMap().size() - 2 * 8); // plus two fields per monitor
    b.access(false, 7, 0x1234);
    // Monitor 0: master id, state, address, secure state, extent.
    EXPECT_EQ(7u, b.reg(0));
    EXPECT_EQ(1u, b.reg(1));
    EXPECT_EQ(0x1000u, b.reg(2));
    EXPECT_EQ(1u, b.reg(3));
    EXPECT_EQ(2048u, b.reg(4));
    EXPECT_EQ(0u, b.reg(5 + 1)); // monitor 1 is Open
}

TEST(DEVudExclusiveMonitor, ResetOpensEveryMonitorWithOnePulseEach) {
    ComponentBench b;
    b.access(false, 1, 0x1000);
    b.access(false, 2, 0x2000);
    b.monitor->controlPort().reset(0);
    EXPECT_EQ(2, b.pulses.sets);
    EXPECT_FALSE(b.monitor->monitorModel()->isExclusive(0));
    EXPECT_FALSE(b.monitor->monitorModel()->isExclusive(1));
}

TEST(DEVudExclusiveMonitor, OutOfRangeParametersAreCappedAndReported) {
    struct Case {
        const char* monitors;
        const char* granule;
        uint32_t expectedMonitors;
        uint32_t expectedLog2;
    } cases[] = {{"0", "0", 1, 0}, {"4294967295", "0", pv::ExclusiveMonitor::Configuration::kMaxMonitors, 0},
                 {"8", "40", 8, 11}};
    for (const Case& c : cases) {
        zt::Params p;
        p["number_of_monitors"] = c.monitors;
        p["log2_granule_size"] = c.granule;
        ::testing::internal::CaptureStdout();
        ComponentBench b(p);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, out.find("WARNING: ")) << out;
        const auto& config = b.monitor->monitorModel()->configuration();
        EXPECT_EQ(c.expectedMonitors, config.number_of_monitors);
        EXPECT_EQ(c.expectedLog2, config.log2_granule_size);
        EXPECT_EQ(Tx_Result::OK, b.access(false, 1, 0x1000));
        EXPECT_EQ(Tx_Result::OK, b.access(false, 2, 0x2000));
    }
}

// The engine saves a whole simulation by asking every debug target for this interface.
cp::CheckpointInterface* checkpointOf(pv::DEVudExclusiveMonitor& monitor) {
    return static_cast<cp::CheckpointInterface*>(
        monitor.debugView()->ObtainInterface(cp::CheckpointInterface::IFNAME(), 0, nullptr));
}

TEST(DEVudExclusiveMonitor, CheckpointInterfaceRoundTripsReservations) {
    cptest::TempDir dir;
    {
        ComponentBench saved;
        ASSERT_EQ(Tx_Result::OK, saved.access(false, 3, 0x1000));
        ASSERT_EQ(Tx_Result::OK, saved.access(false, 5, 0x2000));
        cp::CheckpointInterface* checkpoint = checkpointOf(*saved.monitor);
        ASSERT_NE(nullptr, checkpoint);
        viz::VIZStreamInterface streams(dir.path(), "monitor");
        ASSERT_TRUE(checkpoint->save(&streams));
    }
    ComponentBench restored;
    viz::VIZStreamInterface streams(dir.path(), "monitor");
    ASSERT_TRUE(checkpointOf(*restored.monitor)->restore(&streams));
    EXPECT_EQ(3u, restored.reg(0));
    EXPECT_EQ(1u, restored.reg(1));
    EXPECT_EQ(0x1000u, restored.reg(2));
    EXPECT_EQ(5u, restored.reg(5 + 0));
    EXPECT_EQ(0x2000u, restored.reg(5 + 2));
    // The restored reservations decide the stores that follow.
    EXPECT_EQ(Tx_Result::OK, restored.access(true, 3, 0x1000));
    EXPECT_EQ(Tx_Result::OK, restored.access(true, 5, 0x2000));
    EXPECT_EQ(Tx_Result::EXABORT, restored.access(true, 5, 0x2000));
}

TEST(DEVudExclusiveMonitor, FactoryPublishesTheTargetAndItsElevenParameters) {
    std::unique_ptr<pv::DEVudExclusiveMonitorFactory> f(pv::createDEVudExclusiveMonitorFactory());
    ASSERT_EQ(1u, f->getNumberOfTargetInfos());
    const zt::ComponentFactory::TargetEntry* entry = f->lookupTargetInfo("");
    ASSERT_NE(nullptr, entry);
    EXPECT_STREQ("DEVudExclusiveMonitor", entry->targetInfo->targetName);
    EXPECT_STREQ("Global exclusive monitor", entry->targetInfo->description);
    EXPECT_STREQ("Bus", entry->targetInfo->componentType);
    ASSERT_EQ(11u, entry->parameterCount);
    EXPECT_STREQ("enable_component", entry->parameterInfos[0].name);
    EXPECT_STREQ("monitor_access_level", entry->parameterInfos[10].name);
    EXPECT_EQ(10u, entry->parameterInfos[10].id);
}

} // namespace
