#include "coremodel/Script.h"
#include "coremodel/ScriptRunner.h"
#include "framework/component/Component.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace pradel::script;

Script parsed(const std::string& text) {
    Script script;
    std::string error;
    EXPECT_TRUE(parse(text, "t.tscript", script, error)) << error;
    return script;
}

TEST(ScriptParse, EveryStatementWithItsOperands) {
    const Script s = parsed("# greeting\n"
                            "write32 0x1C090030 0x301   # enable\n"
                            "\n"
                            "read16 0x80000000 == 0xBEEF\n"
                            "read64 4096\n"
                            "write8 0x10 255\n"
                            "wait 10us\n"
                            "wait 3 ms\n"
                            "poll32 0x1C090018 0x20 0 timeout 2 s\n"
                            "poll32 0x18 0x1 0x1\n"
                            "puts 0x1C090000 \"Hi\\n\\x41\\101 # not a comment\\\"\"\n"
                            "stop\n"
                            "shutdown\n");
    ASSERT_EQ(s.statements.size(), 11u);
    const Statement& w = s.statements[0];
    EXPECT_EQ(w.op, Op::Write);
    EXPECT_EQ(w.line, 2u);
    EXPECT_EQ(w.bytes, 4u);
    EXPECT_EQ(w.address, 0x1C090030u);
    EXPECT_EQ(w.value, 0x301u);
    EXPECT_TRUE(s.statements[1].check);
    EXPECT_EQ(s.statements[1].bytes, 2u);
    EXPECT_EQ(s.statements[1].value, 0xBEEFu);
    EXPECT_FALSE(s.statements[2].check);
    EXPECT_EQ(s.statements[2].address, 4096u);
    EXPECT_EQ(s.statements[4].picoseconds, 10000000u);
    EXPECT_EQ(s.statements[5].picoseconds, 3000000000u);
    EXPECT_TRUE(s.statements[6].timeout);
    EXPECT_EQ(s.statements[6].picoseconds, 2000000000000u);
    EXPECT_EQ(s.statements[6].mask, 0x20u);
    EXPECT_FALSE(s.statements[7].timeout);
    EXPECT_EQ(s.statements[8].text, "Hi\nAA # not a comment\"");
    EXPECT_EQ(s.statements[9].op, Op::Stop);
    EXPECT_EQ(s.statements[10].op, Op::Shutdown);
}

