#include "framework/devud/BusSlave.h"
#include "framework/devud/FarAtomic.h"
#include "framework/devud/tests/TestMaster.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using pv::AddressRange64;
using pv::Tx_Result;
using pv::testing::TestMaster;
constexpr uint64_t kTop = ~uint64_t(0);
constexpr uint8_t kOk = 1, kSlvErr = 2;

// The trace points a debug view would emit, as the slave hands them over.
struct RecordingView : pv::BusSlaveDebugView {
    struct Dmi {
        pv::DmiOperation op;
        uint64_t address;
        uint32_t size;
        uint64_t storage;
    };
    std::vector<Dmi> dmi;
    std::vector<pv::AtomicAccessRecord> atomics;
    std::vector<pv::UninitialisedReadRecord> uninitialised;
    std::vector<std::pair<uint64_t, uint32_t>> exclusives;

    void traceDmi(pv::DmiOperation op, uint64_t a, uint32_t s, uint64_t storage) override {
        dmi.push_back({op, a, s, storage});
    }
    void traceAtomicAccess(const pv::AtomicAccessRecord& r) override { atomics.push_back(r); }
    void traceUninitialisedRead(const pv::UninitialisedReadRecord& r) override { uninitialised.push_back(r); }
    void traceUnmonitoredExclusive(uint64_t a, bool, uint32_t direction) override {
        exclusives.push_back({a, direction});
    }
};

RecordingView* gView = nullptr;
std::unique_ptr<pv::BusSlaveDebugView> makeView(pv::BusSlave&, zt::SimulationContext*) {
    auto view = std::make_unique<RecordingView>();
    gView = view.get();
    return view;
}
struct Context : zt::SimulationContext {};

// A device behind the slave that records what reaches it.
struct TestDevice {
    pv::Device port;
    std::vector<std::pair<uint64_t, bool>> reads, writes; // address, debug
    Tx_Result answer = Tx_Result::OK;
    uint32_t value = 0x5A5A5A5A;
    std::function<void()> during;

    TestDevice() {
        port.read.bind(this, [](void* self, pv::ReadTransaction tx) { return me(self)->serveRead(tx, false); });
        port.debugRead.bind(this, [](void* self, pv::ReadTransaction tx) { return me(self)->serveRead(tx, true); });
        port.write.bind(this, [](void* self, pv::WriteTransaction tx) { return me(self)->serveWrite(tx, false); });
        port.debugWrite.bind(this,
                             [](void* self, pv::WriteTransaction tx) { return me(self)->serveWrite(tx, true); });
    }
    static TestDevice* me(void* self) { return static_cast<TestDevice*>(self); }
    Tx_Result serveRead(pv::ReadTransaction tx, bool debug) {
        reads.push_back({tx.address, debug});
        if (during)
            during();
        if (answer == Tx_Result::OK)
            tx.setReturnData32(value);
        return answer;
    }
    Tx_Result serveWrite(pv::WriteTransaction tx, bool debug) {
        writes.push_back({tx.address, debug});
        return answer;
    }
};

// A slave behind a test master, in memory mode everywhere unless a test says otherwise.
struct SlaveFixture : ::testing::Test {
    Context context;
    std::unique_ptr<pv::BusSlave> slave;
    TestMaster master;
    TestDevice device;

    void SetUp() override { make(0, 3); }
    void TearDown() override { pv::BusSlave::setDebugViewFactory(nullptr); }

