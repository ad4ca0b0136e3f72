// How a host turns "NAME=VALUE" settings into parameter values, without the library.
#include "host/HostSession.h"

#include <gtest/gtest.h>

namespace {

std::vector<vuruvi::DoviParameterInfo_t> platformParameters() {
    return {
        {0, "memory.fill", vuruvi::DOVI_PARAM_INT, "", 0, 0, 255, 0, ""},
        {1, "uart.enabled", vuruvi::DOVI_PARAM_BOOL, "", 0, 0, 1, 0, ""},
        {2, "uart.label", vuruvi::DOVI_PARAM_STRING, "", 0, 0, 0, 0, ""},
        {3, "cpu.offset", vuruvi::DOVI_PARAM_INT, "", 0, 0, -1, 0, ""},  // unlimited
    };
}

struct SettingCase {
    const char* setting;
    const char* error;  // null: accepted
    int64_t intValue;
};

class SettingValues : public testing::TestWithParam<SettingCase> {};

TEST_P(SettingValues, AreCheckedAgainstTheParameterTheyName) {
    host::Setting setting;
    ASSERT_TRUE(host::parseSetting(GetParam().setting, setting));
    std::vector<vuruvi::DoviParameterValue_t> values;
    std::string error;
    const bool ok = host::buildParameterValues(platformParameters(), {setting}, values, error);
    if (GetParam().error) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, GetParam().error);
        return;
    }
    ASSERT_TRUE(ok) << error;
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].intValue, GetParam().intValue);
    EXPECT_EQ(values[1].parameterID, 0xFFFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingValues,
    testing::Values(
        SettingCase{"memory.fill=7", nullptr, 7}, SettingCase{"memory.fill=0xff", nullptr, 255},
        SettingCase{"uart.enabled=TRUE", nullptr, 1}, SettingCase{"uart.enabled=0", nullptr, 0},
        SettingCase{"uart.label=console=1", nullptr, 0}, SettingCase{"cpu.offset=-5", nullptr, -5},
        SettingCase{"memory.size=1", "unknown parameter 'memory.size'", 0},
        SettingCase{"memory.fill=256", "bad value '256' for parameter 'memory.fill': expected an integer in [0, 255]", 0},
        SettingCase{"memory.fill=7x", "bad value '7x' for parameter 'memory.fill': expected an integer in [0, 255]", 0},
        SettingCase{"memory.fill=", "bad value '' for parameter 'memory.fill': expected an integer in [0, 255]", 0},
        SettingCase{"uart.enabled=yes", nullptr, 1}, SettingCase{"uart.enabled=On", nullptr, 1},
        SettingCase{"uart.enabled=off", nullptr, 0}, SettingCase{"uart.enabled=N", nullptr, 0},
        SettingCase{"uart.enabled=maybe",
                    "bad value 'maybe' for parameter 'uart.enabled': expected true, false, yes, no, on, off, t, f, y, "
                    "n, 1 or 0",
                    0},
        SettingCase{"cpu.offset=99999999999999999999",
                    "bad value '99999999999999999999' for parameter 'cpu.offset': expected an integer", 0}));

TEST(SettingText, NeedsANameAndAnEqualsSign) {
    host::Setting setting;
    EXPECT_FALSE(host::parseSetting("memory.fill", setting));
    EXPECT_FALSE(host::parseSetting("=3", setting));
    ASSERT_TRUE(host::parseSetting("a.b=", setting));
    EXPECT_EQ(setting.name, "a.b");
    EXPECT_EQ(setting.value, "");
}

TEST(SettingText, ARefusedKeyIsNotEchoed) {
    std::vector<vuruvi::DoviParameterInfo_t> infos = platformParameters();
    infos.push_back({4, "rootkeys.private_key", vuruvi::DOVI_PARAM_STRING, "", 0, 0, 0, 0, ""});
    std::vector<vuruvi::DoviParameterValue_t> values;
    std::string error;
    EXPECT_FALSE(host::buildParameterValues(infos, {{"rootkeys.private_key", std::string(1024, 'k')}}, values, error));
    EXPECT_EQ(error, "bad value '********' for parameter 'rootkeys.private_key': expected at most 1023 characters");
}

TEST(SettingText, AStringTooLongForItsRecordIsRefused) {
    std::vector<vuruvi::DoviParameterValue_t> values;
    std::string error;
    EXPECT_FALSE(host::buildParameterValues(platformParameters(), {{"uart.label", std::string(1024, 'x')}}, values,
                                            error));
    EXPECT_NE(error.find("at most 1023 characters"), std::string::npos);
}

// What a user choosing a value needs, one parameter a line, the columns aligned.
TEST(ParameterList, ShowsTypeDefaultRangeAndDescription) {
    const std::vector<vuruvi::DoviParameterInfo_t> infos = {
        {0, "memory.fill", vuruvi::DOVI_PARAM_INT, "Fill byte", 0, 0, 255, 7, ""},
        {1, "uart.enabled", vuruvi::DOVI_PARAM_BOOL, "Whether it runs", 0, 0, 1, 1, ""},
        {2, "uart.label", vuruvi::DOVI_PARAM_STRING, "Shown name", 1, 0, 0, 0, "console"},
        {3, "cpu.offset", vuruvi::DOVI_PARAM_INT, "Any offset", 0, 0, -1, -1, ""},
    };
    const std::vector<std::string> expected = {
        "NAME          TYPE    DEFAULT               RANGE       DESCRIPTION",
        "memory.fill   int     7                     [0, 255]    Fill byte",
        "uart.enabled  bool    true                  true/false  Whether it runs",
        "uart.label    string  \"console\"             text        Shown name (can change while running)",
        "cpu.offset    int     18446744073709551615  any         Any offset",
    };
    EXPECT_EQ(host::describeParameters(infos), expected);
}

TEST(ParameterList, KeyDefaultsAreMasked) {
    const std::vector<vuruvi::DoviParameterInfo_t> infos = {
        {0, "rootkeys.private_key", vuruvi::DOVI_PARAM_STRING, "Key", 0, 0, 0, 0, "0011223344"},
        {1, "rootkeys.public_key", vuruvi::DOVI_PARAM_STRING, "Key", 0, 0, 0, 0, "5566"},
    };
    const std::vector<std::string> expected = {
        "NAME                  TYPE    DEFAULT   RANGE  DESCRIPTION",
        "rootkeys.private_key  string  ********  text   Key",
        "rootkeys.public_key   string  \"5566\"    text   Key",
    };
    EXPECT_EQ(host::describeParameters(infos), expected);
}

} // namespace
