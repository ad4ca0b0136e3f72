#include "framework/registers/BusSlaveAccess.h"
#include "framework/registers/tests/ToyRegisterDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using pv::Tx_Result;
using pv::TransactionAttributes;
using zt::registers::BusSlaveAccessRule;
using zt::registers::NonSecureAccess;
namespace reg = zt::registers;

constexpr uint32_t kNS = TransactionAttributes::kNonSecure;
constexpr uint32_t kDebug = TransactionAttributes::kDebug;

struct Access {
    bool isRead;
    uint32_t width;  // bytes
    uint64_t address;
    uint64_t data;   // written, or expected back from a read
    uint32_t attributes;
    Tx_Result result;
    const char* log; // the register routine calls the access made
};

// Runs one access on a fresh device whose CTRL holds 0x44332211 and STATUS 0x000000F0.
void expectAccess(const BusSlaveAccessRule& rule, const Access& a, const std::string& label) {
    toy::Bench bench(rule);
    bench.device.words[0] = 0x44332211;
    bench.device.words[1] = 0xF0;
    pv::testing::TestMasterAccess how = toy::Bench::with(a.attributes);
    how.width = a.width;
    uint64_t value = a.isRead ? 0xEEEEEEEEEEEEEEEEull : a.data;
    const Tx_Result r = a.isRead ? bench.master.readRaw(a.address, &value, how)
                                 : bench.master.writeRaw(a.address, &value, how);
    EXPECT_EQ(r, a.result) << label;
    EXPECT_EQ(bench.device.log, a.log) << label;
    if (a.isRead && r == Tx_Result::OK) {
        const uint64_t mask = a.width == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * a.width)) - 1;
        EXPECT_EQ(value & mask, a.data) << label;
    }
}

TEST(BusSlaveAccess, TheStandardAdapterServesLaneReadsAndAlignedWordWritesOnly) {
    const Access cases[] = {
        {true, 4, 0x0, 0x44332211, 0, Tx_Result::OK, "r0;"},
        {true, 1, 0x1, 0x22, 0, Tx_Result::OK, "r0;"},          // byte 1 of the word
        {true, 1, 0x3, 0x44, 0, Tx_Result::OK, "r0;"},
        {true, 2, 0x2, 0x4433, 0, Tx_Result::OK, "r0;"},        // the upper half
        {true, 2, 0x1, 0, 0, Tx_Result::SLVERR, ""},            // odd 16-bit read
        {true, 2, 0x3, 0, 0, Tx_Result::SLVERR, ""},
        {true, 4, 0x2, 0, 0, Tx_Result::SLVERR, ""},
        {true, 8, 0x0, 0, 0, Tx_Result::SLVERR, ""},            // 64 bits: wider than a register
        {false, 4, 0x4, 0x30, 0, Tx_Result::OK, "w4=30;"},
        {false, 1, 0x4, 0x30, 0, Tx_Result::SLVERR, ""},        // narrow writes would change lanes never written
        {false, 2, 0x4, 0x30, 0, Tx_Result::SLVERR, ""},
        {false, 4, 0x6, 0x30, 0, Tx_Result::SLVERR, ""},
        {false, 8, 0x0, 0x30, 0, Tx_Result::SLVERR, ""},
    };
    for (const Access& a : cases)
        expectAccess({}, a, std::string(a.isRead ? "read " : "write ") + std::to_string(a.width) + "@" +
                                std::to_string(a.address));
}

TEST(BusSlaveAccess, RulesChooseWidthsAndWhatNonSecureAccessesDo) {
    const BusSlaveAccessRule wordsOnly{reg::kBytes4, reg::kBytes4, NonSecureAccess::Served};
    const BusSlaveAccessRule narrowWrites{reg::kBytes1 | reg::kBytes2 | reg::kBytes4,
                                          reg::kBytes1 | reg::kBytes2 | reg::kBytes4, NonSecureAccess::Served};
    const BusSlaveAccessRule secureOnly{reg::kBytes1 | reg::kBytes2 | reg::kBytes4, reg::kBytes4,
                                        NonSecureAccess::Refused};
    const BusSlaveAccessRule hiddenFromNonSecure{reg::kBytes1 | reg::kBytes2 | reg::kBytes4, reg::kBytes4,
                                                 NonSecureAccess::Ignored};
    struct Case {
        const char* label;
        const BusSlaveAccessRule& rule;
        Access access;
    };
    const Case cases[] = {
        {"words only: byte read", wordsOnly, {true, 1, 0x0, 0, 0, Tx_Result::SLVERR, ""}},
        {"words only: word read", wordsOnly, {true, 4, 0x0, 0x44332211, 0, Tx_Result::OK, "r0;"}},
        {"narrow writes: byte at its own address, zero-extended", narrowWrites,
         {false, 1, 0x1, 0xAB, 0, Tx_Result::OK, "w1=AB;"}},
        {"narrow writes: half", narrowWrites, {false, 2, 0x2, 0xBEEF, 0, Tx_Result::OK, "w2=BEEF;"}},
        {"narrow writes: misaligned half", narrowWrites, {false, 2, 0x1, 0xBEEF, 0, Tx_Result::SLVERR, ""}},
        {"secure only: non-secure read", secureOnly, {true, 4, 0x0, 0, kNS, Tx_Result::SLVERR, ""}},
        {"secure only: non-secure write", secureOnly, {false, 4, 0x0, 7, kNS, Tx_Result::SLVERR, ""}},
        {"secure only: secure read", secureOnly, {true, 4, 0x0, 0x44332211, 0, Tx_Result::OK, "r0;"}},
        {"hidden: non-secure read gives 0", hiddenFromNonSecure, {true, 4, 0x0, 0, kNS, Tx_Result::OK, ""}},
        {"hidden: non-secure byte read gives 0", hiddenFromNonSecure, {true, 1, 0x1, 0, kNS, Tx_Result::OK, ""}},
        {"hidden: non-secure write changes nothing", hiddenFromNonSecure,
         {false, 4, 0x0, 7, kNS, Tx_Result::OK, ""}},
        {"hidden: widths are checked first", hiddenFromNonSecure, {false, 2, 0x0, 7, kNS, Tx_Result::SLVERR, ""}},
        {"hidden: secure write", hiddenFromNonSecure, {false, 4, 0x0, 7, 0, Tx_Result::OK, "w0=7;"}},
    };
    for (const Case& c : cases)
        expectAccess(c.rule, c.access, c.label);
}

