#include "framework/devud/BusSlaveDovi.h"

#include "framework/component/Banner.h"
#include "framework/component/ComponentFactory.h"
#include "framework/devud/FarAtomic.h"
#include "framework/devud/tests/EventRows.h"
#include "framework/devud/tests/TestMaster.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using pv::testing::TestMaster;
using Dovi = pv::BusSlave::BusSlave_Dovi;
constexpr uint64_t kTop = ~uint64_t(0);

struct Context : zt::SimulationContext {};

using Listener = pv::testing::EventRows;

// A slave made with a context, behind a test master, in memory mode everywhere.
struct DebugSlave : ::testing::Test {
    Context context;
    std::unique_ptr<pv::BusSlave> slave{pv::createBusSlave("top:mem", &context, 0, 4)};
    TestMaster master;
    zt::ZTControlProtocol engine;

    void SetUp() override {
        ASSERT_TRUE(master.port.connect(slave->devud_s));
        engine.connect(slave->findPort("$control"));
        slave->control.setAccess(0, kTop, pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
    }
    zt::DoviInterfaceMap targets() {
        zt::DoviInterfaceMap map;
        engine.populateDoviMap(map, "");
        return map;
    }
    vuruvi::Dovi* dovi() {
        const zt::DoviInterfaceMap map = targets();
        if (map.size() != 1)
            return nullptr;
        return static_cast<vuruvi::Dovi*>(
            map.begin()->second->ObtainInterface(vuruvi::Dovi::IFNAME(), 0, nullptr));
    }
    zt::EventSourceBase* source(const char* name) {
        auto* trace = static_cast<Zub::v1::ComponentTraceInterface*>(
            dovi()->ObtainInterface(Zub::v1::ComponentTraceInterface::IFNAME(), 2, nullptr));
        return static_cast<zt::EventSourceBase*>(trace->findTraceSource(name));
    }
    Listener& listen(const char* name) {
        listeners.push_back(std::make_unique<Listener>());
        zt::EventSourceBase* s = source(name);
        EXPECT_NE(nullptr, s) << name;
        if (s)
            s->addConsumer(listeners.back().get());
        return *listeners.back();
    }
    void farAtomic(uint64_t address, pv::FarAtomicRequest& request, uint32_t masterId, bool nonSecure) {
        pv::UserPayloadBase extension;
        TestMaster::Access a = TestMaster::farAtomic(extension, request);
        a.attributes.master_id = masterId;
        a.attributes.attributes = nonSecure ? uint64_t(pv::TransactionAttributes::kNonSecure) : 0;
        uint64_t unused[2] = {};
        master.readRaw(address, unused, a);
    }
    void enable(bool pv::slave_config_t::*flag) {
        pv::slave_config_t config;
        config.*flag = true;
        slave->control.configure(&config);
    }

    std::vector<std::unique_ptr<Listener>> listeners;
};

TEST_F(DebugSlave, IsATargetOfItsOwnWithNoRegistersOrMemory) {
    const zt::DoviInterfaceMap map = targets();
    ASSERT_EQ(1u, map.size());
    EXPECT_EQ("mem", map.begin()->first);
    vuruvi::Dovi* target = dovi();
    ASSERT_NE(nullptr, target);
    vuruvi::DoviTargetFeatures_t features;
    ASSERT_EQ(vuruvi::DOVI_STATUS_OK, target->DoviXfaceGetFeatures(&features));
    EXPECT_STREQ("DEVudSlave", features.targetName);
    EXPECT_EQ(zt::versionText(), features.targetVersion);
    EXPECT_EQ(0u, features.nrMemSpaces);
    EXPECT_EQ(0u, features.nrRegisterGroups);

    uint8_t byte = 0;
    uint32_t done = 0;
    vuruvi::DoviAddrComplete_t at;
    at.location.spaceId = 0;
    at.location.addr = 0x100;
    EXPECT_EQ(vuruvi::DOVI_STATUS_ArgNotSupported, target->DoviMemRead(at, 1, 1, &byte, &done, false));

    auto* trace = static_cast<Zub::v1::ComponentTraceInterface*>(
        target->ObtainInterface(Zub::v1::ComponentTraceInterface::IFNAME(), 2, nullptr));
    ASSERT_NE(nullptr, trace);
    EXPECT_STREQ("DEVudSlave", trace->getComponentTypeName());
    EXPECT_EQ(4u, trace->getNumberOfTraceSources());
}

TEST_F(DebugSlave, SourcesDeclareTheirNamesFieldsAndValueNames) {
    struct Field {
        const char* name;
        uint32_t kind;
        uint16_t size, maxSize;
        const char* description;
        std::vector<std::string> values = {};
    };
    struct Case {
        const char* name;
        const char* description;
        std::vector<Field> fields;
    };
    const Case cases[] = {
        {"ArchMsg.Warning.uninitialized_data_read",
         "Unwritten data read warning for ACCESSMODE_TRACKED_MEMORY.\nDISPLAY At %{PADDR:x}, %{WIDTH:d}bit read "
         "contains uninitialized bytes in position %{MASK:x}",
         {{"PADDR", 0, 8, 8, "Physical address"},
          {"WIDTH", 0, 1, 1, "Bit width of access"},
          {"MASK", 0, 8, 8, "Set bits indicate uninitialized data in bits [63:0]"},
          {"MASK2", 0, 8, 8, "Set bits indicate uninitialized data in bits [127:64]"}}},
        {"ArchMsg.Warning.unmonitored_exclusive_access",
         "Exclusive access to address not covered by an exclusive monitor.\nDISPLAY Exclusive %{NS:(|non-}secure "
         "%{DIRECTION:(write to|read from)} physical address %{PADDR:x} not covered by an exclusive monitor",
         {{"PADDR", 0, 8, 8, "Physical address"},
          {"NS", 2, 1, 1, "Transaction is Non-Secure"},
          {"DIRECTION", 3, 4, 4, "Access direction (read/write)", {"write", "read"}}}},
        {"ATOMIC_SLAVE_ACCESS",
         "Information on the atomic operation at slave side.",
         {{"MASTER", 0, 4, 4, "ID of master which initiated the transaction"},
          {"PADDR", 0, 8, 8, "Physical address"},
          {"NS", 2, 1, 1, "Transaction is Non-Secure"},
          {"OPERATION", 0, 4, 4, "Type of atomic operation"},
          {"ACCESS_RESULT", 3, 4, 4, "Result of atomic access", {"SUCCESS", "READ_FAIL", "WRITE_FAIL"}},
          {"OPERAND_VALUE", 0, 0, 16, "Incoming operand value provided by core"},
          {"COMPARE_VALUE", 0, 0, 16, "Value to be compared with memory by CAS"},
          {"LOAD_VALUE", 0, 0, 16, "Value to be loaded from memory as a result of atomic operation"},
          {"STORE_VALUE", 0, 0, 16, "Value to be stored to memory as a result of atomic operation"}}},
        {"DMI_BUS_SLAVE",
         "Information on DMI memory operations at slave side.",
         {{"DMI_OPERATION",
           3,
           4,
           4,
           "DMI Operation",
           {"CHANNEL_READ_ACCESS_READ", "CHANNEL_READ_ACCESS_WRITE", "CHANNEL_WRITE_ACCESS_READ",
            "CHANNEL_WRITE_ACCESS_WRITE", "CLEAR", "SET_STORAGE"}},
          {"ADDRESS", 0, 8, 8, "Adress of DMI operation"},
          {"SIZE", 0, 4, 4, "Size of DMI operation"},
          {"STORAGE", 0, 8, 8, "Storage pointer"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zt::EventSourceBase* s = source(c.name);
        ASSERT_NE(nullptr, s);
        EXPECT_STREQ(c.description, s->getDescription());
        ASSERT_EQ(c.fields.size(), s->getNumberOfFields());
        for (uint32_t i = 0; i < c.fields.size(); ++i) {
            const Field& f = c.fields[i];
            const Zub::v1::EventFieldType* field = s->getFieldByIndex(i);
            EXPECT_STREQ(f.name, field->getName());
            EXPECT_STREQ(f.description, field->getDescription()) << f.name;
            EXPECT_EQ(f.kind, field->getType()) << f.name;
            EXPECT_EQ(f.size, field->getSize()) << f.name;
            EXPECT_EQ(f.maxSize, field->getMaxSize()) << f.name;
            ASSERT_EQ(f.values.size(), field->getNumberOfEnumElements()) << f.name;
            for (uint32_t v = 0; v < f.values.size(); ++v)
                EXPECT_EQ(f.values[v], field->lookupEnum(v)) << f.name;
        }
    }
}

TEST_F(DebugSlave, UninitialisedReadsReportTheUnwrittenBytesAsMasks) {
    Listener& events = listen("ArchMsg.Warning.uninitialized_data_read");
    enable(&pv::slave_config_t::trackedMemory);
    master.write<uint8_t>(0x100, 1);
    master.write<uint8_t>(0x102, 1);
    master.read<uint32_t>(0x100);
    uint8_t wide[16] = {};
    TestMaster::Access a;
    a.width = 16;
    master.writeRaw(0x200, wide, a);
    master.write<uint64_t>(0x300, 0);
    master.write<uint32_t>(0x308, 0);
    master.write<uint16_t>(0x30C, 0);
    master.write<uint8_t>(0x30E, 0);
    master.readRaw(0x300, wide, a);
    master.read<uint64_t>(0x200);
    EXPECT_EQ((std::vector<std::string>{
                  "PADDR=256,WIDTH=32,MASK=4278255360,MASK2=0",
                  "PADDR=768,WIDTH=128,MASK=0,MASK2=18374686479671623680",
              }),
              events.rows);
}

TEST_F(DebugSlave, UnmonitoredExclusiveAccessesReportAddressSecurityAndDirection) {
    Listener& events = listen("ArchMsg.Warning.unmonitored_exclusive_access");
    TestMaster::Access a;
    a.attributes.attributes = pv::TransactionAttributes::kExclusive;
    uint32_t v = 0;
    master.readRaw(0x40, &v, a);
    a.attributes.attributes |= pv::TransactionAttributes::kNonSecure;
    master.writeRaw(0x44, &v, a);
    EXPECT_EQ((std::vector<std::string>{"PADDR=64,NS=0,DIRECTION=1", "PADDR=68,NS=1,DIRECTION=0"}), events.rows);
}

TEST_F(DebugSlave, AtomicAccessesReportOperandsAndTheStoredBytes) {
    Listener& events = listen("ATOMIC_SLAVE_ACCESS");
    enable(&pv::slave_config_t::pageServesFarAtomics);
    master.write<uint64_t>(0x80, 5);
    master.write<uint32_t>(0x90, 0x10);

    const uint64_t compareThenSwap[2] = {5, 0x0102030405060708};
    pv::FarAtomicRequest cas(far_atomic::atomic_compare_and_swap, false, true,
                             reinterpret_cast<const uint8_t*>(compareThenSwap), 8);
    farAtomic(0x80, cas, 7, true);
    const uint32_t two = 2;
    pv::FarAtomicRequest add(far_atomic::atomic_add, false, false, reinterpret_cast<const uint8_t*>(&two), 4);
    farAtomic(0x90, add, 3, false);
    pv::FarAtomicRequest metadata(far_atomic::atomic_metadata_op, false, false,
                                  reinterpret_cast<const uint8_t*>(&two), 4);
    farAtomic(0x90, metadata, 3, false);

    EXPECT_EQ((std::vector<std::string>{
                  "MASTER=7,PADDR=128,NS=1,OPERATION=9,ACCESS_RESULT=0,OPERAND_VALUE=0807060504030201,"
                  "COMPARE_VALUE=0500000000000000,LOAD_VALUE=0500000000000000,STORE_VALUE=0807060504030201",
                  "MASTER=3,PADDR=144,NS=0,OPERATION=0,ACCESS_RESULT=0,OPERAND_VALUE=02000000,COMPARE_VALUE=,"
                  "LOAD_VALUE=,STORE_VALUE=12000000",
              }),
              events.rows);
}

TEST_F(DebugSlave, DmiEventsReportGrantsStorageAndClears) {
    Listener& events = listen("DMI_BUS_SLAVE");
    TestMaster::Access a;
    a.wantDmi = true;
    master.read<uint32_t>(0x5000, nullptr, a);
    ASSERT_NE(nullptr, master.reads.dmiRead);
    const std::string grant = "DMI_OPERATION=0,ADDRESS=20480,SIZE=" +
                              std::to_string(master.reads.dmiRange.last - master.reads.dmiRange.first + 1) +
                              ",STORAGE=" + std::to_string(reinterpret_cast<uint64_t>(master.reads.dmiRead));
    slave->control.setAccess(0x5000, 0x6000, pv::ACCESSTYPE_READ, pv::ACCESSMODE_ABORT);
    ASSERT_EQ(3u, events.rows.size());
    EXPECT_EQ("DMI_OPERATION=5,ADDRESS=20480,SIZE=4096,", events.rows[0].substr(0, 40)) << "the page took storage";
    EXPECT_EQ(grant, events.rows[1]);
    EXPECT_EQ("DMI_OPERATION=4,ADDRESS=20480,SIZE=4096,STORAGE=0", events.rows[2]);
}

TEST(BusSlaveWithoutContext, HasNoTargetAndEmitsNothing) {
    std::unique_ptr<pv::BusSlave> slave{pv::createBusSlave("top:mem", nullptr, 0, 3)};
    EXPECT_FALSE(slave->hasDebugView());
    zt::ZTControlProtocol engine;
    engine.connect(slave->findPort("$control"));
    zt::DoviInterfaceMap map;
    if (engine.populateDoviMap.isBound())
        engine.populateDoviMap(map, "");
    EXPECT_TRUE(map.empty());
}

} // namespace
