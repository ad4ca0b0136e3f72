#include "platform/peripherals/DX140Uart.h"

#include "framework/component/CheckpointInterface.h"
#include "framework/component/tests/CheckpointTestSupport.h"
#include "framework/debug/DoviBase.h"
#include "framework/devud/tests/TestMaster.h"
#include "framework/component/EngineCheckpoint.h"
#include "platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

int sc_main(int, char**) { return 0; }

namespace {

using namespace platform_test;
using namespace Tovo4_RD_Halvard_NMS;
using pv::Tx_Result;

constexpr uint32_t kDR = 0x000, kRSR = 0x004, kFR = 0x018, kIBRD = 0x024, kFBRD = 0x028, kLCR = 0x02C, kCR = 0x030,
                   kIFLS = 0x034, kIMSC = 0x038, kRIS = 0x03C, kMIS = 0x040, kICR = 0x044;

Simulation& simulation() {
    static Simulation sim(1e-12);
    return sim;
}

// The terminal's side of the serial line: what arrives, what the UART sent, and the line byte.
struct Line {
    SerialData_93 port;
    std::deque<uint16_t> typed;
    std::string sent;
    uint8_t lines = 0x0E; // CTS, DSR, DCD
    std::vector<uint8_t> rtsChanges;
    Line() {
        port[proto::SerialData::dataTransmit].bind<&Line::transmit>(this);
        port[proto::SerialData::dataReceive].bind<&Line::receive>(this);
        port[proto::SerialData::signalsSet].bind<&Line::set>(this);
        port[proto::SerialData::signalsGet].bind<&Line::get>(this);
    }
    void transmit(uint16_t c) { sent.push_back(char(c & 0xFF)); }
    uint16_t receive() {
        if (typed.empty())
            return 0x1000;
        const uint16_t c = typed.front();
        typed.pop_front();
        return c;
    }
    void set(uint8_t v) {
        lines = uint8_t((v & 0xF0) | (lines & 0x0F));
        rtsChanges.push_back(v & 0x20);
    }
    uint8_t get() { return lines; }
    void type(const std::string& text) {
        for (char c : text)
            typed.push_back(uint8_t(c));
    }
};

struct FakeServices : UartConsoleServices {
    std::vector<Instance> instances() override { return list; }
    std::vector<std::string> resourceGroups(uint64_t) override { return {"Default"}; }
    std::vector<Resource> resources(uint64_t id, const std::string&) override {
        return id == 1 ? std::vector<Resource>{{7, "UARTDR", "", 32}} : std::vector<Resource>{};
    }
    Reading read(uint64_t, const Resource&) override { return {false, "", {0x41}, {}}; }
    std::pair<uint64_t, uint32_t> instructionTotal() override { return {0, 0}; }
    double hostSeconds() override { return 0; }
    void requestStop() override { ++stops; }
    void requestShutdown() override { ++shutdowns; }
    std::vector<Instance> list{{1, "board.uart", "DX140_Uart", false}};
    int stops = 0, shutdowns = 0;
};

// Every event of the UART's trace sources, as "source: field values".
struct Events : zt::EventSourceBase::Consumer {
    std::vector<std::string> seen;
    void onEvent(const zt::EventSourceBase& source, const std::vector<std::string>& values) override {
        std::string line = source.getName();
        for (const std::string& v : values)
            line += " " + v;
        seen.push_back(line);
    }
};

struct Message {
    std::string text;
    int32_t level;
};

// A UART on a 14.7456 MHz clock with a terminal's line, its interrupt recorded and a fake
// console service, taken to its first reset.
struct Uart {
    explicit Uart(const zt::Params& params = {}, bool start = true)
        : sim(simulation()), made(sim, &DX140_Uart_ComponentFactoryClass_new, "top:uart", params) {
        master.port.connect(made.port("devud"));
        made.port("serial_out").connect(line.port);
        made.port("intr").connect(intr.port);
        clock = std::make_unique<Clock>(sim, 14745600);
        clock->out().connect(made.port("clk_in_ref"));
        device().setConsoleServices(&services);
        engine = std::make_unique<Engine>(*made.component);
        engine->port.message.bind<&Uart::message>(this);
        engine->port.configure(params);
        zt::DoviInterfaceMap map;
        engine->port.populateDoviMap(map, "");
        dovi = dynamic_cast<zt::DoviBase*>(map["uart"]);
        engine->port.init();
        clock->announce();
        engine->port.interconnect();
        if (start)
            engine->port.reset(0);
    }
    ~Uart() { engine->port.terminate(); }