TEST(ScriptParse, ErrorsNameFileLineAndColumn) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"write32 0x10 1\nfrob 1", "t.tscript:2:1: unknown statement 'frob'"},
        {"  read32", "t.tscript:1:9: expected an address after 'read32'"},
        {"read32 0x1G", "t.tscript:1:11: expected an address, found '0x1G'"},
        {"write8 0x10 0x100", "t.tscript:1:13: value '0x100' does not fit in 8 bits"},
        {"read32 0 == 0x100000000", "t.tscript:1:13: value '0x100000000' does not fit in 32 bits"},
        {"write64 0 0x10000000000000000", "t.tscript:1:11: number '0x10000000000000000' does not fit in 64 bits"},
        {"write32 0 1 2", "t.tscript:1:13: unexpected '2'"},
        {"wait 10", "t.tscript:1:6: expected a time unit (ns, us, ms or s) after 10"},
        {"wait", "t.tscript:1:5: expected a duration (a number and ns, us, ms or s)"},
        {"wait 10 min", "t.tscript:1:6: expected a time unit (ns, us, ms or s) after 10"},
        {"wait 99999999999 s", "t.tscript:1:6: duration '99999999999' is too long"},
        {"poll32 0 1 1 timeout", "t.tscript:1:21: expected a duration (a number and ns, us, ms or s)"},
        {"puts 0 \"open", "t.tscript:1:8: text without its closing quote"},
        {"puts 0 \"bad \\q\"", "t.tscript:1:13: unknown escape '\\q'"},
        {"puts 0 text", "t.tscript:1:8: expected a quoted text"},
        {"\"stop\"", "t.tscript:1:1: expected a statement, found text"},
        {"stop now", "t.tscript:1:6: unexpected 'now'"},
    };
    for (const Case& c : cases) {
        Script script;
        script.statements.resize(3);
        std::string error;
        EXPECT_FALSE(parse(c.text, "t.tscript", script, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(script.statements.size(), 3u) << "a failed parse leaves the script alone";
    }
}

TEST(ScriptParse, FilesThatCannotBeReadAreNamed) {
    Script script;
    std::string error;
    EXPECT_FALSE(load("/nonexistent/x.tscript", script, error));
    EXPECT_EQ(error, "/nonexistent/x.tscript: cannot be read: No such file or directory");
    EXPECT_TRUE(isScriptFile("a/hello.tscript"));
    EXPECT_FALSE(isScriptFile("hello.tscript.bin"));
    EXPECT_FALSE(isScriptFile(".tscript"));
}

// A bus of bytes, some addresses failing, and what the runner asked of its core.
struct FakeCore : Host {
    std::map<uint64_t, uint64_t> memory;
    uint64_t failing = ~uint64_t(0);
    std::vector<std::string> log;
    std::vector<std::pair<int32_t, std::string>> reports;
    int stops = 0, shutdowns = 0;
    bool busRead(uint64_t a, uint32_t bytes, uint64_t& v) override {
        log.push_back("r" + std::to_string(bytes) + "@" + std::to_string(a));
        v = memory[a];
        return a != failing;
    }
    bool busWrite(uint64_t a, uint32_t bytes, uint64_t v) override {
        log.push_back("w" + std::to_string(bytes) + "@" + std::to_string(a) + "=" + std::to_string(v));
        memory[a] = v;
        return a != failing;
    }
    void report(int32_t level, const std::string& text) override { reports.push_back({level, text}); }
    void requestStop() override { ++stops; }
    void requestShutdown() override { ++shutdowns; }
};

TEST(ScriptRunner, RunsInOrderAndPausesAtWaits) {
    FakeCore core;
    core.memory[8] = 7;
    Runner runner(core, nullptr, "script0");
    runner.setScript(parsed("write32 8 5\nread32 8 == 5\nwait 1 us\nputs 16 \"ok\"\nstop\nshutdown\nwrite8 1 1\n"));
    EXPECT_EQ(runner.step(), 1u);  // the wait, in ticks (no scheduler: at least one)
    EXPECT_EQ(core.log, (std::vector<std::string>{"w4@8=5", "r4@8"}));
    EXPECT_EQ(runner.step(), 1u);  // at the stop
    EXPECT_EQ(core.stops, 1);
    EXPECT_EQ(runner.step(), 0u);
    EXPECT_EQ(core.shutdowns, 1);
    EXPECT_TRUE(runner.finished());
    EXPECT_EQ(core.log, (std::vector<std::string>{"w4@8=5", "r4@8", "w1@16=111", "w1@16=107"}));
    EXPECT_TRUE(core.reports.empty());
}

TEST(ScriptRunner, FailedCheckIsAnErrorAndTheScriptGoesOn) {
    FakeCore core;
    core.memory[0x80000000] = 0x1234;
    Runner runner(core, nullptr, "script0");
    runner.setScript(parsed("read32 0x80000000 == 0x1235\nwrite8 2 1\n"));
    EXPECT_EQ(runner.step(), 0u);
    ASSERT_EQ(core.reports.size(), 1u);
    EXPECT_EQ(core.reports[0].first, zt::kSeverityError);
    EXPECT_EQ(core.reports[0].second, "t.tscript:1: read32 0x80000000 gave 0x1234, expected 0x1235");
    EXPECT_EQ(core.log.back(), "w1@2=1");
}

TEST(ScriptRunner, BusErrorStopsTheScriptNamingLineAndAddress) {
    for (const char* failingStatement : {"write16 0xDEAD0 1", "read8 0xDEAD0", "puts 0xDEAD0 \"x\"", "poll32 0xDEAD0 1 1"}) {
        FakeCore core;
        core.failing = 0xDEAD0;
        Runner runner(core, nullptr, "script0");
        runner.setScript(parsed(std::string("write8 1 1\n") + failingStatement + "\nwrite8 3 3\nshutdown\n"));
        EXPECT_EQ(runner.step(), 0u);
        EXPECT_TRUE(runner.finished());
        ASSERT_EQ(core.reports.size(), 1u) << failingStatement;
        EXPECT_EQ(core.reports[0].first, zt::kSeverityError);
        EXPECT_NE(core.reports[0].second.find("t.tscript:2: bus error on "), std::string::npos) << core.reports[0].second;
        EXPECT_NE(core.reports[0].second.find(" at 0xDEAD0; the script stops"), std::string::npos);
        EXPECT_EQ(core.shutdowns, 0);
        EXPECT_EQ(core.memory.count(3), 0u);
    }
}

TEST(ScriptRunner, PollReadsUntilTheMaskedValueMatches) {
    FakeCore core;
    core.memory[0x18] = 0x20;  // transmit FIFO full
    Runner runner(core, nullptr, "script0");
    runner.setScript(parsed("poll32 0x18 0x20 0\nwrite8 0 0x41\n"));
    EXPECT_EQ(runner.step(), 1u);
    EXPECT_EQ(runner.step(), 1u);
    core.memory[0x18] = 0x90;
    EXPECT_EQ(runner.step(), 0u);
    EXPECT_EQ(core.log, (std::vector<std::string>{"r4@24", "r4@24", "r4@24", "w1@0=65"}));
    EXPECT_TRUE(core.reports.empty());
}

TEST(ScriptRunner, RestartRunsFromTheTop) {
    FakeCore core;
    Runner runner(core, nullptr, "script0");
    runner.setScript(parsed("write8 5 1\nshutdown\n"));
    runner.step();
    runner.start();
    EXPECT_FALSE(runner.finished());
    runner.step();
    EXPECT_EQ(core.shutdowns, 2);
}

} // namespace
