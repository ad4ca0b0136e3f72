#include "framework/devud/BusMaster.h"
#include "framework/devud/BusSlave.h"
#include "framework/devud/FastRAM.h"

#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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

// A FastRAM configuration file of this test process.
std::string configFile(const std::string& text) {
    const std::string name =
        ::testing::TempDir() + "StreamingTransactionGenerator_test_" + std::to_string(::getpid()) + ".cfg";
    std::ofstream(name) << text;
    return name;
}

void writeThroughStore(pv::BusMaster& master, uint64_t address, uint32_t value) {
    std::unique_ptr<pv::RandomContextTransactionGenerator> gen(master.createRandomContextTransactionGenerator());
    pv::TransactionAttributes attributes;
    pv::ACERequest ace;
    pv::RandomContextRequest context;
    context.width_log2 = 2;
    context.data = reinterpret_cast<uint8_t*>(&value);
    Tx_Result status = Tx_Result::None;
    gen->write(&status, attributes, ace, address, context);
    ASSERT_EQ(Tx_Result::OK, status);
}

// Asks for n bytes at the cursor: the length handed out, 0 with a null pointer when none was.
uint64_t take(pv::StreamingTransactionGenerator& gen, const uint8_t*& p, uint64_t n) {
    p = nullptr;
    gen.next(&p, &n);
    return n;
}

TEST(StreamingFromFastRAM, RegionsPointIntoTheStoresMemory) {
    FastRAM::BusMaster store(configFile("A\nM cpu\n+ 0 4000000\n"));
    // No bus behind the masters: only the store can answer them.
    pv::BusMaster streamer("top.cpu0", nullptr), writer("top.cpu1", nullptr), dma("top.dma", nullptr);
    for (pv::BusMaster* m : {&streamer, &writer, &dma})
        m->useFastRAM(&store);
    writeThroughStore(writer, 0x1010, 0x11223344);
    FastRAM::DMI::Master probe;
    const uint8_t* memory = store.getSlab(0, &probe)->memory;

    std::unique_ptr<pv::StreamingTransactionGenerator> gen(streamer.createStreamingTransactionGenerator());
    gen->setWindow(0x1000, 0x2000);
    gen->seek(0x1010);
    const uint8_t* p = nullptr;
    ASSERT_EQ(64u, take(*gen, p, 64));
    EXPECT_EQ(memory + 0x1010, p);
    EXPECT_EQ(0x44, p[0]);
    EXPECT_EQ(0x11, p[3]);
    EXPECT_EQ(4096u - 16 - 64, take(*gen, p, 0x10000));
    ASSERT_EQ(8u, take(*gen, p, 8));
    EXPECT_EQ(memory + 0x2000, p);
    writeThroughStore(writer, 0x2004, 0xCAFEF00D);
    EXPECT_EQ(0x0D, p[4]);

    // A master the configuration does not name streams over its (absent) bus only.
    std::unique_ptr<pv::StreamingTransactionGenerator> other(dma.createStreamingTransactionGenerator());
    other->setWindow(0x1000, 0x1000);
    other->seek(0x1010);
    EXPECT_EQ(0u, take(*other, p, 4));
    EXPECT_EQ(nullptr, p);
}

// Another holder of a page, counting how often the store takes the page back from it.
struct Holder : FastRAM::DMI::Master {
    int revokes = 0;
    void revokeRange(uint64_t, uint64_t) override { ++revokes; }
};

TEST(StreamingFromFastRAM, WritesThroughTheStoreDropARegionsPagePointer) {
    FastRAM::BusMaster store(configFile("A\nM ALL\n+ 0 4000000\n"));
    pv::BusMaster streamer("top.cpu0", nullptr), writer("top.cpu1", nullptr);
    streamer.useFastRAM(&store);
    writer.useFastRAM(&store);
    Holder holder;
    FastRAM::PageGrant grant{&holder};
    store.getSlab(0, &holder)->accessPage(0x2000, grant, FastRAM::Slab::share);

    std::unique_ptr<pv::StreamingTransactionGenerator> gen(streamer.createStreamingTransactionGenerator());
    gen->setWindow(0x2000, 0x1000);
    gen->seek(0x2000);
    const uint8_t* p = nullptr;
    ASSERT_EQ(4u, take(*gen, p, 4));
    ASSERT_EQ(4u, take(*gen, p, 4));
    EXPECT_EQ(0, holder.revokes) << "a mapped region reads its pointer without asking the store";
    writeThroughStore(writer, 0x2010, 1);
    ASSERT_EQ(4u, take(*gen, p, 4));
    EXPECT_EQ(1, holder.revokes) << "the region had to map the page again";
}

TEST_F(StreamingFixture, OutsideTheServedSlabsTheBusServes) {
    FastRAM::BusMaster store(configFile("A\nM ALL\n+ 0 4000000\n"));
    master.useFastRAM(&store);
    gen->setWindow(0x3FFF000, 0x2000);
    gen->seek(0x3FFFFF0);
    const uint8_t* p = nullptr;
    ASSERT_EQ(16u, take(*gen, p, 64));
    EXPECT_EQ(0, device.reads) << "the store serves its own slabs";
    EXPECT_EQ(0, p[0]);
    ASSERT_EQ(4u, take(*gen, p, 4));
    EXPECT_EQ(0x00, p[0]);
    EXPECT_EQ(0x03, p[3]);
    EXPECT_EQ(4, device.reads);
}

TEST_F(StreamingFixture, PageSizedPlatformGrantsAreRefusedAndTheBusServes) {
    slave->control.setAccess(0, kTop, pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
    std::vector<uint8_t> storage(0x2000, 0x5A);
    slave->control.provideReadWriteStorage(0x1000, 0x3000, storage.data());
    FastRAM::BusMaster store(configFile("D\nM ALL\n+ 0 4000000\n"));
    master.useFastRAM(&store);
    gen->setWindow(0x1000, 0x1000);
    gen->seek(0x1100);
    const uint8_t* p = nullptr;
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(8u, take(*gen, p, 8));
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find("failed to gain DMI"));
    EXPECT_EQ(0x5A, p[0]);
    FastRAM::DMI::Master probe;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, store.getSlab(0, &probe)) << "the slab stays absent";
    ::testing::internal::GetCapturedStderr();
}

} // namespace