    Component__DX140_Uart& device() { return *static_cast<Component__DX140_Uart*>(made.component.get()); }
    void message(const std::string& text, int32_t level) { messages.push_back({text, level}); }
    void observe() {
        for (const char* name : {"dx140_character_in", "dx140_character_out", "dx140_line_buffered_out"})
            static_cast<zt::EventSourceBase*>(dovi->componentTrace().findTraceSource(name))->addConsumer(&events);
    }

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
    void print(const std::string& text) {
        for (char c : text)
            write(kDR, uint8_t(c));
    }
    // Runs simulated time in the SystemC thread.
    void runFor(double microseconds, const std::function<void()>& before = {}) {
        sim.run([&] {
            if (before)
                before();
            sc_core::wait(sc_core::sc_time(microseconds, sc_core::SC_US));
        });
    }

    Simulation& sim;
    Made made;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<Engine> engine;
    pv::testing::TestMaster master;
    Line line;
    SignalLog intr;
    FakeServices services;
    Events events;
    std::vector<Message> messages;
    zt::DoviBase* dovi = nullptr;
};

const zt::Params kEnabled{{"uart_enable", "1"}};
const zt::Params kTimed{{"uart_enable", "1"}, {"untimed_fifos", "0"}};

TEST(DX140Uart, ResetValuesPerRevision) {
    struct Case {
        const char* revision;
        uint32_t offset;
        uint32_t expected;
    } cases[] = {
        {"r1p3", 0xFE8, 0x25}, {"r1p4", 0xFE8, 0x25}, {"r1p5", 0xFE8, 0x35}, {"sbsa", 0xFE8, 0x35},
        {"r1p4", kFR, 0x091},  {"r1p4", kCR, 0xB00},  {"r1p4", kIFLS, 0x12}, {"r1p4", kIBRD, 0},
        {"r1p4", kFBRD, 0},    {"r1p4", kLCR, 0},     {"r1p4", 0xFE0, 0x40}, {"r1p4", 0xFE4, 0x61},
        {"r1p4", 0xFEC, 0x00}, {"r1p4", 0xFF0, 0x0D}, {"r1p4", 0xFF4, 0xF0}, {"r1p4", 0xFF8, 0x05},
        {"r1p4", 0xFFC, 0xB1}, {"r1p4", 0x008, 0},    {"r1p4", 0x048, 0},    {"sbsa", kCR, 0},
        {"sbsa", kLCR, 0},     {"sbsa", kIBRD, 0},    {"sbsa", kIFLS, 0},    {"sbsa", kFR, 0x091},
    };
    for (const Case& c : cases) {
        Uart u({{"revision", c.revision}});
        EXPECT_EQ(u.read(c.offset), c.expected) << c.revision << " at 0x" << std::hex << c.offset;
    }
}

TEST(DX140Uart, DivisorsFromClockAndBaudRate) {
    struct Case {
        const char* clock;
        const char* baud;
        uint32_t ibrd, fbrd;
        bool warns;
    } cases[] = {
        {"14745600", "38400", 24, 0, false},
        {"24000000", "115200", 13, 1, false},
        {"24000000", "0", 0, 0, true},          // no division by zero
        {"24000000", "536870912", 0, 0, true},  // 16 x baud_rate beyond 32 bits
    };
    for (const Case& c : cases) {
        Uart u({{"uart_enable", "1"}, {"clock_rate", c.clock}, {"baud_rate", c.baud}});
        EXPECT_EQ(u.read(kIBRD), c.ibrd) << c.baud;
        EXPECT_EQ(u.read(kFBRD), c.fbrd) << c.baud;
        EXPECT_EQ(u.read(kCR), 0xB01u);
        bool warned = false;
        for (const Message& m : u.messages)
            warned = warned || (m.level == 0 && m.text.find("baud_rate") != std::string::npos);
        EXPECT_EQ(warned, c.warns) << c.baud;
    }
}

TEST(DX140Uart, ByteLanesAndExactOffsetWrites) {
    Uart u(kEnabled);
    struct Access {
        bool isWrite;
        uint32_t offset, width;
        uint64_t value;
        Tx_Result result;
        uint64_t readBack;
        const char* sentAfter;
    } accesses[] = {
        {true, 0x000, 1, 'a', Tx_Result::OK, 0, "a"},     // a byte write sends the byte
        {true, 0x001, 1, 'b', Tx_Result::OK, 0, "a"},     // inside a register: ignored
        {true, 0x000, 8, 0x100000063, Tx_Result::OK, 0, "ac"}, // 64 bits: the low 32
        {true, 0x00C, 4, 'd', Tx_Result::OK, 0, "ac"},    // not decoded
        {false, 0xFE1, 1, 0, Tx_Result::OK, 0, "ac"},     // byte 1 of 0x40
        {false, 0xFE0, 1, 0, Tx_Result::OK, 0x40, "ac"},
        {false, 0x002, 4, 0, Tx_Result::SLVERR, 0, "ac"}, // misaligned
        {false, 0x000, 8, 0, Tx_Result::SLVERR, 0, "ac"}, // too wide
        {false, 0x010, 4, 0, Tx_Result::OK, 0, "ac"},
        {true, kFR, 4, 0xFF, Tx_Result::OK, 0, "ac"},     // read-only: writes do nothing
    };
    for (const Access& a : accesses) {
        uint64_t value = 0;
        const Tx_Result r = a.isWrite ? u.write(a.offset, a.value, a.width) : u.read(a.offset, a.width, value);
        EXPECT_EQ(r, a.result) << std::hex << a.offset;
        if (!a.isWrite) {
            EXPECT_EQ(value, a.readBack) << std::hex << a.offset;
        }
        EXPECT_EQ(u.line.sent, a.sentAfter) << std::hex << a.offset;
    }
    EXPECT_EQ(u.read(kFR), 0x097u) << "DSR and DCD from the line";
    // A 16-bit read of the upper half pops the FIFO like any read of the data register.
    u.write(kLCR, 0x70);
    u.line.type("xy");
    u.write(kIMSC, 0);  // no step
    u.write(kDR, 'z');  // a step receives 'x'
    uint64_t upper = 1;
    EXPECT_EQ(u.read(0x002, 2, upper), Tx_Result::OK);
    EXPECT_EQ(upper, 0u);
    EXPECT_EQ(u.read(kDR) & 0xFF, uint32_t('y')) << "the upper-half read took 'x' and stepped in 'y'";
}

TEST(DX140Uart, TransmitFifoFillsAndOverflowsWhenUntimed) {
    struct Case {
        uint32_t lcr;
        const char* revision;
        uint32_t fits;
    } cases[] = {{0x00, "r1p4", 1}, {0x10, "r1p4", 16}, {0x10, "r1p5", 32}, {0x00, "sbsa", 32}};
    for (const Case& c : cases) {
        Uart u({{"untimed_fifos", "0"}, {"revision", c.revision}});
        if (std::string(c.revision) == "sbsa")
            u.write(kCR, 0); // ignored: the variant is enabled from reset, so stop it the other way
        u.line.lines = 0x0C;
        u.observe();
        u.write(kLCR, c.lcr);
        for (uint32_t i = 0; i < c.fits; ++i) {
            EXPECT_EQ(u.read(kFR) & 0x20, 0u) << i;
            u.write(kDR, 'A' + i % 26);
        }
        EXPECT_EQ(u.read(kFR) & 0xA8, 0x28u) << "full and busy, not empty";
        u.write(kDR, '!');
        ASSERT_FALSE(u.events.seen.empty());
        EXPECT_EQ(u.events.seen.back(), "dx140_character_out 0 33 1") << c.revision;
        EXPECT_EQ(u.events.seen.size(), c.fits + 1);
        EXPECT_TRUE(u.line.sent.empty()) << "the UART is disabled or the line holds CTS clear";
    }
}

// Characters arrive one per step (here: one per write, untimed); the receive interrupt is
// raised when the FIFO reaches its trigger level and cleared when a read takes it below.
TEST(DX140Uart, TriggerLevelsAndInterruptOnlyOnChange) {
    struct Case {
        uint32_t ifls;
        const char* revision;
        uint32_t level;
    } cases[] = {{0x3F, "r1p4", 14}, {0x00, "r1p4", 2}, {0x12, "r1p4", 8}, {0x08, "r1p5", 8}, {0x20, "r1p5", 28}};
    for (const Case& c : cases) {
        Uart u({{"uart_enable", "1"}, {"revision", c.revision}});
        u.write(kLCR, 0x10);
        u.write(kIFLS, c.ifls);
        u.write(kIMSC, 0x10);
        u.write(kIMSC, 0x10);
        u.line.type(std::string(c.level, 'r'));
        for (uint32_t i = 1; i < c.level; ++i)
            u.write(kDR, 'w');
        EXPECT_EQ(u.read(kRIS) & 0x10, 0u) << c.ifls;
        u.write(kDR, 'w');
        EXPECT_EQ(u.read(kRIS) & 0x10, 0x10u) << c.ifls;
        EXPECT_EQ(u.read(kMIS), 0x10u) << c.ifls;
        u.read(kDR);  // below the level again
        EXPECT_EQ(u.read(kRIS) & 0x10, 0u) << c.ifls;
        EXPECT_EQ(u.intr.values, (std::vector<zt::Signal::State>{zt::Signal::Set, zt::Signal::Clear})) << c.ifls;
    }
}

TEST(DX140Uart, CtsHoldsCharactersAndRtsPausesReception) {
    Uart u(kEnabled);
    u.write(kLCR, 0x10);
    u.line.lines = 0x0C; // CTS clear
    u.print("hi");
    EXPECT_EQ(u.line.sent, "");
    EXPECT_EQ(u.read(kFR) & 0x01, 0u);
    EXPECT_EQ(u.read(kRIS) & 0x02, 0x02u);
    u.write(kICR, 0x02);
    u.line.lines = 0x0E;
    u.write(kIMSC, 0);
    u.read(kDR); // a step with CTS back: one character leaves
    EXPECT_EQ(u.line.sent, "h");
    EXPECT_EQ(u.read(kFR) & 0x01, 0x01u);
    EXPECT_EQ(u.read(kRIS) & 0x02, 0x02u);

    // RTSen drops RTS at once: the UART stops taking characters from the line.
    u.write(kCR, 0x4301);
    EXPECT_EQ(u.line.rtsChanges.back(), 0);
    EXPECT_EQ(u.read(kCR) & 0x800, 0u);
    u.line.type("abc");
    u.print("!");
    EXPECT_EQ(u.line.typed.size(), 3u);
    u.write(kCR, 0x0301);
    EXPECT_EQ(u.line.rtsChanges.back(), 0x20);
    u.print("!");
    EXPECT_EQ(u.line.typed.size(), 2u);

    // With flow_ctrl_mask_en the flow-control bits are dropped.
    Uart masked({{"uart_enable", "1"}, {"flow_ctrl_mask_en", "1"}});
    masked.write(kCR, 0xC301);
    EXPECT_EQ(masked.read(kCR), 0x0B01u);
}

TEST(DX140Uart, OverrunMarksTheNextCharacterAndStaysUntilCleared) {
    Uart u(kEnabled); // FIFOs off: a one-character holding register
    u.line.type("abc");
    u.write(kIMSC, 0x400);
    u.print("..");  // 'a' arrives, 'b' is lost
    EXPECT_EQ(u.read(kRSR), 0x8u);
    EXPECT_EQ(u.read(kRIS) & 0x400, 0x400u);
    EXPECT_EQ(u.intr.values, std::vector<zt::Signal::State>{zt::Signal::Set});
    EXPECT_EQ(u.read(kDR), uint32_t('a')); // and 'c' steps in, carrying the overrun bit
    EXPECT_EQ(u.read(kDR), 0x800u | 'c');
    EXPECT_EQ(u.read(kRSR), 0x8u) << "sticky";
    u.write(kRSR, 0);
    EXPECT_EQ(u.read(kRSR), 0u);
}

TEST(DX140Uart, OneCharacterPerCharacterTime) {
    Uart u(kTimed);
    u.observe();
    u.write(kLCR, 0x70);
    u.print("abc");
    EXPECT_EQ(u.line.sent, "");
    // 38400 baud, 10 bits a character: 260.4 us each.
    std::vector<std::string> seen;
    u.sim.run([&] {
        for (int i = 0; i < 4; ++i) {
            sc_core::wait(sc_core::sc_time(261, sc_core::SC_US));
            seen.push_back(u.line.sent);
        }
        // A disabled UART stops its clock; the characters wait.
        u.write(kCR, 0x300);
        u.print("d");
        sc_core::wait(sc_core::sc_time(1000, sc_core::SC_US));
        seen.push_back(u.line.sent);
        u.write(kCR, 0x301);
        sc_core::wait(sc_core::sc_time(270, sc_core::SC_US));
        seen.push_back(u.line.sent);
        // No integer divisor, no clock, even while enabled.
        u.write(kIBRD, 0);
        u.print("e");
        sc_core::wait(sc_core::sc_time(1000, sc_core::SC_US));
        seen.push_back(u.line.sent);
        u.write(kIBRD, 24);
        sc_core::wait(sc_core::sc_time(270, sc_core::SC_US));
        seen.push_back(u.line.sent);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "ab", "abc", "abc", "abc", "abcd", "abcd", "abcde"}));
    EXPECT_EQ(u.events.seen.front(), "dx140_character_out 0 97 0");
}

