#include "framework/devud/BusMaster.h"
#include "framework/devud/BusSlave.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using pv::Tx_Result;
constexpr uint64_t kTop = ~uint64_t(0);

// A device behind the slave whose byte at address a is the low byte of a.
struct Counting {
    pv::Device port;
    int reads = 0;
    Counting() {
        port.read.bind(this, [](void* self, pv::ReadTransaction tx) {
            ++static_cast<Counting*>(self)->reads;
            return tx.setReturnData8(static_cast<uint8_t>(tx.address));
        });
    }
};

struct StreamingFixture : ::testing::Test {
    pv::BusMaster master{"master", nullptr};
    std::unique_ptr<pv::BusSlave> slave{pv::createBusSlave("mem", nullptr, 0, 3)};
    Counting device;
    pv::StreamingTransactionGenerator* gen;

    StreamingFixture() {
        master.devud_m.connect(slave->devud_s);
        slave->device.connect(device.port);
        gen = master.createStreamingTransactionGenerator();
    }
};

TEST_F(StreamingFixture, DirectRegionsHandOutHostPointersPageByPage) {
    slave->control.setAccess(0, kTop, pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
    // Storage on host page boundaries, so each 4 KiB grant can be used directly.
    std::unique_ptr<uint8_t, decltype(&std::free)> memory(static_cast<uint8_t*>(std::aligned_alloc(4096, 0x10000)),
                                                          &std::free);
    slave->control.provideReadWriteStorage(0x80000000, 0x80010000, memory.get());
    const uint8_t* storage = memory.get() + 0x10;
    gen->setWindow(0x80000000, 0x10000);
    gen->seek(0x80000010);
    const uint8_t* p = nullptr;
    uint64_t n = 64;
    ASSERT_TRUE(gen->next(&p, &n));
    EXPECT_EQ(p, storage);
    EXPECT_EQ(n, 64u);
    n = 0x10000;
    ASSERT_TRUE(gen->next(&p, &n));
    EXPECT_EQ(n, 4096u - 16 - 64);
    // The next page comes from its own region.
    n = 8;
    ASSERT_TRUE(gen->next(&p, &n));
    EXPECT_EQ(p, memory.get() + 0x1000);
}

TEST_F(StreamingFixture, RegionsWithoutDirectAccessCopyUpToThePageEnd) {
    gen->setWindow(0x1000, 0x3000);
    gen->seek(0x1FF0);
    const uint8_t* p = nullptr;
    uint64_t n = 64;
    ASSERT_TRUE(gen->next(&p, &n));
    EXPECT_EQ(n, 16u);
    EXPECT_EQ(p[0], 0xF0);
    EXPECT_EQ(p[15], 0xFF);
    n = 4;
    ASSERT_TRUE(gen->next(&p, &n));
    EXPECT_EQ(p[0], 0x00);
    EXPECT_EQ(n, 4u);
}

TEST_F(StreamingFixture, SeekingOutsideTheWindowLeavesNothingToRead) {
    gen->setWindow(0x1000, 0x1000);
    gen->seek(0x3000);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(1);
    uint64_t n = 4;
    EXPECT_FALSE(gen->next(&p, &n));
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(n, 0u);
    gen->seek(0x1800);
    n = 4;
    EXPECT_TRUE(gen->next(&p, &n));
    EXPECT_EQ(p[0], 0x00);
}

} // namespace
