#include "framework/debug/tests/DoviFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// A component's parameter values behind accessors; the id picks the answer of its writes.
struct Values {
    int64_t number = 5;
    std::string text = "abc";
    static int32_t readNumber(void* self, uint32_t, void* value) {
        *static_cast<int64_t*>(value) = static_cast<Values*>(self)->number;
        return 0;
    }
    static int32_t readText(void* self, uint32_t, void* value) {
        *static_cast<std::string*>(value) = static_cast<Values*>(self)->text;
        return 0;
    }
    static int32_t writeNumber(void* self, uint32_t id, void* value) {
        if (id == 3)
            return 42;  // not a status
        static_cast<Values*>(self)->number = *static_cast<int64_t*>(value);
        return 0;
    }
    static int32_t writeText(void* self, uint32_t, void* value) {
        static_cast<Values*>(self)->text = *static_cast<std::string*>(value);
        return 0;
    }
};

class DoviParametersTest : public testing::Test {
protected:
    DoviParametersTest() {
        accessors[0] = {1, &first, &Values::readNumber, &Values::readText, &Values::writeNumber, &Values::writeText};
        accessors[1] = {2, &first, &Values::readNumber, &Values::readText, &Values::writeNumber, &Values::writeText};
        accessors[2] = {3, &first, &Values::readNumber, &Values::readText, &Values::writeNumber, &Values::writeText};
        accessors[3] = {1, &second, &Values::readNumber, &Values::readText, &Values::writeNumber, &Values::writeText};
        infos[0] = vuruvi::DoviParameterInfo_t(1, "count", vuruvi::DOVI_PARAM_INT, "", 1, 0, 100, 5, "");
        infos[1] = vuruvi::DoviParameterInfo_t(2, "name", vuruvi::DOVI_PARAM_STRING, "", 1, 0, 0, 0, "abc");
        infos[2] = vuruvi::DoviParameterInfo_t(3, "odd", vuruvi::DOVI_PARAM_INT, "", 1, 0, 0, 0, "");
        dovi.installParameterTable(accessors, 4, infos, 3);
        dovi.DoviXfaceAddCallback(&debugger, dovitest::RecordingDebugger::allEnabled());
    }

    zt::DoviBase dovi{"top.dev", nullptr};
    Values first, second;
    zt::DoviParameterAccessor accessors[4];
    vuruvi::DoviParameterInfo_t infos[3];
    dovitest::RecordingDebugger debugger;
};