// All six bits of the fractional divisor reach the clock: FBRD 0x10 slows IBRD 1 by a quarter.
TEST(DX140Uart, FractionalDivisorUsesAllSixBits) {
    const uint32_t fractions[] = {0x00, 0x10, 0x30};
    std::vector<std::unique_ptr<Uart>> uarts;
    for (uint32_t fbrd : fractions) {
        uarts.push_back(std::make_unique<Uart>(kTimed));
        Uart& u = *uarts.back();
        u.write(kLCR, 0x70);
        u.write(kIBRD, 1);
        u.write(kFBRD, fbrd);
        u.print("abcdef");
    }
    // 10 bits a character at 14745600 x 64 / (16 x (64 + FBRD)) bits a second.
    std::vector<size_t> sent;
    uarts[0]->sim.run([&] {
        sc_core::wait(sc_core::sc_time(60, sc_core::SC_US));
        for (auto& u : uarts)
            sent.push_back(u->line.sent.size());
    });
    EXPECT_EQ(sent, (std::vector<size_t>{5, 4, 3}));
}

TEST(DX140Uart, FirstTimedStepHasTickOne) {
    Uart u(kTimed);
    u.observe();
    u.line.type("x");
    u.runFor(270);
    ASSERT_EQ(u.events.seen.size(), 1u);
    EXPECT_EQ(u.events.seen[0], "dx140_character_in 1 120 0");
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DX140Uart, OutputFileRecordsEveryCharacterAndNulAsText) {
    cptest::TempDir dir;
    const std::string path = dir.path() + "/out.txt";
    {
        Uart u({{"uart_enable", "1"}, {"out_file", path}});
        u.print(std::string("ok\0!", 4));
    }
    EXPECT_EQ(readFile(path), "ok<NUL>!");
    {
        Uart u({{"uart_enable", "1"}, {"out_file", path}});
        u.print("first");
        u.engine->port.reset(0);
        u.print("again");
    }
    EXPECT_EQ(readFile(path), "again") << "every reset starts the file afresh";
    Uart bad({{"uart_enable", "1"}, {"out_file", dir.path() + "/no/such/dir/out"}});
    ASSERT_FALSE(bad.messages.empty());
    EXPECT_EQ(bad.messages.back().level, -1);
    EXPECT_NE(bad.messages.back().text.find("could not open output file <"), std::string::npos);
}

