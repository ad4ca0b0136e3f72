// The front end as a user runs it, in its own process: how each kind of run ends, what a
// failure prints and with which status the front end exits.
#include "host/tests/FrontEndRunner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

} // namespace
