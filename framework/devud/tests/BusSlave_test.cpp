#include "framework/devud/BusSlave.h"
#include "framework/devud/FarAtomic.h"
#include "framework/devud/tests/TestMaster.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using pv::Tx_Result;
using pv::testing::TestMaster;
constexpr uint64_t kTop = ~uint64_t(0);

// A slave behind a test master, in memory mode everywhere unless a test says otherwise.
struct SlaveFixture : ::testing::Test {
    std::unique_ptr<pv::BusSlave> slave{pv::createBusSlave("top.mem", nullptr, 0, 3)};
    TestMaster master;

    void SetUp() override {
        ASSERT_TRUE(master.port.connect(slave->devud_s));
        slave->control.setAccess(0, kTop, pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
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

} // namespace
