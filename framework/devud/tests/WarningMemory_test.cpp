#include "framework/devud/WarningMemory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using pv::Tx_Result;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

struct Access {
    Tx_Result result;
    std::string printed;
    uint8_t data[16];
};

// A warning memory driven through its published port, as a bus master would.
struct WarningMemoryFixture : ::testing::Test {
    std::unique_ptr<zt::ComponentBase> memory;
    pv::Bus master;

    void make(zt::Params params) {
        std::unique_ptr<WarningMemory_Factory> factory(createWarningMemoryFactory());
        memory.reset(factory->instantiate("top.reserved", nullptr, params));
        ASSERT_TRUE(master.connect(memory->findPort("devud")));
    }
    Access access(bool isWrite, uint64_t address, uint32_t width, uint64_t value = 0, bool debug = false) {
        Access a{};
        std::memset(a.data, 0xEE, sizeof a.data);
        if (isWrite)
            std::memcpy(a.data, &value, 8);
        pv::TransactionPayload p;
        p.data = a.data;
        p.setAccessWidth(width);
        CaptureStdout();
        if (isWrite)
            a.result = debug ? master.debugWrite({{address, &p, nullptr}}) : master.write({{address, &p, nullptr}});
        else
            a.result = debug ? master.debugRead({{address, &p, nullptr}}) : master.read({{address, &p, nullptr}});
        a.printed = GetCapturedStdout();
        return a;
    }
};

TEST_F(WarningMemoryFixture, DefaultsWarnAndAnswerZeroOrDiscard) {
    make({{"warning", "Reserved"}});
    Access r = access(false, 0x10, 4);
    EXPECT_EQ(Tx_Result::OK, r.result);
    EXPECT_THAT(r.printed, ::testing::StartsWith("WARNING: Reserved: Read 4 bytes from 0x10.\n"));
    EXPECT_THAT(std::vector<uint8_t>(r.data, r.data + 5), ::testing::ElementsAre(0, 0, 0, 0, 0xEE));
    Access w = access(true, 0x20, 4, 0xAB);
    EXPECT_EQ(Tx_Result::OK, w.result);
    EXPECT_THAT(w.printed, ::testing::StartsWith("WARNING: Reserved: Write 4 bytes 0xab to 0x20. Ignoring.\n"));
    EXPECT_EQ(0u, access(false, 0x20, 4).data[0]) << "nothing is stored";
    Access d = access(false, 0x30, 4, 0, true);
    EXPECT_THAT(d.printed, ::testing::StartsWith("WARNING: Reserved: Read 4 bytes from 0x30.\n")) << "debug reads warn too";
}

TEST_F(WarningMemoryFixture, AbortsWhenConfigured) {
    make({{"abort_on_reads", "true"}, {"abort_on_writes", "1"}, {"warning", "W"}});
    Access r = access(false, 0x10, 4);
    EXPECT_EQ(Tx_Result::SLVERR, r.result);
    EXPECT_THAT(r.printed, ::testing::StartsWith("WARNING: W: Read 4 bytes from 0x10, Aborting.\n"));
    EXPECT_EQ(0xEE, r.data[0]) << "no data on an abort";
    Access w = access(true, 0x10, 8, 0x1122);
    EXPECT_EQ(Tx_Result::SLVERR, w.result);
    EXPECT_THAT(w.printed, ::testing::StartsWith("WARNING: W: Write 8 bytes 0x1122 to 0x10. Aborting.\n"));
}

TEST_F(WarningMemoryFixture, ReadDataLanesFollowTheAddressAndAll64BitsCount) {
    make({{"read_data", "0x8877665511223344"}, {"warn_on_reads", "false"}, {"warn_on_writes", "false"}});
    struct Case {
        uint64_t address;
        uint32_t width;
        std::vector<uint8_t> expected;
    } cases[] = {
        {0x102, 1, {0x22}},
        {0x100, 2, {0x44, 0x33}},
        {0x106, 2, {0x77, 0x88}},
        {0x100, 8, {0x44, 0x33, 0x22, 0x11, 0x55, 0x66, 0x77, 0x88}},
        {0x106, 4, {0x77, 0x88, 0, 0}},
        {0x100, 16, {0x44, 0x33, 0x22, 0x11, 0x55, 0x66, 0x77, 0x88, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Access r = access(false, c.address, c.width);
        EXPECT_EQ(Tx_Result::OK, r.result);
        EXPECT_EQ(c.expected, std::vector<uint8_t>(r.data, r.data + c.width)) << std::hex << c.address << " " << c.width;
        EXPECT_EQ("", r.printed);
    }
    EXPECT_EQ("", access(true, 0, 4).printed);
}

TEST(WarningMemoryFactory, PublishesItsParameters) {
    std::unique_ptr<WarningMemory_Factory> factory(createWarningMemoryFactory());
    ASSERT_EQ(1u, factory->getNumberOfTargetInfos());
    const auto* entry = factory->getTargetInfo(0);
    ASSERT_EQ(7u, entry->parameterCount);
    EXPECT_STREQ("diagnostics", entry->parameterInfos[0].name);
    EXPECT_STREQ("read_data", entry->parameterInfos[5].name);
    EXPECT_EQ(-1, entry->parameterInfos[5].maxValue) << "all 64 bits";
    EXPECT_STREQ("Invalid access", entry->parameterInfos[6].defaultString);
}

} // namespace
