#include "framework/devud/BusDecoder.h"
#include "framework/devud/BusMaster.h"
#include "framework/devud/BusSlave.h"
#include "framework/devud/tests/TestMaster.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using pv::Tx_Result;
constexpr uint64_t kTop = ~uint64_t(0);

// A memory whose word at address a holds a, so a read shows which address reached it.
std::unique_ptr<pv::BusSlave> addressMemory(const char* name, uint64_t size) {
    std::unique_ptr<pv::BusSlave> slave(pv::createBusSlave(name, nullptr, size, 3));
    slave->control.setAccess(0, kTop, pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
    return slave;
}

using MapChanges = pv::testing::MapChangeRecorder;

// A bus master reaching a decoder.
struct DecoderFixture : ::testing::Test {
    pv::BusMaster master{"master", nullptr};
    pv::BusDecoder decoder{"decoder"};
    pv::TransactionGenerator* gen = nullptr;

    DecoderFixture() {
        master.devud_m.connect(decoder.devud_s);
        gen = master.createTransactionGenerator();
    }
    void attach(zt::Port* output, pv::BusSlave& slave) { static_cast<pv::Bus*>(output)->connect(slave.devud_s); }
    uint32_t read32(uint64_t a, bool* ok = nullptr) {
        uint32_t v = 0;
        const bool r = gen->read32(a, &v);
        if (ok)
            *ok = r;
        return v;
    }
};

TEST_F(DecoderFixture, OutputPortNamesShowRangeAndWindow) {
    struct Case {
        uint64_t base, top, remapBase, remapTop;
        const char* name;
    } cases[] = {
        {0x1000, 0x1FFF, 0, 0, "devud_m_range[1000..1fff]"},
        {0, kTop, 0, 0, "devud_m_range[0..fffffffffffffffe]"},
        {0x1C1E0000, 0x1C1EFFFF, 0, 0xFFFF, "devud_m_range[1c1e0000..1c1effff]=>[0..ffff]"},
        {0x10000, 0x1FFFF, 0x4000, 0x4FFF, "devud_m_range[10000..1ffff]=>[4000..4fff]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decoder.mapRange(c.base, c.top, c.remapBase, c.remapTop)->getName(), c.name);
    EXPECT_EQ(decoder.mapDefault()->getName(), "devud_m_range[default]");
}

TEST_F(DecoderFixture, WindowsTranslateAndRepeatOverTheirRange) {
    auto ram = addressMemory("ram", 0);
    attach(decoder.mapRange(0x10000, 0x1FFFF, 0x4000, 0x4FFF), *ram);
    attach(decoder.mapRange(0x80000, 0x80FFF, 0x80000, 0x80FFF), *ram);
    for (uint32_t a : {0x4010u, 0x4FFCu, 0x80004u}) {
        uint32_t v = a;
        ram->control.getWriteStorage(a, nullptr);
        pv::testing::TestMaster direct;
        direct.port.connect(ram->devud_s);
        direct.write<uint32_t>(a, v);
    }
    struct Case {
        uint64_t address;
        uint32_t value; // the output address reached
    } cases[] = {{0x10010, 0x4010}, {0x13010, 0x4010}, {0x1FFFC, 0x4FFC}, {0x80004, 0x80004}};
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(read32(c.address, &ok), c.value) << std::hex << c.address;
        EXPECT_TRUE(ok);
    }
    // Writes go through the same translation.
    const uint32_t v = 0xCAFE;
    EXPECT_TRUE(gen->write32(0x1A010, &v));
    EXPECT_EQ(read32(0x10010), 0xCAFEu);
}

TEST_F(DecoderFixture, UnmappedPagesAnswerSlverrUntilMapped) {
    auto ram = addressMemory("ram", 0);
    attach(decoder.mapRange(0x1000, 0x1FFF, 0, 0), *ram);
    uint8_t responses[2] = {};
    uint32_t data[2];
    EXPECT_FALSE(gen->readBurst(0x5000, data, 2, 2, false, responses));
    EXPECT_EQ(responses[0], 2);
    EXPECT_EQ(responses[1], 2);
    // The page stays refused without coming back to the decoder, until the map changes.
    attach(decoder.mapRange(0x5000, 0x5FFF, 0, 0), *ram);
    bool ok = false;
    read32(0x5000, &ok);
    EXPECT_TRUE(ok);
}

TEST_F(DecoderFixture, UnmappingRevokesRoutesOfMastersAndOfPlainAccesses) {
    auto ram = addressMemory("ram", 0);
    zt::Port* out = decoder.mapRange(0x1000, 0x1FFF, 0, 0);
    attach(out, *ram);
    bool ok = false;
    read32(0x1000, &ok);
    ASSERT_TRUE(ok);
    pv::testing::TestMaster plain;
    plain.port.connect(decoder.devud_s);
    uint32_t value = 0;
    EXPECT_EQ(plain.plainRead(0x1000, value), Tx_Result::OK);

    decoder.unmapRange(out);
    read32(0x1000, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(plain.plainRead(0x1000, value), Tx_Result::SLVERR);
}

TEST_F(DecoderFixture, NewestOverlappingMappingWinsAndRemovalReorders) {
    auto x = addressMemory("x", 0), q = addressMemory("q", 0), p = addressMemory("p", 0);
    x->control.setFillPattern(0x58585858, 0x58585858);
    q->control.setFillPattern(0x51515151, 0x51515151);
    p->control.setFillPattern(0x50505050, 0x50505050);
    zt::Port* xo = decoder.mapRange(0x100000, 0x100FFF, 0, 0);
    attach(xo, *x);
    attach(decoder.mapRange(0x1000, 0x3FFF, 0, 0), *q);
    attach(decoder.mapRange(0x2000, 0x4FFF, 0, 0), *p);
    EXPECT_EQ(read32(0x2000), 0x50505050u);
    // The last mapping fills the gap: P is now tried before Q, for pages routed from now on.
    decoder.unmapRange(xo);
    EXPECT_EQ(read32(0x3000), 0x51515151u);
}

TEST_F(DecoderFixture, MapChangesReachTheUpstreamSide) {
    MapChanges upstream;
    pv::BusDecoder d("d");
    upstream.connect(d.devud_s);
    zt::Port* out = d.mapRange(0x10000, 0x1FFFF, 0x4000, 0x4FFF);
    d.mapDefault();
    d.mapDefault();
    d.unmapRange(out);
    const std::vector<std::pair<uint64_t, uint64_t>> expected{
        {0x10000, 0x10000}, {0, kTop}, {0, kTop}, {0x10000, 0x10000}};
    EXPECT_EQ(upstream.seen, expected);
}

TEST_F(DecoderFixture, OutputMapChangesAreTranslatedToVisibleInputRanges) {
    struct Case {
        bool newerOverlap;
        uint64_t base, size;
        std::vector<std::pair<uint64_t, uint64_t>> expected;
    } cases[] = {
        {false, 0x4000, 0x1000, {{0x10000, 0x10000}}},
        {true, 0x4000, 0x1000, {{0x10000, 0x4000}, {0x15000, 0xB000}}},
        {false, 0x4100, 0x10, {{0x10100, 0x10}, {0x11100, 0x10}, {0x12100, 0x10}, {0x13100, 0x10}, {0x14100, 0x10},
                               {0x15100, 0x10}, {0x16100, 0x10}, {0x17100, 0x10}, {0x18100, 0x10}, {0x19100, 0x10},
                               {0x1A100, 0x10}, {0x1B100, 0x10}, {0x1C100, 0x10}, {0x1D100, 0x10}, {0x1E100, 0x10},
                               {0x1F100, 0x10}}},
        {false, 0x9000, 0x1000, {}},
    };
    for (const Case& c : cases) {
        MapChanges upstream;
        pv::BusDecoder d("d");
        upstream.connect(d.devud_s);
        auto* out = static_cast<pv::Bus*>(d.mapRange(0x10000, 0x1FFFF, 0x4000, 0x4FFF));
        if (c.newerOverlap)
            d.mapRange(0x14000, 0x14FFF, 0, 0);
        MapChanges device;
        out->connect(device);
        upstream.seen.clear();
        device.busMapChanged(c.base, c.size);
        EXPECT_EQ(upstream.seen, c.expected) << std::hex << c.base;
    }
}

TEST_F(DecoderFixture, WindowWithoutBytesIsRefused) {
    EXPECT_EQ(decoder.mapRange(0x1000, 0x1FFF, 0x5000, 0x4FFF), nullptr);
}

TEST(BusDecoderDeathTest, NonAddressRoutedRequestIsFatal) {
    pv::BusDecoder d("top.dec");
    pv::testing::TestMaster m;
    m.port.connect(d.devud_s);
    pv::testing::TestMaster::Access a;
    a.attributes.attributes = pv::TransactionAttributes::kNonAddressRouted;
    // Undeliverable fatal messages go to the standard output before the abort.
    EXPECT_DEATH(m.read<uint32_t>(0x1000, nullptr, a), "");
}

} // namespace
