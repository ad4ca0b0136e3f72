#include "framework/corvan/RuntimeParameters.h"

#include "framework/component/Component.h"
#include "framework/corvan/tests/CorvanTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

using corvan_test::Driver;
using testing::ElementsAre;
using vuruvi::DOVI_PARAM_BOOL;
using vuruvi::DOVI_PARAM_INT;
using vuruvi::DOVI_PARAM_STRING;
using vuruvi::DoviFactoryErrorMessage_t;
using vuruvi::DoviParameterInfo_t;
using vuruvi::DoviParameterValue_t;
using Message = std::pair<int32_t, std::string>;

namespace {

const DoviParameterInfo_t kDefinitions[] = {
    {1, "mode", DOVI_PARAM_INT, "Mode", 1, 0, 3, 0, ""},
    {2, "name", DOVI_PARAM_STRING, "Name", 0, 0, 0, 0, "x"},
    {3, "secret", DOVI_PARAM_INT, "null", 1, 0, 9, 0, ""},
    {4, "speed", DOVI_PARAM_INT, "Speed", 0, 0, 100, 0, ""},
    {5, "on", DOVI_PARAM_BOOL, "On", 1, 0, 1, 0, ""},
};

// Keeps run-time values in a map and refuses mode 2.
class Store : public zt::ComponentRuntimeParameters {
public:
    using ComponentRuntimeParameters::ComponentRuntimeParameters;

    bool getParameter(const std::string& name, int64_t& number, std::string& text) override {
        auto found = values.find(name);
        if (found == values.end())
            return false;
        number = found->second;
        text = "t" + std::to_string(found->second);
        return true;
    }
    bool setParameter(const std::string& name, int64_t number, const std::string&) override {
        if (name == "mode" && number == 2)
            return false;
        values[name] = number;
        return true;
    }

    std::map<std::string, int64_t> values;
};

class RuntimeParametersTest : public testing::Test {
protected:
    RuntimeParametersTest() : owner("sys:dev", nullptr), driver(owner) {
        entry.parameterCount = 5;
        entry.parameterInfos = kDefinitions;
    }

    std::unique_ptr<Store> make(const zt::Params& params) {
        return std::make_unique<Store>(entry, params, port, &owner);
    }

