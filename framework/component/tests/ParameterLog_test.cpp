#include "framework/component/ParameterLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

class ParameterLog : public ::testing::Test {
 protected:
  void SetUp() override {
    zt::getGlobalData().paramLog.clear();
    ::unsetenv("ZARARAD_LOGPARAMS_FILE");
    ::setenv("ZARARAD_LOGPARAMS", "1", 1);
  }
  void TearDown() override {
    ::unsetenv("ZARARAD_LOGPARAMS");
    ::unsetenv("ZARARAD_LOGPARAMS_FILE");
  }

  // Two instances, one created twice under the same name, and one without parameters.
  static void recordPlatform() {
    ParamsLogger::logParameters("top.uart0", zt::Params{{"baud", "9600"}, {"clock", "24000000"}});
    ParamsLogger::logParameters("top.empty", zt::Params{});
    ParamsLogger::logParameters("top.timer", zt::Params{{"mode", ""}, {"diagnostics", "0"}});
    ParamsLogger::logParameters("top.uart0", zt::Params{{"baud", "19200"}, {"clock", ""}});
    ParamsLogger::logParameter("top.timer", "mode", "oneshot");
  }

  static std::string writtenToStdout() {
    testing::internal::CaptureStdout();
    ParamsLogger::write();
    return testing::internal::GetCapturedStdout();
  }

  static constexpr const char* kLog =
      "#******************************************************\n"
      "# top.timer\n"
      "#******************************************************\n"
      "diagnostics: 0\n"
      "mode: oneshot\n"
      "#******************************************************\n"
      "# top.uart0\n"
      "#******************************************************\n"
      "baud: 9600 -> 19200\n"
      "clock: 24000000\n";
};

TEST_F(ParameterLog, WritesOneSectionPerInstanceToStandardOutput) {
  recordPlatform();
  EXPECT_EQ(writtenToStdout(), kLog);
  // Writing again prints the whole log again.
  EXPECT_EQ(writtenToStdout(), kLog);
}

TEST_F(ParameterLog, EnabledByAnyValueButEmptyAndZero) {
  struct Case {
    const char* value;  // null: absent
    bool enabled;
  };
  for (const Case& c : {Case{nullptr, false}, Case{"", false}, Case{"0", false},
                        Case{"00", true}, Case{"false", true}, Case{"1", true}}) {
    if (c.value)
      ::setenv("ZARARAD_LOGPARAMS", c.value, 1);
    else
      ::unsetenv("ZARARAD_LOGPARAMS");
    EXPECT_EQ(ParamsLogger::isEnabled(), c.enabled) << (c.value ? c.value : "(absent)");
  }

  // Disabled: nothing is recorded and nothing written.
  ::setenv("ZARARAD_LOGPARAMS", "0", 1);
  recordPlatform();
  EXPECT_EQ(writtenToStdout(), "");
  ::setenv("ZARARAD_LOGPARAMS", "1", 1);
  EXPECT_EQ(writtenToStdout(), "");
}

TEST_F(ParameterLog, WritesToTheNamedFileOrFallsBackToStandardOutput) {
  recordPlatform();
  const std::string path = testing::TempDir() + "params_" + std::to_string(::getpid()) + ".log";
  {
    std::ofstream stale(path);
    stale << "an older, longer log that must not survive\n";
  }
  ::setenv("ZARARAD_LOGPARAMS_FILE", path.c_str(), 1);
  EXPECT_EQ(writtenToStdout(), "");
  std::stringstream file;
  file << std::ifstream(path).rdbuf();
  EXPECT_EQ(file.str(), kLog);
  std::remove(path.c_str());

  ::setenv("ZARARAD_LOGPARAMS_FILE", "", 1);
  EXPECT_EQ(writtenToStdout(), kLog);

  const std::string unwritable = testing::TempDir() + "no/such/dir/params.log";
  ::setenv("ZARARAD_LOGPARAMS_FILE", unwritable.c_str(), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(writtenToStdout(), kLog);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ParamsLogger: Unable to open file '" + unwritable + "'");
}

TEST_F(ParameterLog, KeyParametersAreRecordedMasked) {
  ParamsLogger::logParameters("top.rootkeys", zt::Params{{"private_key", "00112233"},
                                                         {"public_key", "4455"},
                                                         {"ss_key_hex", "abcd"}});
  ParamsLogger::logParameter("top.rootkeys", "private_key", "ffee");
  ParamsLogger::logParameters("top", zt::Params{{"rootkeys.hw_unique_key", "9988"}});
  const std::string log = writtenToStdout();
  EXPECT_EQ(log,
            "#******************************************************\n"
            "# top\n"
            "#******************************************************\n"
            "rootkeys.hw_unique_key: ********\n"
            "#******************************************************\n"
            "# top.rootkeys\n"
            "#******************************************************\n"
            "private_key: ******** -> ********\n"
            "public_key: 4455\n"
            "ss_key_hex: ********\n");
  for (const char* secret : {"0011", "ffee", "abcd", "9988"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

}  // namespace
