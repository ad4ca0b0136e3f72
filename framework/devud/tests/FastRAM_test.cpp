#include "framework/devud/FastRAM.h"

#include "framework/devud/BusMaster.h"
#include "framework/devud/BusSlave.h"
#include "framework/devud/FastRAMConfig.h"

#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using FastRAM::BusMaster;

struct Parsed {
    bool ok;
    std::string out, err;
};

Parsed parse(BusMaster& store, const std::string& text) {
    std::FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const bool ok = store.parseConfig(f, "test.cfg");
    Parsed p{ok, ::testing::internal::GetCapturedStdout(), ::testing::internal::GetCapturedStderr()};
    std::fclose(f);
    return p;
}

std::string writeFile(const std::string& text) {
    const std::string name = ::testing::TempDir() + "FastRAM_test_" + std::to_string(::getpid()) + ".cfg";
    std::ofstream(name) << text;
    return name;
}

TEST(FastRAMConfig, TraceAndRangeFromAFile) {
    ::testing::internal::CaptureStdout();
    {
        BusMaster store(writeFile("T\n+ 0x80000000 0x40000000\n"));
        EXPECT_TRUE(store.covers(0x80000000, 4));
        EXPECT_TRUE(store.covers(0xBFFFFFFC, 4));
        EXPECT_FALSE(store.covers(0x7FFFFFFC, 4));
        EXPECT_FALSE(store.covers(0xC0000000, 0));
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    const char* expected[] = {
        "FastRAM: CONSTRUCTED\nFastRAM: Address space size = 40 bits\nFastRAM: Slab size          = 64 Mb\n"
        "FastRAM: Page size          = 4 kb\nFastRAM: Singleton size     = ",
        "FastRAM: Default GlobalMonitor configuration...\n"
        "FastRAM:   GlobalMonitor.number_of_monitors                             = 16\n"
        "FastRAM:   GlobalMonitor.log2_granule_size                              = 6\n"
        "FastRAM:   GlobalMonitor.match_secure_state                             = true\n"
        "FastRAM:   GlobalMonitor.match_access_width                             = false\n"
        "FastRAM:   GlobalMonitor.apply_access_width_criteria_to_non_excl_stores = true\n"
        "FastRAM:   GlobalMonitor.clear_on_stex_success                          = true\n"
        "FastRAM:   GlobalMonitor.clear_on_stex_address_mismatch                 = true\n"
        "FastRAM:   GlobalMonitor.clear_on_store_from_same_master                = false\n"
        "FastRAM:   GlobalMonitor.clear_on_atomic_from_same_master               = true\n"
        "FastRAM: Add range 0x00_80000000...00_bfffffff\n",
        "FastRAM: DESTRUCT\n",
    };
    for (const char* e : expected)
        EXPECT_NE(std::string::npos, out.find(e)) << out;
}

TEST(FastRAMConfig, BadLinesAreErrorsThatNameTheLine) {
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {"+ 0 0x1000\n", "range size must be aligned to slab size"},
        {"+ 0x10000000000 0x4000000\n", "range base outside of address space size"},
        {"+ 0xFFFC000000 0x8000000\n", "range size outside of address space size"},
        {"#\n+ 0x4000000 0xFFFFFFFFFC000000\n", "Line 2 failed"},
        {"= 0 0 0x4000000\n", "aliased ranges cannot be empty, equal or overlapping"},
        {"= 0 0x4000000 0x8000000\n", "aliased ranges cannot be empty, equal or overlapping"},
        {"= 0 0x2000000 0x4000000\n", "aliased range bases must be aligned to slab size"},
        {"#\n\n", "Line 2, Unrecognised code '\n'"},
        {" T\n", "Line 1, Unrecognised code ' '"},
        {"#\n+ 0x8zz 0x4000000\n", "Line 2, malformed arguments for code '+'"},
        {"+ 0x4000000\n", "Line 1, malformed arguments for code '+'"},
        {"- 0x4000000 0x4000000 7\n", "Line 1, malformed arguments for code '-'"},
        {"+ 0x4000000 0x1ffffffffffffffffff\n", "malformed arguments"},
        {"M\n", "malformed arguments for code 'M'"},
        {"#" + std::string(300, 'x') + "\nT\n", "Line 1, longer than 255 characters"},
    };
    for (const Case& c : cases) {
        BusMaster store;
        const Parsed p = parse(store, c.text);
        EXPECT_FALSE(p.ok) << c.text;
        EXPECT_NE(std::string::npos, p.err.find(c.message)) << c.text << " => " << p.err;
    }
}