    zt::ComponentFactory::TargetEntry entry;
    zt::DoviProtocol port;
    zt::Component owner;
    Driver driver;
};

TEST_F(RuntimeParametersTest, ListsAllButUnlistedDefinitions) {
    auto store = make({});
    struct Case {
        uint32_t start;
        uint32_t desired;
        vuruvi::DoviReturn_t result;
        std::vector<std::string> names;
    } cases[] = {
        {0, 10, vuruvi::DOVI_STATUS_OK, {"mode", "name", "speed", "on"}},
        {1, 2, vuruvi::DOVI_STATUS_OK, {"name", "speed"}},
        {4, 3, vuruvi::DOVI_STATUS_OK, {}},
        {5, 1, vuruvi::DOVI_STATUS_IllegalArgument, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        DoviParameterInfo_t out[5];
        uint32_t actual = 0;
        EXPECT_EQ(port.GetParameters(c.start, c.desired, &actual, out), c.result);
        std::vector<std::string> names;
        for (uint32_t i = 0; i < actual; ++i)
            names.push_back(out[i].name);
        EXPECT_EQ(names, c.names);
    }
    uint32_t actual = 0;
    EXPECT_EQ(port.GetParameters(0, 1, &actual, nullptr), vuruvi::DOVI_STATUS_IllegalArgument);

    DoviParameterInfo_t info;
    EXPECT_EQ(port.GetParameterInfo("secret", &info), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(info.id, 3u);
    EXPECT_EQ(port.GetParameterInfo("absent", &info), vuruvi::DOVI_STATUS_IllegalArgument);
    EXPECT_EQ(port.GetParameterInfo("mode", nullptr), vuruvi::DOVI_STATUS_IllegalArgument);
}

TEST_F(RuntimeParametersTest, ReadsRunTimeValuesFromTheStoreAndInitTimeValuesFromTheMap) {
    auto store = make({{"name", "disk"}, {"speed", "0x10"}});
    store->values["mode"] = 3;
    DoviParameterValue_t values[3];
    values[0].parameterID = 1;
    values[1].parameterID = 2;
    values[2].parameterID = 4;
    uint32_t actual = 0;
    EXPECT_EQ(port.GetParameterValues(3, &actual, values), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(actual, 3u);
    EXPECT_EQ(values[0].intValue, 3);
    EXPECT_STREQ(values[0].stringValue, "t3");
    EXPECT_EQ(values[1].dataType, DOVI_PARAM_STRING);
    EXPECT_STREQ(values[1].stringValue, "disk");
    EXPECT_EQ(values[2].intValue, 16);

    struct Case {
        const char* what;
        uint32_t secondId;
        uint32_t filled;
    } failures[] = {{"unlisted id", 3, 1}, {"unknown id", 99, 1}, {"run-time value the store lacks", 5, 1}};
    for (const Case& c : failures) {
        SCOPED_TRACE(c.what);
        values[1].parameterID = c.secondId;
        EXPECT_EQ(port.GetParameterValues(3, &actual, values), vuruvi::DOVI_STATUS_IllegalArgument);
        EXPECT_EQ(actual, c.filled);
    }
    EXPECT_EQ(port.GetParameterValues(1, &actual, nullptr), vuruvi::DOVI_STATUS_IllegalArgument);
    EXPECT_EQ(port.GetParameterValues(0, &actual, values), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(actual, 0u);
}

TEST_F(RuntimeParametersTest, SixtyFourBitValuesKeepEveryBit) {
    const DoviParameterInfo_t window[] = {{7, "window", DOVI_PARAM_INT, "Window", 0, 0, -1, 0, ""},
                                          {8, "base", DOVI_PARAM_INT, "Base", 1, 0, -1, 0, ""}};
    entry.parameterCount = 2;
    entry.parameterInfos = window;
    auto store = make({{"window", "0xFFFFFFFFFFFFFFF0"}, {"base", "0x8000000000000000"}});
    DoviParameterValue_t value;
    value.parameterID = 7;
    uint32_t actual = 0;
    EXPECT_EQ(port.GetParameterValues(1, &actual, &value), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(static_cast<uint64_t>(value.intValue), 0xFFFFFFFFFFFFFFF0ull) << "not saturated at the signed maximum";
    store->initFromParams();
    EXPECT_EQ(static_cast<uint64_t>(store->values["base"]), 0x8000000000000000ull);
}

TEST_F(RuntimeParametersTest, InitTimeValueMissingFromTheMapIsAnIllegalArgument) {
    auto store = make({});
    DoviParameterValue_t value;
    value.parameterID = 4;
    uint32_t actual = 9;
    EXPECT_EQ(port.GetParameterValues(1, &actual, &value), vuruvi::DOVI_STATUS_IllegalArgument);
    EXPECT_EQ(actual, 0u);
}

TEST_F(RuntimeParametersTest, SetsValuesInOrderUntilTheFirstFailure) {
    struct Case {
        const char* what;
        DoviParameterValue_t second;
        uint32_t code;
        const char* message;
        uint32_t severity;
    } cases[] = {
        {"init-time", {2, DOVI_PARAM_STRING, 0, "n"}, 11, "cannot set init-time parameter", 2},
        {"unknown id", {42, DOVI_PARAM_INT, 0, ""}, 10, "unknown parameter ID", 2},
        {"unlisted id", {3, DOVI_PARAM_INT, 0, ""}, 10, "unknown parameter ID", 2},
        {"out of range", {1, DOVI_PARAM_INT, 4, ""}, 8, "value is out of range", 1},
        {"wrong type", {1, DOVI_PARAM_STRING, 1, ""}, 7, "type mispatch", 1},
        {"refused", {1, DOVI_PARAM_INT, 2, ""}, 11, "error while setting parameter", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto store = make({});
        DoviParameterValue_t values[] = {{5, DOVI_PARAM_BOOL, 1, ""}, c.second, {1, DOVI_PARAM_INT, 1, ""}};
        DoviFactoryErrorMessage_t error;
        EXPECT_EQ(port.SetParameters(3, values, &error), vuruvi::DOVI_STATUS_IllegalArgument);
        EXPECT_EQ(error.errorCode, c.code);
        EXPECT_EQ(error.erroneousParameterId, c.second.parameterID);
        EXPECT_STREQ(error.message, c.message);
        EXPECT_EQ(error.severity, c.severity);
        EXPECT_EQ(store->values, (std::map<std::string, int64_t>{{"on", 1}})) << "the first stays set, the third untouched";
    }
    auto store = make({});
    DoviParameterValue_t values[] = {{5, DOVI_PARAM_BOOL, 1, ""}, {1, DOVI_PARAM_INT, 3, ""}};
    DoviFactoryErrorMessage_t error;
    EXPECT_EQ(port.SetParameters(2, values, &error), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(port.SetParameters(2, values, nullptr), vuruvi::DOVI_STATUS_IllegalArgument);
}

TEST_F(RuntimeParametersTest, InitFromParamsReportsAndGoesOn) {
    auto store = make({{"mode", "7"}, {"secret", "1"}});
    store->initFromParams();
    EXPECT_THAT(driver.messages(),
                ElementsAre(Message{0, "sys.dev: 'mode': value is out of range\n"},
                            Message{0, "sys.dev: internal error: parameter 'on' not found (runtime parameters will "
                                       "not be properly initialized from init-time params)\n"},
                            Message{0, "sys.dev: 'on': invalid boolean value\n"}));
    EXPECT_TRUE(store->values.empty());

    auto second = make({{"mode", ""}, {"on", "yes"}});
    second->initFromParams();
    EXPECT_EQ(second->values, (std::map<std::string, int64_t>{{"mode", 0}, {"on", 0}}))
        << "an empty integer text is 0; a Boolean's number is read as an integer";
}

TEST(ValidateParameterText, ChecksTextsAgainstTheirDefinition) {
    struct Case {
        const char* what;
        std::string text;
        DoviParameterInfo_t info;
        uint32_t code;  // 0: valid
        const char* message;
    } cases[] = {
        {"long string", std::string(1024, 's'), {1, "s", DOVI_PARAM_STRING, "", 0, 0, 0, 0, ""}, 9,
         "string value length exceeds maximum"},
        {"string", std::string(1023, 's'), {1, "s", DOVI_PARAM_STRING, "", 0, 0, 0, 0, ""}, 0, ""},
        {"boolean", "maybe", {1, "b", DOVI_PARAM_BOOL, "", 0, 0, 1, 0, ""}, 9, "invalid boolean value"},
        {"integer text", "12abc", {1, "i", DOVI_PARAM_INT, "", 0, 0, 100, 0, ""}, 9, "invalid integer value"},
        {"range", "0x11", {1, "i", DOVI_PARAM_INT, "", 0, 0, 16, 0, ""}, 8, "value is out of range"},
        {"empty integer", "", {1, "i", DOVI_PARAM_INT, "", 0, 0, 16, 0, ""}, 0, ""},
        {"open range", "-5", {1, "i", DOVI_PARAM_INT, "", 0, 0, -1, 0, ""}, 0, ""},
        {"type", "1", {1, "x", 7, "", 0, 0, 1, 0, ""}, 11, "unknown parameter type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DoviFactoryErrorMessage_t error;
        EXPECT_EQ(zt::validateParameterText(c.text, c.info, error), c.code == 0);
        if (c.code) {
            EXPECT_EQ(error.errorCode, c.code);
            EXPECT_STREQ(error.message, c.message);
            EXPECT_EQ(error.severity, 1u);
        }
    }
}

} // namespace