TEST(DX140Uart, InputFileWaitsForPrompts) {
    cptest::TempDir dir;
    const std::string path = dir.path() + "/in.txt";
    std::ofstream(path) << "ls\n##  WaitForPrompt  login:\nroot\n";
    Uart u({{"uart_enable", "1"}, {"in_file", path}});
    u.write(kLCR, 0x70);
    auto drain = [&] {
        std::string got;
        for (int i = 0; i < 20; ++i) {
            u.write(kIMSC, 0);
            if (u.read(kFR) & 0x10)
                break;
            got.push_back(char(u.read(kDR) & 0xFF));
        }
        return got;
    };
    u.print("...");
    EXPECT_EQ(drain(), "ls\n") << "a plain line is received, the command line is not";
    u.print("log");
    EXPECT_EQ(drain(), "");
    u.print("lologin:"); // the prompt starts inside a partial match
    std::string rest;
    for (int i = 0; i < 6; ++i) {
        u.print(".");
        rest += drain();
    }
    EXPECT_EQ(rest, "root\n");

    // With the FIFOs off the file waits; characters come from the terminal.
    Uart off({{"uart_enable", "1"}, {"in_file", path}});
    off.line.type("t");
    off.print(".");
    EXPECT_EQ(off.read(kDR), uint32_t('t'));
    off.print(".");
    EXPECT_EQ(off.read(kFR) & 0x10, 0x10u);
}