TEST(BusSlaveAccess, ARefusedWriteLeavesTheRegisterAndADeviceWithoutWritesAcceptsAndIgnores) {
    toy::Bench bench;
    bench.device.words[0] = 0x44332211;
    EXPECT_EQ(Tx_Result::SLVERR, bench.master.write<uint16_t>(0x0, 0xFFFF));
    EXPECT_EQ(0x44332211u, bench.master.read<uint32_t>(0x0));

    toy::ToyDevice readOnly;
    readOnly.reset();
    const auto registers = zt::registers::DeviceRegisters::of<toy::ToyDevice, &toy::ToyDevice::readRegister>(readOnly);
    toy::Bench idUnit({}, registers);
    EXPECT_EQ(Tx_Result::OK, idUnit.master.write<uint32_t>(0xC, 0));
    EXPECT_EQ(Tx_Result::SLVERR, idUnit.master.write<uint8_t>(0xC, 0));
    EXPECT_EQ(toy::ToyDevice::kId, idUnit.master.read<uint32_t>(0xC));
    EXPECT_EQ(readOnly.log, "rC;");
}

TEST(BusSlaveAccess, DebugAccessesHaveTheEffectsAndTheRulesOfBusAccesses) {
    toy::Bench bench;
    bench.device.words[1] = 0x3;
    bench.device.received = {0x61, 0x62};
    // A debug write clears the interrupt as software's would.
    EXPECT_EQ(Tx_Result::OK, bench.master.write<uint32_t>(0x4, 0x1, toy::Bench::with(kDebug)));
    EXPECT_EQ(bench.device.words[1], 0x2u);
    EXPECT_EQ(Tx_Result::OK, bench.master.write<uint32_t>(0x4, 0x2, toy::Bench::with(kDebug)));
    EXPECT_FALSE(bench.device.interrupt());
    // A debug read of the data register takes the byte.
    EXPECT_EQ(0x61u, bench.master.read<uint32_t>(0x8, nullptr, toy::Bench::with(kDebug)));
    EXPECT_EQ(bench.device.received.size(), 1u);
    Tx_Result r;
    bench.master.read<uint16_t>(0x1, &r, toy::Bench::with(kDebug));
    EXPECT_EQ(Tx_Result::SLVERR, r);
    EXPECT_EQ(Tx_Result::SLVERR, bench.master.write<uint8_t>(0x0, 1, toy::Bench::with(kDebug)));
    EXPECT_EQ(bench.device.log, "w4=1;w4=2;r8;");
}

// A device that serves its reads itself still gets forwarders: they call whatever is bound.
TEST(BusSlaveAccess, ForwardersCallTheReadAndWriteBoundOnTheSamePort) {
    pv::Device port;
    struct Own {
        std::string log;
    } own;
    port.read.bind(&own, [](void* self, pv::ReadTransaction tx) {
        static_cast<Own*>(self)->log += "read@" + std::to_string(tx.address) + ";";
        return tx.setReturnData32(0x12345678);
    });
    port.write.bind(&own, [](void* self, pv::WriteTransaction tx) {
        static_cast<Own*>(self)->log += "write@" + std::to_string(tx.address) + ";";
        return Tx_Result::DECERR;
    });
    zt::registers::forwardDebugAccesses(port);

    pv::TransactionPayload payload;
    uint32_t data = 0;
    payload.data = reinterpret_cast<uint8_t*>(&data);
    payload.width_log2 = 2;
    pv::ReadTransaction read;
    read.address = 0x10;
    read.payload = &payload;
    EXPECT_EQ(Tx_Result::OK, port.debugRead(read));
    EXPECT_EQ(data, 0x12345678u);
    pv::WriteTransaction write;
    write.address = 0x14;
    write.payload = &payload;
    EXPECT_EQ(Tx_Result::DECERR, port.debugWrite(write)) << "the result is handed back unchanged";
    EXPECT_EQ(own.log, "read@16;write@20;");
}

} // namespace
