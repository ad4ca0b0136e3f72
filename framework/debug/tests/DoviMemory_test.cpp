#include "framework/debug/tests/DoviFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using dovitest::at;

// A memory of bytes behind unit delegates; records every delegate call.
struct Ram {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(64, 0);
    std::vector<std::string> calls;

    static int32_t read(void* self, uint32_t, uint32_t, uint64_t offset, uint32_t maus, uint64_t* values, bool,
                        const zt::DoviMemoryAccess&) {
        auto* ram = static_cast<Ram*>(self);
        ram->calls.push_back("read " + std::to_string(offset) + "x" + std::to_string(maus));
        for (uint32_t m = 0; m < maus; ++m)
            values[m] = ram->bytes[offset + m];
        return vuruvi::DOVI_STATUS_OK;
    }
    static int32_t write(void* self, uint32_t, uint32_t, uint64_t offset, uint32_t maus, uint64_t* values, bool,
                         const zt::DoviMemoryAccess&) {
        auto* ram = static_cast<Ram*>(self);
        ram->calls.push_back("write " + std::to_string(offset) + "x" + std::to_string(maus));
        for (uint32_t m = 0; m < maus; ++m)
            ram->bytes[offset + m] = static_cast<uint8_t>(values[m]);
        return vuruvi::DOVI_STATUS_OK;
    }
};

class DoviMemoryTest : public testing::Test {
protected:
    DoviMemoryTest() {
        dovi.AddMemorySpace("bus", "the bus", 5, 8, 0xFFFF, true);
        block = dovi.addMemoryBlock(5, "ram", "", 0xFFFF, 0x100, 16, 1, vuruvi::DOVI_MEM_ReadWrite, {1, 2, 4, 8, 16});
        block->unitRead = {&ram, &Ram::read};
        block->unitWrite = {&ram, &Ram::write};
        dovi.DoviXfaceAddCallback(&debugger, dovitest::RecordingDebugger::allEnabled());
    }

    zt::DoviBase dovi{"top.mem", nullptr};
    zt::DoviMemoryBlock* block = nullptr;
    Ram ram;
    dovitest::RecordingDebugger debugger;
};

