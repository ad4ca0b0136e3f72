#include "platform/peripherals/UartConsole.h"
#include "platform/peripherals/UartInputScript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" int sc_main(int, char**) { return 0; }

namespace {

using namespace Tovo4_RD_Halvard_NMS;
using Services = UartConsoleServices;

// Two instances with a few resources of each kind; the host clock moves only when told.
struct Fake : Services {
    std::vector<Instance> instances() override {
        return {{1, "board.uart0", "DX140_Uart", false}, {2, "css.cluster0.cpu0", "VYX_Talvo-J4", true}};
    }
    std::vector<std::string> resourceGroups(uint64_t id) override {
        return id == 2 ? std::vector<std::string>{"Core", "Simulation"} : std::vector<std::string>{"Default"};
    }
    std::vector<Resource> resources(uint64_t id, const std::string& group) override {
        if (id == 1)
            return {{10, "UARTDR", "", 32}, {11, "UARTFR", "", 16}, {12, "ETFR", "string", 0}};
        if (group == "Core")
            return {{20, "X0", "", 64}, {21, "FPSCALE", "numericFp", 32}, {22, "BROKEN", "", 32},
                    {23, "EMPTY", "", 32}};
        return {{30, "icount", "", 64}};
    }
    Reading read(uint64_t, const Resource& r) override {
        Reading v;
        switch (r.id) {
        case 10: v.words = {0x41}; break;
        case 11: v.words = {0x91}; break;
        case 12: v.texts = {"feat"}; break;
        case 20: v.words = {0xDEADBEEF}; break;
        case 21: {
            const float f = 1.5f;
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            v.words = {bits};
            break;
        }
        case 22: v.failed = true; v.errorName = "E_access_denied"; break;
        case 23: break;
        case 30: v.words = {icount}; break;
        }
        return v;
    }
    std::pair<uint64_t, uint32_t> instructionTotal() override { return {icount, 1}; }
    double hostSeconds() override { return now; }
    void requestStop() override { ++stops; }
    void requestShutdown() override { ++shutdowns; }

