#include "framework/viz/viz_report_handler.h"

#include "SchedulerFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

int sc_main(int, char**) { return 0; }

namespace {

using namespace sc_core;
using viz_test::ReportLog;

TEST(ReportHandler, VerbosityDecidesWhatIsReported) {
    ReportLog log;
    viz::viz_report_handler h;
    struct Case {
        int level;
        int verbosity; // -1: report_info
        bool shown;
    } cases[] = {{200, 200, true}, {200, 201, false}, {500, 500, true}, {200, -1, true}, {199, -1, false}, {0, 0, true}};
    for (const Case& c : cases) {
        h.set_verbosity_level(c.level);
        EXPECT_EQ(h.get_verbosity_level(), c.level);
        ReportLog::messages().clear();
        if (c.verbosity < 0)
            h.report_info("id", "file", 1, "text %d", 7);
        else
            h.report_info_verb(c.verbosity, "id", "file", 1, "text %d", 7);
        EXPECT_EQ(log.count("id: text 7"), c.shown ? 1 : 0) << c.level << "/" << c.verbosity;
    }
    EXPECT_EQ(h.set_verbosity_level(300), 0);
}

TEST(ReportHandler, SeveritiesIdsFilesAndLines) {
    struct Seen {
        sc_severity severity;
        std::string id, msg, file;
        int line;
    };
    static std::vector<Seen> seen;
    sc_report_handler::set_handler([](const sc_report& r, const sc_actions&) {
        seen.push_back({r.get_severity(), r.get_msg_type(), r.get_msg(), r.get_file_name(), r.get_line_number()});
    });
    for (sc_severity s : {SC_WARNING, SC_ERROR, SC_FATAL})
        sc_report_handler::set_actions(s, SC_DISPLAY);
    viz::viz_report_handler h;
    h.report_warning("w", nullptr, 3, "warn %s", "x");
    h.report_error("e", "f.cpp", 4, "%s", "");
    h.report_fatal("f", "g.cpp", 5, nullptr);
    // An empty format, through a variable: GCC warns about a literal "" and clang about a variable.
    const char* empty = "";
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-security"
#endif
    h.report_info("i", "h.cpp", 6, empty);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].severity, SC_WARNING);
    EXPECT_EQ(seen[0].file, "(unknown)");
    EXPECT_EQ(seen[0].msg, "warn x");
    EXPECT_EQ(seen[1].severity, SC_ERROR);
    EXPECT_EQ(seen[2].severity, SC_FATAL);
    EXPECT_EQ(seen[2].msg, "");
    EXPECT_EQ(seen[3].severity, SC_INFO);
    EXPECT_EQ(seen[3].id, "i");
    EXPECT_EQ(seen[3].file, "h.cpp");
    EXPECT_EQ(seen[3].line, 6);
}

TEST(ReportHandler, LongTextsAreNeverCutBelowTheLargeBuffer) {
    static std::vector<std::string> texts;
    sc_report_handler::set_handler([](const sc_report& r, const sc_actions&) { texts.push_back(r.get_msg()); });
    viz::viz_report_handler h;
    for (size_t length : {1022u, 1023u, 1024u, 5000u, 1114111u, 1200000u}) {
        std::string text(length, 'x');
        texts.clear();
        h.report_warning("long", "f", 1, "%s", text.c_str());
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].size(), std::min<size_t>(length, 1114111u)) << length;
    }
}

TEST(ReportHandler, DeprecationWarningsFollowTheEnvironment) {
    struct Case {
        const char* value; // null: unset
        bool shown;
    } cases[] = {{nullptr, true}, {"1", true}, {"0", false}, {"off", false}, {"-2", false}};
    ReportLog log;
    for (const Case& c : cases) {
        if (c.value)
            setenv("QZ_VIZ_DEPRECATION_WARNINGS", c.value, 1);
        else
            unsetenv("QZ_VIZ_DEPRECATION_WARNINGS");
        sc_report_handler::set_actions(viz::VIZ_ID_QZ_DEPRECATION, SC_UNSPECIFIED);
        {
            viz::viz_report_handler h;
            sc_report_handler::set_handler(ReportLog::handler);
            ReportLog::messages().clear();
            h.report_warning(viz::VIZ_ID_QZ_DEPRECATION, "f", 1, "old feature");
            EXPECT_EQ(log.count("old feature"), c.shown ? 1 : 0) << (c.value ? c.value : "(unset)");
        }
    }
}

TEST(ReportHandler, VerbosityLevelFromTheEnvironment) {
    setenv("QZ_VIZ_VERBOSITY_LEVEL", "500", 1);
    viz::viz_report_handler h;
    EXPECT_EQ(h.get_verbosity_level(), 500);
    setenv("QZ_VIZ_VERBOSITY_LEVEL", "loud", 1);
    viz::viz_report_handler word;
    EXPECT_EQ(word.get_verbosity_level(), 0);
}

TEST(ReportHandler, UnloadHintsAtSilencingDeprecationWarningsOnlyAfterOne) {
    testing::internal::CaptureStdout();
    {
        viz::viz_report_handler quiet;
        quiet.report_warning("other", "f", 1, "not deprecated");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("You can turn off warnings"), std::string::npos);
    testing::internal::CaptureStdout();
    {
        viz::viz_report_handler h;
        h.report_warning(viz::VIZ_ID_QZ_DEPRECATION, "f", 1, "old");
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("You can turn off warnings about\n              Zararad deprecated features"), std::string::npos)
        << out;
}

TEST(AsyncReporting, PrintsOnItsOwnThreadWhileThrowStaysWithTheReporter) {
    setenv("QZ_VIZ_ENABLE_ASYNC_REPORT", "0", 1);
    testing::internal::CaptureStdout();
    {
        viz::viz_report_handler h;
        h.report_warning("first", "f", 1, "printed later");
        sc_report_handler::set_actions("thrower", SC_DISPLAY | SC_THROW);
        EXPECT_THROW(h.report_error("thrower", "f", 2, "thrown at once"), sc_report);
        // Unloading drops what the printer has not reached yet.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("printed later"), std::string::npos);
    EXPECT_NE(out.find("thrown at once"), std::string::npos);
}

// After the printer ended on a throwing report, a full queue must not block reporters.
TEST(AsyncReporting, ReportsAfterThePrinterEndedArePrintedInPlace) {
    setenv("QZ_VIZ_ENABLE_ASYNC_REPORT", "", 1);
    setenv("QZ_VIZ_ASYNC_REPORT_MAX_SIZE", "1", 1);
    testing::internal::CaptureStdout();
    {
        viz::viz_report_handler h;
        sc_report_handler::set_actions("thrower", SC_DISPLAY | SC_THROW);
        EXPECT_THROW(h.report_error("thrower", "f", 2, "last for the printer"), sc_report);
        for (int i = 0; i < 5; ++i)
            h.report_warning("after", "f", 3, "late report %d", i);
    }
    std::string out = testing::internal::GetCapturedStdout();
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(out.find("late report " + std::to_string(i)), std::string::npos) << i;
}

} // namespace