TEST_F(DoviMemoryTest, UnitsAreSplitIntoDelegateCallsOfTheirMAUs) {
    for (int i = 0; i < 16; ++i)
        ram.bytes[i] = static_cast<uint8_t>(0x10 + i);
    uint32_t data[4] = {};
    uint32_t read = 0;
    ASSERT_EQ(dovi.DoviMemRead(at(0, 0x100), 4, 4, data, &read, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(read, 4u);
    EXPECT_THAT(ram.calls, testing::ElementsAre("read 0x4", "read 4x4", "read 8x4", "read 12x4"));
    EXPECT_EQ(data[0], 0x13121110u);
    EXPECT_EQ(data[3], 0x1F1E1D1Cu);
}

TEST_F(DoviMemoryTest, AccessesEndAtTheBlockEnd) {
    uint32_t data[4] = {1, 2, 3, 4};
    uint32_t count = 0;
    EXPECT_EQ(dovi.DoviMemRead(at(0, 0x108), 4, 4, data, &count, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(count, 2u);
    debugger.log.clear();
    EXPECT_EQ(dovi.DoviMemWrite(at(0, 0x108), 4, 4, data, &count, false), vuruvi::DOVI_STATUS_GeneralError);
    EXPECT_EQ(count, 2u);
    EXPECT_TRUE(debugger.log.empty()) << "no refresh for a partial write";
    EXPECT_EQ(dovi.DoviMemWrite(at(0, 0x100), 1, 4, data, &count, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_THAT(debugger.log, testing::ElementsAre("refresh 1"));
}

TEST_F(DoviMemoryTest, RefusedRequests) {
    dovi.AddMemorySpace("wide", "", 6, 16, 0xFFFF, false);
    zt::DoviMemoryBlock* wide = dovi.addMemoryBlock(6, "w", "", 0xFFFF, 0, 16, 1, vuruvi::DOVI_MEM_ReadOnly, {4});
    wide->unitRead = {&ram, &Ram::read};
    zt::DoviMemoryBlock* writeOnly =
        dovi.addMemoryBlock(5, "wo", "", 0xFFFF, 0x200, 16, 1, vuruvi::DOVI_MEM_WriteOnly, {1});
    writeOnly->unitWrite = {&ram, &Ram::write};
    dovi.addMemoryBlock(5, "bare", "", 0xFFFF, 0x300, 16, 1, vuruvi::DOVI_MEM_ReadWrite, {1});

    struct Case {
        const char* what;
        bool write;
        uint32_t space;
        uint64_t address;
        uint32_t units, unitSize;
        vuruvi::DoviReturn_t expected;
    } cases[] = {
        {"3-byte unit on 16-bit MAUs", false, 1, 0, 1, 3, vuruvi::DOVI_STATUS_ArgNotSupported},
        {"unit of one MAU though not listed", false, 1, 0, 1, 2, vuruvi::DOVI_STATUS_OK},
        {"multiple not listed", false, 1, 0, 1, 4, vuruvi::DOVI_STATUS_ArgNotSupported},
        {"no block at the address", false, 0, 0x180, 1, 1, vuruvi::DOVI_STATUS_ArgNotSupported},
        {"unknown space", false, 9, 0, 1, 1, vuruvi::DOVI_STATUS_ArgNotSupported},
        {"read of a write-only block", false, 0, 0x200, 1, 1, vuruvi::DOVI_STATUS_PermissionDenied},
        {"write of a read-only block", true, 1, 0, 1, 2, vuruvi::DOVI_STATUS_PermissionDenied},
        {"block without delegates", false, 0, 0x300, 1, 1, vuruvi::DOVI_STATUS_GeneralError},
        {"unit size 0", false, 0, 0x100, 1, 0, vuruvi::DOVI_STATUS_IllegalArgument},
        {"no units", false, 0, 0x100, 0, 0, vuruvi::DOVI_STATUS_OK},
    };
    for (const Case& c : cases) {
        uint8_t data[16] = {};
        uint32_t count = 7;
        vuruvi::DoviReturn_t status = c.write
                                          ? dovi.DoviMemWrite(at(c.space, c.address), c.units, c.unitSize, data, &count, false)
                                          : dovi.DoviMemRead(at(c.space, c.address), c.units, c.unitSize, data, &count, false);
        EXPECT_EQ(status, c.expected) << c.what;
    }
    uint32_t count = 0;
    EXPECT_EQ(dovi.DoviMemRead(at(0, 0x100), 1, 1, nullptr, &count, false), vuruvi::DOVI_STATUS_IllegalArgument);
}

TEST_F(DoviMemoryTest, SpacesAreNumberedByPositionAndIdsAreUnique) {
    testing::internal::CaptureStderr();
    dovi.AddMemorySpace("again", "", 5, 8, 0xFF, false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "DoviBase::AddMemorySpace(): a memory space with id 5 already exists\n");
    EXPECT_EQ(dovi.addMemoryBlock(77, "none", "", 0, 0, 1, 0, 0, {}), nullptr);

    vuruvi::DoviMemSpaceInfo_t spaces[2];
    uint32_t count = 0;
    ASSERT_EQ(dovi.DoviMemGetSpaces(0, 2, &count, spaces), vuruvi::DOVI_STATUS_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(spaces[0].memSpaceId, 0u) << "the position, not the id 5";
    EXPECT_STREQ(spaces[0].memSpaceName, "bus");
    EXPECT_EQ(spaces[0].nrMemBlocks, 1u);

    vuruvi::DoviMemBlockInfo_t blocks[2];
    ASSERT_EQ(dovi.DoviMemGetBlocks(0, 0, 2, &count, blocks), vuruvi::DOVI_STATUS_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(blocks[0].startAddr, 0x100u);
    EXPECT_EQ(blocks[0].endAddr, 0x10Fu);
    EXPECT_EQ(blocks[0].supportedMultiplesOfMAU[4], 16u);
}

TEST_F(DoviMemoryTest, HostAccessesRunOnTheSimulationThreadWhenProxied) {
    dovitest::StandInEngine engine;
    engine.proxying = true;
    engine.startSimThread();
    dovi.execPort().connect(engine.port);
    std::thread::id where;
    block->unitRead = {&where, [](void* w, uint32_t, uint32_t, uint64_t, uint32_t, uint64_t* values, bool,
                                  const zt::DoviMemoryAccess&) {
                           *static_cast<std::thread::id*>(w) = std::this_thread::get_id();
                           values[0] = 0xAB;
                           return int32_t(vuruvi::DOVI_STATUS_OK);
                       }};
    uint8_t data = 0;
    uint32_t count = 0;
    ASSERT_EQ(dovi.DoviMemRead(at(0, 0x100), 1, 1, &data, &count, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(data, 0xABu);
    EXPECT_EQ(where, engine.simThread.get_id());
}

TEST_F(DoviMemoryTest, VirtualAddressesTranslateThroughTheBlock) {
    block->translate = {nullptr, [](void*, uint64_t address, uint32_t, uint64_t* physical) {
                            *physical = address + 0x1000;
                            return vuruvi::DOVI_STATUS_OK;
                        }};
    vuruvi::DoviAddrComplete_t physical = dovi.DoviVirtualToPhysical(at(0, 0x104));
    EXPECT_EQ(physical.location.spaceId, 0u);
    EXPECT_EQ(physical.location.addr, 0x1104u);
    vuruvi::DoviAddrComplete_t outside = dovi.DoviVirtualToPhysical(at(0, 0x4));
    EXPECT_EQ(outside.location.spaceId, 0xFFFFFFFFu);
    EXPECT_EQ(outside.location.addr, ~uint64_t(0));
}

} // namespace
