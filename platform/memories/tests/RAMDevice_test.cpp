#include "platform/memories/RAMDevice.h"
#include "MemoryTestSupport.h"

#include "framework/component/EngineCheckpoint.h"
#include "framework/component/tests/CheckpointTestSupport.h"
#include "framework/devud/FarAtomic.h"

#include <gtest/gtest.h>

int sc_main(int, char**) { return 0; }

namespace {

using namespace memory_test;
using Tovo4_RD_Halvard_NMS::RAMDevice_ComponentFactoryClass_new;

struct Ram : Device {
    explicit Ram(const zt::Params& params = {}) : Device(&RAMDevice_ComponentFactoryClass_new, params) { start(); }
};

// Never-written memory reads as fill1 in the lower and fill2 in the upper word of each doubleword.
TEST(RAMDevice, UnwrittenMemoryReadsAsTheFillPattern) {
    struct Case {
        zt::Params params;
        uint64_t address;
        uint32_t width;
        uint64_t expected;
    } cases[] = {
        {{}, 0, 4, 0xDFDFDFCF},
        {{}, 4, 4, 0xCFDFDFDF},
        {{}, 0, 8, 0xCFDFDFDFDFDFDFCF},
        {{{"fill1", "0x12345678"}, {"fill2", "0"}}, 0x1001, 1, 0x56},
        {{{"fill1", "0x12345678"}, {"fill2", "0"}}, 0x1005, 1, 0x00},
        {{{"fill1", "0xAB12345678"}}, 0x2000, 4, 0x12345678},  // only the low 32 bits are kept
    };
    for (const Case& c : cases) {
        Ram ram(c.params);
        pv::Tx_Result result = pv::Tx_Result::None;
        uint64_t value = 0;
        pv::testing::TestMaster::Access access;
        access.width = c.width;
        result = ram.master.readRaw(c.address, &value, access);
        EXPECT_EQ(result, pv::Tx_Result::OK);
        EXPECT_EQ(value, c.expected) << "at 0x" << std::hex << c.address;
    }
}

TEST(RAMDevice, WritesStickAndAResetKeepsTheContents) {
    Ram ram({{"size", "0x10000"}});
    EXPECT_EQ(ram.master.write<uint32_t>(0x100, 0xCAFEF00D), pv::Tx_Result::OK);
    ram.engine.port.reset(0);
    EXPECT_EQ(ram.master.read<uint32_t>(0x100), 0xCAFEF00Du);
    EXPECT_EQ(ram.master.read<uint32_t>(0x104), 0xCFDFDFDFu) << "the pattern is not applied again";
}

// The bus slave's size is bound to the RAM's: a map entry for it changes nothing, and the
// published parameters do not show it.
TEST(RAMDevice, TheBusSlaveAlwaysCoversTheRamsSize) {
    Ram ram({{"size", "0x1000"}, {"bus_slave.size", "0x100000"}});
    ram.master.write<uint32_t>(0, 0x600DF00D);
    EXPECT_EQ(ram.master.read<uint32_t>(0x1000), 0x600DF00Du) << "the slave's addresses repeat every 0x1000 bytes";
    zt::ComponentFactory* factory = RAMDevice_ComponentFactoryClass_new();
    std::vector<std::string> names;
    for (uint32_t i = 0; i < factory->getNumberOfTargetInfos(); ++i) {
        const auto* info = factory->getTargetInfo(i);
        for (uint32_t p = 0; p < info->parameterCount; ++p)
            names.push_back(std::string(info->instancePath) + ":" + info->parameterInfos[p].name);
    }
    factory->release();
    EXPECT_EQ(names, (std::vector<std::string>{":size", ":fill1", ":fill2", ":enable_atomic_ops"}));
}

// The debugger sees the memory modulo its size: a read running past the end continues at 0.
TEST(RAMDevice, TheDebugViewWrapsAtTheEndOfTheMemory) {
    Ram ram({{"size", "0x2000"}});
    for (uint32_t i = 0; i < 8; ++i) {
        ram.master.write<uint8_t>(0x1FF8 + i, static_cast<uint8_t>(0xA0 + i));
        ram.master.write<uint8_t>(i, static_cast<uint8_t>(0xB0 + i));
    }
    vuruvi::DoviReturn_t status = vuruvi::DOVI_STATUS_GeneralError;
    const std::vector<uint8_t> bytes = ram.debugRead(0, 0x1FF8, 1, 16, &status);  // one 16-byte unit
    ASSERT_EQ(status, vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xB0, 0xB1, 0xB2, 0xB3,
                                           0xB4, 0xB5, 0xB6, 0xB7}));
    ASSERT_EQ(ram.debugWrite(0, 0x10, {1, 2, 3, 4}), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(ram.master.read<uint32_t>(0x10), 0x04030201u);
    EXPECT_EQ(ram.debugRead(0, 0, 2, 1), (std::vector<uint8_t>{0xB0, 0xB1}));
}

