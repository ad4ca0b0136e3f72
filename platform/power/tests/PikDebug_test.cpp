#include "platform/power/PikDebug.h"
#include "platform/peripherals/tests/PeripheralTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

int sc_main(int, char**) { return 0; }

namespace {

using namespace peripheral_test;
using namespace Tovo4_RD_Halvard_NMS;
using zt::Signal;

// The block with a master on its window, a driver on reset_in and its messages collected.
struct Block {
    explicit Block(Simulation& sim, const zt::Params& params = {}, bool reset = true)
        : p(sim, &PIK_Debug_ComponentFactoryClass_new, "top:debug_pik", "devud_s", {}, {}, params) {
        resetIn.connect(p.made.port("reset_in"));
        p.engine = std::make_unique<Engine>(*p.made.component);
        p.engine->port.message.bind<&Block::message>(this);
        p.engine->port.configure(params);
        p.engine->port.init();
        p.engine->port.interconnect();
        if (reset)
            p.engine->port.reset(0);
        zt::DoviInterfaceMap map;
        p.engine->port.populateDoviMap(map, "");
        p.dovi = dynamic_cast<zt::DoviBase*>(map["debug_pik"]);
    }
    void message(const std::string& text, int32_t level) { messages.push_back({text, level}); }
    bool said(const std::string& text, int32_t level) const {
        return std::find(messages.begin(), messages.end(), std::make_pair(text, level)) != messages.end();
    }
    std::string allMessages() const {
        std::string all;
        for (const auto& m : messages)
            all += std::to_string(m.second) + ":" + m.first;
        return all;
    }