    uint64_t icount = 0;
    double now = 100;
    int stops = 0, shutdowns = 0;
};

struct Sink : UartConsole::Sink {
    std::vector<std::string> infos;
    std::string serialText;
    void info(const std::string& text) override { infos.push_back(text); }
    void serial(uint8_t byte) override { serialText.push_back(char(byte)); }
};

struct Console {
    Console() : console(sink) {
        console.setServices(&fake);
        console.restartTiming();
        console.outputMode = UartConsole::kInfo;
    }
    // Everything one command printed, joined.
    std::string run(const std::string& line) {
        sink.infos.clear();
        console.run(line);
        std::string all;
        for (const std::string& s : sink.infos)
            all += s;
        return all;
    }
    Fake fake;
    Sink sink;
    UartConsole console;
};

TEST(UartConsole, PatternsMatchSubstringsOrWholeWildcards) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    } cases[] = {
        {"", "anything", true},         {"UARTDR", "a/b:RES:c/UARTDR", true},
        {"=*UARTDR", "a/UARTDR", true}, {"=*UARTDR", "a/UARTDRX", false},
        {"=UARTDR", "a/UARTDR", false}, {"a?c", "xabcx", false},
        {"=a?c", "abc", true},          {"*b*", "abc", true},
        {"=a\\*c", "a*c", true},        {"=a\\*c", "abc", false},
        {"=*", "", true},               {"=a*b*c", "aXXbYYc", true},
        {"=a*b*c", "aXXbYY", false},    {"x", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(consolePatternMatches(c.pattern, c.text), c.matches) << c.pattern << " / " << c.text;
}

TEST(UartConsole, CommandsAndTheirOutput) {
    struct Case {
        const char* line;
        const char* output;
    } cases[] = {
        {"print:hello", "\nhello\n"},
        {"print:%s%n", "\n%s%n\n"},
        {"nonsense", "\n"},
        {"help:", "\n"},
        {"halt:boot", "\nhalt:boot:\tsimulation halted\n"},
        {"listinsts:", "\ninst   1      DX140_Uart                board.uart0\n"
                       "inst   2 core VYX_Talvo-J4              css.cluster0.cpu0\n(2 instances)\n"},
        {"listinsts:core", "\ninst   2 core VYX_Talvo-J4              css.cluster0.cpu0\n(1 instances)\n"},
        {"listinsts:=nothing", "\n(0 instances)\n"},
        {"listinsts:=*cpu0", "\ninst   2 core VYX_Talvo-J4              css.cluster0.cpu0\n(1 instances)\n"},
        {"dumpregs:board.uart0", "\nboard.uart0/DX140_Uart:RES:Default/UARTDR=0x00000041\n"
                                 "board.uart0/DX140_Uart:RES:Default/UARTFR=0x0091\n"
                                 "board.uart0/DX140_Uart:RES:Default/ETFR=\"feat\"\n(3 regs total)\n"},
        {"dumpregs:Core:dq", "\nerror: dumpregs: invalid flag 'q'\n"
                             "css.cluster0.cpu0/VYX_Talvo-J4:RES:Core/X0=3735928559\n"
                             "css.cluster0.cpu0/VYX_Talvo-J4:RES:Core/FPSCALE=1.5\n"
                             "css.cluster0.cpu0/VYX_Talvo-J4:RES:Core/BROKEN=(read error: E_access_denied)\n"
                             "css.cluster0.cpu0/VYX_Talvo-J4:RES:Core/EMPTY=(no data)\n(4 regs total)\n"},
        {"dumpregs:=*UARTDR", "\nboard.uart0/DX140_Uart:RES:Default/UARTDR=0x00000041\n(1 regs total)\n"},
        {"dumpregs:=UARTDR", "\n(0 regs total)\n"},
    };
    for (const Case& c : cases) {
        Console con;
        EXPECT_EQ(con.run(c.line), c.output) << c.line;
    }
    Console con;
    con.run("halt:x");
    EXPECT_EQ(con.fake.stops, 1);
    EXPECT_EQ(con.fake.shutdowns, 0);
}

TEST(UartConsole, HelpIsTheListOfCommands) {
    Console con;
    const std::string help = con.run("help");
    EXPECT_EQ(help.rfind("\nAvailable DC4 commands: (\\024 is the DC4 character)\n", 0), 0u);
    EXPECT_NE(help.find("echo -e \"dumpregs:DEVudBridge:di\\024\"\n"), std::string::npos);
    EXPECT_EQ(con.sink.infos.size(), 20u) << "the leading line end and nineteen pieces";
}

TEST(UartConsole, TimeReportsSinceTheLastTimeOrTheRestart) {
    Console con;
    con.fake.now = 102.5;
    con.fake.icount = 5000000;
    EXPECT_EQ(con.run("time:a"), "\ntime:a: elapsed time 2.500000 s (0.0 min, instrs=   5000000, MIPS= 2.000, "
                                 "numCores=1)\n");
    con.fake.icount = 5000000;
    EXPECT_EQ(con.run("time:b"), "\ntime:b: elapsed time 0.000000 s (0.0 min, instrs=         0, MIPS= 0.000, "
                                 "numCores=1)\n")
        << "no time passed: no rate";
}

TEST(UartConsole, IncrementsSinceTheLastDump) {
    Console con;
    con.fake.icount = 1000;
    con.fake.now = 110;
    EXPECT_EQ(con.run("dumpregs:icount:di"),
              "\ncss.cluster0.cpu0/VYX_Talvo-J4:RES:Simulation/icount=1000 (100.000/s) (+1000, 100.000/s)\n"
              "(1 regs total)\n");
    con.fake.icount = 1500;
    con.fake.now = 115;
    EXPECT_EQ(con.run("dumpregs:icount:i"),
              "\ncss.cluster0.cpu0/VYX_Talvo-J4:RES:Simulation/icount=0x00000000000005dc (100.000/s) (+500, "
              "100.000/s)\n(1 regs total)\n");
}

TEST(UartConsole, OutputModesRouteTheText) {
    Console con;
    con.console.run("output:0x8");
    EXPECT_EQ(con.console.outputMode, 8u);
    con.console.run("print:ab");
    EXPECT_EQ(con.sink.serialText, "\r\nab\r\n") << "CR before every LF";
    struct Case {
        const char* line;
        uint32_t mode;
    } modes[] = {{"output:12", 12}, {"output:0x4", 4}, {"output:010", 8}, {"output:", 0}, {"output:7z", 7}};
    for (const Case& c : modes) {
        con.console.run(c.line);
        EXPECT_EQ(con.console.outputMode, c.mode) << c.line;
    }
    con.console.outputMode = UartConsole::kStderr;
    testing::internal::CaptureStderr();
    con.console.run("print:to stderr");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nto stderr\n");
}

// The input file's reader on memory files: what the receiver gets, step by step, as prompts
// are transmitted.
TEST(UartInputScript, CommandLinesWaitForTheirPrompt) {
    struct Case {
        std::string file;
        std::string escape;
        std::string transmitted; // before the reader is asked again
        std::string received;
    } cases[] = {
        {"abc", "##", "", "abc"},
        {"##WaitForPrompt $\nls\n", "##", "", ""},
        {"##WaitForPrompt $\nls\n", "##", "x$", "ls\n"},
        {"##WaitForPrompt $\r\nls\n", "##", "$", "ls\n"},
        {"##WaitForPrompt $\rls\n", "##", "", "##WaitForPrompt $\rls\n"}, // a lone CR ends no line
        {"##WaitForPrompt $", "##", "", "##WaitForPrompt $"},             // nor does the end of the file
        {"## WaitForPrompt\nx\n", "##", "", "## WaitForPrompt\nx\n"},     // no text
        {"%% WaitForPrompt ok\nhi\n", "%%", "ok", "hi\n"},
        {"##WaitForPrompt aab\nz", "##", "aaab", "z"},                    // overlapping start
        {std::string(499, 'L') + "\n", "##", "", std::string(499, 'L') + "\n"},
        {"##WaitForPrompt " + std::string(300, 'p') + "\nok\n", "##", std::string(299, 'p'), ""},
        {"##WaitForPrompt " + std::string(300, 'p') + "\nok\n", "##", std::string(301, 'p'), "ok\n"},
        {"##WaitForPrompt " + std::string(600, 'p') + "\n", "##", "", "##WaitForPrompt " + std::string(600, 'p') + "\n"},
    };
    for (const Case& c : cases) {
        std::string copy = c.file;
        FILE* f = fmemopen(copy.data(), copy.size(), "rb");
        ASSERT_NE(f, nullptr);
        UartInputScript script;
        script.open(f);
        std::string got;
        for (int i = 0; i < 2000; ++i) {
            const int32_t b = script.next(c.escape);
            if (b == UartInputScript::kNothing)
                break;
            got.push_back(char(b));
        }
        for (char t : c.transmitted)
            script.transmitted(uint8_t(t));
        for (int i = 0; i < 2000; ++i) {
            const int32_t b = script.next(c.escape);
            if (b == UartInputScript::kNothing)
                break;
            got.push_back(char(b));
        }
        EXPECT_EQ(got, c.received) << c.file.substr(0, 40);
        script.close();
    }
}

TEST(TextMatcher, FindsOverlappingStartsAndStartsAfresh) {
    struct Case {
        const char* text;
        const char* stream;
        int matches;
    } cases[] = {{"END", "XEND", 1}, {"END", "EEND", 1}, {"END", "ENEND", 1}, {"END", "ENDEND", 2},
                 {"AA", "AAAA", 2},  {"ABAB", "ABABAB", 1}, {"", "abc", 0},  {"ab", "a b", 0}};
    for (const Case& c : cases) {
        TextMatcher m;
        m.setText(c.text);
        int n = 0;
        for (const char* p = c.stream; *p; ++p)
            n += m.feed(uint8_t(*p)) ? 1 : 0;
        EXPECT_EQ(n, c.matches) << c.text << " in " << c.stream;
    }
}

} // namespace
