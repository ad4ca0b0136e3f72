#include "framework/viz/ParameterConversions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

extern "C" int sc_main(int, char**) { return 0; }

namespace {

using vuruvi::DoviFactoryErrorMessage_t;
using vuruvi::DoviParameterInfo_t;
using vuruvi::DoviParameterValue_t;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

struct RangeCase {
    uint64_t number;
    int64_t minimum, maximum;
    bool inRange;
};

TEST(ParameterRange, BoundsAreSignedUnlessInvertedAndSomeMeanNoLimit) {
    const RangeCase cases[] = {
        {5, 0, -1, true},                          // no limit
        {200, 1, 100, false},
        {uint64_t(-5), kMin, 3, true},             // no limit whatever the maximum
        {uint64_t(-5), 0, kMax, true},
        {uint64_t(-5), -10, 10, true},             // signed
        {uint64_t(-11), -10, 10, false},
        // Inverted bounds are unsigned values: [10, 2^63 + 5].
        {uint64_t(1) << 63, 10, int64_t((uint64_t(1) << 63) + 5), true},
        {5, 10, int64_t((uint64_t(1) << 63) + 5), false},
        {(uint64_t(1) << 63) + 6, 10, int64_t((uint64_t(1) << 63) + 5), false},
    };
    for (const RangeCase& c : cases)
        EXPECT_EQ(viz::isInParameterRange(c.number, c.minimum, c.maximum), c.inRange)
            << c.number << " in [" << c.minimum << ", " << c.maximum << "]";
}

DoviParameterInfo_t info(uint32_t type, int64_t minimum = 0, int64_t maximum = 100) {
    return DoviParameterInfo_t(42, "p", type, "", 0, minimum, maximum, 0, "");
}

struct TextCase {
    uint32_t type;
    std::string text;
    uint32_t errorCode;  // 0: valid
    const char* message;
};

TEST(ParameterText, IsCheckedAgainstTypeAndRange) {
    const TextCase cases[] = {
        {vuruvi::DOVI_PARAM_INT, "0x10", 0, ""},
        {vuruvi::DOVI_PARAM_INT, "010", 0, ""},
        {vuruvi::DOVI_PARAM_INT, "12abc", 9, "invalid integer value"},
        {vuruvi::DOVI_PARAM_INT, "", 9, "invalid integer value"},
        {vuruvi::DOVI_PARAM_INT, "99999999999999999999999", 9, "invalid integer value"},
        {vuruvi::DOVI_PARAM_INT, "101", 8, "value is out of range"},
        {vuruvi::DOVI_PARAM_BOOL, "Yes", 0, ""},
        {vuruvi::DOVI_PARAM_BOOL, "maybe", 9, "invalid boolean value"},
        {vuruvi::DOVI_PARAM_STRING, std::string(1023, 'x'), 0, ""},
        {vuruvi::DOVI_PARAM_STRING, std::string(1024, 'x'), 9, "string value length exceeds maximum"},
        {7, "1", 11, "unknown parameter type"},
    };
    for (const TextCase& c : cases) {
        DoviFactoryErrorMessage_t error;
        EXPECT_EQ(viz::checkParameterText(info(c.type), c.text, error), c.errorCode == 0) << c.text.substr(0, 20);
        EXPECT_EQ(error.errorCode, c.errorCode);
        EXPECT_STREQ(error.message, c.message);
        if (c.errorCode) {
            EXPECT_EQ(error.erroneousParameterId, 42u);
            EXPECT_EQ(error.severity, vuruvi::DOVIFACT_SEVERITY_WARNING);
        }
    }
}

TEST(ParameterValue, TypeMustMatchAndIntegersMustBeInRange) {
    struct Case {
        uint32_t infoType, valueType;
        int64_t value;
        uint32_t errorCode;
        const char* message;
    } cases[] = {
        {vuruvi::DOVI_PARAM_BOOL, vuruvi::DOVI_PARAM_INT, 1, 7, "type mispatch"},
        {vuruvi::DOVI_PARAM_BOOL, vuruvi::DOVI_PARAM_BOOL, 5, 0, ""},
        {vuruvi::DOVI_PARAM_STRING, vuruvi::DOVI_PARAM_STRING, 0, 0, ""},
        {vuruvi::DOVI_PARAM_INT, vuruvi::DOVI_PARAM_INT, 100, 0, ""},
        {vuruvi::DOVI_PARAM_INT, vuruvi::DOVI_PARAM_INT, 101, 8, "value is out of range"},
        {9, 9, 0, 11, "unknown parameter type"},
    };
    for (const Case& c : cases) {
        DoviFactoryErrorMessage_t error;
        DoviParameterValue_t value(42, c.valueType, c.value, "");
        EXPECT_EQ(viz::checkParameterValue(info(c.infoType), value, error), c.errorCode == 0);
        EXPECT_EQ(error.errorCode, c.errorCode);
        EXPECT_STREQ(error.message, c.message);
    }
}

TEST(ParameterValue, TextsConvertBothWays) {
    struct Case {
        uint32_t type;
        std::string text;
        uint32_t status;
        std::string back;  // the text form of the filled record
    } cases[] = {
        {vuruvi::DOVI_PARAM_INT, "0x10", 0, "16"},
        {vuruvi::DOVI_PARAM_INT, "-1", 0, "-1"},
        {vuruvi::DOVI_PARAM_INT, "1 ", 3, ""},
        {vuruvi::DOVI_PARAM_INT, "", 3, ""},
        {vuruvi::DOVI_PARAM_BOOL, "on", 0, "true"},
        {vuruvi::DOVI_PARAM_BOOL, "F", 0, "false"},
        {vuruvi::DOVI_PARAM_BOOL, "nope", 3, ""},
        {vuruvi::DOVI_PARAM_STRING, "hello", 0, "hello"},
        {vuruvi::DOVI_PARAM_STRING, std::string(1024, 'y'), 3, ""},
        {0, "1", 3, ""},
    };
    for (const Case& c : cases) {
        DoviParameterValue_t value(1, c.type, 0, "");
        EXPECT_EQ(viz::setParameterValueFromText(value, c.text), c.status) << c.text.substr(0, 20);
        std::string text = "unchanged";
        EXPECT_EQ(viz::parameterValueToText(value, text), c.type == 0 ? 3u : 0u);
        if (c.status == 0) {
            EXPECT_EQ(text, c.back);
        }
    }
}

// Reports the error text a few characters at a time, as a target whose text outgrows the buffer.
class TalkativeTarget : public vuruvi::DoviAllUnsupported {
public:
    explicit TalkativeTarget(std::string text) : text_(std::move(text)) {}
    vuruvi::DoviReturn_t DoviXfaceGetError(uint32_t maxLength, uint32_t* actualLength, char* message) override {
        ++calls;
        const uint32_t n = std::min<uint32_t>(maxLength, static_cast<uint32_t>(text_.size()));
        text_.copy(message, n);
        *actualLength = n;
        return vuruvi::DOVI_STATUS_OK;
    }
    int calls = 0;

private:
    std::string text_;
};

TEST(DoviErrorText, GrowsTheBufferUntilTheWholeTextFits) {
    const struct {
        size_t length;
        int calls;
    } cases[] = {{0, 1}, {254, 1}, {255, 2}, {600, 3}};
    for (auto c : cases) {
        std::string expected(c.length, 'e');
        TalkativeTarget target(expected);
        std::string text;
        EXPECT_EQ(viz::readDoviErrorText(&target, text), vuruvi::DOVI_STATUS_OK);
        EXPECT_EQ(text, expected);
        EXPECT_EQ(target.calls, c.calls);
    }
    vuruvi::DoviAllUnsupported silent;
    std::string text = "kept";
    EXPECT_EQ(viz::readDoviErrorText(&silent, text), vuruvi::DOVI_STATUS_CmdNotSupported);
    EXPECT_EQ(text, "kept");
}

} // namespace
