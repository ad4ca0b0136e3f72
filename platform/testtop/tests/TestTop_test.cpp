#include "platform/testtop/TestTop.h"

#include "framework/corvan/DescriptorComponent.h"
#include "framework/debug/DoviBase.h"
#include "framework/devud/tests/TestMaster.h"
#include "platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

int sc_main(int, char**) { return 0; }

namespace {

using namespace platform_test;
using pv::Tx_Result;
using Bytes = std::vector<uint8_t>;

constexpr uint64_t kBase = platform::kTestMemoryBase;
constexpr uint64_t kSize = platform::kTestMemorySize;

// The top as the engine takes it to reset, a bus master on its bus port and a consumer of the
// divider's clock.
struct Top {
    explicit Top(const zt::Params& params = {}) : made(sim, &platform::makeTestTopFactory, "top", params) {
        master.port.connect(made.port("devud_s"));
        component().child("clockdivider")->findPort("clk_out").connect(clock.port);
        std::vector<std::unique_ptr<Clock>> none;
        made.start(none);
        zt::DoviInterfaceMap map;
        component().populateDoviMap(map, "");
        memory = dynamic_cast<zt::DoviBase*>(map["top.memory"]);
    }
    ~Top() { made.engine->port.terminate(); }

    zt::DescriptorComponent& component() { return static_cast<zt::DescriptorComponent&>(*made.component); }

    Tx_Result busWrite(uint64_t address, const Bytes& bytes) {
        pv::testing::TestMaster::Access a;
        a.width = static_cast<uint32_t>(bytes.size());
        return master.writeRaw(address, bytes.data(), a);
    }
    Bytes busRead(uint64_t address, uint32_t width, Tx_Result* result = nullptr) {
        pv::testing::TestMaster::Access a;
        a.width = width;
        Bytes bytes(width);
        const Tx_Result r = master.readRaw(address, bytes.data(), a);
        if (result)
            *result = r;
        return bytes;
    }
    static vuruvi::DoviAddrComplete_t at(uint64_t address) {
        vuruvi::DoviAddrComplete_t start{};
        start.location.addr = address;
        return start;
    }
    // In units of unit bytes.
    vuruvi::DoviReturn_t debugWrite(uint64_t address, const Bytes& bytes, uint32_t unit = 1) {
        uint32_t done = 0;
        const uint32_t units = static_cast<uint32_t>(bytes.size()) / unit;
        return memory->DoviMemWrite(at(address), units, unit, bytes.data(), &done, false);
    }
    Bytes debugRead(uint64_t address, uint32_t size, uint32_t unit = 1) {
        Bytes bytes(size);
        uint32_t done = 0;
        EXPECT_EQ(memory->DoviMemRead(at(address), size / unit, unit, bytes.data(), &done, false),
                  vuruvi::DOVI_STATUS_OK);
        EXPECT_EQ(done, size / unit);
        return bytes;
    }

