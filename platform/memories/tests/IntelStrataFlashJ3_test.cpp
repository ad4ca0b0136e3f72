#include "platform/memories/IntelStrataFlashJ3.h"
#include "MemoryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

int sc_main(int, char**) { return 0; }

namespace {

using namespace memory_test;
using namespace Tovo4_RD_Halvard_NMS;
using Tovo4_RD_Halvard_NMS::Component__IntelStrataFlashJ3;
using Tovo4_RD_Halvard_NMS::IntelStrataFlashJ3_ComponentFactoryClass_new;
using pv::Tx_Result;

constexpr uint64_t kBlock1 = 0x40000;
constexpr uint32_t kFill1 = 0xE7FF0010;  // never-written words at multiples of 8
constexpr uint32_t kStatus = 0x00800080;

struct Flash : Device {
    explicit Flash(const zt::Params& params = {}, bool listen = true)
        : Device(&IntelStrataFlashJ3_ComponentFactoryClass_new, params, listen) {
        start();
    }
    bool said(const std::string& text) const {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string& m) { return m.find(text) != std::string::npos; });
    }
};

// One bus operation of a script and what it must give.
struct Step {
    enum Op { Write, Read, WriteFails, ReadFails, DebugWrite, Reset } op;
    uint64_t address = 0;
    uint64_t value = 0;  // written, or expected
    uint32_t width = 4;
};
Step W(uint64_t a, uint64_t v, uint32_t w = 4) { return {Step::Write, a, v, w}; }
Step R(uint64_t a, uint64_t v, uint32_t w = 4) { return {Step::Read, a, v, w}; }
Step WriteRefused(uint64_t a, uint64_t v, uint32_t w = 4) { return {Step::WriteFails, a, v, w}; }
Step Debug(uint64_t a, uint32_t v) { return {Step::DebugWrite, a, v, 4}; }
Step Reset() { return {Step::Reset}; }

struct Script {
    const char* name;
    zt::Params params;
    std::vector<Step> steps;
    const char* message = nullptr;  // a message the script must produce
    const char* absent = nullptr;   // and one it must not
};

void run(const Script& script) {
    SCOPED_TRACE(script.name);
    Flash flash(script.params);
    for (size_t i = 0; i < script.steps.size(); ++i) {
        const Step& s = script.steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        pv::testing::TestMaster::Access access;
        access.width = s.width;
        uint64_t value = s.value;
        switch (s.op) {
        case Step::Write: EXPECT_EQ(flash.master.writeRaw(s.address, &value, access), Tx_Result::OK); break;
        case Step::WriteFails: EXPECT_NE(flash.master.writeRaw(s.address, &value, access), Tx_Result::OK); break;
        case Step::Read:
        case Step::ReadFails: {
            uint64_t got = 0;
            const Tx_Result result = flash.master.readRaw(s.address, &got, access);
            if (s.op == Step::ReadFails) {
                EXPECT_NE(result, Tx_Result::OK);
            } else {
                EXPECT_EQ(result, Tx_Result::OK);
                EXPECT_EQ(got, s.value) << std::hex << "read at 0x" << s.address << " gave 0x" << got;
            }
            break;
        }
        case Step::DebugWrite: {
            uint32_t word = static_cast<uint32_t>(s.value);
            EXPECT_EQ(flash.master.plainWrite(s.address, word, true), Tx_Result::OK);
            break;
        }
        case Step::Reset: flash.engine.port.reset(0); break;
        }
    }
    if (script.message) {
        EXPECT_TRUE(flash.said(script.message)) << "missing: " << script.message;
    }
    if (script.absent) {
        EXPECT_FALSE(flash.said(script.absent)) << "unexpected: " << script.absent;
    }
}

const zt::Params kLocks{{"model_blocklock", "true"}};
const zt::Params kRouted{{"enable_read_status_logic", "true"}, {"size", "0x80000"}};

