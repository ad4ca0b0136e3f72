#include "platform/power/ClockControl.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// The kernel library links against the entry point even where no test elaborates.
extern "C" int sc_main(int, char**) { return 0; }

namespace {

using namespace Tovo4_RD_Halvard_NMS::power;
using zt::Signal;

// A block as the bank sees it: its synchronous clocks, its outputs as one log of events, its
// messages with their severities.
struct Block : ClockHost {
    explicit Block(ClockBlock kind, uint32_t cap = 0, bool clusterSyncFlag = false, uint32_t level = 1)
        : cap(cap), clusterSyncFlag(clusterSyncFlag), level(level), bank(kind, *this) {}

    std::string clockPath() override { return "pik"; }
    uint32_t clockDiagnostics() override { return level; }
    void clockReport(uint32_t severity, const std::string& text) override { messages.push_back({severity, text}); }
    bool synchronous(int32_t bit) override { return bit >= 0 && (cap >> bit & 1); }
    bool clusterSync() override { return clusterSyncFlag; }
    void driveEnable(ClockOutputs o, uint32_t n, Signal::State s) override {
        events.push_back(name(o, n) + "en " + (s == Signal::Set ? "Set" : "Clear"));
    }
    void driveSelect(ClockOutputs o, uint32_t n, uint32_t v) override {
        events.push_back(name(o, n) + "sel " + std::to_string(v));
    }
    void driveRate(ClockOutputs o, uint32_t n, uint32_t mul, uint32_t div) override {
        events.push_back(name(o, n) + "div " + std::to_string(mul) + "/" + std::to_string(div));
    }
    static std::string name(ClockOutputs o, uint32_t n) {
        return o == ClockOutputs::Cluster ? "cluster" : "core" + std::to_string(n);
    }
    void write(uint32_t offset, uint32_t value) {
        events.clear();
        messages.clear();
        EXPECT_TRUE(bank.write(offset, value)) << std::hex << offset;
    }

