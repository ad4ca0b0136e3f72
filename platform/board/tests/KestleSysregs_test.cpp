#include "platform/board/KestleSysregs.h"

#include "framework/debug/DoviBase.h"
#include "framework/devud/tests/TestMaster.h"
#include "platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

int sc_main(int, char**) { return 0; }

namespace {

using namespace platform_test;
using namespace Tovo4_RD_Halvard_NMS;
using pv::Tx_Result;

constexpr uint32_t kSysId = 0x000, kLed = 0x008, k100Hz = 0x024, kFlagsSet = 0x030, kFlagsClr = 0x034,
                   kNvSet = 0x038, kNvClr = 0x03C, kMci = 0x048, kFlash = 0x04C, k24MHz = 0x05C;
const char* const kIrqs[] = {"ethernet_irq", "usb_irq", "rtcc_irq", "tile1_irq", "pb_irq"};

struct Message {
    std::string text;
    int32_t level;
    bool operator==(const Message& o) const { return text == o.text && level == o.level; }
};
std::ostream& operator<<(std::ostream& out, const Message& m) { return out << m.level << " '" << m.text << "'"; }

// One per process: the time resolution can be set only once.
Simulation& simulation() {
    static Simulation sim(1e-12);
    return sim;
}

// The registers with the board's two clocks on their inputs, a bus master on their window,
// every interrupt line recorded in one sequence, and the component's messages.
struct Sysregs {
    explicit Sysregs(const zt::Params& params = {})
        : sim(simulation()), made(sim, &Kestle_sysregs_ComponentFactoryClass_new, "top:kestle_sysregs", params) {
        master.port.connect(made.port("devud"));
        for (const char* irq : kIrqs) {
            lines.push_back(std::make_unique<Line>(this, irq));
            made.port(irq).connect(lines.back()->port);
        }
        cardDetect.connect(made.port("mmc_presence"));
        const std::pair<uint64_t, const char*> inputs[] = {{24000000, "clock_24Mhz"}, {100, "clock_100Hz"}};
        for (const auto& [hz, port] : inputs) {
            clocks.push_back(std::make_unique<Clock>(sim, hz));
            clocks.back()->out().connect(made.port(port));
        }
        engine = std::make_unique<Engine>(*made.component);
        engine->port.message.bind<&Sysregs::message>(this);
        engine->port.configure(params);
        engine->port.init();
        for (auto& c : clocks)
            c->announce();
        engine->port.interconnect();
        engine->port.reset(0);
        zt::DoviInterfaceMap map;
        engine->port.populateDoviMap(map, "");
        dovi = dynamic_cast<zt::DoviBase*>(map["kestle_sysregs"]);
        messages.clear();
    }
    ~Sysregs() { engine->port.terminate(); }

    struct Line {
        Line(Sysregs* owner, const char* name) : owner(owner), name(name) { port.setValue.bind<&Line::set>(this); }
        void set(zt::Signal::State state) { owner->driven.emplace_back(name, state); }
        Sysregs* owner;
        std::string name;
        zt::Signal port;
    };

    void message(const std::string& text, int32_t level) { messages.push_back({text, level}); }

    Tx_Result read(uint32_t offset, uint32_t width, uint64_t& value) {
        pv::testing::TestMaster::Access a;
        a.width = width;
        value = 0;
        return master.readRaw(offset, &value, a);
    }
    uint32_t read(uint32_t offset) {
        uint64_t value = 0;
        EXPECT_EQ(read(offset, 4, value), Tx_Result::OK) << std::hex << offset;
        return static_cast<uint32_t>(value);
    }
    Tx_Result write(uint32_t offset, uint64_t value, uint32_t width = 4) {
        pv::testing::TestMaster::Access a;
        a.width = width;
        return master.writeRaw(offset, &value, a);
    }

