// The communication log's levels and format, and the settings reader.
#include "debug/server/CommLog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

namespace {

using dovicomm::Line;

TEST(CommLog, EveryLineHasItsOwnRow) {
    for (int i = 0; i <= static_cast<int>(Line::WakeDescriptorFailed); ++i)
        EXPECT_EQ(static_cast<int>(dovicomm::row(static_cast<Line>(i)).line), i);
}

struct LevelCase {
    int level;
    Line line;
    bool written;
};

class CommLogLevels : public testing::TestWithParam<LevelCase> {};

TEST_P(CommLogLevels, WriteALineFromItsMinimumLevelOn) {
    dovicomm::setLevel(GetParam().level);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    errno = 0;
    dovicomm::write(GetParam().line, 7, 8);
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(!out.empty(), GetParam().written) << out;
}

INSTANTIATE_TEST_SUITE_P(Cases, CommLogLevels,
                         testing::Values(LevelCase{0, Line::BindFailed, true},        // error, level 0
                                         LevelCase{0, Line::SendError, false},        // error, level 1
                                         LevelCase{1, Line::SendError, true},
                                         LevelCase{1, Line::ClientConnected, false},  // information, level 2
                                         LevelCase{2, Line::ClientConnected, true},
                                         LevelCase{3, Line::ClientConnected, true}));

TEST(CommLog, ErrorLinesGoToStandardErrorWithTheErrorNumber) {
    dovicomm::setLevel(1);
    testing::internal::CaptureStderr();
    errno = 104;
    dovicomm::write(Line::ReceiveFailed, 104);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "server:DoviComm: recv on connection failed, 104, GetLastError = 104\n");
    dovicomm::setLevel(2);
    testing::internal::CaptureStdout();
    dovicomm::write(Line::SendingData, 8, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "server:DoviComm: Sending data size 8 on channel 3\n");
}

TEST(CommLog, CutsAFormattedTextAt499Characters) {
    dovicomm::setLevel(1);
    const std::string name(600, 'n');
    testing::internal::CaptureStderr();
    dovicomm::write(Line::ResolveFailed, name.c_str());
    const std::string out = testing::internal::GetCapturedStderr();
    const std::string prefix = "server:DoviComm: ";
    const std::string text = out.substr(prefix.size(), out.find(", GetLastError") - prefix.size());
    EXPECT_EQ(text.size(), 499u);
    EXPECT_EQ(text, ("Could not resolve address of host: " + name).substr(0, 499));
}

struct EnvLevelCase {
    const char* value;  // null: unset
    int expected;       // starting from level 1
};

class CommLogEnvironment : public testing::TestWithParam<EnvLevelCase> {};

TEST_P(CommLogEnvironment, SetsTheLevelOnlyToZeroToThree) {
    dovicomm::setLevel(1);
    if (GetParam().value)
        setenv("DOVI_COMM_LOG", GetParam().value, 1);
    else
        unsetenv("DOVI_COMM_LOG");
    dovicomm::setLevelFromEnvironment();
    EXPECT_EQ(dovicomm::level(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommLogEnvironment,
                         testing::Values(EnvLevelCase{"2", 2}, EnvLevelCase{" 3x", 3}, EnvLevelCase{"abc", 0},
                                         EnvLevelCase{"-1", 1}, EnvLevelCase{"7", 1}, EnvLevelCase{nullptr, 1}));

struct EnvIntCase {
    const char* value;  // null: unset
    bool present;
    int stored;
};

class SettingsReader : public testing::TestWithParam<EnvIntCase> {};

TEST_P(SettingsReader, ReadsPrefixUnderscoreName) {
    if (GetParam().value)
        setenv("SERVER_DOVI_TIMEOUT", GetParam().value, 1);
    else
        unsetenv("SERVER_DOVI_TIMEOUT");
    int value = -1;
    EXPECT_EQ(dovicomm::getEnvInt("SERVER", "DOVI_TIMEOUT", value, 5000), GetParam().present);
    EXPECT_EQ(value, GetParam().stored);
    std::string textValue = "untouched";
    EXPECT_EQ(dovicomm::getEnv("SERVER", "DOVI_TIMEOUT", textValue), GetParam().present);
    EXPECT_EQ(textValue, GetParam().value ? GetParam().value : "untouched");
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsReader,
                         testing::Values(EnvIntCase{nullptr, false, 5000}, EnvIntCase{"250", true, 250},
                                         EnvIntCase{"fast", true, 0}, EnvIntCase{"", true, 0},
                                         EnvIntCase{"-3ms", true, -3}));

} // namespace