TEST(FastRAMConfig, OverLongLineDoesNotBecomeALine) {
    BusMaster store;
    // The tail of the over-long comment would read as an unknown code if it were a line.
    const Parsed p = parse(store, "#" + std::string(300, 'x') + "\n+ 0 0x4000000\n");
    EXPECT_EQ(std::string::npos, p.err.find("Unrecognised"));
    EXPECT_TRUE(store.covers(0, 1));
}

TEST(FastRAMConfig, AliasTableAndMasterIds) {
    BusMaster store;
    std::string text;
    for (int i = 0; i < 9; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "= %x %x 4000000\n", 0, (i + 1) * 0x8000000);
        text += line;
    }
    text += "= 0 8000000 4000000\n";
    for (int i = 0; i < 17; ++i)
        text += "M cpu" + std::string(70, 'a' + i % 26) + "\n";
    const Parsed p = parse(store, text);
    EXPECT_FALSE(p.ok);
    EXPECT_NE(std::string::npos, p.err.find("alias range table full"));
    EXPECT_EQ(1u, [&] {
        size_t n = 0;
        for (size_t at = 0; (at = p.err.find("FastRAM: ERROR in Storage", at)) != std::string::npos; ++at)
            ++n;
        return n;
    }());
    EXPECT_NE(std::string::npos, p.err.find("FastRAM: ERROR - too many master ids"));
    ASSERT_EQ(16u, store.masterIds.size());
    EXPECT_EQ(63u, store.masterIds[0].size());
    EXPECT_TRUE(store.masterEnabled("top.cpu" + std::string(70, 'a')));
    EXPECT_FALSE(store.masterEnabled("top.dma"));
}

TEST(FastRAMConfig, TraceSwitches) {
    BusMaster store;
    Parsed p = parse(store, "Q\nT\nQ\nT\n");
    EXPECT_TRUE(p.ok);
    size_t banners = 0;
    for (size_t at = 0; (at = p.out.find("FastRAM: CONSTRUCTED", at)) != std::string::npos; ++at)
        ++banners;
    EXPECT_EQ(1u, banners);
    EXPECT_NE(std::string::npos, p.out.find("FastRAM: Trace disabled\n"));
    EXPECT_EQ(0u, p.out.find("FastRAM: CONSTRUCTED")); // the first Q printed nothing
}

TEST(FastRAMConfigDeathTest, AFailedFileEndsTheProcess) {
    const std::string bad = writeFile("+ 0 0x1000\n");
    EXPECT_EXIT(BusMaster{bad}, ::testing::ExitedWithCode(1),
                "exit because of configuration failure in '.*FastRAM_test_[0-9]+.cfg'");
    EXPECT_EXIT(BusMaster{"/nonexistent/FastRAM.cfg"}, ::testing::ExitedWithCode(1), "Could not open");
    EXPECT_EXIT(BusMaster{std::string()}, ::testing::ExitedWithCode(1), "should not be empty");
}

// A client that counts what the store tells it and offers platform memory of a given size.
struct Client : FastRAM::DMI::Master {
    uint8_t* platform = nullptr;
    uint64_t grantSize = 0;
    int revokes = 0, invalidates = 0;
    uint8_t* getPlatformDMI(uint64_t, uint64_t, uint64_t* granted) override {
        *granted = grantSize;
        return platform;
    }
    void revokeRange(uint64_t, uint64_t) override { ++revokes; }
    void invalidateRange(uint64_t, uint64_t) override { ++invalidates; }
};