// A size of 0 stands for the whole 64-bit space: the bus reaches every address, and the debugger
// neither divides by the size nor reports bytes it did not move.
TEST(RAMDevice, ASizeOfZeroCoversTheWholeSpace) {
    Ram ram({{"size", "0"}});
    const uint64_t high = 0xFFFF000000001000;
    EXPECT_EQ(ram.master.write<uint32_t>(high, 0x5A5A5A5A), pv::Tx_Result::OK);
    EXPECT_EQ(ram.master.read<uint32_t>(high), 0x5A5A5A5Au);
    EXPECT_EQ(ram.master.read<uint32_t>(0x1000), 0xDFDFDFCFu);
    vuruvi::DoviReturn_t status = vuruvi::DOVI_STATUS_OK;
    const std::vector<uint8_t> bytes = ram.debugRead(0, high, 4, 1, &status);
    ASSERT_EQ(status, vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x5A, 0x5A, 0x5A, 0x5A}));
}

// Far atomics are served by the memory only when the RAM enables them.
TEST(RAMDevice, AtomicOperationsFollowTheOption) {
    for (const bool enabled : {false, true}) {
        Ram ram({{"enable_atomic_ops", enabled ? "true" : "false"}});
        ram.master.write<uint64_t>(0x40, 40);
        const uint64_t two = 2;
        pv::FarAtomicRequest request(far_atomic::atomic_add, false, true, reinterpret_cast<const uint8_t*>(&two), 8);
        pv::UserPayloadBase extension;
        uint64_t unused = 0;
        ram.master.readRaw(0x40, &unused, pv::testing::TestMaster::farAtomic(extension, request));
        EXPECT_EQ(bool(request.serviced), enabled) << "enabled " << enabled;
        EXPECT_EQ(ram.master.read<uint64_t>(0x40), enabled ? 42u : 40u) << "enabled " << enabled;
    }
}

// The contents travel through "CheckpointInterface0" into a fresh RAM device.
TEST(RAMDevice, ContentsSurviveACheckpointRoundTrip) {
    cptest::TempDir dir;
    {
        Ram saved({{"size", "0x100000"}});
        saved.master.write<uint64_t>(0x8000, 0x1122334455667788);
        auto* checkpoint = static_cast<cp::CheckpointInterface*>(
            saved.adaptor().ObtainInterface("CheckpointInterface0", 0, nullptr));
        ASSERT_NE(checkpoint, nullptr);
        viz::VIZStreamInterface streams(dir.path(), "ram");
        ASSERT_TRUE(checkpoint->save(&streams));
    }
    Ram restored({{"size", "0x100000"}});
    auto* checkpoint =
        static_cast<cp::CheckpointInterface*>(restored.adaptor().ObtainInterface("CheckpointInterface0", 0, nullptr));
    ASSERT_NE(checkpoint, nullptr);
    viz::VIZStreamInterface streams(dir.path(), "ram");
    ASSERT_TRUE(checkpoint->restore(&streams));
    EXPECT_EQ(restored.master.read<uint64_t>(0x8000), 0x1122334455667788u);
    EXPECT_EQ(restored.master.read<uint32_t>(0x9000), 0xDFDFDFCFu);
}

} // namespace