TEST(IntelStrataFlashJ3, CommandScripts) {
    const Script scripts[] = {
        {"fresh flash reads the fill pattern", {}, {R(0, kFill1), R(4, 0xE800E800), R(0x3FFF8, kFill1)}},
        {"identify", {}, {W(0, 0x00900090), R(0, 0x00890089), R(4, 0x00180018), R(8, 0), R(0x100, 0)}},
        {"identify shows the lock state", kLocks, {W(0, 0x90), R(8, 0x00010001), R(0, 0x89, 1)}},
        {"query of a 64 MiB flash",
         {{"size", "0x4000000"}},
         {W(kBlock1 + 0x20, 0x98), R(kBlock1 + 0x40, 0x00510051), R(kBlock1 + 0x44, 0x00520052),
          R(kBlock1 + 0x48, 0x00590059), R(kBlock1 + 0x9C, 0x00190019), R(kBlock1 + 0xB4, 0x00FF00FF),
          R(kBlock1 + 0xB8, 0)}},
        {"query of a 4 GiB flash", {{"size", "0x100000000"}}, {W(0, 0x98), R(0x9C, 0x001F001F), R(0xB8, 0x003F003F)}},
        {"query of a flash of three blocks",
         {{"size", "0xC0000"}},
         {W(0, 0x98), R(0x9C, 0x00130013), R(0xB4, 0x00020002)}},
        {"a size below the smallest is raised to one block",
         {{"size", "0x1000"}},
         {W(0, 0x98), R(0x9C, 0x00110011), R(0xB4, 0), W(0, 0xFF), R(0x3FFF8, kFill1)},
         nullptr,
         "size of flash device"},
        {"status, in every width", {}, {W(0, 0x70, 1), R(0, kStatus), R(2, 0x80, 2), R(3, 0x80, 1)}},
        {"single-word program overwrites",
         {},
         {W(0x100, 0x40), W(0x100, 0x12345678), R(0x100, kStatus), W(0, 0xFF), R(0x100, 0x12345678)}},
        {"single-word program ANDs without unphysical writes",
         {{"unphysical_writes", "false"}},
         {W(0x100, 0x10), W(0x100, 0x12345678), W(0, 0xFF), R(0x100, kFill1 & 0x12345678)}},
        {"data for another block is a command",
         {{"size", "0x80000"}},
         {W(0, 0x40), W(kBlock1, 0x12345678), R(kBlock1, 0xDEADDEAD), W(kBlock1, 0xFF), R(kBlock1, kFill1),
          W(0, 0xFF), R(0, kFill1)}},
        {"buffered program",
         {},
         {W(0, 0xE8), R(0, kStatus), W(0, 0x01), W(0x200, 0xAAAAAAAA), W(0x204, 0xBBBBBBBB), R(0x200, kStatus),
          W(0, 0xD0), W(0, 0xFF), R(0x200, 0xAAAAAAAA), R(0x204, 0xBBBBBBBB)}},
        {"buffered overrun drops the data and reports a program error",
         {},
         {W(0, 0xE8), W(0, 0x3F), W(0x200, 0x11111111), W(0x280, 0x22222222), R(0, 0x00900090), W(0, 0xFF),
          R(0x200, 0x11111111), R(0x280, kFill1)}},
        {"buffered data to a locked block is refused with a lock error",
         kLocks,
         {W(0, 0xE8), W(0, 0x00), W(0x200, 0x11111111), R(0, 0x00820082), W(0, 0xFF), R(0x200, kFill1)}},
        {"erase waits for its confirm",
         {{"size", "0x80000"}},
         {Debug(kBlock1 + 0x100, 0x11111111), W(kBlock1, 0x20), W(kBlock1, 0xFF), R(kBlock1 + 0x100, 0x11111111),
          W(kBlock1 + 8, 0x20), W(kBlock1 + 0x10, 0xD0), R(kBlock1, kStatus), W(kBlock1, 0xFF),
          R(kBlock1 + 0x100, 0xFFFFFFFF), R(kBlock1 + 0x3FFFC, 0xFFFFFFFF), R(0, kFill1)}},
        {"a locked block is not erased",
         kLocks,
         {Debug(0x100, 0x11111111), W(0, 0x20), W(0, 0xD0), R(0, 0x00A200A2), W(0, 0xFF), R(0x100, 0x11111111)}},
        {"lock commands change nothing without block locking",
         {},
         {W(0, 0x60), W(0, 0x01), R(0, kStatus), W(0, 0x90), R(8, 0), W(0, 0x40), W(0, 0x5), W(0, 0xFF), R(0, 5)}},
        {"locked blocks refuse programs until unlocked",
         kLocks,
         {W(0, 0x40), W(0, 0x12345678), R(0, 0x00820082), W(0, 0x50), W(0, 0x70), R(0, kStatus), W(0, 0x60),
          W(0, 0xD0), R(0, kStatus), W(0, 0x40), W(0, 0x12345678), W(0, 0xFF), R(0, 0x12345678)}},
        {"a locked-down block refuses changes, silently",
         kLocks,
         {W(0, 0x60), W(0, 0x2F), W(0, 0x60), W(0, 0xD0), R(0, 0x00900090), W(0, 0x90), R(8, 0x00020002)},
         nullptr,
         "locked-down"},
        {"a locked-down block refuses changes, with a warning",
         {{"model_blocklock", "true"}, {"diagnostics", "1"}},
         {W(0, 0x60), W(0, 0x2F), W(0, 0x60), W(0, 0xD0), R(0, 0x00900090)},
         "0 mem: attempt to change state of locked-down block at 0x0\n"},
        {"a reset locks every block again",
         kLocks,
         {W(0, 0x60), W(0, 0xD0), W(0, 0x60), W(0, 0x2F), Reset(), W(0, 0x90), R(8, 0x00010001), W(0, 0xFF),
          R(0, kFill1)}},
        {"unknown commands",
         {{"diagnostics", "1"}},
         {W(0, 0xB0), R(0, 0xAD, 1), R(0, 0xDEAD, 2), W(0, 0x50), R(0, 0xDEADDEAD)},
         "0 mem: write has set state machine to an unknown state b0\n"},
        {"lock setup with an unknown instruction",
         kLocks,
         {W(0, 0x60), W(0, 0x77), R(0, kStatus), W(0, 0x90), R(8, 0x00010001)}},
        {"status reads stay in their block without the read-status logic",
         {{"size", "0x80000"}},
         {W(0, 0x70), R(0, kStatus), R(kBlock1, kFill1)}},
        {"status reads reach every block with the read-status logic",
         kRouted,
         {R(kBlock1, kFill1), W(0, 0x70), R(kBlock1, kStatus), R(kBlock1 + 0x1000, kStatus), W(0, 0xFF),
          R(kBlock1, kFill1), R(0, kFill1)}},
        {"a reset ends flash-wide status reads",
         kRouted,
         {W(0, 0x70), R(kBlock1, kStatus), Reset(), R(kBlock1, kFill1), R(0, kFill1)}},
        {"trapwrite refuses bus writes but not the debugger's",
         {{"trapwrite", "true"}},
         {Debug(0x10, 0xABCD), WriteRefused(0x10, 0x40), WriteRefused(0, 0x70), R(0x10, 0xABCD), R(0, kFill1)}},
        {"unaligned writes are refused and change no state",
         {},
         {WriteRefused(1, 0x70, 2), R(0, kFill1), W(0, 0x70), WriteRefused(6, 0xFF, 4), R(0, kStatus)}},
        {"a 64-bit read through the device port in read-array mode",
         {},
         {Debug(0x20, 0x11223344), Debug(0x24, 0x55667788), W(0, 0xFF), R(0x20, 0x5566778811223344, 8)}},
    };
    for (const Script& script : scripts)
        run(script);
}