TEST(FastRAMStore, AliasedMastersShareMemoryThatStartsZeroed) {
    BusMaster store;
    ASSERT_TRUE(parse(store, "A\nM ALL\n= 0 8000000 4000000\n").ok);
    Client a, b;
    FastRAM::Slab* high = store.getSlab(0x8000000, &a);
    ASSERT_TRUE(high);
    EXPECT_EQ(0u, high->memory[0x1234]);
    high->memory[0x1234] = 0x5A;
    FastRAM::Slab* low = store.getSlab(0x0, &b);
    EXPECT_EQ(high, low);
    EXPECT_EQ(0x5A, low->memory[0x1234]);
    EXPECT_TRUE(store.covers(0x4000000 - 8, 8));
    EXPECT_FALSE(store.covers(0x4000000 - 8, 16));
}

TEST(FastRAMStore, PlatformMemoryIsAdoptedOnlyForAWholeSlab) {
    std::vector<uint8_t> memory(FastRAM::kSlabSize);
    BusMaster store;
    ASSERT_TRUE(parse(store, "+ 0 4000000\n").ok);
    Client c;
    c.platform = memory.data();
    c.grantSize = 0x1000;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, store.getSlab(0x100, &c));
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find("failed to gain DMI"));
    c.grantSize = FastRAM::kSlabSize;
    FastRAM::Slab* slab = store.getSlab(0x100, &c);
    ASSERT_TRUE(slab);
    EXPECT_EQ(memory.data(), slab->memory);
}

TEST(FastRAMStore, PageSharingRevokesHoldersOnce) {
    BusMaster store;
    ASSERT_TRUE(parse(store, "A\n+ 0 4000000\n").ok);
    Client holder, sharer, other;
    FastRAM::Slab* slab = store.getSlab(0, &holder);
    FastRAM::PageGrant g{&holder};
    slab->accessPage(0x2010, g, FastRAM::Slab::claim);
    EXPECT_EQ(0x2000u, g.start);
    EXPECT_EQ(slab->memory + 0x2000, g.hostPointer);
    FastRAM::PageGrant s{&sharer};
    slab->accessPage(0x2020, s, FastRAM::Slab::share);
    slab->accessPage(0x2020, s, FastRAM::Slab::share);
    EXPECT_EQ(1, holder.revokes);
    slab->invalidatePageHolders(0x2000, 2, &other, false);
    EXPECT_EQ(1, holder.invalidates);
    EXPECT_EQ(1, sharer.invalidates);
    EXPECT_EQ(0, other.invalidates);
}

TEST(FastRAMStore, StoresClearReservationsInTheirGranule) {
    FastRAM::GlobalMonitor monitor;
    EXPECT_FALSE(monitor.clearOnStore(1, 0x1000, 4));
    monitor.addReservation({0, 0x1000, 4, 1, 0, {}});
    monitor.addReservation({0, 0x1038, 8, 1, 0, {}});
    monitor.addReservation({0, 0x1040, 4, 1, 0, {}});
    FastRAM::PageGrant grant{nullptr, 0, 0x1000, 0x1000, reinterpret_cast<uint8_t*>(1)};
    EXPECT_TRUE(monitor.clearOnStore(1, 0x1004, 4, &grant));
    EXPECT_EQ(1u, monitor.reservationCount());
    EXPECT_EQ(nullptr, grant.hostPointer); // 0x1040 keeps its reservation in the page
}

uint32_t randomAccess(pv::BusMaster& master, bool write, uint64_t address, uint32_t value, pv::Tx_Result* status) {
    pv::RandomContextTransactionGenerator* gen = master.createRandomContextTransactionGenerator();
    pv::TransactionAttributes attributes;
    attributes.attributes = pv::TransactionAttributes::kNonSecure;
    pv::ACERequest ace;
    pv::RandomContextRequest context;
    context.width_log2 = 2;
    context.data = reinterpret_cast<uint8_t*>(&value);
    if (write)
        gen->write(status, attributes, ace, address, context);
    else
        gen->read(status, attributes, ace, address, context);
    delete gen;
    return value;
}

