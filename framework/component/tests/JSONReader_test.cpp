#include "framework/component/JSONReader.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "framework/component/tests/JSONTestSupport.h"

using zt::JSONValue;
using jsontest::parseStream;
using jsontest::parseString;
using jsontest::Parsed;

namespace {

JSONValue array(std::initializer_list<JSONValue> elements) {
    JSONValue a = JSONValue::makeArray();
    for (const JSONValue& e : elements) a.append(e);
    return a;
}

std::string nested(char open, char close, int depth, const std::string& inner = "1") {
    std::string prefix = open == '{' ? "{\"k\":" : "[";
    std::string text;
    for (int i = 0; i < depth; ++i) text += prefix;
    text += inner;
    text.append(depth, close);
    return text;
}

TEST(JSONReader, AcceptsItsLanguage) {
    struct Case {
        std::string text;
        JSONValue expected;
    };
    JSONValue dup = JSONValue::makeObject();
    dup["a"] = 2;
    JSONValue doc = JSONValue::makeObject();
    doc["list"] = array({JSONValue(), true, false, "s"});
    doc["empty"] = JSONValue::makeObject();
    const std::vector<Case> cases = {
        {"null", JSONValue()},
        {"true", true},
        {"false", false},
        {"0", 0},
        {"-0", 0},
        {"10", 10},
        {"0x1F", 31},
        {"0Xff", 255},
        {"0xffffffffffffffff", std::numeric_limits<uint64_t>::max()},
        {"0x00000000000000000001", 1},
        {"-5", -5},
        {"18446744073709551615", std::numeric_limits<uint64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"2.0", 2},
        {"1e2", 100},
        {"-2.5E-1", -0.25},
        {"0.25", 0.25},
        {"1e-400", 0},
        {"\"\"", ""},
        {"\"\\/\\\"\\u00e9\\u00C3\\\\\\b\\f\\n\\r\\t\"", "/\"\xe9\xc3\\\b\f\n\r\t"},
        {"[1, 2,]", array({1, 2})},
        {"[]", JSONValue::makeArray()},
        {"{\"a\": 1, \"a\": 2}", dup},
        {" \t\r\n{ \"list\" : [null,true,false,\"s\"] , \"empty\":{}}\n ", doc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed p = parseStream(c.text);
        EXPECT_TRUE(p.ok) << p.errors;
        EXPECT_EQ(p.value, c.expected);
        EXPECT_EQ(p.errors, "");
    }
    // -0 is the non-negative zero; 0.25 stays a double.
    EXPECT_EQ(parseStream("-0").value.kind(), JSONValue::kUnsigned);
    EXPECT_EQ(parseStream("0.25").value.kind(), JSONValue::kDouble);
}

// Malformed and hostile input: each is refused with a message, never a crash.
struct Refusal {
    std::string text;
    std::string error;  // one of the messages recorded, with its position when it matters
};

std::vector<Refusal> refusals() {
    return {
        {"", "Invalid string\nat line 0 column 0"},
        {"  \n  ", "Invalid string\nat line 1 column 2"},
        {"nul", "Invalid value"},
        {"nulx", "Invalid value"},
        {"tru", "Invalid value"},
        {"-0x1", "Negative hexadecimal number"},
        {"01", "Invalid non-zero number with leading zero"},
        {"1.", "Number has a decimal point but no fractional digits"},
        {".5", "Invalid string"},
        {"1e+", "Number has exponent with no digits"},
        {"-", "Number has no integral part"},
        {"-a", "Number has no integral part"},
        {"\"\\u0100\"", "\\u must be followed by 4 hex digits in the range 0000-00FF. Value out of range"},
        {"\"\\u00g0\"", "\\u must be followed by 4 hex digits in the range 0000-00FF\n"},
        {"\"\\u00", "\\u must be followed by 4 hex digits in the range 0000-00FF\n"},
        {"\"a\tb\"", "Invalid string"},
        {"\"\xc3\xa9\"", "Invalid string"},
        {"\"\\q\"", "Invalid string"},
        {"{\"a\":1,}", "Invalid object, expecting another member after ','"},
        // A failed element after a comma fails the array rather than ending it early.
        {"[1,{]", "Invalid array, expecting another element after ','\nat line 0 column 4"},
        {"[1, tru]", "Invalid array, expecting another element after ','"},
        {"{\"a\":[1,{\"b\":2]}", "Invalid array, expecting another element after ','"},
        {"[1,,]", "Invalid array, expecting another element after ','"},
        // A bad escape at the end of a string fails the string.
        {"\"a\\u0100\"", "\\u must be followed by 4 hex digits in the range 0000-00FF. Value out of range"},
        {"\"/\\u\"", "\\u must be followed by 4 hex digits in the range 0000-00FF\n"},
        {"[\"x\\u12\"]", "\\u must be followed by 4 hex digits in the range 0000-00FF\n"},
        {"\"ab\\q\"", "Invalid escape"},
        {"\"ab\\", "Invalid escape at the end of the input"},
        {"{\"a\" 1}", "Invalid pair, expecting ':'\nat line 0 column 5"},
        {"{\"a\":}", "Invalid string"},
        // Truncated documents.
        {"[", "Invalid string\nat line 0 column 1"},
        {"{", "Invalid string\nat line 0 column 1"},
        {"[1, 2", "Invalid array, expecting ',' or ']'\nat line 0 column 5"},
        {"{\"a\": [1, 2", "Invalid array, expecting ',' or ']'"},
        {"{\"a\": 1", "Invalid object, expecting ',' or '}'\nat line 0 column 7"},
        {"\"abc", "Invalid string"},
        // Trailing garbage.
        {"[1] x", "Non-whitespace characters found after object\nat line 0 column 4"},
        {"{} {}", "Non-whitespace characters found after object"},
        {"00", "Non-whitespace characters found after object"},
        {"nullx", "Non-whitespace characters found after object"},
        // Numbers that do not fit.
        {"0x10000000000000000", "Invalid hex number"},
        {"0x", "Invalid hex number"},
        {"0xg", "Invalid hex number"},
        {"18446744073709551616", "Number out of range"},
        {"-9223372036854775809", "Number out of range"},
        {"1e400", "Number out of range"},
        {"-1" + std::string(400, '0') + ".0", "Number out of range"},
        {"1" + std::string(5000, '0'), "Number out of range"},
        // Nesting beyond the limit, of arrays and of objects.
        {nested('[', ']', zt::JSONReader::kMaxDepth + 1), "Nesting deeper than 512 levels"},
        {nested('{', '}', zt::JSONReader::kMaxDepth + 1), "Nesting deeper than 512 levels"},
        {std::string(100000, '['), "Nesting deeper than 512 levels"},
    };
}

TEST(JSONReader, RefusesMalformedAndHostileInput) {
    for (const Refusal& r : refusals()) {
        SCOPED_TRACE(r.text.substr(0, 40));
        JSONValue value = JSONValue::makeObject();
        std::istringstream in(r.text);
        zt::JSONStreamReader reader(in);
        EXPECT_FALSE(reader.parse(value, false));
        EXPECT_EQ(value.kind(), JSONValue::kNull);
        const std::string errors = reader.errorText();
        EXPECT_NE(errors.find("Error: " + r.error), std::string::npos) << errors.substr(0, 300);
    }
}

TEST(JSONReader, StringReaderRecordsTheSameAsTheStreamReader) {
    for (const Refusal& r : refusals()) {
        SCOPED_TRACE(r.text.substr(0, 40));
        const Parsed fromString = parseString(r.text);
        EXPECT_FALSE(fromString.ok);
        EXPECT_EQ(fromString.errors, parseStream(r.text).errors);
    }
    // The text ends at its first NUL byte.
    const Parsed p = parseString(std::string("[1]\0 garbage", 12));
    EXPECT_TRUE(p.ok) << p.errors;
    EXPECT_EQ(p.value, array({1}));
}

TEST(JSONReader, TrailingTextIsKeptWhenAllowed) {
    const Parsed p = parseStream("[1] x", true);
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.value, array({1}));
    EXPECT_EQ(p.errors, "");
}

TEST(JSONReader, ErrorsCarryLineAndColumn) {
    const Parsed p = parseStream("{\n  \"a\": 1,\n\"bc\"x}");
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.errors,
              "Error: Invalid pair, expecting ':'\nat line 2 column 4\n"
              "Error: Invalid object, expecting another member after ','\nat line 2 column 4\n");
}

TEST(JSONReader, NestingUpToTheLimitAndLongArraysParse) {
    for (char open : {'[', '{'}) {
        const Parsed p = parseStream(nested(open, open == '[' ? ']' : '}', zt::JSONReader::kMaxDepth));
        EXPECT_TRUE(p.ok) << p.errors.substr(0, 200);
    }
    // Elements are read in a loop, so their count is not bounded by the stack.
    std::string text = "[";
    for (int i = 0; i < 200000; ++i) text += "{\"v\":" + std::to_string(i) + "},";
    text += "7]";
    const Parsed p = parseString(text);
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.value.size(), 200001u);
    EXPECT_EQ(p.value.at(199999).at("v").getUInt32(), 199999u);
}

}  // namespace