    void make(uint64_t size, int32_t widthLog2, bool withView = false) {
        master.reads.drop();
        master.writes.drop();
        slave.reset();
        pv::BusSlave::setDebugViewFactory(withView ? &makeView : nullptr);
        slave.reset(pv::createBusSlave("top.mem", withView ? &context : nullptr, size, widthLog2));
        ASSERT_TRUE(master.port.connect(slave->devud_s));
        ASSERT_TRUE(slave->device.connect(device.port));
        slave->control.setAccess(0, kTop, pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
    }
    void configure(void (*change)(pv::slave_config_t&)) {
        pv::slave_config_t config;
        change(config);
        slave->control.configure(&config);
    }
    TestMaster::Access dmi() {
        TestMaster::Access a;
        a.wantDmi = true;
        return a;
    }
};

TEST_F(SlaveFixture, FillPatternReadsBackUntilAPageIsWritten) {
    slave->control.setFillPattern(0x11111111, 0x22222222);
    EXPECT_EQ(0x2222222211111111u, master.read<uint64_t>(0x2008));
    EXPECT_EQ(Tx_Result::OK, master.write<uint8_t>(0x2001, 0xAB));
    EXPECT_EQ(0x222222221111AB11u, master.read<uint64_t>(0x2000));
    EXPECT_EQ(0x2222222211111111u, master.read<uint64_t>(0x3000)) << "other pages stay on the pattern";
    slave->control.setFillPattern(0x33333333, 0x44444444);
    EXPECT_EQ(0x4444444433333333u, master.read<uint64_t>(0x3000)) << "shared pages follow the pattern";
    EXPECT_EQ(0x222222221111AB11u, master.read<uint64_t>(0x2000)) << "a written page keeps its copy";
}

TEST_F(SlaveFixture, WritesOfEveryWidthReadBackAlignedToTheBeat) {
    struct Case {
        uint64_t address;
        uint32_t width;
        uint64_t readAt;
    } cases[] = {{0x100, 1, 0x100}, {0x202, 2, 0x203}, {0x304, 4, 0x306}, {0x408, 8, 0x40F}, {0x510, 16, 0x51F}};
    for (const Case& c : cases) {
        uint8_t in[16], out[16] = {};
        for (uint32_t i = 0; i < 16; ++i)
            in[i] = static_cast<uint8_t>(c.address + i);
        TestMaster::Access a;
        a.width = c.width;
        ASSERT_EQ(Tx_Result::OK, master.writeRaw(c.address, in, a)) << c.width;
        ASSERT_EQ(Tx_Result::OK, master.readRaw(c.readAt, out, a)) << c.width;
        EXPECT_EQ(0, std::memcmp(in, out, c.width)) << "an unaligned beat reads its aligned bytes, width " << c.width;
    }
}

TEST_F(SlaveFixture, BurstsAndAddressesFollowTheBeatLayout) {
    uint32_t in[8] = {1, 2, 3, 4, 5, 6, 7, 8}, out[8] = {};
    uint8_t responses[8] = {};
    TestMaster::Access a;
    a.beats = 8;
    a.responses = responses;
    EXPECT_EQ(Tx_Result::OK, master.writeRaw(0x7F0, in, a));
    EXPECT_THAT(responses, ::testing::Each(kOk));
    EXPECT_EQ(8u, master.last.beats_done);
    EXPECT_EQ(Tx_Result::OK, master.readRaw(0x7F0, out, a));
    EXPECT_EQ(0, std::memcmp(in, out, sizeof in));
    EXPECT_EQ(4u, master.read<uint32_t>(0x7FC));
}

TEST_F(SlaveFixture, AccessesRunningPastThePageEndAreRefusedOnEveryPath) {
    // Split pages and whole pages alike: the host bytes behind the page end belong to no one.
    slave->control.setAccess(0x3800, 0x3804, pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
    slave->control.setAccess(0x4800, 0x4801, pv::ACCESSTYPE_RW, pv::ACCESSMODE_IGNORE);
    struct Case {
        const char* what;
        uint64_t address;
        uint32_t width, beats;
    } cases[] = {
        {"burst over a one-block page", 0x1FF0, 8, 4},
        {"burst over a split page", 0x4FF8, 4, 4},
        {"byte burst of a whole page plus one", 0x5001, 1, 4096},
        {"unaligned beat over a split page", 0x4FFE, 4, 1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data(size_t(c.width) * c.beats, 0xEE);
        std::vector<uint8_t> responses(c.beats, 0);
        TestMaster::Access a;
        a.width = c.width;
        a.beats = c.beats;
        a.responses = responses.data();
        EXPECT_EQ(Tx_Result::SLVERR, master.writeRaw(c.address, data.data(), a)) << c.what;
        EXPECT_THAT(responses, ::testing::Each(kSlvErr)) << c.what;
        EXPECT_EQ(0u, master.read<uint64_t>((c.address | 0xFFF) + 1)) << c.what << ": next page untouched";
        EXPECT_EQ(Tx_Result::SLVERR, master.readRaw(c.address, data.data(), a)) << c.what;
    }
}

TEST_F(SlaveFixture, ReadsGrantDirectAccessThatMatchesTheBus) {
    master.write<uint32_t>(0x6010, 0xCAFEF00D);
    Tx_Result r;
    master.read<uint32_t>(0x6010, &r, dmi());
    ASSERT_EQ(Tx_Result::OK, r);
    ASSERT_NE(nullptr, master.reads.dmiRead);
    EXPECT_EQ((AddressRange64{0x6000, 0x6FFF}), master.reads.dmiRange);
    uint32_t viaPointer;
    std::memcpy(&viaPointer, master.reads.dmiRead + 0x10, 4);
    EXPECT_EQ(0xCAFEF00Du, viaPointer);
    EXPECT_EQ(master.reads.dmiRead, master.reads.dmiWrite) << "private storage is granted both ways";
}

TEST_F(SlaveFixture, GrantsAreWithdrawnBeforeStorageOrModesChange) {
    static uint8_t provided[0x2000];
    struct Case {
        const char* what;
        void (*change)(pv::BusSlave&);
    } cases[] = {
        {"mode of the page changes",
         [](pv::BusSlave& s) { s.control.setAccess(0x6000, 0x7000, pv::ACCESSTYPE_READ, pv::ACCESSMODE_ABORT); }},
        {"part of the page changes mode",
         [](pv::BusSlave& s) { s.control.setAccess(0x6800, 0x6900, pv::ACCESSTYPE_RW, pv::ACCESSMODE_DEVICE); }},
        {"storage is provided",
         [](pv::BusSlave& s) { s.control.provideReadWriteStorage(0x6000, 0x8000, provided); }},
        {"the device revokes", [](pv::BusSlave& s) { s.device.revokePrefetch(nullptr, {0, kTop}); }},
    };
    for (const Case& c : cases) {
        make(0, 3);
        master.read<uint32_t>(0x6010, nullptr, dmi());
        ASSERT_NE(nullptr, master.reads.dmiRead) << c.what;
        c.change(*slave);
        EXPECT_EQ(nullptr, master.reads.dmiRead) << c.what;
        EXPECT_FALSE(master.reads.invalidated.empty()) << c.what;
    }
}

TEST_F(SlaveFixture, RevokingThroughAForeignHandleTouchesNothing) {
    master.read<uint32_t>(0x6010, nullptr, dmi());
    ASSERT_NE(nullptr, master.reads.dmiRead);
    // Not a handle this slave gave out: it must not be taken for one of its pages.
    uint64_t notAPage[8] = {};
    slave->device.revokePrefetch(reinterpret_cast<pv::RevokeTransaction*>(notAPage), {0x6000, 0x6FFF});
    EXPECT_NE(nullptr, master.reads.dmiRead);
    EXPECT_TRUE(master.reads.invalidated.empty());
}

TEST_F(SlaveFixture, FirstWriteToASharedPageWithdrawsTheGrantOfThePattern) {
    slave->control.setFillPattern(0x11111111, 0x11111111);
    master.read<uint32_t>(0x9000, nullptr, dmi());
    const uint8_t* pattern = master.reads.dmiRead;
    ASSERT_NE(nullptr, pattern);
    EXPECT_EQ(nullptr, master.reads.dmiWrite) << "the shared pattern is never granted for writing";
    master.write<uint32_t>(0x9000, 7);
    EXPECT_EQ(nullptr, master.reads.dmiRead);
    EXPECT_EQ(0x11u, pattern[0]) << "the pattern itself is not written";
}

TEST_F(SlaveFixture, ProvidedStorageServesItsRangeAndGoesBackToThePattern) {
    uint8_t storage[0x2000] = {};
    storage[0x1010] = 0x42;
    slave->control.setFillPattern(0x01010101, 0x01010101);
    master.read<uint32_t>(0x4010, nullptr, dmi());
    slave->control.provideReadWriteStorage(0x3000, 0x5000, storage);
    EXPECT_EQ(nullptr, master.reads.dmiRead) << "grants go first";
    EXPECT_EQ(0x42u, master.read<uint8_t>(0x4010));
    master.write<uint8_t>(0x3001, 0x99);
    EXPECT_EQ(0x99, storage[1]);
    slave->control.provideReadWriteStorage(0x3000, 0x5000, nullptr);
    EXPECT_EQ(0x01u, master.read<uint8_t>(0x4010));
    master.write<uint8_t>(0x3001, 0x55);
    EXPECT_EQ(0x99, storage[1]) << "storage no longer provided is never written";
}

TEST_F(SlaveFixture, SplitBlocksWhoseRegionLosesItsStorageFallBackToThePattern) {
    // Storage for half a page splits it; taking it away must leave no block pointing at it.
    std::vector<uint8_t> storage(0x800, 0x77);
    slave->control.setFillPattern(0x02020202, 0x02020202);
    slave->control.provideReadWriteStorage(0x1800, 0x2000, storage.data());
    EXPECT_EQ(0x77u, master.read<uint8_t>(0x1900));
    master.read<uint8_t>(0x1900, nullptr, dmi());
    ASSERT_NE(nullptr, master.reads.dmiRead);
    slave->control.provideReadWriteStorage(0x1800, 0x1C00, nullptr);
    EXPECT_EQ(nullptr, master.reads.dmiRead) << "grants of the split blocks are withdrawn";
    EXPECT_EQ(0x02u, master.read<uint8_t>(0x1900));
    EXPECT_EQ(0x77u, master.read<uint8_t>(0x1C00)) << "the rest keeps its storage";
    master.write<uint8_t>(0x1900, 0x33);
    EXPECT_EQ(0x77, storage[0x100]);
    EXPECT_EQ(0x33u, master.read<uint8_t>(0x1900));
}

TEST_F(SlaveFixture, BlocksAreOnlyAsFineAsTheBoundariesInsideThePage) {
    static uint8_t storage[0x3000];
    struct Case {
        const char* what;
        uint64_t first, end; // provided storage
        uint64_t probe, limit;
    } cases[] = {
        {"2 KiB boundary", 0x1800, 0x3000, 0x1000, 0x1800},
        {"byte boundary", 0x1801, 0x3000, 0x1000, 0x1001},
        {"region from below the page and one inside it", 0x800, 0x1C00, 0x1000, 0x1400},
        {"no boundary inside", 0x1000, 0x2000, 0x1000, 0x2000},
    };
    for (const Case& c : cases) {
        make(0, 3);
        master.read<uint32_t>(c.probe);
        slave->control.provideReadWriteStorage(c.first, c.end, storage);
        uint64_t limit = 0;
        slave->control.getReadStorage(c.probe, &limit);
        EXPECT_EQ(c.limit, limit) << c.what;
    }
}

TEST_F(SlaveFixture, AccessesCrossingBlocksAreSplitAndGetNoGrant) {
    uint8_t storage[16] = {};
    slave->control.provideReadWriteStorage(0x7010, 0x7020, storage);
    const uint64_t value = 0x8877665544332211;
    EXPECT_EQ(Tx_Result::OK, master.write<uint64_t>(0x701C, value));
    EXPECT_EQ(0x11, storage[12]);
    EXPECT_EQ(0x44, storage[15]);
    Tx_Result r;
    EXPECT_EQ(value, master.read<uint64_t>(0x701C, &r, dmi()));
    EXPECT_EQ(Tx_Result::OK, r);
    EXPECT_EQ(nullptr, master.reads.dmiRead) << "a split access returns no direct access";
    EXPECT_EQ(0x44332211u, master.read<uint32_t>(0x701C));
}

TEST_F(SlaveFixture, PagesThatCollapseKeepTheirBytes) {
    master.write<uint64_t>(0x1000, 0x1111111111111111);
    slave->control.setAccess(0x1000, 0x1800, pv::ACCESSTYPE_RW, pv::ACCESSMODE_DEVICE);
    master.write<uint64_t>(0x1800, 0x2222222222222222);
    slave->control.setAccess(0x1000, 0x1800, pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
    EXPECT_EQ(0x1111111111111111u, master.read<uint64_t>(0x1000));
    EXPECT_EQ(0x2222222222222222u, master.read<uint64_t>(0x1800));
    master.write<uint64_t>(0x1000, 0x3333333333333333);
    EXPECT_EQ(0x3333333333333333u, master.read<uint64_t>(0x1000));
}

// Plain accesses on a kept route follow the page's cached verdict: every change of mode, block
// structure, storage, watch or slave setting must reach the next access on the same route.
TEST_F(SlaveFixture, AKeptRouteSeesEveryChangeOfThePageBehindIt) {
    static uint8_t provided[0x1000];
    struct Case {
        const char* what;
        void (*change)(SlaveFixture&);
        void (*check)(SlaveFixture&);
    } cases[] = {
        {"the page turns to device",
         [](SlaveFixture& f) { f.slave->control.setAccess(0x6000, 0x7000, pv::ACCESSTYPE_RW, pv::ACCESSMODE_DEVICE); },
         [](SlaveFixture& f) {
             EXPECT_EQ(0x5A5A5A5Au, f.master.read<uint32_t>(0x6010));
             EXPECT_EQ(1u, f.device.reads.size());
         }},
        {"part of the page aborts (the page splits)",
         [](SlaveFixture& f) { f.slave->control.setAccess(0x6800, 0x6900, pv::ACCESSTYPE_RW, pv::ACCESSMODE_ABORT); },
         [](SlaveFixture& f) {
             Tx_Result r;
             f.master.read<uint32_t>(0x6810, &r);
             EXPECT_EQ(Tx_Result::SLVERR, r);
             EXPECT_EQ(0x600DF00Du, f.master.read<uint32_t>(0x6010));
         }},
        {"the split page collapses again",
         [](SlaveFixture& f) {
             f.slave->control.setAccess(0x6800, 0x6900, pv::ACCESSTYPE_RW, pv::ACCESSMODE_DEVICE);
             f.slave->control.setAccess(0x6800, 0x6900, pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
         },
         [](SlaveFixture& f) {
             f.master.write<uint32_t>(0x6810, 0x12345678);
             EXPECT_EQ(0x12345678u, f.master.read<uint32_t>(0x6810));
             EXPECT_EQ(0x600DF00Du, f.master.read<uint32_t>(0x6010));
             EXPECT_TRUE(f.device.reads.empty() && f.device.writes.empty());
         }},
        {"writes are ignored",
         [](SlaveFixture& f) { f.slave->control.setAccess(0x6000, 0x7000, pv::ACCESSTYPE_WRITE, pv::ACCESSMODE_IGNORE); },
         [](SlaveFixture& f) {
             f.master.write<uint32_t>(0x6010, 1);
             EXPECT_EQ(0x600DF00Du, f.master.read<uint32_t>(0x6010));
         }},
        {"storage is provided and taken back",
         [](SlaveFixture& f) {
             provided[0x10] = 0x42;
             f.slave->control.provideReadWriteStorage(0x6000, 0x7000, provided);
         },
         [](SlaveFixture& f) {
             EXPECT_EQ(0x42u, f.master.read<uint8_t>(0x6010));
             f.master.write<uint8_t>(0x6011, 0x43);
             EXPECT_EQ(0x43, provided[0x11]);
             f.slave->control.provideReadWriteStorage(0x6000, 0x7000, nullptr);
             f.master.write<uint8_t>(0x6011, 0x44);
             EXPECT_EQ(0x43, provided[0x11]) << "storage no longer provided is never written";
             EXPECT_EQ(0x44u, f.master.read<uint8_t>(0x6011));
         }},
        {"accesses become tracked",
         [](SlaveFixture& f) { f.configure([](pv::slave_config_t& c) { c.trackedMemory = true; }); },
         [](SlaveFixture& f) {
             f.master.read<uint32_t>(0x6020);
             EXPECT_EQ(1u, gView->uninitialised.size());
         }},
        {"a reader watches writes",
         [](SlaveFixture& f) {
             TestMaster::Access a = f.dmi();
             a.notifyWrites = true;
             f.master.read<uint32_t>(0x6010, nullptr, a);
             ASSERT_NE(nullptr, f.master.reads.dmiRead);
         },
         [](SlaveFixture& f) {
             f.master.write<uint32_t>(0x6010, 0xFEEDBEEF);
             EXPECT_EQ(nullptr, f.master.reads.dmiRead) << "the watcher hears of the write";
             EXPECT_EQ(0xFEEDBEEFu, f.master.read<uint32_t>(0x6010));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make(0, 3, true);
        device.reads.clear();
        device.writes.clear();
        master.write<uint32_t>(0x6010, 0x600DF00D);
        ASSERT_EQ(0x600DF00Du, master.read<uint32_t>(0x6010));
        pv::Channel<pv::AccessRead>* route = master.reads.channel();
        c.change(*this);
        ASSERT_EQ(route, master.reads.channel()) << "the route is kept";
        c.check(*this);
    }
}

TEST_F(SlaveFixture, ModesSendAccessesToMemoryDeviceAbortOrIgnore) {
    slave->control.setAccess(0x1000, 0x2000, pv::ACCESSTYPE_RW, pv::ACCESSMODE_DEVICE);
    slave->control.setAccess(0x2000, 0x3000, pv::ACCESSTYPE_RW, pv::ACCESSMODE_ABORT);
    slave->control.setAccess(0x3000, 0x4000, pv::ACCESSTYPE_RW, pv::ACCESSMODE_IGNORE);
    master.write<uint32_t>(0x3000, 0xFFFFFFFF);
    struct Case {
        uint64_t address;
        Tx_Result result;
        uint32_t value;
        size_t deviceReads;
    } cases[] = {
        {0x1004, Tx_Result::OK, 0x5A5A5A5A, 1},
        {0x2004, Tx_Result::SLVERR, 0xEEEEEEEE, 1},
        {0x3000, Tx_Result::OK, 0, 1},
        {0x4000, Tx_Result::OK, 0, 1},
    };
    for (const Case& c : cases) {
        uint32_t value = 0xEEEEEEEE;
        TestMaster::Access a;
        EXPECT_EQ(c.result, master.readRaw(c.address, &value, a)) << std::hex << c.address;
        EXPECT_EQ(c.value, value) << std::hex << c.address;
        EXPECT_EQ(c.deviceReads, device.reads.size()) << std::hex << c.address;
    }
    EXPECT_EQ(0x1004u, device.reads.at(0).first);
}

// The served operations are judged as the domain adjusts them: a shared read becomes a plain
// read outside a shareable domain.
TEST_F(SlaveFixture, OperationsAreFilteredAsTheirDomainAdjustsThem) {
    const uint64_t a = 0x40;
    TestMaster::Access writeAnyway;
    writeAnyway.operation = ACE::WriteNoSnoop;
    configure([](pv::slave_config_t& c) {
        c.aceOperationMask = (1u << ACE::ReadNoSnoop) | (1u << ACE::WriteNoSnoop);
    });
    ASSERT_EQ(Tx_Result::OK, master.write<uint32_t>(a, 0x600DF00D, writeAnyway));
    const struct {
        ACE::adomain_t domain;
        bool served;
    } cases[] = {{ACE::NonShareable, true},
                 {ACE::InnerShareable, false},
                 {ACE::OuterShareable, false},
                 {ACE::System, true}};
    for (const auto& c : cases) {
        TestMaster::Access shared;
        shared.operation = ACE::ReadShared;
        shared.attributes.attributes = uint32_t(c.domain) << pv::TransactionAttributes::kDomainShift;
        Tx_Result result;
        const uint32_t value = master.read<uint32_t>(a, &result, shared);
        EXPECT_EQ(Tx_Result::OK, result) << "domain " << c.domain;
        EXPECT_EQ(c.served ? 0x600DF00Du : 0u, value) << "domain " << c.domain;
    }
}

TEST_F(SlaveFixture, AnUnservedDeviceRefusesTheAccess) {
    pv::Device unbound;
    slave->device.disconnectPeer(device.port);
    slave->control.setAccess(0, kTop, pv::ACCESSTYPE_RW, pv::ACCESSMODE_DEVICE);
    Tx_Result r;
    master.read<uint32_t>(0x10, &r);
    EXPECT_EQ(Tx_Result::SLVERR, r);
}

TEST_F(SlaveFixture, DebugAccessesReachMemoryAndTheDevicesDebugBehaviours) {
    uint32_t value = 0xABCD1234;
    pv::TransactionPayload payload;
    payload.data = reinterpret_cast<uint8_t*>(&value);
    payload.setAccessWidth(4);
    EXPECT_EQ(Tx_Result::OK, master.port.debugWrite(pv::WriteTransaction{{0x880, &payload, nullptr}}));
    EXPECT_EQ(1u, payload.beats_done);
    EXPECT_EQ(0xABCD1234u, master.read<uint32_t>(0x880));
    value = 0;
    EXPECT_EQ(Tx_Result::OK, master.port.debugRead(pv::ReadTransaction{{0x880, &payload, nullptr}}));
    EXPECT_EQ(0xABCD1234u, value);

    slave->control.setAccess(0x1000, 0x2000, pv::ACCESSTYPE_RW, pv::ACCESSMODE_DEVICE);
    EXPECT_EQ(Tx_Result::OK, master.port.debugRead(pv::ReadTransaction{{0x1008, &payload, nullptr}}));
    EXPECT_EQ(Tx_Result::OK, master.port.read(pv::ReadTransaction{{0x100C, &payload, nullptr}}));
    ASSERT_EQ(2u, device.reads.size());
    EXPECT_TRUE(device.reads[0].second) << "debug read";
    EXPECT_FALSE(device.reads[1].second);
}

TEST_F(SlaveFixture, FarAtomicAddGivesTheNewValueAndThePriorOne) {
    configure([](pv::slave_config_t& c) { c.pageServesFarAtomics = true; });
    master.write<uint64_t>(0x2040, 40);
    const uint64_t two = 2;
    pv::FarAtomicRequest request(far_atomic::atomic_add, false, true, reinterpret_cast<const uint8_t*>(&two), 8);
    pv::UserPayloadBase extension;
    TestMaster::Access a = TestMaster::farAtomic(extension, request);
    uint64_t unused = 0;
    EXPECT_EQ(Tx_Result::WONT_PREFETCH, master.readRaw(0x2040, &unused, a)) << "the answer is in the request";
    EXPECT_EQ(Tx_Result::OK, request.getStatus());
    EXPECT_TRUE(request.serviced);
    ASSERT_TRUE(request.prior_valid);
    uint64_t prior;
    std::memcpy(&prior, request.prior, 8);
    EXPECT_EQ(40u, prior);
    EXPECT_EQ(42u, master.read<uint64_t>(0x2040));

    configure([](pv::slave_config_t&) {});
    pv::FarAtomicRequest refused(far_atomic::atomic_add, false, true, reinterpret_cast<const uint8_t*>(&two), 8);
    extension.farAtomic = &refused;
    EXPECT_EQ(Tx_Result::WONT_PREFETCH, master.readRaw(0x2040, &unused, a));
    EXPECT_FALSE(refused.serviced) << "a slave that does not serve atomics leaves them alone";
    EXPECT_EQ(42u, master.read<uint64_t>(0x2040));
}

TEST_F(SlaveFixture, ExclusiveAccessToUnmonitoredMemoryIsRefusedAndTraced) {
    make(0, 3, true);
    TestMaster::Access a;
    a.attributes.attributes = pv::TransactionAttributes::kExclusive;
    uint32_t v = 0;
    EXPECT_EQ(Tx_Result::EXABORT, master.readRaw(0x40, &v, a));
    EXPECT_EQ(Tx_Result::EXABORT, master.writeRaw(0x44, &v, a));
    ASSERT_EQ(2u, gView->exclusives.size());
    EXPECT_EQ((std::pair<uint64_t, uint32_t>{0x40, 1}), gView->exclusives[0]);
    EXPECT_EQ((std::pair<uint64_t, uint32_t>{0x44, 0}), gView->exclusives[1]);

    configure([](pv::slave_config_t& c) { c.deviceServesExclusives = true; });
    EXPECT_EQ(Tx_Result::OK, master.readRaw(0x40, &v, a));
    EXPECT_EQ(1u, device.reads.size());
}

TEST_F(SlaveFixture, TrackedMemoryReportsNeverWrittenBytes) {
    make(0, 4, true);
    configure([](pv::slave_config_t& c) { c.trackedMemory = true; });
    master.read<uint32_t>(0x110);
    master.write<uint16_t>(0x112, 0xFFFF);
    master.read<uint32_t>(0x110);
    master.write<uint8_t>(0x100, 1);
    master.write<uint8_t>(0x102, 1);
    master.read<uint32_t>(0x100);
    uint8_t wide[16];
    std::memset(wide, 0, 15);
    TestMaster::Access a;
    a.width = 16;
    master.writeRaw(0x200, wide, a);
    master.write<uint8_t>(0x20F, 0);
    master.write<uint8_t>(0x30F, 0);
    master.readRaw(0x300, wide, a);
    ASSERT_EQ(4u, gView->uninitialised.size());
    struct Expected {
        uint8_t width;
        uint64_t mask, mask2;
    } expected[] = {
        {32, 0xFFFFFFFF, 0}, {32, 0x0000FFFF, 0}, {32, 0xFF00FF00, 0}, {128, ~uint64_t(0), 0x00FFFFFFFFFFFFFF}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(expected[i].width, gView->uninitialised[i].widthBits) << i;
        EXPECT_EQ(expected[i].mask, gView->uninitialised[i].mask) << i;
        EXPECT_EQ(expected[i].mask2, gView->uninitialised[i].mask2) << i;
    }
    Tx_Result r;
    master.read<uint32_t>(0x100, &r, dmi());
    EXPECT_EQ(nullptr, master.reads.dmiRead) << "tracked memory is never granted";
}

TEST_F(SlaveFixture, AtomicTraceCarriesOperandsAndStoredBytes) {
    make(0, 3, true);
    configure([](pv::slave_config_t& c) { c.pageServesFarAtomics = true; });
    master.write<uint64_t>(0x80, 5);
    const uint64_t operands[2] = {5, 9};
    pv::FarAtomicRequest cas(far_atomic::atomic_compare_and_swap, false, false,
                             reinterpret_cast<const uint8_t*>(operands), 8);
    pv::UserPayloadBase extension;
    TestMaster::Access a = TestMaster::farAtomic(extension, cas);
    a.attributes.master_id = 7;
    uint64_t unused;
    master.readRaw(0x80, &unused, a);
    ASSERT_EQ(1u, gView->atomics.size());
    const pv::AtomicAccessRecord& r = gView->atomics[0];
    EXPECT_EQ(7u, r.master);
    EXPECT_EQ(9u, r.operation);
    EXPECT_EQ(9, r.operand.bytes[0]) << "the replacement";
    EXPECT_EQ(5, r.compare.bytes[0]);
    EXPECT_EQ(8, r.load.length) << "compare-and-swap returns the prior value";
    EXPECT_EQ(9, r.store.bytes[0]);
    EXPECT_EQ(9u, master.read<uint64_t>(0x80));
}

TEST_F(SlaveFixture, TheDmiTraceSeesGrantsAndClears) {
    make(0, 3, true);
    master.read<uint32_t>(0x5000, nullptr, dmi());
    slave->control.setAccess(0x5000, 0x6000, pv::ACCESSTYPE_WRITE, pv::ACCESSMODE_ABORT);
    std::vector<pv::DmiOperation> ops;
    for (const auto& d : gView->dmi)
        ops.push_back(d.op);
    EXPECT_THAT(ops, ::testing::ElementsAre(pv::SET_STORAGE, pv::CHANNEL_READ_ACCESS_READ, pv::CLEAR));
    EXPECT_EQ(0x5000u, gView->dmi.back().address);
    EXPECT_EQ(4096u, gView->dmi.back().size);
}

TEST_F(SlaveFixture, WideAccessesAreServedAsBeatsOfTheSlavesWidth) {
    uint8_t in[16], out[16] = {};
    for (int i = 0; i < 16; ++i)
        in[i] = static_cast<uint8_t>(i + 1);
    uint8_t responses[1] = {};
    TestMaster::Access a;
    a.width = 16;
    a.responses = responses;
    EXPECT_EQ(Tx_Result::OK, master.writeRaw(0x30, in, a));
    EXPECT_EQ(kOk, responses[0]);
    EXPECT_EQ(Tx_Result::OK, master.readRaw(0x30, out, a));
    EXPECT_EQ(0, std::memcmp(in, out, 16));
}

TEST_F(SlaveFixture, AccessesBeyondTheSizeWrap) {
    make(0x1000, 3);
    master.write<uint32_t>(0x4, 0x12345678);
    EXPECT_EQ(0x12345678u, master.read<uint32_t>(0x1004));
    EXPECT_EQ(0x12345678u, master.read<uint32_t>(0x7004));
}

TEST_F(SlaveFixture, LargeMemoryCostsNothingUntilWritten) {
    make(uint64_t(8) << 30, 3);
    master.write<uint64_t>(0x1FFFFF000, 0x0102030405060708);
    EXPECT_EQ(0x0102030405060708u, master.read<uint64_t>(0x1FFFFF000));
    EXPECT_EQ(0u, master.read<uint64_t>(0x100000000));
    // Only the two pages touched exist; the rest of the 8 GiB has no page at all.
    const uint32_t handle = slave->control.getRegionIterHandle();
    pv::DEVudSlaveRegionInfo info;
    std::vector<uint64_t> firsts;
    while (slave->control.getNextRegionInfo(handle, &info))
        firsts.push_back(info.first);
    EXPECT_THAT(firsts, ::testing::ElementsAre(0x100000000, 0x1FFFFF000));
}

TEST_F(SlaveFixture, StoragePointersAndRegionIterationCoverWhatWasTouched) {
    master.write<uint32_t>(0x3004, 0xDEADBEEF);
    uint64_t limit = 0;
    const uint8_t* p = slave->control.getReadStorage(0x3004, &limit);
    EXPECT_EQ(0x4000u, limit);
    uint32_t v;
    std::memcpy(&v, p, 4);
    EXPECT_EQ(0xDEADBEEFu, v);
    uint8_t* w = slave->control.getWriteStorage(0x8008, &limit);
    w[0] = 0x5C;
    EXPECT_EQ(0x5Cu, master.read<uint8_t>(0x8008));

    EXPECT_FALSE(slave->control.getNextRegionInfo(99, nullptr)) << "unknown handle";
    const uint32_t first = slave->control.getRegionIterHandle();
    const uint32_t second = slave->control.getRegionIterHandle();
    EXPECT_EQ(first + 1, second);
    slave->control.closeRegionIterHandle(second);
    EXPECT_FALSE(slave->control.getNextRegionInfo(second, nullptr));
    pv::DEVudSlaveRegionInfo info;
    ASSERT_TRUE(slave->control.getNextRegionInfo(first, &info));
    EXPECT_EQ(0x3000u, info.first);
    EXPECT_EQ(0x4000u, info.end);
    ASSERT_TRUE(slave->control.getNextRegionInfo(first, &info));
    EXPECT_EQ(0x8000u, info.first);
    EXPECT_FALSE(slave->control.getNextRegionInfo(first, &info));
    EXPECT_FALSE(slave->control.getNextRegionInfo(first, &info)) << "the handle is forgotten";
}

TEST_F(SlaveFixture, AResetDuringAnAccessEndsItWithResetOccurredAndKeepsMemory) {
    master.write<uint32_t>(0x10, 0x77);
    slave->control.setAccess(0x1000, 0x2000, pv::ACCESSTYPE_RW, pv::ACCESSMODE_DEVICE);
    Tx_Result r;
    master.read<uint32_t>(0x1000, &r); // routes the channel first
    device.during = [&] { slave->resetPort.setValue(zt::Signal::Set); };
    master.read<uint32_t>(0x1000, &r);
    EXPECT_EQ(Tx_Result::RESET_OCCURRED, r);
    ASSERT_EQ(1u, master.reads.resets.size());
    EXPECT_TRUE(master.reads.resets[0].s);
    device.during = nullptr;
    EXPECT_EQ(0x77u, master.read<uint32_t>(0x10));
}

TEST_F(SlaveFixture, ProbesOfADiscoveryWalkCreateNoPage) {
    pv::BusMapSingleton& map = pv::BusMapSingleton::instance();
    pv::MasterBusNode node;
    node.discover(master.port, "master");
    ASSERT_EQ(1u, node.getDownstreamEdgeCount());
    auto* slaveNode = static_cast<pv::SlaveBusNode*>(node.getDownstreamSlave(0));
    EXPECT_EQ("top", slaveNode->getName());
    EXPECT_EQ(pv::BusNode::kSlave, slaveNode->getNodeType());
    const uint32_t handle = slave->control.getRegionIterHandle();
    EXPECT_FALSE(slave->control.getNextRegionInfo(handle, nullptr)) << "no page was made";
    (void)map;
}

TEST(BusSlaveFactory, ReadsSizeAndWidth) {
    std::unique_ptr<pv::BusSlaveFactory> factory(pv::createBusSlaveFactory());
    struct Case {
        const char* width;
        int32_t log2;
    } cases[] = {{nullptr, 3}, {"1", 0}, {"16", 4}, {"3", -1}};
    for (const Case& c : cases) {
        zt::Params params{{"size", "0x2000"}};
        if (c.width)
            params["max_access_width"] = c.width;
        std::unique_ptr<zt::ComponentBase> made(factory->instantiate("a.s", nullptr, params));
        auto* slave = dynamic_cast<pv::BusSlave*>(made.get());
        ASSERT_NE(nullptr, slave);
        EXPECT_EQ(0x2000u, slave->size());
        EXPECT_EQ(c.log2, slave->maxAccessWidthLog2()) << (c.width ? c.width : "default");
    }
}

struct UnalignedSetting : ::testing::Test {
    void TearDown() override { unsetenv("ZARARAD_BUS_SLAVE_UNALIGNED"); }
    std::string made(const char* value) {
        setenv("ZARARAD_BUS_SLAVE_UNALIGNED", value, 1);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        std::unique_ptr<pv::BusSlave> slave(pv::createBusSlave("s", nullptr, 0, 3));
        return ::testing::internal::GetCapturedStdout() + "|" + ::testing::internal::GetCapturedStderr();
    }
};

TEST_F(UnalignedSetting, PrintsThePercentagesItRead) {
    EXPECT_EQ("ZARARAD_BUS_SLAVE_UNALIGNED:-\n    percent_aligned_host_page  = 70\n"
              "    percent_aligned_1KiB       = 30\n    percent_unaligned_1KiB     = 0\n|",
              made("percent_aligned_1KiB=30"));
    EXPECT_THAT(made(""), ::testing::HasSubstr("host_page  = 100\n"));
    const std::string over = made("percent_aligned_host_page=80, percent_aligned_1KiB=30");
    EXPECT_THAT(over, ::testing::HasSubstr("percent_unaligned_1KiB     = 4294967286\n"));
    EXPECT_THAT(over, ::testing::HasSubstr("|Failed to parse environment variable ZARARAD_BUS_SLAVE_UNALIGNED:-\n"
                                           "    percent_aligned_host_page=80, percent_aligned_1KiB=30\n"
                                           "Total percentages add up to more than 100!"));
}

TEST_F(UnalignedSetting, PercentagesThatWrapPastTheTopAreOverOneHundred) {
    for (const char* value : {"percent_aligned_host_page=4294967294, percent_aligned_1KiB=2",
                              "percent_aligned_host_page=4294967295"}) {
        SCOPED_TRACE(value);
        EXPECT_THAT(made(value), ::testing::HasSubstr("Total percentages add up to more than 100!"));
    }
}

// The environment must not end the process: a malformed value is refused with its reason.
TEST_F(UnalignedSetting, MalformedValuesAreRefusedWithTheReason) {
    const struct {
        const char* value;
        const char* reason;
    } cases[] = {
        {"percent_aligned_1KiB=x", "\"x\" is not a percentage"},
        {"percent_aligned_1KiB=4294967296", "\"4294967296\" is not a percentage"},
        {"other=1", "expected percent_aligned_host_page=N or percent_aligned_1KiB=N, not \"other\""},
        {"percent_aligned_1KiB", "expected percent_aligned_host_page=N or percent_aligned_1KiB=N"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        setenv("ZARARAD_BUS_SLAVE_UNALIGNED", c.value, 1);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        std::unique_ptr<pv::BusSlave> slave(pv::createBusSlave("s", nullptr, 0, 3));
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ("", out);
        EXPECT_THAT(err, ::testing::HasSubstr(std::string("Failed to parse environment variable "
                                                          "ZARARAD_BUS_SLAVE_UNALIGNED:-\n    ") +
                                              c.value + "\n    "));
        EXPECT_THAT(err, ::testing::HasSubstr(c.reason));
        EXPECT_THAT(err, ::testing::HasSubstr("; the setting is ignored\n"));
        EXPECT_EQ(100u, slave->percentAlignedHostPage());
        EXPECT_EQ(0u, slave->percentAligned1KiB());
    }
}

} // namespace