// With diagnostics 4 every read that reaches the state machine says so: array reads are served
// by memory, except the first read after 0xFF, which hands the block back.
TEST(IntelStrataFlashJ3, ArrayReadsStayOutOfTheStateMachine) {
    Flash flash({{"diagnostics", "4"}});
    auto routedReads = [&] {
        return std::count_if(flash.messages.begin(), flash.messages.end(),
                             [](const std::string& m) { return m.find(": READ: ") != std::string::npos; });
    };
    struct Case {
        Step step;
        long routed;  // reads that have reached the state machine so far
    } cases[] = {
        {R(0, kFill1), 0},    {R(0x100, kFill1), 0}, {W(0, 0x70), 0},          {R(0, kStatus), 1},
        {R(0x10, kStatus), 2}, {W(0, 0xFF), 2},      {R(0x100, kFill1), 3},    {R(0x100, kFill1), 3},
        {R(0, kFill1), 3},
    };
    for (const Case& c : cases) {
        uint32_t value = static_cast<uint32_t>(c.step.value);
        if (c.step.op == Step::Write) {
            flash.master.write<uint32_t>(c.step.address, value);
        } else {
            EXPECT_EQ(flash.master.read<uint32_t>(c.step.address), value) << std::hex << c.step.address;
        }
        EXPECT_EQ(routedReads(), c.routed) << std::hex << "after the access at 0x" << c.step.address;
    }
}

TEST(IntelStrataFlashJ3, ASizeThatIsNotWholeBlocksIsFatalAtInit) {
    Flash flash({{"size", "0x60000"}});
    EXPECT_TRUE(flash.said("-2 mem: size of flash device (0x60000 bytes) must be a whole number of 0x40000-byte "
                           "blocks\n"));
}