    Peripheral p;
    Signal resetIn;
    std::vector<std::pair<std::string, int32_t>> messages;
};

constexpr int32_t kWarning = 0, kInfo = 1;

zt::Params with(std::initializer_list<std::pair<const char*, const char*>> entries) {
    zt::Params params;
    for (const auto& [name, value] : entries)
        params[name] = value;
    return params;
}

// The unit's page takes precedence over the block's window; the block fixes the unit's
// configuration whatever the map says, and passes its revision on.
TEST(PikDebug, WindowPrecedenceAndFixedUnitValues) {
    Simulation sim;
    Block plain(sim);
    Block r0p8(sim, with({{"ppu_revision", "r0p8"},
                          {"ppu_debug_top.device_channels", "0"},
                          {"ppu_debug_top.use_active_signal", "true"},
                          {"ppu_debug_top.default_power_state_on", "true"},
                          {"pvbusslave.size", "4096"}}));
    sim.run([&] {
        struct Read {
            uint32_t offset, plain, r0p8;
        };
        const Read reads[] = {
            {0x0FE0, 0xB8, 0xB8},             // the block's PID0
            {0x1FE0, 0xB4, 0xB4},             // the unit's PID0
            {0x1FFC, 0xB1, 0xB1},             // the unit's last register
            {0x1000, 0, 6},                   // PPU_PWPR: default_power_state_on reaches the unit
            {0x1008, 0x0000C101, 0x1800C101}, // PPU_SCSR: one device channel, the revision's bits
            {0x1030, 0x7A, 0x0100007A},       // PPU_IMR by revision
            {0x0FC0, 0x00300001, 0x00300001}, // PIK_CONFIG
            {0x2000, 0, 0},                   // the block's window, no register there
            {0x3FC0, 0, 0},                   // no wrap at 4 KiB: the slave keeps 64 KiB
        };
        for (const Read& r : reads) {
            EXPECT_EQ(plain.p.read(r.offset), r.plain) << std::hex << r.offset;
            EXPECT_EQ(r0p8.p.read(r.offset), r.r0p8) << std::hex << r.offset;
        }
        // use_active_signal stays false: OFF takes effect at once.
        r0p8.p.write(0x1000, 0);
        EXPECT_EQ(r0p8.p.read(0x1004), 0u);
    });
    EXPECT_TRUE(plain.said("debug_pik: Read access error: Invalid address 0x2000\n", kWarning)) << plain.allMessages();
    EXPECT_TRUE(plain.said("debug_pik: Read access error: Invalid address 0x3fc0\n", kWarning));
}

TEST(PikDebug, RegisterMap) {
    Simulation sim;
    Block b(sim, with({{"diagnostics", "1"}}));
    Block unreset(sim, {}, false);
    sim.run([&] {
        const std::pair<uint32_t, uint32_t> resets[] = {
            {0x000, 0},          {0x004, 0},          {0x010, 0},          {0x014, 0},    {0x018, 0},
            {0x810, 0x101},      {0x814, 0x1F001F},   {0x820, 0xF0F0},     {0x830, 0x101}, {0x834, 0x1F001F},
            {0xFC0, 0x00300001}, {0xFD0, 0x47},       {0xFD4, 0},          {0xFE0, 0xB8},  {0xFE4, 0xE0},
            {0xFE8, 0x0D},       {0xFEC, 0},          {0xFF0, 0x0D},       {0xFF4, 0xF0},  {0xFFC, 0xB1},
        };
        for (const auto& [offset, value] : resets) {
            EXPECT_EQ(b.p.read(offset), value) << std::hex << offset;
            EXPECT_EQ(unreset.p.read(offset), 0u) << "before the first reset " << std::hex << offset;
        }
        uint64_t value = 0;
        EXPECT_EQ(b.p.read(0x811, 1, value), Tx_Result::OK);
        EXPECT_EQ(value, 1u);
        EXPECT_EQ(b.p.read(0x810, 2, value), Tx_Result::OK);
        EXPECT_EQ(value, 0x101u);
        EXPECT_EQ(b.p.read(0x001, 2, value), Tx_Result::SLVERR);
        EXPECT_EQ(b.p.write(0x000, 1, 1), Tx_Result::SLVERR);

        b.messages.clear();
        b.p.write(0x000, 0xFFFFFFFF);
        EXPECT_EQ(b.p.read(0x000), 7u);
        for (uint32_t offset : {0x004u, 0xFC0u, 0xFE0u}) {
            EXPECT_EQ(b.p.write(offset, 0x1234), Tx_Result::OK);
            EXPECT_NE(b.p.read(offset), 0x1234u);
        }
        b.p.write(0x820, 0x55);
        EXPECT_EQ(b.p.read(0x820), 0x5050u);
        b.p.write(0x810, 3);
        EXPECT_EQ(b.p.read(0x810), 0x0303u);
    });
    EXPECT_TRUE(b.said("debug_pik: Write access error: Invalid address 0x4\n", kWarning)) << b.allMessages();
    EXPECT_TRUE(b.said("debug_pik: Write access error: Invalid address 0xfc0\n", kWarning));
    EXPECT_TRUE(b.said("debug_pik: Write access error: Invalid address 0xfe0\n", kWarning));
    EXPECT_TRUE(b.said("debug_pik: PCLKDBG_CTRL set to 0x55 (divider: 6)\n", kInfo));
    EXPECT_TRUE(b.said("debug_pik: TRACECLK_CTRL set to 0x3 (clksel: 3)\n", kInfo));
    EXPECT_TRUE(b.said(
        "debug_pik: TRACECLK_CTRL set to 0x3 (clksel: 3)\nWriting a RESERVED value : 3 to clksel, allowed: 0,1,2\n",
        kWarning));
}

TEST(PikDebug, TracesPerDiagnosticsLevel) {
    Simulation sim;
    Block quiet(sim), loud(sim, with({{"diagnostics", "4"}}));
    sim.run([&] {
        for (Block* b : {&quiet, &loud}) {
            b->messages.clear();
            b->p.read(0x814);
            b->p.write(0x830, 2);
        }
    });
    EXPECT_TRUE(quiet.messages.empty()) << quiet.allMessages();
    EXPECT_TRUE(loud.said("debug_pik: read from 814\n", kInfo)) << loud.allMessages();
    EXPECT_TRUE(loud.said("debug_pik: write of 2 to 830\n", kInfo));
    EXPECT_TRUE(loud.said("debug_pik: ATCLKDBG_CTRL set to 0x2 (clksel: 2)\n", kInfo));
}

TEST(PikDebug, ResetInRestoresTheRegisters) {
    Simulation sim;
    Block b(sim);
    sim.run([&] {
        b.p.write(0x000, 5);
        b.p.write(0x834, 2);
        b.p.write(0x1038, 0x3000); // the unit's PPU_IESR
        b.resetIn.setValue(Signal::Clear);
        EXPECT_EQ(b.p.read(0x000), 5u);
        b.resetIn.setValue(Signal::Set);
        EXPECT_EQ(b.p.read(0x000), 0u);
        EXPECT_EQ(b.p.read(0x834), 0x1F001Fu);
        EXPECT_EQ(b.p.read(0xFE0), 0xB8u);
        EXPECT_EQ(b.p.read(0x1038), 0u) << "the block's reset resets its children too";
    });
}

// The debugger sees the 23 registers and ETFR at position 23; its writes are the bus's.
TEST(PikDebug, DebugViewAndPublishedParameters) {
    Simulation sim;
    Block b(sim);
    const std::vector<std::string> names = b.p.viewNames();
    ASSERT_EQ(names.size(), 24u);
    EXPECT_EQ(names[10], "PIK_CONFIG");
    EXPECT_EQ(names[19], "ID0");
    EXPECT_EQ(names[23], "ETFR");
    EXPECT_EQ(b.p.dovi->features().nExtendedTargetFeaturesRegNum, 23u);
    sim.run([&] {
        b.p.viewWrite("PID0", 0);
        EXPECT_EQ(b.p.viewRead("PID0"), 0xB8u);
        b.p.viewWrite("DEBUG_CTRL", 0xE);
        EXPECT_EQ(b.p.read(0x000), 6u);
    });
    EXPECT_TRUE(b.said("debug_pik: Write access error: Invalid address 0xfe0\n", kWarning));

    zt::ComponentFactory* factory = PIK_Debug_ComponentFactoryClass_new();
    std::map<std::string, std::vector<std::string>> published;
    for (uint32_t i = 0; i < factory->getNumberOfTargetInfos(); ++i) {
        const auto* entry = factory->getTargetInfo(i);
        for (uint32_t k = 0; k < entry->parameterCount; ++k)
            published[entry->instancePath].push_back(entry->parameterInfos[k].name);
    }
    factory->release();
    EXPECT_EQ(published[""], (std::vector<std::string>{"diagnostics", "ppu_revision"}));
    EXPECT_EQ(published["ppu_debug_top"], (std::vector<std::string>{"is_core_ppu", "timer_polling_interval",
                                                                    "default_power_state_on", "diagnostics"}));
    EXPECT_EQ(std::count(published["pvbusslave"].begin(), published["pvbusslave"].end(), "size"), 0);
}

} // namespace