TEST_F(DoviParametersTest, DescriptionsAreListedByWindowAndName) {
    vuruvi::DoviParameterInfo_t out[4];
    uint32_t count = 9;
    ASSERT_EQ(dovi.DoviGetParameters(1, 5, &count, out), vuruvi::DOVI_STATUS_OK);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(out[0].name, "name");
    ASSERT_EQ(dovi.DoviGetParameters(7, 1, &count, out), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(dovi.DoviGetParameterInfo("count", out), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(out[0].maxValue, 100);
    EXPECT_EQ(dovi.DoviGetParameterInfo("coun", out), vuruvi::DOVI_STATUS_GeneralError);

    zt::DoviBase empty("top.other", nullptr);
    EXPECT_EQ(empty.DoviGetParameters(0, 1, &count, out), vuruvi::DOVI_STATUS_CmdNotSupported);
}

TEST_F(DoviParametersTest, ValuesAreReadAndWrittenThroughTheLatestAccessorOfTheirId) {
    second.number = 77;
    vuruvi::DoviParameterValue_t values[] = {{1, vuruvi::DOVI_PARAM_INT, 0, nullptr},
                                             {2, vuruvi::DOVI_PARAM_STRING, 0, nullptr},
                                             {9, vuruvi::DOVI_PARAM_INT, 0, nullptr}};
    uint32_t read = 0;
    EXPECT_EQ(dovi.DoviGetParameterValues(3, &read, values), vuruvi::DOVI_STATUS_GeneralError);
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(values[0].intValue, 77) << "the later accessor of id 1 serves it";
    EXPECT_STREQ(values[1].stringValue, "abc");

    vuruvi::DoviFactoryErrorMessage_t error;
    vuruvi::DoviParameterValue_t writes[] = {{1, vuruvi::DOVI_PARAM_INT, 9, nullptr},
                                             {2, vuruvi::DOVI_PARAM_STRING, 0, "xyz"}};
    ASSERT_EQ(dovi.DoviSetParameters(2, writes, &error), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(second.number, 9);
    EXPECT_EQ(first.text, "xyz");
    EXPECT_THAT(debugger.log, testing::ElementsAre("refresh 8"));
}

TEST_F(DoviParametersTest, FailedWritesFillTheErrorRecord) {
    vuruvi::DoviFactoryErrorMessage_t error;
    error.errorCode = 99;
    ASSERT_EQ(dovi.DoviSetParameters(0, nullptr, &error), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(error.errorCode, 0u);
    EXPECT_EQ(error.erroneousParameterId, 0xFFFFFFFFu);
    EXPECT_EQ(dovi.DoviSetParameters(1, nullptr, &error), vuruvi::DOVI_STATUS_IllegalArgument);
    EXPECT_EQ(error.errorCode, 11u);
    EXPECT_STREQ(error.message, "Argument 'params' must not be NULL");

    vuruvi::DoviParameterValue_t unknown[] = {{1, vuruvi::DOVI_PARAM_INT, 3, nullptr},
                                              {12, vuruvi::DOVI_PARAM_INT, 0, nullptr}};
    EXPECT_EQ(dovi.DoviSetParameters(2, unknown, &error), vuruvi::DOVI_STATUS_GeneralError);
    EXPECT_EQ(error.errorCode, 10u);
    EXPECT_THAT(error.message, testing::StartsWith("Invalid parameter ID 12 (note that"));
    EXPECT_EQ(second.number, 3) << "values before the failing one stay written";

    testing::internal::CaptureStderr();
    vuruvi::DoviParameterValue_t odd[] = {{3, vuruvi::DOVI_PARAM_INT, 1, nullptr}};
    EXPECT_EQ(dovi.DoviSetParameters(1, odd, &error), vuruvi::DOVI_STATUS_GeneralError);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "DoviBase::AccessFuncResultToDoviStatus(): unknown AccessFuncResult value '42'\n");
    EXPECT_TRUE(debugger.log.empty()) << "no refresh unless every value was written";
}

TEST(DoviParameterStore, HandWrittenComponentsPublishTheirConfiguredValuesReadOnly) {
    vuruvi::DoviParameterInfo_t infos[] = {
        {1, "baud", vuruvi::DOVI_PARAM_INT, "", 0, 0, 0, 9600, ""},
        {2, "name", vuruvi::DOVI_PARAM_STRING, "", 0, 0, 0, 0, "uart"},
        {3, "fifo", vuruvi::DOVI_PARAM_BOOL, "", 0, 0, 1, 1, ""},
        {4, "depth", vuruvi::DOVI_PARAM_INT, "", 0, 0, 0, 16, ""},
        {5, "echo", vuruvi::DOVI_PARAM_BOOL, "", 0, 0, 1, 0, ""},
        {6, "parity", vuruvi::DOVI_PARAM_BOOL, "", 0, 0, 1, 1, ""},
        {7, "flow", vuruvi::DOVI_PARAM_BOOL, "", 0, 0, 1, 0, ""},
    };
    zt::DoviBase dovi("top.uart", nullptr);
    dovi.setupParameterValues(
        infos, 7,
        {{"baud", "0x1C200"}, {"name", "console"}, {"depth", "deep"}, {"echo", "true"}, {"parity", "off"}, {"flow", "1"}});

    vuruvi::DoviParameterValue_t values[] = {
        {1, vuruvi::DOVI_PARAM_INT, 0, nullptr},  {2, vuruvi::DOVI_PARAM_STRING, 0, nullptr},
        {3, vuruvi::DOVI_PARAM_BOOL, 0, nullptr}, {4, vuruvi::DOVI_PARAM_INT, 0, nullptr},
        {5, vuruvi::DOVI_PARAM_BOOL, 0, nullptr}, {6, vuruvi::DOVI_PARAM_BOOL, 0, nullptr},
        {7, vuruvi::DOVI_PARAM_BOOL, 0, nullptr}};
    uint32_t read = 0;
    ASSERT_EQ(dovi.DoviGetParameterValues(7, &read, values), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(values[0].intValue, 115200);
    EXPECT_STREQ(values[1].stringValue, "console");
    EXPECT_EQ(values[2].intValue, 1) << "the default";
    EXPECT_EQ(values[3].intValue, 16) << "an unparsable value keeps the default";
    EXPECT_EQ(values[4].intValue, 1) << "boolean words count";
    EXPECT_EQ(values[5].intValue, 0);
    EXPECT_EQ(values[6].intValue, 1);

    vuruvi::DoviFactoryErrorMessage_t error;
    EXPECT_EQ(dovi.DoviSetParameters(1, values, &error), vuruvi::DOVI_STATUS_IllegalArgument);
}

} // namespace
