// A scripted core attached to the real platform's board bus with --script, as a user runs it.
#include "host/tests/FrontEndRunner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using host_test::FrontEndResult;
using host_test::FrontEndRun;
using testing::HasSubstr;
using testing::Not;

const char kEndedByScript[] = "stopped: the simulation ended";
const char kEndedByLimit[] = "stopped: run-time limit reached";

class ScriptOption : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        directory = std::filesystem::temp_directory_path() /
                    ("tovo-script-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::create_directories(directory);
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    FrontEndResult run(const std::string& script, std::vector<std::string> extra = {}) {
        std::ofstream((directory / "s.tscript").string()) << script;
        FrontEndRun request;
        request.testPlatform = false;
        request.workingDirectory = directory.string();
        request.arguments = {"-C", "disable_visualisation=true", "--run-time", "3"};
        if (extra.empty())
            extra = {"--script", "board.devud_s=s.tscript"};
        request.arguments.insert(request.arguments.end(), extra.begin(), extra.end());
        return runFrontEnd(request);
    }

    std::filesystem::path directory;
};

// The board's LED register and its DRAM, written and read back through the board's bus.
TEST_F(ScriptOption, ReadsBackWhatItWroteThroughTheBoardBus) {
    const FrontEndResult result = run("write32 0x1C010008 0x1A5   # SYS_LED keeps bits 7:0\n"
                                      "read32 0x1C010008 == 0xA5\n"
                                      "write64 0x80000000 0x1122334455667788\n"
                                      "read32 0x80000004 == 0x11223344\n"
                                      "read8 0x80000000 == 0x88\n"
                                      "wait 2 ms\n"
                                      "read16 0x80000002 == 0x5566\n"
                                      "shutdown\n");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_THAT(result.out, HasSubstr("\n  script0 (ScriptCore)\n"));
    EXPECT_THAT(result.out, HasSubstr(kEndedByScript));
    EXPECT_THAT(result.out + result.err, Not(HasSubstr("rror")));
}

TEST_F(ScriptOption, FailuresAreErrorsNamingTheScript) {
    struct Case {
        const char* script;
        const char* message;
        const char* end;
    };
    const Case cases[] = {
        {"write32 0x1C010008 0x12\nread32 0x1C010008 == 0x13\nshutdown\n",
         "script0: s.tscript:2: read32 0x1C010008 gave 0x12, expected 0x13", kEndedByScript},
        // Nothing of a script with an error runs, not even its first line.
        {"shutdown\nwrite32 0x1C010008\n", "script0: s.tscript:2:19: expected a value after '0x1C010008'", kEndedByLimit},
        {"write8 0x30000000 1\nshutdown\n",
         "script0: s.tscript:1: bus error on write at 0x30000000; the script stops", kEndedByLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const FrontEndResult result = run(c.script);
        EXPECT_EQ(result.status, 1) << result.out << result.err;
        EXPECT_THAT(result.out + result.err, HasSubstr(c.message));
        EXPECT_THAT(result.out, HasSubstr(c.end));
    }
}

TEST_F(ScriptOption, BadPortsAndFilesAreRefused) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {{"--script", "board.nothing=s.tscript"}, 1, "the platform has no port 'board.nothing'"},
        {{"--script", "board.REFCLK=s.tscript"}, 1, "'board.REFCLK' is not a bus-slave port"},
        {{"--script", "s.tscript"}, 2, "error: --script: malformed value 's.tscript' (PORT=FILE)"},
        {{"--script", "board.devud_s=missing.tscript"}, 2, "'missing.tscript' cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const FrontEndResult result = run("shutdown\n", c.arguments);
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        EXPECT_THAT(result.out + result.err, HasSubstr(c.message));
    }
}

} // namespace