TEST(FastRAMStore, TwoMastersShareMemoryFromAConfigurationFile) {
    ::testing::internal::CaptureStdout();
    BusMaster store(writeFile("T\nA\nM cpu\n+ 0 4000000\n"));
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("FastRAM:   GlobalMonitor.number_of_monitors"));
    EXPECT_NE(std::string::npos, out.find("FastRAM: Enable masters with an id containing 'cpu'"));
    // No bus behind the masters: only the store can answer them.
    pv::BusMaster cpu0("top.cpu0", nullptr), cpu1("top.cpu1", nullptr), dma("top.dma", nullptr);
    for (pv::BusMaster* m : {&cpu0, &cpu1, &dma})
        m->useFastRAM(&store);
    pv::Tx_Result status = pv::Tx_Result::None;
    randomAccess(cpu0, true, 0x1000, 0xFEEDC0DE, &status);
    EXPECT_EQ(pv::Tx_Result::OK, status);
    EXPECT_EQ(0xFEEDC0DEu, randomAccess(cpu1, false, 0x1000, 0, &status));
    EXPECT_EQ(pv::Tx_Result::OK, status);
    randomAccess(dma, false, 0x1000, 0, &status);
    EXPECT_NE(pv::Tx_Result::OK, status);
    // Outside the served range the master goes to the bus.
    randomAccess(cpu1, false, 0x4000000, 0, &status);
    EXPECT_NE(pv::Tx_Result::OK, status);
}

TEST(FastRAMStore, PageSizedPlatformGrantsAreRefusedAndTheBusServes) {
    // Slaves grant direct access a page at a time: never enough to back a slab.
    std::vector<uint8_t> storage(FastRAM::kSlabSize);
    std::unique_ptr<pv::BusSlave> slave(pv::createBusSlave("ram", nullptr, 0, 3));
    slave->control.setAccess(0, ~uint64_t(0), pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
    slave->control.provideReadWriteStorage(0, FastRAM::kSlabSize, storage.data());
    BusMaster store;
    ASSERT_TRUE(parse(store, "M ALL\n+ 0 4000000\n").ok);
    pv::BusMaster cpu("top.cpu", nullptr);
    cpu.devud_m.connect(slave->devud_s);
    cpu.useFastRAM(&store);
    ::testing::internal::CaptureStderr();
    pv::Tx_Result status = pv::Tx_Result::None;
    randomAccess(cpu, true, 0x800, 0xA5A5A5A5, &status);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(pv::Tx_Result::OK, status);
    EXPECT_EQ(0xA5, storage[0x800]);
    EXPECT_NE(std::string::npos, err.find("failed to gain DMI"));
    FastRAM::DMI::Master probe;
    EXPECT_EQ(nullptr, store.getSlab(0, &probe));
}

TEST(FastRAMStore, PageCrossingAccessesTakeTheBus) {
    BusMaster store;
    ASSERT_TRUE(parse(store, "A\nM ALL\n+ 0 4000000\n").ok);
    std::unique_ptr<pv::BusSlave> slave(pv::createBusSlave("ram", nullptr, 0, 3));
    slave->control.setAccess(0, ~uint64_t(0), pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
    pv::BusMaster cpu("top.cpu", nullptr);
    cpu.devud_m.connect(slave->devud_s);
    cpu.useFastRAM(&store);
    std::unique_ptr<pv::RandomContextTransactionGenerator> gen(cpu.createRandomContextTransactionGenerator());
    // Two beats of 4 bytes, one on each side of a page boundary: the store would tell the
    // holders of the first page only.
    uint32_t data[2] = {0x11111111, 0x22222222};
    pv::TransactionAttributes attributes;
    pv::ACERequest ace;
    pv::RandomContextRequest context;
    context.width_log2 = 2;
    context.beat_count = 2;
    context.data = reinterpret_cast<uint8_t*>(data);
    pv::Tx_Result status = pv::Tx_Result::None;
    gen->write(&status, attributes, ace, 0x1FFC, context);
    EXPECT_EQ(pv::Tx_Result::OK, status);
    uint64_t limit = 0;
    const uint8_t* stored = slave->control.getReadStorage(0x2000, &limit);
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(0x22, stored[0]);
    FastRAM::DMI::Master probe;
    EXPECT_EQ(0u, store.getSlab(0, &probe)->memory[0x2000]);
}

size_t count(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(piece, at)) != std::string::npos; at += piece.size())
        ++n;
    return n;
}

