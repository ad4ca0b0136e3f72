#include "framework/registers/RegisterDelegates.h"
#include "framework/debug/DoviBase.h"
#include "framework/registers/tests/ToyRegisterDevice.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using zt::registers::RegisterDelegates;

// The toy device's four registers in a debug adaptor, each reached through the delegates.
struct DelegatesFixture : ::testing::Test {
    toy::ToyDevice device;
    RegisterDelegates delegates{device.registers()};
    zt::DoviBase dovi{"board.toy", nullptr};

    void SetUp() override {
        device.reset();
        delegates.doNotConsume(0x8, [](void* d) { return static_cast<toy::ToyDevice*>(d)->heldData(); });
        const char* names[] = {"CTRL", "STATUS", "DATA", "ID"};
        for (uint32_t i = 0; i < 4; ++i) {
            zt::DoviRegisterDescription d;
            d.name = names[i];
            d.groups = "Registers";
            d.id = 4 * i;
            ASSERT_TRUE(dovi.AddRegister(d, delegates.delegates()));
        }
    }

    uint64_t viewRead(uint32_t number) {
        vuruvi::DoviReg_t entry;
        entry.regNumber = number;
        uint32_t done = 0;
        EXPECT_EQ(vuruvi::DOVI_STATUS_OK, dovi.DoviRegRead(1, &entry, &done, true));
        uint64_t value = 0;
        std::memcpy(&value, entry.bytes, sizeof(value));
        return value;
    }
    vuruvi::DoviReturn_t viewWrite(uint32_t number, uint64_t value) {
        vuruvi::DoviReg_t entry;
        entry.regNumber = number;
        std::memcpy(entry.bytes, &value, sizeof(value));
        uint32_t done = 0;
        return dovi.DoviRegWrite(1, &entry, &done, true);
    }
};

TEST_F(DelegatesFixture, ReadsAreZeroExtendedAndWritesHaveTheRegisterEffects) {
    EXPECT_EQ(viewRead(3), toy::ToyDevice::kId);
    uint64_t words[2] = {~uint64_t(0), 0};
    const zt::DoviRegisterDelegates d = delegates.delegates();
    ASSERT_EQ(vuruvi::DOVI_STATUS_OK, d.wordRead(0xC, words, true));
    EXPECT_EQ(words[0], uint64_t(toy::ToyDevice::kId)) << "bit 31 set, nothing above it";

    device.words[1] = 0x5;
    EXPECT_EQ(vuruvi::DOVI_STATUS_OK, viewWrite(1, 0x4));
    EXPECT_EQ(device.words[1], 0x1u) << "written ones clear status bits, as from the bus";
    words[0] = 0xFFFFFFFF00000001ull;
    ASSERT_EQ(vuruvi::DOVI_STATUS_OK, d.wordWrite(0x4, words, true));
    EXPECT_FALSE(device.interrupt());
    EXPECT_EQ(device.log, "rC;rC;w4=4;w4=1;") << "the write hands on the low 32 bits";
}

TEST_F(DelegatesFixture, LookingAtTheDataRegisterTakesNothing) {
    device.received = {0x61, 0x62};
    EXPECT_EQ(viewRead(2), 0x61u);
    EXPECT_EQ(viewRead(2), 0x61u);
    EXPECT_EQ(device.received.size(), 2u);
    EXPECT_EQ(device.log, "") << "the register read never ran";
    // Other registers still go through the read routine.
    EXPECT_EQ(viewRead(0), 0u);
    EXPECT_EQ(device.log, "r0;");
}

TEST(RegisterDelegates, ADeviceWithoutRegisterWritesBindsNoWriteDelegate) {
    toy::ToyDevice device;
    const auto registers = zt::registers::DeviceRegisters::of<toy::ToyDevice, &toy::ToyDevice::readRegister>(device);
    RegisterDelegates delegates(registers);
    EXPECT_TRUE(bool(delegates.delegates().wordRead));
    EXPECT_FALSE(bool(delegates.delegates().wordWrite));
}

TEST(RegisterWords, ZeroFromTheStartClearedAsOneBlockAndBoundedByItsSize) {
    zt::registers::RegisterWords<3> words;
    EXPECT_EQ(words.read(0x0) | words.read(0x4) | words.read(0x8), 0u);
    EXPECT_TRUE(words.write(0x8, 0xA5));
    EXPECT_TRUE(words.write(0x5, 0x77)) << "a byte offset names the word holding it";
    EXPECT_EQ(words[1], 0x77u);
    EXPECT_FALSE(words.write(0xC, 1)) << "past the block";
    EXPECT_EQ(words.read(0xC), 0u);
    EXPECT_EQ(words.read(0xFFFFFFFC), 0u);
    words.clear();
    EXPECT_EQ(words[1] | words[2], 0u);
}

} // namespace
