// The front end as a user runs it, in its own process: how each kind of run ends, what a
// failure prints and with which status the front end exits.
#include "host/tests/FrontEndRunner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using host_test::FrontEndResult;
using host_test::FrontEndRun;
using host_test::runFrontEnd;
using testing::HasSubstr;
using testing::Not;

constexpr int kInterrupted = 130;
const char kInstantiated[] = "debug targets:";

TEST(FrontEndRunEnd, EachLimitEndsTheRunAndTheFrontEndExitsByItself) {
    struct Case {
        std::vector<std::string> arguments;
        const char* reason;
    };
    const Case cases[] = {
        {{"--timelimit", "0.3"}, "stopped: the simulation ended"},
        {{"--run-time", "0.3"}, "stopped: run-time limit reached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const FrontEndResult result = runFrontEnd(c.arguments);
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_THAT(result.out, HasSubstr(c.reason));
        EXPECT_THAT(result.err, Not(HasSubstr("AddressSanitizer")));
    }
}

TEST(FrontEndRunEnd, CtrlCDuringARunEndsItWithStatus130) {
    const FrontEndResult result = runFrontEnd({}, kInstantiated);
    EXPECT_EQ(result.status, kInterrupted) << result.out << result.err;
    EXPECT_THAT(result.out, HasSubstr("stopped: interrupted"));
}

// The run has ended by its own limit while the statistics are printed; Ctrl-C lands on a front
// end that is already releasing the simulation.
TEST(FrontEndRunEnd, CtrlCAfterTheEndOfTheRunExitsCleanlyWith130) {
    const FrontEndResult result = runFrontEnd({"--timelimit", "0.2", "--stat"}, "statistics:");
    EXPECT_THAT(result.status, testing::AnyOf(0, kInterrupted)) << result.out << result.err;
    EXPECT_THAT(result.err, Not(HasSubstr("AddressSanitizer")));
    EXPECT_THAT(result.out, HasSubstr("stopped: "));
}

// A fresh directory of the test's own, removed afterwards.
class FrontEndFiles : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        directory = std::filesystem::temp_directory_path() /
                    ("tovo-frontend-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::create_directories(directory);
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    FrontEndResult run(std::vector<std::string> arguments) {
        FrontEndRun request;
        request.arguments = std::move(arguments);
        request.workingDirectory = directory.string();
        return runFrontEnd(request);
    }
    std::string path(const std::string& name) const { return (directory / name).string(); }
    void write(const std::string& name, const std::string& content) const {
        std::ofstream(path(name), std::ios::binary) << content;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path directory;
};

TEST_F(FrontEndFiles, AFailedDumpEndsWithAnErrorNamingItAndLeavesNoFile) {
    struct Case {
        const char* dump;
        const char* file;
        const char* problem;
    };
    const Case cases[] = {
        {"memory=missing/dir/out.bin@0,4", "missing/dir/out.bin", "cannot be written"},
        {"memory=out.bin@0xfff0,0x100", "out.bin", "cannot read 0x10000..0x100ef"},
        {"nothere=out.bin@0,4", "out.bin", "target instance 'Tovo4_RD_Halvard.nothere' not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dump);
        const FrontEndResult result = run({"--run-time", "0.1", "--dump", c.dump});
        EXPECT_EQ(result.status, 1) << result.out << result.err;
        EXPECT_THAT(result.err, HasSubstr(std::string("error: memory dump into '") + c.file + "' failed: "));
        EXPECT_THAT(result.err, HasSubstr(c.problem));
        EXPECT_FALSE(std::filesystem::exists(path(c.file)));
        for (const auto& entry : std::filesystem::directory_iterator(directory))
            ADD_FAILURE() << "left behind: " << entry.path();
    }
}

TEST_F(FrontEndFiles, ACompleteDumpReplacesAnOlderFile) {
    write("out.bin", "older and longer content");
    const FrontEndResult result = run({"--run-time", "0.1", "-C", "memory.fill=7", "--dump", "memory=out.bin@0x10,3"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read("out.bin"), "\x07\x07\x07");
}

// A checkpoint that cannot be restored stops the run before it starts and says which part
// failed and why.
TEST_F(FrontEndFiles, ARestoreOfABadCheckpointFailsNamingThePartAndTheReason) {
    ASSERT_EQ(run({"--run-time", "0.1", "--checkpoint-save", "good"}).status, 0);
    const std::string engineRoot = read("good/SIMULATIONENGINE-root");
    ASSERT_THAT(engineRoot, HasSubstr("\"version\" : [4, 0, 0]"));
    struct Case {
        const char* name;
        std::string content;
        const char* reason;
    };
    std::string wrongVersion = engineRoot;
    wrongVersion.replace(wrongVersion.find("[4,"), 3, "[9,");
    const Case cases[] = {
        {"random", std::string("\x93\x01\xfe garbage \x00\x7f", 14), "Error parsing JSON"},
        {"truncated", engineRoot.substr(0, engineRoot.size() / 2), "Error parsing JSON"},
        {"wrong version", wrongVersion, "version[0] is inconsistent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path("bad"));
        std::filesystem::copy(path("good"), path("bad"));
        write("bad/SIMULATIONENGINE-root", c.content);
        const FrontEndResult result = run({"--run-time", "5", "--checkpoint-restore", "bad"});
        EXPECT_EQ(result.status, 1) << result.out << result.err;
        EXPECT_THAT(result.err, HasSubstr("error: checkpoint restore from 'bad' failed: the simulation engine: "));
        EXPECT_THAT(result.err, HasSubstr(c.reason));
        EXPECT_THAT(result.out, Not(HasSubstr("ran for 5.")));
    }
}

// Memory contents survive a checkpoint taken in one process and restored in another.
TEST_F(FrontEndFiles, ACheckpointRestoredInANewProcessHoldsTheMemoryContents) {
    write("data.bin", "ABCDEFGHIJ");
    const FrontEndResult saved = run({"--run-time", "0.1", "--data", "memory=data.bin@0x100", "--checkpoint-save", "ck"});
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_TRUE(std::filesystem::exists(path("ck/Tovo4_RD_Halvard.memory-data")));
    const FrontEndResult restored =
        run({"--run-time", "0.1", "--checkpoint-restore", "ck", "--dump", "memory=out.bin@0xff,12"});
    ASSERT_EQ(restored.status, 0) << restored.out << restored.err;
    EXPECT_EQ(read("out.bin"), std::string("\0ABCDEFGHIJ\0", 12));

    // Cut short, the memory's bytes cannot be restored: the part and the reason are named.
    write("ck/Tovo4_RD_Halvard.memory-data", "ABC");
    const FrontEndResult refused = run({"--run-time", "5", "--checkpoint-restore", "ck"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, HasSubstr("error: checkpoint restore from 'ck' failed: target 'Tovo4_RD_Halvard.memory': "
                                       "Error: Couldn't read from data stream\n"));
}

TEST(FrontEndPlugins, APlugInGivenOnTheCommandLineIsLoadedAndItsParametersListed) {
    FrontEndRun request;
    request.arguments = {"--plugin", TEST_TRACE_PLUGIN, "--run-time", "0.1"};
    request.environment = {"QZ_PLUGINS_VERBOSE=1"};
    const FrontEndResult ran = runFrontEnd(request);
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_THAT(ran.out, HasSubstr("Registering plug-in 'TEST.libtest_trace_plugin'."));
    EXPECT_THAT(ran.out, Not(HasSubstr("plug-in not loaded")));

    const FrontEndResult listed = runFrontEnd({"--plugin", TEST_TRACE_PLUGIN, "--list-params"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_THAT(listed.out, HasSubstr("TEST.libtest_trace_plugin.limit"));
}

TEST(FrontEndPlugins, APlugInThatIsNotThereIsRefusedBeforeTheRun) {
    const FrontEndResult result = runFrontEnd({"--plugin", "no/such/plugin.so", "--run-time", "0.1"});
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr("error: --plugin no/such/plugin.so: 'no/such/plugin.so' cannot be read"));
    EXPECT_THAT(result.out, Not(HasSubstr("instantiated")));
}

// A file that is there but is no library: the loader's reason, naming the file, fails the run.
TEST_F(FrontEndFiles, APlugInThatDoesNotLoadFailsTheRunWithTheLoadersReason) {
    write("bad.so", "garbage\n");
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--plugin", "bad.so", "--run-time", "0.1"},
          std::vector<std::string>{"--plugin", "bad.so", "--list-params"}}) {
        SCOPED_TRACE(arguments.back());
        const FrontEndResult result = run(arguments);
        EXPECT_EQ(result.status, 1) << result.out << result.err;
        EXPECT_THAT(result.err, HasSubstr("error: plug-in \"./bad.so\" not loaded: Error loading plugin: "));
        EXPECT_THAT(result.err, HasSubstr("./bad.so: file too short"));
    }
}

// Every instance created with parameters gets its section, with the values it was given.
TEST_F(FrontEndFiles, TheParameterLogListsEveryInstanceWithItsParameters) {
    const std::string star = "#******************************************************\n";
    const std::string expected = star + "# Tovo4_RD_Halvard\n" + star +
                                 "clockdivider.div: 1\nclockdivider.mul: 1\nmemory.fill: 3\n" + star +
                                 "# Tovo4_RD_Halvard.clockdivider\n" + star + "div: 1\nmul: 1\n" + star +
                                 "# Tovo4_RD_Halvard.memory\n" + star + "fill: 3\n" + star +
                                 "# Tovo4_RD_Halvard.memory.pvbusslave\n" + star + "size: 65536\n";
    FrontEndRun request;
    request.arguments = {"--run-time", "0.1", "-C", "memory.fill=3"};
    request.workingDirectory = directory.string();
    request.environment = {"ZARARAD_LOGPARAMS=1"};
    const FrontEndResult printed = runFrontEnd(request);
    EXPECT_EQ(printed.status, 0);
    EXPECT_THAT(printed.out, HasSubstr(expected));

    request.environment.push_back("ZARARAD_LOGPARAMS_FILE=params.log");
    const FrontEndResult written = runFrontEnd(request);
    EXPECT_EQ(written.status, 0);
    EXPECT_THAT(written.out, Not(HasSubstr(star)));
    EXPECT_EQ(read("params.log"), expected);

    request.environment = {"ZARARAD_LOGPARAMS=0"};
    EXPECT_THAT(runFrontEnd(request).out, Not(HasSubstr(star)));
}

// The documented options as a user writes them: each either works or says why not.
TEST_F(FrontEndFiles, DocumentedOptionsWorkOrSayWhyNot) {
    write("app.bin", "APP");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* stream;  // "out" or "err"
        const char* text;
    };
    const Case cases[] = {
        {{"-a", "app.bin"}, 1, "err",
         "error: target instance not found: no instance of 'Tovo4_RD_Halvard' runs software to load 'app.bin' into"},
        // A generated component takes the file, lists it and hands it to its children.
        {{"--application", "memory=app.bin"}, 0, "out", "stopped: run-time limit reached"},
        {{"--application", "memory=missing.bin"}, 1, "err", "error: load application failed: 'missing.bin': cannot open file"},
        {{"-T", "0.2", "--run-time", "10"}, 0, "out", "stopped: the simulation ended"},
        {{"--cyclelimit", "100"}, 0, "err",
         "Warning: --cycle-limit: target not found.\n         simulation will run with unlimited cycles.\n"},
        {{"-Q", "1"}, 2, "err", "error: unknown option '-Q'"},
        {{"--plugin", TEST_TRACE_PLUGIN, "-C", "TEST.libtest_trace_plugin.verbose=yes"}, 0, "out", "instantiated"},
        {{"--plugin", TEST_TRACE_PLUGIN, "-C", "TEST.libtest_trace_plugin.verbose=maybe"}, 2, "err",
         "bad value 'maybe' for parameter 'TEST.libtest_trace_plugin.verbose'"},
        {{"--list-params"}, 0, "out", "memory.fill       int   0        [0, 255]  Value of every byte before it is written\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        std::vector<std::string> arguments = c.arguments;
        if (std::find(arguments.begin(), arguments.end(), "--run-time") == arguments.end())
            arguments.insert(arguments.end(), {"--run-time", "0.1"});
        const FrontEndResult result = run(arguments);
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        // Column widths follow the longest name listed, so runs of blanks compare as one.
        const auto squeeze = [](std::string text) {
            text.erase(std::unique(text.begin(), text.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
                       text.end());
            return text;
        };
        const std::string& stream = std::string(c.stream) == "out" ? result.out : result.err;
        EXPECT_THAT(squeeze(stream), HasSubstr(squeeze(c.text)));
        if (std::string(c.text).find("cycle-limit") != std::string::npos) {
            EXPECT_EQ(result.err.find("cycle-limit"), result.err.rfind("cycle-limit")) << "said once";
        }
    }
}

TEST(FrontEndNoise, SystemCsBannerAndStopNoticeOnlyWhenVerbose) {
    const FrontEndResult quiet = runFrontEnd({"--run-time", "0.1"});
    EXPECT_EQ(quiet.status, 0);
    for (const std::string& stream : {quiet.out, quiet.err}) {
        EXPECT_THAT(stream, Not(HasSubstr("Simulation stopped by user.")));
        EXPECT_THAT(stream, Not(HasSubstr("Copyright (c)")));
    }
    const FrontEndResult verbose = runFrontEnd({"--run-time", "0.1", "-V"});
    EXPECT_EQ(verbose.status, 0);
    EXPECT_THAT(verbose.out, HasSubstr("Info: /OSCI/SystemC: Simulation stopped by user."));
    EXPECT_THAT(verbose.err, HasSubstr("Copyright (c)"));
}

} // namespace