    Simulation& sim;
    std::vector<std::unique_ptr<Clock>> clocks;
    Made made;
    std::unique_ptr<Engine> engine;
    pv::testing::TestMaster master;
    std::vector<std::unique_ptr<Line>> lines;
    StateSignal_93 cardDetect;
    std::vector<std::pair<std::string, zt::Signal::State>> driven;
    std::vector<Message> messages;
    zt::DoviBase* dovi = nullptr;
};

TEST(KestleSysregs, RegistersReadTheirParametersAndState) {
    struct Case {
        zt::Params params;
        uint32_t offset;
        uint32_t expected;
    } cases[] = {
        {{}, kSysId, 0x0262F100},
        {{{"rev", "2"}}, kSysId, 0x2262F100},
        {{{"rev", "3"}}, kSysId, 0x3262F100},
        {{{"rev", "9"}}, kSysId, 0x3262F100}, // clamped to the range
        {{}, 0x074, 0xF7000001},
        {{}, 0x078, 0x00000002},
        {{{"pcie_mac", "0x123456789abc"}}, 0x074, 0x56789ABC},
        {{{"pcie_mac", "0x123456789abc"}}, 0x078, 0x00001234},
        {{}, kLed, 0},
        {{}, kMci, 0},
        {{}, 0x040, 0},
        {{}, kFlagsClr, 0},
        {{}, 0xF000, 0},
    };
    for (const Case& c : cases) {
        Sysregs s(c.params);
        EXPECT_EQ(s.read(c.offset), c.expected) << std::hex << c.offset;
    }
}

TEST(KestleSysregs, ByteLanesAndBusErrors) {
    Sysregs s;
    struct Read {
        uint32_t offset, width;
        Tx_Result result;
        uint64_t value;
    } reads[] = {
        {0x001, 1, Tx_Result::OK, 0xF1},     {0x002, 2, Tx_Result::OK, 0x0262}, {0x003, 1, Tx_Result::OK, 0x02},
        {0x000, 8, Tx_Result::SLVERR, 0},    {0x001, 2, Tx_Result::SLVERR, 0},  {0x002, 4, Tx_Result::SLVERR, 0},
    };
    for (const Read& r : reads) {
        uint64_t value = 0;
        EXPECT_EQ(s.read(r.offset, r.width, value), r.result) << std::hex << r.offset << " " << r.width;
        EXPECT_EQ(value, r.value) << std::hex << r.offset << " " << r.width;
    }
    EXPECT_EQ(s.write(kLed, 0x1234), Tx_Result::OK);
    EXPECT_EQ(s.read(kLed), 0x34u) << "only the LED bits are kept";
    struct Write {
        uint32_t offset, width;
    } refused[] = {{kLed, 1}, {kLed, 2}, {kLed, 8}, {kLed + 2, 4}};
    for (const Write& w : refused)
        EXPECT_EQ(s.write(w.offset, 0x77, w.width), Tx_Result::SLVERR) << w.offset << " " << w.width;
    EXPECT_EQ(s.read(kLed), 0x34u);
    EXPECT_TRUE(s.messages.empty()) << "a refused width reaches no register and says nothing";
}

TEST(KestleSysregs, InvalidAccessesAndTracesReportTheirMessages) {
    const std::string path = "kestle_sysregs";
    struct Case {
        const char* diagnostics;
        bool isRead;
        uint32_t offset;
        uint32_t value;
        std::vector<Message> expected;
    } cases[] = {
        {"0", true, 0x040, 0, {{path + ": read from invalid address 0x040: RAZ \n", 1}}},
        {"0", true, 0x004, 0, {{path + ": read from invalid address 0x004: RAZ \n", 1}}},
        {"0", true, kNvClr, 0, {{path + ": read from invalid address 0x03c: RAZ \n", 1}}},
        {"0", true, 0xF01C, 0, {{path + ": read from invalid address 0xf01c: RAZ \n", 1}}},
        {"0", false, kSysId, 5, {{path + ": write of 0x5 to 0x0 ignored\n", 0}}},
        {"0", false, k24MHz, 0xABC, {{path + ": write of 0xabc to 0x5c ignored\n", 0}}},
        {"0", false, 0x1000, 1, {{path + ": write of 0x1 to 0x1000 ignored\n", 0}}},
        {"0", true, kSysId, 0, {}},
        {"3", true, kSysId, 0, {}},
        {"3", false, kLed, 1, {}},
        {"4", true, kSysId, 0, {{path + ": read from 0x0\n", 1}}},
        {"4", false, kLed, 0x12, {{path + ": write of 0x12 to address 0x8\n", 1}}},
        {"4",
         true,
         0x040,
         0,
         {{path + ": read from 0x40\n", 1}, {path + ": read from invalid address 0x040: RAZ \n", 1}}},
    };
    for (const Case& c : cases) {
        Sysregs s({{"diagnostics", c.diagnostics}});
        if (c.isRead)
            s.read(c.offset);
        else
            EXPECT_EQ(s.write(c.offset, c.value), Tx_Result::OK);
        EXPECT_EQ(s.messages, c.expected) << c.diagnostics << " " << std::hex << c.offset;
    }
}

TEST(KestleSysregs, InterruptsFollowTheirNonVolatileFlagBitsOnlyWhenTheyChange) {
    using State = zt::Signal::State;
    Sysregs s({{"diagnostics", "1"}});
    s.write(kNvSet, 0x8);
    s.write(kNvSet, 0x8);
    EXPECT_EQ(s.driven, (decltype(s.driven){{"ethernet_irq", State::Set}})) << "the second write changes nothing";
    s.write(kNvClr, 0x8);
    EXPECT_EQ(s.driven.back(), std::make_pair(std::string("ethernet_irq"), State::Clear));
    s.driven.clear();
    s.write(kNvSet, 0x1858 | 0x1);
    EXPECT_EQ(s.driven, (decltype(s.driven){{"ethernet_irq", State::Set},
                                            {"usb_irq", State::Set},
                                            {"rtcc_irq", State::Set},
                                            {"tile1_irq", State::Set},
                                            {"pb_irq", State::Set}}));
    EXPECT_EQ(s.read(kNvSet), 0x1859u);
    s.driven.clear();
    s.write(kFlagsSet, 0xFFFFFFFF);
    s.write(kFlagsClr, 0xFFFFFFFF);
    EXPECT_TRUE(s.driven.empty()) << "the plain flags drive nothing";
    s.write(kNvClr, 0x0041);
    EXPECT_EQ(s.driven, (decltype(s.driven){{"rtcc_irq", State::Clear}}));
    EXPECT_EQ(s.read(kNvSet), 0x1818u);
    const std::string path = "kestle_sysregs";
    ASSERT_GE(s.messages.size(), 7u);
    EXPECT_EQ(s.messages[0], (Message{path + " raising ethernet interrupt\n", 1}));
    EXPECT_EQ(s.messages[1], (Message{path + " lowering ethernet interrupt\n", 1}));
    EXPECT_EQ(s.messages[5], (Message{path + " raising Tile1 interrupt\n", 1}));
    EXPECT_EQ(s.messages[6], (Message{path + " raising push-button interrupt\n", 1}));

    Sysregs quiet;
    quiet.write(kNvSet, 0x10);
    EXPECT_EQ(quiet.driven.size(), 1u);
    EXPECT_TRUE(quiet.messages.empty()) << "diagnostics 0 says nothing";
}

TEST(KestleSysregs, FlagsSurviveResetWhileInitClearsCardAndFlash) {
    Sysregs s({{"diagnostics", "2"}});
    s.write(kFlagsSet, 0xF0F0);
    s.write(kFlagsClr, 0x00F0);
    s.write(kNvSet, 0x3);
    s.write(kLed, 0xAA);
    s.write(kFlash, 0x3);
    s.cardDetect[proto::StateSignal::setValue](zt::Signal::Set);
    EXPECT_EQ(s.messages.back(), (Message{"kestle_sysregs: mmc_present set to 1\n", 1}));
    EXPECT_EQ(s.read(kFlagsSet), 0xF000u);
    EXPECT_EQ(s.read(kFlash), 1u);
    EXPECT_EQ(s.read(kMci), 1u);

    s.engine->port.reset(0);
    EXPECT_EQ(s.read(kFlagsSet), 0xF000u);
    EXPECT_EQ(s.read(kNvSet), 0x3u);
    EXPECT_EQ(s.read(kLed), 0u) << "reset clears the LEDs";
    EXPECT_EQ(s.read(kFlash), 1u);
    EXPECT_EQ(s.read(kMci), 1u);

    s.engine->port.init();
    EXPECT_EQ(s.read(kFlash), 0u);
    EXPECT_EQ(s.read(kMci), 0u);
    EXPECT_EQ(s.read(kFlagsSet), 0xF000u);
    s.cardDetect[proto::StateSignal::setValue](zt::Signal::Clear);
    EXPECT_EQ(s.messages.back(), (Message{"kestle_sysregs: mmc_present set to 0\n", 1}));
}

TEST(KestleSysregs, CountersFollowSimulatedTime) {
    Sysregs s;
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    s.sim.run([&] {
        seen.push_back({s.read(k24MHz), s.read(k100Hz)});
        sc_core::wait(sc_core::sc_time(1, sc_core::SC_SEC));
        seen.push_back({s.read(k24MHz), s.read(k100Hz)});
        sc_core::wait(sc_core::sc_time(1500, sc_core::SC_MS));
        seen.push_back({s.read(k24MHz), s.read(k100Hz)});
        s.engine->port.reset(0);
        seen.push_back({s.read(k24MHz), s.read(k100Hz)});
        sc_core::wait(sc_core::sc_time(10, sc_core::SC_MS));
        seen.push_back({s.read(k24MHz), s.read(k100Hz)});
    });
    const std::vector<std::pair<uint32_t, uint32_t>> expected{
        {0, 0}, {24000000, 100}, {60000000, 250}, {0, 0}, {240000, 1}};
    EXPECT_EQ(seen, expected);
}

TEST(KestleSysregs, DebugViewSeesWhatSoftwareSees) {
    Sysregs s;
    ASSERT_NE(s.dovi, nullptr);
    uint32_t count = 0;
    vuruvi::DoviRegGroup_t groups[4];
    ASSERT_EQ(s.dovi->DoviRegGetGroups(0, 4, &count, groups), vuruvi::DOVI_STATUS_OK);
    std::vector<std::string> shown;
    std::map<std::string, uint32_t> numbers;
    for (uint32_t g = 0; g < count; ++g) {
        vuruvi::DoviRegInfo_t infos[32];
        uint32_t n = 0;
        ASSERT_EQ(s.dovi->DoviRegGetMap(groups[g].groupID, 0, 32, &n, infos), vuruvi::DOVI_STATUS_OK);
        for (uint32_t i = 0; i < n; ++i) {
            shown.push_back(infos[i].name);
            numbers[infos[i].name] = infos[i].regNumber;
        }
    }
    const std::vector<std::string> expected{"SYS_ID",
                                            "SYS_LED",
                                            "SYS_100HZ",
                                            "SYS_FLAGSSET",
                                            "SYS_FLAGSCLR",
                                            "SYS_NVFLAGSSET",
                                            "SYS_NVFLAGSCLR",
                                            "SYS_MCI",
                                            "SYS_FLASH",
                                            "SYS_24MHZ",
                                            "I2S_CH0_LEFT_WORD_OFFSET",
                                            "I2S_CH0_RIGHT_WORD_OFFSET",
                                            "I2S_CH1_LEFT_WORD_OFFSET",
                                            "I2S_CH1_RIGHT_WORD_OFFSET",
                                            "I2S_CH2_LEFT_WORD_OFFSET",
                                            "I2S_CH2_RIGHT_WORD_OFFSET",
                                            "I2S_CH3_LEFT_WORD_OFFSET",
                                            "I2S_CH3_RIGHT_WORD_OFFSET",
                                            "ETFR"};
    EXPECT_EQ(shown, expected);

    auto viewRead = [&](uint32_t id) {
        vuruvi::DoviReg_t entry{};
        entry.regNumber = id;
        uint32_t done = 0;
        EXPECT_EQ(s.dovi->DoviRegRead(1, &entry, &done, true), vuruvi::DOVI_STATUS_OK);
        uint32_t value = 0;
        std::memcpy(&value, entry.bytes, sizeof value);
        return value;
    };
    vuruvi::DoviReg_t write{};
    write.regNumber = numbers["SYS_NVFLAGSSET"];
    const uint32_t bits = 0x8;
    std::memcpy(write.bytes, &bits, sizeof bits);
    uint32_t done = 0;
    EXPECT_EQ(s.dovi->DoviRegWrite(1, &write, &done, true), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(s.driven.size(), 1u) << "a debugger write raises the interrupt as software's would";
    EXPECT_EQ(viewRead(numbers["SYS_NVFLAGSSET"]), 0x8u);
    EXPECT_EQ(viewRead(numbers["SYS_ID"]), 0x0262F100u);
    s.messages.clear();
    EXPECT_EQ(viewRead(numbers["I2S_CH0_LEFT_WORD_OFFSET"]), 0u);
    EXPECT_EQ(s.messages, (std::vector<Message>{{"kestle_sysregs: read from invalid address 0xf000: RAZ \n", 1}}));
}

} // namespace