TEST(DX140Uart, TagEotAndHaltRequestOneEndEach) {
    struct Case {
        zt::Params params;
        std::string printed;
        int shutdowns, stops;
    } cases[] = {
        {{{"shutdown_tag", "END"}}, "XEND", 1, 0},
        {{{"shutdown_tag", "END"}}, "EEND", 1, 0},   // overlapping start
        {{{"shutdown_tag", "END"}}, "ENEND", 1, 0},
        {{{"shutdown_tag", "END"}}, "ENXD", 0, 0},
        {{{"shutdown_tag", "END"}}, "ENDEND", 2, 0}, // a complete match starts afresh
        {{{"shutdown_tag", "AA"}}, "AAA", 1, 0},
        {{{"shutdown_on_eot", "1"}}, "a\x04", 1, 0},
        {{{"shutdown_on_eot", "1"}, {"shutdown_tag", "\x04"}}, "\x04", 1, 0}, // both on one byte: once
        {{{"shutdown_on_eot", "1"}, {"halt", "1"}}, "\x04", 0, 1},
        {{{"shutdown_tag", "END"}, {"halt", "1"}}, "END", 0, 1},
        {{}, "END\x04", 0, 0},
    };
    for (const Case& c : cases) {
        zt::Params params = c.params;
        params["uart_enable"] = "1";
        Uart u(params);
        u.print(c.printed);
        EXPECT_EQ(u.services.shutdowns, c.shutdowns) << c.printed;
        EXPECT_EQ(u.services.stops, c.stops) << c.printed;
    }
}