// ZARARAD_FASTRAM is read once per process, so each scenario runs in a freshly started process
// of its own, whatever ran before it here. The child leaves without the exit-time checks.
template <class Body>
void inFreshProcess(Body body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            std::fflush(nullptr);
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(FastRAMFromTheEnvironmentDeathTest, MastersOfAProcessShareOneStore) {
    setenv("ZARARAD_FASTRAM", writeFile("T\nA\nM cpu\n+ 0 4000000\n").c_str(), 1);
    inFreshProcess([] {
        ::testing::internal::CaptureStdout();
        auto cpu0 = std::make_unique<pv::BusMaster>("top.cpu0", nullptr);
        auto cpu1 = std::make_unique<pv::BusMaster>("top.cpu1", nullptr);
        auto dma = std::make_unique<pv::BusMaster>("top.dma", nullptr);
        std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(1u, count(out, "FastRAM: CONSTRUCTED\n")) << out;
        EXPECT_EQ(1u, count(out, "FastRAM: Disable master 'top.dma'\n")) << out;
        ASSERT_NE(nullptr, cpu0->fastRAM());
        EXPECT_EQ(cpu0->fastRAM(), cpu1->fastRAM());
        EXPECT_EQ(nullptr, dma->fastRAM());
        // No bus behind the masters: only the store can answer them.
        pv::Tx_Result status = pv::Tx_Result::None;
        randomAccess(*cpu0, true, 0x2000, 0x600DF00D, &status);
        EXPECT_EQ(pv::Tx_Result::OK, status);
        EXPECT_EQ(0x600DF00Du, randomAccess(*cpu1, false, 0x2000, 0, &status));
        EXPECT_EQ(pv::Tx_Result::OK, status);

        ::testing::internal::CaptureStdout();
        cpu0.reset();
        dma.reset();
        EXPECT_EQ(0u, count(::testing::internal::GetCapturedStdout(), "FastRAM: DESTRUCT"));
        ::testing::internal::CaptureStdout();
        cpu1.reset();
        EXPECT_EQ(1u, count(::testing::internal::GetCapturedStdout(), "FastRAM: DESTRUCT\n"));
    });
}

TEST(FastRAMFromTheEnvironmentDeathTest, UnsetMeansNoStore) {
    unsetenv("ZARARAD_FASTRAM");
    inFreshProcess([] {
        ::testing::internal::CaptureStdout();
        pv::BusMaster cpu("top.cpu0", nullptr);
        EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
        EXPECT_EQ(nullptr, cpu.fastRAM());
        pv::Tx_Result status = pv::Tx_Result::None;
        randomAccess(cpu, false, 0x2000, 0, &status);
        EXPECT_NE(pv::Tx_Result::OK, status);
    });
}

TEST(FastRAMFromTheEnvironmentDeathTest, ABadFileEndsTheProcessWhileTheStoreIsBuilt) {
    setenv("ZARARAD_FASTRAM", writeFile("+ 0 1000\n").c_str(), 1);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(pv::BusMaster("top.cpu0", nullptr), ::testing::ExitedWithCode(1),
                "range size must be aligned to slab size(.|\n)*exit because of configuration failure");
}

} // namespace
