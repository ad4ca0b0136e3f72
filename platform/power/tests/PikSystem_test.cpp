#include "platform/power/PikSystem.h"
#include "platform/peripherals/tests/PeripheralTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

int sc_main(int, char**) { return 0; }

namespace {

using namespace peripheral_test;
using namespace Tovo4_RD_Halvard_NMS;
using zt::Signal;

constexpr int32_t kWarning = 0, kInfo = 1;

// The block with a master on its window, sys_powerdown recorded, drivers on its three reset
// inputs and its messages collected.
struct Block {
    explicit Block(Simulation& sim, const zt::Params& params = {})
        : p(sim, &PIK_System_Pellix_ComponentFactoryClass_new, "top:system_pik", "devud_s", {"sys_powerdown"}, {},
            params) {
        for (const char* input : {"reset_in", "j2_warm_reset", "trusted_watchdog_reset"}) {
            inputs[input] = std::make_unique<Signal>();
            inputs[input]->connect(p.made.port(input));
        }
        p.engine = std::make_unique<Engine>(*p.made.component);
        p.engine->port.message.bind<&Block::message>(this);
        p.engine->port.configure(params);
        p.engine->port.init();
        p.engine->port.interconnect();
        p.engine->port.reset(0);
        zt::DoviInterfaceMap map;
        p.engine->port.populateDoviMap(map, "");
        p.dovi = dynamic_cast<zt::DoviBase*>(map["system_pik"]);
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
    std::map<std::string, std::unique_ptr<Signal>> inputs;
    std::vector<std::pair<std::string, int32_t>> messages;
};

zt::Params with(std::initializer_list<std::pair<const char*, const char*>> entries) {
    zt::Params params;
    for (const auto& [name, value] : entries)
        params[name] = value;
    return params;
}

// The two unit pages take precedence over the block's window; the block's fixed values win over
// the map's, and its revision reaches both units.
TEST(PikSystem, WindowPrecedenceAndFixedUnitValues) {
    Simulation sim;
    Block b(sim, with({{"ppu_revision", "r0p0"},
                       {"ppu_sys_sram.device_channels", "0"},
                       {"ppu_sys_logic.num_opmode_cfg", "7"},
                       {"pvbusslave.size", "4096"}}));
    Block plain(sim);
    sim.run([&] {
        EXPECT_EQ(b.p.read(0x0FE0), 0xB8u) << "the block's PID0";
        EXPECT_EQ(b.p.read(0x1FE0), plain.p.read(0x1FE0)) << "the logic unit's PID0";
        EXPECT_NE(b.p.read(0x1FE0), 0xB8u);
        EXPECT_EQ(b.p.read(0x5FE0), b.p.read(0x1FE0)) << "the SRAM unit's PID0";
        EXPECT_EQ(b.p.read(0x2FC0), 0u) << "the block's window, no register and no 4 KiB wrap";
        EXPECT_EQ(b.p.read(0x6000), 0u);
        // The units' identification of their device channels: the SRAM unit keeps its one channel.
        EXPECT_EQ(b.p.read(0x1FB0) & 0xF, 0u);
        EXPECT_EQ(b.p.read(0x5FB0) & 0xF, 1u);
    });
    EXPECT_TRUE(b.said("system_pik: Read access error: Invalid address 0x2fc0\n", kWarning)) << b.allMessages();
    EXPECT_TRUE(b.said("system_pik: Read access error: Invalid address 0x6000\n", kWarning));
}

TEST(PikSystem, RegisterMap) {
    Simulation sim;
    Block b(sim, with({{"diagnostics", "1"}}));
    sim.run([&] {
        const std::pair<uint32_t, uint32_t> resets[] = {
            {0x800, 0x101}, {0x804, 0x1F001F}, {0x848, 0x101}, {0x84C, 0x1F001F}, {0x8A0, 0x101},
            {0x8A4, 0x1F001F}, {0xA00, 0}, {0xB0C, 24}, {0xFC0, 0x00210005}, {0xFD0, 0x47}, {0xFE0, 0xB8},
            {0xFE4, 0xE0}, {0xFE8, 0x0D}, {0xFF0, 0x0D}, {0xFFC, 0xB1},
        };
        for (const auto& [offset, value] : resets)
            EXPECT_EQ(b.p.read(offset), value) << std::hex << offset;
        b.messages.clear();
        b.p.write(0xA04, 0xFFF);
        EXPECT_EQ(b.p.read(0xA00), 0x1EBu);
        b.p.write(0xA08, 0x3);
        EXPECT_EQ(b.p.read(0xA00), 0x1E8u);
        EXPECT_EQ(b.p.read(0xA04), 0u);
        b.p.write(0xA00, 0);
        b.p.write(0xFC0, 0);
        EXPECT_EQ(b.p.read(0xA00), 0x1E8u);
        EXPECT_EQ(b.p.read(0xFC0), 0x00210005u);
        EXPECT_TRUE(b.messages.empty()) << "status and configuration writes are ignored silently";
        b.p.write(0xB0C, 0xFFFFFFFF);
        EXPECT_EQ(b.p.read(0xB0C), 0x1Fu);
        b.p.write(0x850, 0xFF000003);
        EXPECT_EQ(b.p.read(0x850), 0x0303u);
        b.p.write(0x870, 0x1A000003);
        EXPECT_EQ(b.p.read(0x870), 0x1A000303u);
        b.p.write(0xFE0, 1);
        uint64_t value = 0;
        EXPECT_EQ(b.p.read(0x871, 1, value), Tx_Result::OK);
        EXPECT_EQ(value, 3u);
        EXPECT_EQ(b.p.read(0x871, 2, value), Tx_Result::SLVERR);
        EXPECT_EQ(b.p.write(0x870, 0, 2), Tx_Result::SLVERR);
    });
    EXPECT_TRUE(b.said("system_pik: SYSPERCLK_CTRL set to 0x1a000003 (clksel: 3, delay: 1a)\n", kInfo))
        << b.allMessages();
    EXPECT_TRUE(b.said("system_pik: Write access error: Invalid address 0xfe0\n", kWarning));
    EXPECT_EQ(std::count_if(b.messages.begin(), b.messages.end(),
                            [](const auto& m) { return m.first.find("GICCLK_CTRL") != std::string::npos; }),
              0);
}

// sys_powerdown follows the logic unit only, and a released reset_in powers it up; the two
// extra reset inputs do nothing.
TEST(PikSystem, PowerDownFollowsTheLogicUnitOnly) {
    Simulation sim;
    Block b(sim);
    sim.run([&] {
        b.p.write(0x1000, 8); // logic unit ON
        b.p.edges.clear();
        b.p.write(0x5000, 0); // SRAM unit OFF
        b.inputs["j2_warm_reset"]->setValue(Signal::Set);
        b.inputs["trusted_watchdog_reset"]->setValue(Signal::Set);
        EXPECT_TRUE(b.p.edges.empty());
        b.p.write(0x1000, 0); // logic unit OFF
        EXPECT_EQ(b.p.level("sys_powerdown"), Signal::Set);
        b.p.write(0x800, 2);
        b.inputs["reset_in"]->setValue(Signal::Set);
        EXPECT_EQ(b.p.read(0x800), 0x101u) << "Set resets the registers";
        b.p.edges.clear();
        b.inputs["reset_in"]->setValue(Signal::Clear);
        EXPECT_EQ(b.p.level("sys_powerdown"), Signal::Clear);
        EXPECT_EQ(b.p.edges.size(), 1u);
    });
}

TEST(PikSystem, DebugViewAndPublishedParameters) {
    Simulation sim;
    Block b(sim);
    const std::vector<std::string> names = b.p.viewNames();
    ASSERT_EQ(names.size(), 42u);
    EXPECT_EQ(names[0], "PPUCLK_CTRL");
    EXPECT_EQ(names[23], "UARTCLK_DIV1");
    EXPECT_EQ(names[24], "CLKFORCE_STATUS");
    EXPECT_EQ(names[40], "CID3");
    EXPECT_EQ(names[41], "ETFR");
    EXPECT_EQ(b.p.dovi->features().nExtendedTargetFeaturesRegNum, 41u);
    EXPECT_EQ(b.p.engine->port.getProperty("description"), "Pellix System Power Control");
    EXPECT_EQ(b.p.engine->port.getProperty("has_implicit_clk_in"), "1");
    EXPECT_EQ(b.p.engine->port.getProperty("no such property"), "");
    sim.run([&] {
        b.p.viewWrite("TCU2CLK_DIV1", 3);
        EXPECT_EQ(b.p.read(0x83C), 0x30003u);
    });

    zt::ComponentFactory* factory = PIK_System_Pellix_ComponentFactoryClass_new();
    std::map<std::string, std::vector<std::string>> published;
    for (uint32_t i = 0; i < factory->getNumberOfTargetInfos(); ++i) {
        const auto* entry = factory->getTargetInfo(i);
        for (uint32_t k = 0; k < entry->parameterCount; ++k)
            published[entry->instancePath].push_back(entry->parameterInfos[k].name);
    }
    factory->release();
    const std::vector<std::string> unitParameters{
        "is_core_ppu",       "default_power_state_on", "default_pwr_dyn_en", "off_emu",
        "dbg_recov",         "mem_ret_emu",            "default_op_dyn_en",  "default_op_policy",
        "op_active_cfg",     "lock_support",           "RevD_support"};
    EXPECT_EQ(published[""], (std::vector<std::string>{"diagnostics", "ppu_revision"}));
    EXPECT_EQ(published["ppu_sys_logic"], unitParameters);
    EXPECT_EQ(published["ppu_sys_sram"], unitParameters);
    EXPECT_FALSE(published["syslogic_pchannel_listener"].empty());
}

} // namespace