TEST(DX140Uart, HaltFlushesTheOutputFileFirst) {
    cptest::TempDir dir;
    const std::string path = dir.path() + "/out.txt";
    Uart u({{"uart_enable", "1"}, {"out_file", path}, {"shutdown_on_eot", "1"}, {"halt", "1"}});
    struct Check : FakeServices {
        std::string path, seen;
        void requestStop() override {
            FakeServices::requestStop();
            seen = readFile(path);
        }
    } check;
    check.path = path;
    u.device().setConsoleServices(&check);
    u.print("bye\x04");
    EXPECT_EQ(check.stops, 1);
    EXPECT_EQ(check.seen, "bye\x04");
}

TEST(DX140Uart, LinesAreTracedAndCut) {
    struct Case {
        std::string printed;
        std::vector<std::string> lines;
    } cases[] = {
        {"abc\r\n", {"abc"}},
        {"a\tb\n\n", {"a\tb"}},
        {std::string(255, 'x') + "\n", {std::string(255, 'x')}},
        {std::string(256, 'y') + "\n", {std::string(256, 'y') + "..."}},
        {std::string(300, 'z') + "\n", {std::string(256, 'z') + "..."}},
        {std::string(100000, 'q') + "\n", {std::string(256, 'q') + "..."}},
    };
    for (const Case& c : cases) {
        Uart u(kEnabled);
        u.observe();
        u.print(c.printed);
        std::vector<std::string> lines;
        for (const std::string& e : u.events.seen)
            if (e.rfind("dx140_line_buffered_out ", 0) == 0)
                lines.push_back(e.substr(e.find(' ', 24) + 1));
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(DX140Uart, ConsoleCommandsReachTheServices) {
    Uart u(kEnabled);
    u.print("print:hello\x14");
    EXPECT_EQ(u.line.sent, "print:hello\r\nhello\r\n\x14");
    ASSERT_GE(u.messages.size(), 2u);
    EXPECT_EQ(u.messages[u.messages.size() - 1].text, "hello\n");
    u.print("halt:boot\x14");
    EXPECT_EQ(u.services.stops, 1);
    u.line.sent.clear();
    u.print("output:8\x14listinsts:\x14");
    EXPECT_EQ(u.line.sent, "output:8\r\n\x14listinsts:\r\ninst   1      DX140_Uart                board.uart\r\n"
                           "(1 instances)\r\n\x14");
    u.line.sent.clear();
    u.print("dumpregs:=*UARTDR:d\x14");
    EXPECT_EQ(u.line.sent, "dumpregs:=*UARTDR:d\r\nboard.uart/DX140_Uart:RES:Default/UARTDR=65\r\n(1 regs total)\r\n\x14");
    // Guest text is never a format.
    u.line.sent.clear();
    u.print("print:%s%n%x\x14");
    EXPECT_EQ(u.line.sent, "print:%s%n%x\r\n%s%n%x\r\n\x14");

    Uart quiet({{"uart_enable", "1"}, {"enable_dc4", "0"}});
    quiet.observe();
    quiet.print("halt:x\x14");
    EXPECT_EQ(quiet.services.stops, 0);
    ASSERT_EQ(quiet.events.seen.size(), 8u);
    EXPECT_EQ(quiet.events.seen.back(), "dx140_line_buffered_out 0 halt:x");
}

TEST(DX140Uart, ToggleHelpEndsTheRun) {
    Uart u({{"toggle_zub", "help"}}, false);
    u.engine->port.reset(0);
    EXPECT_EQ(u.services.shutdowns, 1);
    ASSERT_FALSE(u.messages.empty());
    EXPECT_NE(u.messages.back().text.find("Shutting simulation down as parameter top.uart.toggle_zub == help"),
              std::string::npos);
}

TEST(DX140Uart, ToggleConfigurationErrorsAreReported) {
    Uart u({{"toggle_zub", "[{\"start\": 3}"}});
    bool found = false;
    for (const Message& m : u.messages)
        found = found || (m.level == -1 && m.text.rfind("top.uart.toggle_zub:\n", 0) == 0 &&
                          m.text.find("While errors exist the parameter top.uart.toggle_zub will be ignored.") !=
                              std::string::npos);
    EXPECT_TRUE(found);
    EXPECT_EQ(u.services.shutdowns, 0);
}

// Standard output stays open for whoever prints after the UART is gone.
TEST(DX140Uart, OutputToStandardOutputIsNeverClosed) {
    testing::internal::CaptureStdout();
    {
        Uart u({{"uart_enable", "1"}, {"out_file", "-"}});
        u.print("hi");
        u.engine->port.reset(0);
        u.print("!");
    }
    std::printf("after");
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "hi!after");
}

TEST(DX140Uart, ParametersByIdAndTheirErrors) {
    Uart u;
    auto* self = &u.device();
    uint64_t value = 0;
    EXPECT_EQ(zt::DescriptorComponent::parameterReadFunc(self, 0x1000003B, &value), 0);
    EXPECT_EQ(value, 38400u);
    value = 1;
    EXPECT_EQ(zt::DescriptorComponent::parameterWriteFunc(self, 0x10000044, &value), 0);
    EXPECT_TRUE(u.device().boolParameter("halt"));
    std::string text = "END";
    EXPECT_EQ(zt::DescriptorComponent::parameterWriteStringFunc(self, 0x10000043, &text), 0);
    EXPECT_EQ(zt::DescriptorComponent::parameterReadFunc(self, 0x1000003B, nullptr), 3);
    testing::internal::CaptureStdout();
    EXPECT_EQ(zt::DescriptorComponent::parameterReadFunc(self, 0x10000099, &value), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "error: Component__DX140_Uart::parameter_read_func: undefined parameter id '0x10000099'\n");
    // The tag written while running acts at the next character; halt makes it a stop.
    u.write(kCR, 0x301);
    u.print("THE END");
    EXPECT_EQ(u.services.stops, 1);
    EXPECT_EQ(u.services.shutdowns, 0);
}

TEST(DX140Uart, UnknownRevisionIsFatal) {
    Uart u({{"revision", "r1p6"}});
    bool found = false;
    for (const Message& m : u.messages)
        found = found || (m.level == -2 && m.text == "uart: revision 'r1p6' not supported. Revision must be one of "
                                                      "r1p3, r1p4, r1p5 or sbsa\n");
    EXPECT_TRUE(found);
}

TEST(DX140Uart, DebugViewShowsLastDataWithoutTakingIt) {
    Uart u(kEnabled);
    ASSERT_NE(u.dovi, nullptr);
    u.write(kLCR, 0x70);
    u.line.type("k");
    u.print("q");
    uint32_t count = 0;
    vuruvi::DoviRegInfo_t infos[32];
    ASSERT_EQ(u.dovi->DoviRegGetMap(0, 0, 32, &count, infos), vuruvi::DOVI_STATUS_OK);
    ASSERT_EQ(count, 20u);
    EXPECT_STREQ(infos[0].name, "UARTDR");
    EXPECT_STREQ(infos[19].name, "UARTCellID[3]");
    EXPECT_EQ(infos[19].bitsWide, 8u);
    vuruvi::DoviReg_t entry{};
    entry.regNumber = infos[0].regNumber;
    uint32_t done = 0;
    EXPECT_EQ(u.dovi->DoviRegRead(1, &entry, &done, true), vuruvi::DOVI_STATUS_OK);
    uint64_t value = 0;
    std::memcpy(&value, entry.bytes, 4);
    EXPECT_EQ(value, uint64_t('q')) << "the last value written";
    EXPECT_EQ(u.read(kDR), uint32_t('k')) << "the FIFO still holds its character";
    // A debugger's write is software's: the character is sent.
    vuruvi::DoviReg_t send{};
    send.regNumber = infos[0].regNumber;
    send.bytes[0] = 'D';
    EXPECT_EQ(u.dovi->DoviRegWrite(1, &send, &done, true), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(u.line.sent, "qD");
}

TEST(DX140Uart, CheckpointRestoresFifoContentsInOrder) {
    cptest::TempDir dir;
    {
        Uart saved(kEnabled);
        saved.write(kLCR, 0x70);
        saved.line.type("xyz");
        saved.write(kCR, 0x101); // stop receiving after three characters
        saved.write(kCR, 0x301);
        saved.print("...");
        saved.write(kCR, 0x101);
        EXPECT_EQ(saved.read(kFR) & 0x10, 0u);
        auto* checkpoint =
            static_cast<cp::CheckpointInterface*>(saved.dovi->ObtainInterface("CheckpointInterface0", 0, nullptr));
        ASSERT_NE(checkpoint, nullptr);
        viz::VIZStreamInterface streams(dir.path(), "uart");
        ASSERT_TRUE(checkpoint->save(&streams));
    }
    // Records keep their historical keys: "tx_enabled" holds the receive enable (off here) and
    // "rx_enabled" the transmit enable (on).
    std::string record = readFile(dir.path() + "/uart-root");
    record.erase(std::remove_if(record.begin(), record.end(), ::isspace), record.end());
    EXPECT_NE(record.find("\"tx_enabled\":0"), std::string::npos) << record;
    EXPECT_NE(record.find("\"rx_enabled\":1"), std::string::npos) << record;
    EXPECT_NE(record.find("\"in\":[120,121,122]"), std::string::npos) << record;
    Uart restored(kEnabled);
    auto* checkpoint =
        static_cast<cp::CheckpointInterface*>(restored.dovi->ObtainInterface("CheckpointInterface0", 0, nullptr));
    ASSERT_NE(checkpoint, nullptr);
    viz::VIZStreamInterface streams(dir.path(), "uart");
    ASSERT_TRUE(checkpoint->restore(&streams));
    EXPECT_EQ(restored.read(kLCR), 0x70u);
    std::string got;
    for (int i = 0; i < 3; ++i)
        got.push_back(char(restored.read(kDR)));
    EXPECT_EQ(got, "xyz");
    EXPECT_EQ(restored.read(kFR) & 0x10, 0x10u);
}

} // namespace