    Simulation sim;
    Made made;
    pv::testing::TestMaster master;
    ClockConsumer clock;
    zt::DoviBase* memory = nullptr;
};

TEST(TestTop, BusAccessesThroughTheDecoderAndTheDebugViewShareTheMemory) {
    Top top;
    ASSERT_NE(top.memory, nullptr);
    struct Case {
        uint64_t offset;
        Bytes bus, debug;
    } cases[] = {
        {0, {1, 2, 3, 4}, {5, 6, 7, 8}},
        {0x1238, {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}, {0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27}},
        {0x8001, {0xAB}, {0xCD}},
        {kSize - 4, {0xAA, 0xBB, 0xCC, 0xDD}, {0x0A, 0x0B, 0x0C, 0x0D}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        const uint32_t width = static_cast<uint32_t>(c.bus.size());
        // Read first, so the master holds the page when the debug view writes behind it.
        Tx_Result result = Tx_Result::SLVERR;
        EXPECT_EQ(top.busRead(kBase + c.offset, width, &result), Bytes(width, 0));
        EXPECT_EQ(result, Tx_Result::OK);
        EXPECT_EQ(top.busWrite(kBase + c.offset, c.bus), Tx_Result::OK);
        EXPECT_EQ(top.debugRead(c.offset, width), c.bus);
        EXPECT_EQ(top.debugWrite(c.offset, c.debug), vuruvi::DOVI_STATUS_OK);
        EXPECT_EQ(top.busRead(kBase + c.offset, width), c.debug);
    }
}

TEST(TestTop, UnwrittenPagesShowTheFillByteUntilEitherSideWritesThem) {
    Top top({{"memory.fill", "0xa5"}});
    ASSERT_NE(top.memory, nullptr);
    EXPECT_EQ(top.busRead(kBase + 0x4000, 4), Bytes(4, 0xA5));
    EXPECT_EQ(top.debugRead(0x4000, 4), Bytes(4, 0xA5));
    // Unwritten pages share the fill bytes: a write through either side gives only its own page
    // a copy, and the master that already read the page sees the debug write.
    EXPECT_EQ(top.debugWrite(0x4000, {1, 2, 3, 4}), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(top.busRead(kBase + 0x4000, 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(top.busWrite(kBase + 0x5000, {5, 6, 7, 8}), Tx_Result::OK);
    EXPECT_EQ(top.debugRead(0x5000, 4), (Bytes{5, 6, 7, 8}));
    EXPECT_EQ(top.debugRead(0x4FFE, 2), Bytes(2, 0xA5));
    EXPECT_EQ(top.busRead(kBase + 0x5004, 4), Bytes(4, 0xA5));
    EXPECT_EQ(top.busRead(kBase + 0x6000, 4), Bytes(4, 0xA5));
}

TEST(TestTop, ADebugUnitAcrossAPageBoundaryJoinsBothPages) {
    Top top;
    ASSERT_NE(top.memory, nullptr);
    EXPECT_EQ(top.busWrite(kBase + 0x1FFC, {1, 2, 3, 4}), Tx_Result::OK);
    EXPECT_EQ(top.busWrite(kBase + 0x2000, {5, 6, 7, 8}), Tx_Result::OK);
    EXPECT_EQ(top.debugRead(0x1FFC, 8, 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(top.debugWrite(0x2FFC, {9, 10, 11, 12, 13, 14, 15, 16}, 8), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(top.busRead(kBase + 0x2FFC, 4), (Bytes{9, 10, 11, 12}));
    EXPECT_EQ(top.busRead(kBase + 0x3000, 4), (Bytes{13, 14, 15, 16}));
}

TEST(TestTop, AccessesPastTheMemoryAreRefusedRatherThanWrapped) {
    Top top;
    ASSERT_NE(top.memory, nullptr);
    struct Case {
        uint64_t address;
    } cases[] = {{kBase + kSize}, {kBase + kSize + 0x1000}, {kBase + 2 * kSize}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(top.busWrite(c.address, {9, 9, 9, 9}), Tx_Result::SLVERR);
        Tx_Result result = Tx_Result::OK;
        top.busRead(c.address, 4, &result);
        EXPECT_EQ(result, Tx_Result::SLVERR);
    }
    EXPECT_EQ(top.debugRead(0, 4), Bytes(4, 0));
    EXPECT_EQ(top.debugRead(0x1000, 4), Bytes(4, 0));
    // The debug view ends with the memory too.
    EXPECT_NE(top.debugWrite(kSize, {1}), vuruvi::DOVI_STATUS_OK);
}

TEST(TestTop, TheMasterClockDrivesTheDivider) {
    // Without the master clock's 1 Hz at its input the divider would give no rate at all.
    Top top({{"clockdivider.mul", "3"}, {"clockdivider.div", "4"}});
    EXPECT_EQ(top.clock.rate(), 0.75);
}

} // namespace