    uint32_t cap;
    bool clusterSyncFlag;
    uint32_t level;
    ClockBank bank;
    std::vector<std::string> events;
    std::vector<std::pair<uint32_t, std::string>> messages;
};

using Events = std::vector<std::string>;
using Messages = std::vector<std::pair<uint32_t, std::string>>;

// One write to a fresh bank of a block: the outputs it drives, its reports, what the register
// reads afterwards.
TEST(ClockControl, WritesOfEachKind) {
    struct Case {
        const char* name;
        ClockBlock block;
        uint32_t cap;
        bool clusterSync;
        uint32_t offset, value;
        Events events;
        Messages messages;
        uint32_t reads;
    };
    const ClockBlock C = ClockBlock::Cluster, D = ClockBlock::Debug, S = ClockBlock::System;
    const Case cases[] = {
        {"cluster clock gated", C, 0, false, 0x850, 0, {"clusteren Clear"},
         {{1, "pik: CPUCLK_CTRL set to 0x0 (Gated)\n"}}, 0},
        {"cluster clock source 0x80", C, 0, false, 0x850, 0x80, {"clusteren Set", "clustersel 10"},
         {{1, "pik: CPUCLK_CTRL set to 0x80 (clksel: 128)\n"}}, 0x8080},
        {"core clock source 0x80", C, 0, false, 0x860, 0x80, {"core0en Set", "core0sel 127"},
         {{1, "pik: CORE0CLK_CTRL set to 0x80 (clksel: 128)\n"}}, 0x8080},
        {"synchronous cluster clock", C, 1, false, 0x850, 0x3, {"clusteren Set", "clustersel 10"},
         {{1, "pik: CPUCLK_CTRL set to 0x3 (clksel: 128)\n"}}, 0x8001},
        {"synchronous cluster divider", C, 1, false, 0x854, 0x7, {"clusterdiv 1/1"},
         {{1, "pik: CLUSTERCLK_DIV set to 0x7 (divider: 1)\n"}}, 0},
        {"cluster divider", C, 0, false, 0x854, 0x7, {"clusterdiv 1/8"},
         {{1, "pik: CLUSTERCLK_DIV set to 0x7 (divider: 8)\n"}}, 0x70007},
        {"synchronous core gated still runs", C, 1u << 2, false, 0x870, 0, {"core1en Set", "core1sel 0"},
         {{1, "pik: CORE1CLK_CTRL set to 0x0 (clksel: 1)\n"}}, 0x0101},
        {"core write with cluster sync", C, 0, true, 0x860, 0x2, {"core0en Set", "core0sel 1", "clustersel 10"},
         {{1, "pik: CORE0CLK_CTRL set to 0x2 (clksel: 2)\n"}}, 0x202},
        {"core divider without modulation", C, 0, false, 0x864, 0x3, {},
         {{1, "pik: CORECLK0_DIV set to 0x3 ( divider: 4)\n"}}, 0x30003},
        {"PPU clock with delay", C, 0, false, 0x800, 0x05000003, {},
         {{1, "pik: PPUCLK_CTRL set to 0x5000003 (clksel: 3, delay: 5)\n"}}, 0x05000303},
        {"divider 0 divides by 1", C, 0, false, 0x804, 0, {}, {{1, "pik: PPUCLK_DIV set to 0x0 (divider: 1)\n"}},
         0},
        {"divider with delay drops the low nibble", C, 0, false, 0x810, 0xFF0000F5, {},
         {{1, "pik: PCLK_CTRL set to 0xff0000f5 (, delay: ff)\n"},
          {1, "pik: PCLK_CTRL set to 0xff0000f5 (, delay: ff)\nnew divider: 10)\n"}},
         0xFF00F0F0},
        {"new divider", C, 0, false, 0x840, 0x1A, {}, {{1, "pik: AMBACLK_CTRL set to 0x1a (new divider: 2)\n"}},
         0x1010},
        {"reserved selection warns", D, 0, false, 0x810, 3, {},
         {{1, "pik: TRACECLK_CTRL set to 0x3 (clksel: 3)\n"},
          {0, "pik: TRACECLK_CTRL set to 0x3 (clksel: 3)\nWriting a RESERVED value : 3 to clksel, allowed: 0,1,2\n"}},
         0x0303},
        {"gating selection is silent", D, 0, false, 0x830, 0x4, {}, {}, 0},
        {"debug divider in hexadecimal", D, 0, false, 0x834, 0x1F, {},
         {{1, "pik: ATCLKDBG_DIV1 set to 0x1f (divider: 20)\n"}}, 0x1F001F},
        {"plain nibble divider", D, 0, false, 0x820, 0xA0, {}, {{1, "pik: PCLKDBG_CTRL set to 0xa0 (divider: b)\n"}},
         0xA0A0},
        {"system selector with delay", S, 0, false, 0x830, 0x1A000002, {},
         {{1, "pik: TCU1CLK_CTRL set to 0x1a000002 (clksel: 2, delay: 1a)\n"}}, 0x1A000202},
        {"system selector gated", S, 0, false, 0x800, 0x4, {}, {{1, "pik: PPUCLK_CTRL set to 0x4 (Gated, delay: 0)\n"}},
         0},
        {"silent system selector", S, 0, false, 0x8A0, 0x3, {}, {}, 0x0303},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Block b(c.block, c.cap, c.clusterSync);
        b.write(c.offset, c.value);
        EXPECT_EQ(b.events, c.events);
        EXPECT_EQ(b.messages, c.messages);
        EXPECT_EQ(b.bank.read(c.offset), c.reads);
    }
}

// The modulator sets a core's rate as numerator over denominator times the divider, and the
// divider's own write keeps that rate: both paths use the same product.
TEST(ClockControl, CoreModulatorAndDividerAgree) {
    Block b(ClockBlock::Cluster);
    b.write(0x864, 3);
    b.write(0x86C, 0x0203);
    EXPECT_EQ(b.events, Events{"core0div 2/12"});
    EXPECT_EQ(b.messages, (Messages{{1, "pik: CORECLK0_MOD set to 0x2030203\n"}}));
    b.write(0x864, 3);
    EXPECT_EQ(b.events, Events{"core0div 2/12"}) << "an unchanged divider keeps the rate";
    b.write(0x864, 1);
    EXPECT_EQ(b.events, Events{"core0div 2/6"});
    b.write(0x86C, 0x0200);
    EXPECT_EQ(b.events, Events{"core0en Set"});
    b.write(0x864, 1);
    EXPECT_EQ(b.events, Events{"core0div 2/2"}) << "without a denominator the divider alone";
    b.write(0x86C, 0x00FF);
    EXPECT_EQ(b.events, Events{"core0en Clear"});
    EXPECT_EQ(b.bank.read(0x86C), 0x00FF00FFu);

    Block synchronous(ClockBlock::Cluster, 1u << 1);
    synchronous.write(0x86C, 0x0203);
    EXPECT_EQ(synchronous.events, Events{"core0en Clear"});
    EXPECT_EQ(synchronous.bank.stored(0x86C), 0x0203u);
    EXPECT_EQ(synchronous.bank.read(0x86C), 0u);
    synchronous.write(0x864, 3);
    EXPECT_EQ(synchronous.events, Events{});
    EXPECT_EQ(synchronous.bank.read(0x864), 0u);
}

TEST(ClockControl, ClockForce) {
    Block cluster(ClockBlock::Cluster), system(ClockBlock::System), debug(ClockBlock::Debug);
    const struct {
        Block& block;
        uint32_t offset, value, status;
    } steps[] = {
        {cluster, 0xA04, 0x10, 0}, {cluster, 0xA04, 0x01, 1}, {cluster, 0xA00, 0, 1},
        {cluster, 0xA08, 0x20, 0}, {system, 0xA04, 0xFFF, 0x1EB}, {system, 0xA08, 0x003, 0x1E8},
    };
    for (const auto& s : steps) {
        s.block.write(s.offset, s.value);
        EXPECT_EQ(s.block.bank.read(0xA00), s.status) << std::hex << s.offset << " " << s.value;
        EXPECT_EQ(s.block.bank.read(0xA04), 0u);
        EXPECT_EQ(s.block.bank.read(0xA08), 0u);
        EXPECT_TRUE(s.block.messages.empty());
    }
    EXPECT_FALSE(debug.bank.decodes(0xA00));
    EXPECT_FALSE(debug.bank.write(0xA04, 1));
}

// Reset writes every member through its operation: the stored values of the member table, the
// outputs driven and, at diagnostics 0, nothing reported at all.
TEST(ClockControl, ResetValues) {
    struct Case {
        ClockBlock block;
        uint32_t cap;
        std::vector<std::pair<uint32_t, uint32_t>> stored;
        size_t members;
    };
    const Case cases[] = {
        {ClockBlock::Cluster, 0,
         {{0x800, 0x101}, {0x804, 0x1F001F}, {0x810, 0}, {0x840, 0}, {0x850, 0x202}, {0x854, 0x30003},
          {0x860, 0x101}, {0x864, 0x1F001F}, {0x86C, 0xFF00FF}, {0x8DC, 0xFF00FF}},
         34},
        {ClockBlock::Cluster, 0x1FF, {{0x850, 0x8080}, {0x854, 0}, {0x864, 0}, {0x86C, 0xFF}}, 34},
        {ClockBlock::Debug, 0, {{0x810, 0x101}, {0x814, 0x1F001F}, {0x820, 0xF0F0}, {0x830, 0x101}, {0x834, 0x1F001F}},
         5},
        {ClockBlock::System, 0,
         {{0x800, 0x101}, {0x804, 0x1F001F}, {0x848, 0x101}, {0x84C, 0x1F001F}, {0x850, 0x101}, {0x8A4, 0x1F001F}},
         24},
    };
    for (const Case& c : cases) {
        Block b(c.block, c.cap, false, 0);
        b.bank.reset(2, 3);
        EXPECT_EQ(clockMembers(c.block).size(), c.members);
        for (const auto& [offset, value] : c.stored)
            EXPECT_EQ(b.bank.stored(offset), value) << std::hex << offset;
        EXPECT_TRUE(b.messages.empty());
    }
    Block cluster(ClockBlock::Cluster);
    cluster.bank.reset(0, 0);
    EXPECT_EQ(cluster.events.front(), "clusteren Clear");
    EXPECT_EQ(cluster.events.back(), "core7en Clear") << "the modulator's reset write leaves each core gated";
    EXPECT_EQ(findClockMember(ClockBlock::Cluster, 0x8D4)->name, std::string("CORE7CLK_DIV1"));
    EXPECT_EQ(findClockMember(ClockBlock::Cluster, 0x8D4)->message, std::string("CORECLK7_DIV"));
}

} // namespace