// Reads wider than 64 bits would leave the master's buffer as it was: they fail.
TEST(IntelStrataFlashJ3, DeviceReadsWiderThan64BitsAreBusErrors) {
    Flash flash;
    PVDevice_93 device;
    device.connect(flash.made.port("mem_port"));
    uint8_t data[16] = {};
    pv::TransactionPayload payload;
    payload.data = data;
    payload.width_log2 = 4;
    pv::ReadTransaction tx;
    tx.payload = &payload;
    EXPECT_EQ(device[glue::proto::PVDevice::read](tx), Tx_Result::SLVERR);
    payload.width_log2 = 3;
    EXPECT_EQ(device[glue::proto::PVDevice::read](tx), Tx_Result::OK);
    uint32_t words[2];
    std::memcpy(words, data, 8);
    EXPECT_EQ(words[0], kFill1);
    EXPECT_EQ(words[1], 0xE800E800u);
    device.disconnectPeer(flash.made.port("mem_port"));
}

// A loader that hands out its image and takes at most `room` bytes.
struct FakeLoader : FlashLoader {
    std::vector<uint8_t> image;
    size_t given = 0;
    std::vector<uint8_t> saved;
    uint64_t room = UINT64_MAX;

    uint64_t readImage(uint8_t* into, uint64_t count) override {
        const uint64_t n = std::min<uint64_t>(count, image.size() - given);
        std::memcpy(into, image.data() + given, n);
        given += n;
        return n;
    }
    uint64_t writeImage(const uint8_t* from, uint64_t count) override {
        const uint64_t n = std::min(count, room - saved.size());
        saved.insert(saved.end(), from, from + n);
        return n;
    }
};

TEST(IntelStrataFlashJ3, LoadsAndSavesItsContentsThroughAFlashLoader) {
    Flash flash({{"size", "0x80000"}});
    FlashLoaderPort_93 port;
    port.connect(flash.made.port("flashloader"));
    FakeLoader loader;
    for (uint32_t i = 0; i < 0x1802; ++i)
        loader.image.push_back(static_cast<uint8_t>(i * 7));
    EXPECT_EQ(port[glue::proto::FlashLoaderPort::loadFlashFile](&loader), 0x1802u) << "a short image loads whole";
    EXPECT_EQ(flash.master.read<uint8_t>(0x17FF), static_cast<uint8_t>(0x17FF * 7));
    EXPECT_EQ(flash.master.read<uint8_t>(0x1801), static_cast<uint8_t>(0x1801 * 7));
    EXPECT_EQ(flash.master.read<uint8_t>(0x1802), 0xFFu) << "the rest stays as it was: byte 2 of the pattern word";

    EXPECT_EQ(port[glue::proto::FlashLoaderPort::saveFlashFile](&loader), 0x80000u);
    ASSERT_EQ(loader.saved.size(), 0x80000u);
    EXPECT_TRUE(std::equal(loader.image.begin(), loader.image.end(), loader.saved.begin()));
    EXPECT_EQ(loader.saved[0x1808], 0x10) << "never-written memory is saved as its pattern";

    FakeLoader full;
    full.room = 0x2345;
    EXPECT_EQ(port[glue::proto::FlashLoaderPort::saveFlashFile](&full), 0x2345u) << "a full output ends the save";
    port.disconnectPeer(flash.made.port("flashloader"));
}

TEST(IntelStrataFlashJ3, DebuggerSeesTheContentsModuloTheSize) {
    Flash flash;
    flash.master.plainWrite(4, 0x44332211, true);
    EXPECT_EQ(flash.debugRead(0, 0x40000 + 4, 4, 1), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(flash.debugWrite(0, 8, {0xAA}), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(flash.master.read<uint8_t>(8), 0xAAu);
}

TEST(IntelStrataFlashJ3, LockStateNames) {
    const std::pair<uint32_t, const char*> names[] = {
        {0, "unlocked"}, {1, "locked"}, {2, "locked down"}, {3, "invalid"}, {0xFFFFFFFF, "invalid"}};
    for (const auto& [state, name] : names)
        EXPECT_STREQ(Component__IntelStrataFlashJ3::lockStateName(state), name);
    EXPECT_EQ(Component__IntelStrataFlashJ3::editStateName(0x00E800E8), "NOR_FLASH_BLOCK_WRITE_MODE");
    EXPECT_EQ(Component__IntelStrataFlashJ3::editStateName(0x12B0), "Unknown command 0x000012b0");
}

} // namespace
