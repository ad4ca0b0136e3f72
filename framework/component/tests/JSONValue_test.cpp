#include "framework/component/JSONValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "framework/component/tests/JSONTestSupport.h"

using zt::JSONValue;
using jsontest::thrownMessage;

namespace {

constexpr double kTwoTo53 = 9007199254740992.0;

TEST(JSONValue, DoublesThatFitAnIntegerBecomeIntegers) {
    struct Case {
        double in;
        int32_t kind;
        const char* integer;  // decimal text of the stored integer, null when it stays a double
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {2.0, JSONValue::kUnsigned, "2"},
        {-3.0, JSONValue::kNegative, "-3"},
        {-0.0, JSONValue::kUnsigned, "0"},
        {1e19, JSONValue::kUnsigned, "10000000000000000000"},
        {-9223372036854775808.0, JSONValue::kNegative, "-9223372036854775808"},
        {0.5, JSONValue::kDouble, nullptr},
        {nan, JSONValue::kDouble, nullptr},
        {inf, JSONValue::kDouble, nullptr},
        {-inf, JSONValue::kDouble, nullptr},
        {18446744073709551616.0, JSONValue::kDouble, nullptr},
        {-9223372036854777856.0, JSONValue::kDouble, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const JSONValue v(c.in);
        EXPECT_EQ(v.kind(), c.kind);
        if (c.kind == JSONValue::kUnsigned) {
            EXPECT_EQ(std::to_string(v.getUInt64()), c.integer);
        } else if (c.kind == JSONValue::kNegative) {
            EXPECT_EQ(std::to_string(v.getInt64()), c.integer);
        } else if (!std::isnan(c.in)) {
            EXPECT_EQ(v.getDouble(), c.in);
        }
    }
}

TEST(JSONValue, IntegersHaveOneFormWhateverTheirSourceType) {
    EXPECT_EQ(JSONValue(int64_t{0}).kind(), JSONValue::kUnsigned);
    EXPECT_EQ(JSONValue(int32_t{7}).kind(), JSONValue::kUnsigned);
    EXPECT_EQ(JSONValue(int32_t{-7}).kind(), JSONValue::kNegative);
    EXPECT_EQ(JSONValue(uint64_t{1} << 63).kind(), JSONValue::kUnsigned);
    EXPECT_EQ(JSONValue(1ULL << 63), JSONValue(uint64_t{1} << 63));
    EXPECT_EQ(JSONValue(-1LL).kind(), JSONValue::kNegative);
    EXPECT_EQ(JSONValue(int32_t{5}), JSONValue(uint64_t{5}));
    EXPECT_EQ(JSONValue(int64_t{-5}), JSONValue(-5.0));
    EXPECT_EQ(JSONValue(true).kind(), JSONValue::kTrue);
    EXPECT_EQ(JSONValue(false).kind(), JSONValue::kFalse);
    EXPECT_EQ(JSONValue().kind(), JSONValue::kNull);
}

TEST(JSONValue, IntegerAccessorsCheckTheRequestedWidth) {
    struct Case {
        JSONValue value;
        std::function<int64_t(const JSONValue&)> get;
        const char* error;  // null when the access succeeds
        int64_t result;
    };
    auto i8 = [](const JSONValue& v) -> int64_t { return v.getInt8(); };
    auto i16 = [](const JSONValue& v) -> int64_t { return v.getInt16(); };
    auto i32 = [](const JSONValue& v) -> int64_t { return v.getInt32(); };
    auto i64 = [](const JSONValue& v) -> int64_t { return v.getInt64(); };
    auto u8 = [](const JSONValue& v) -> int64_t { return v.getUInt8(); };
    auto u16 = [](const JSONValue& v) -> int64_t { return v.getUInt16(); };
    auto u32 = [](const JSONValue& v) -> int64_t { return v.getUInt32(); };
    auto u64 = [](const JSONValue& v) -> int64_t { return static_cast<int64_t>(v.getUInt64()); };
    const std::vector<Case> cases = {
        {JSONValue(127), i8, nullptr, 127},
        {JSONValue(-128), i8, nullptr, -128},
        {JSONValue(128), i8, "Value 128 is too large for int8", 0},
        {JSONValue(-129), i8, "Value -129 is too small for int8", 0},
        {JSONValue(32768), i16, "Value 32768 is too large for int16", 0},
        {JSONValue(-32769), i16, "Value -32769 is too small for int16", 0},
        {JSONValue(int64_t{-2147483648}), i32, nullptr, -2147483648},
        {JSONValue(uint32_t{2147483648u}), i32, "Value 2147483648 is too large for int32", 0},
        {JSONValue(int64_t{-2147483649}), i32, "Value -2147483649 is too small for int32", 0},
        {JSONValue(uint64_t{1} << 63), i64, "Value 9223372036854775808 is too large for int64", 0},
        {JSONValue(std::numeric_limits<int64_t>::min()), i64, nullptr, std::numeric_limits<int64_t>::min()},
        {JSONValue(255), u8, nullptr, 255},
        {JSONValue(256), u8, "Value 256 is too large for uint8", 0},
        {JSONValue(-1), u8, "Value -1 is too small for uint8", 0},
        {JSONValue(65536), u16, "Value 65536 is too large for uint16", 0},
        {JSONValue(uint64_t{4294967296}), u32, "Value 4294967296 is too large for uint32", 0},
        {JSONValue(std::numeric_limits<int64_t>::min()), u64,
         "Value -9223372036854775808 is too small for uint64", 0},
        {JSONValue(std::numeric_limits<uint64_t>::max()), u64, nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error ? c.error : std::to_string(c.result));
        if (!c.error) {
            EXPECT_EQ(c.get(c.value), c.result);
            continue;
        }
        EXPECT_EQ(thrownMessage<JSONValue::SerializationException>([&] { c.get(c.value); }), c.error);
        // Too large is Overflow, too small is Underflow.
        const bool large = std::string(c.error).find("large") != std::string::npos;
        if (large)
            EXPECT_NE(thrownMessage<JSONValue::Overflow>([&] { c.get(c.value); }), "<nothing thrown>");
        else
            EXPECT_NE(thrownMessage<JSONValue::Underflow>([&] { c.get(c.value); }), "<nothing thrown>");
    }
}

TEST(JSONValue, IntegersReadAsDoublesOnlyWhenExact) {
    EXPECT_EQ(JSONValue(uint64_t{1} << 53).getDouble(), kTwoTo53);
    EXPECT_EQ(JSONValue(-(int64_t{1} << 53)).getDouble(), -kTwoTo53);
    EXPECT_EQ(JSONValue(uint64_t{1} << 63).getDouble(), 9223372036854775808.0);
    EXPECT_EQ(JSONValue(std::numeric_limits<int64_t>::min()).getDouble(), -9223372036854775808.0);
    for (const JSONValue& inexact : {JSONValue((uint64_t{1} << 53) + 1), JSONValue(-(int64_t{1} << 53) - 1),
                                     JSONValue(std::numeric_limits<uint64_t>::max())}) {
        EXPECT_EQ(thrownMessage<JSONValue::WrongType>([&] { inexact.getDouble(); }),
                  "tried to access value of type integer as floating point");
    }
}

TEST(JSONValue, WrongKindNamesBothKinds) {
    const JSONValue null;
    JSONValue array = JSONValue::makeArray();
    JSONValue object = JSONValue::makeObject();
    try {
        null.getBool();
        FAIL() << "no exception";
    } catch (const JSONValue::WrongType& e) {
        EXPECT_STREQ(e.what(), "tried to access value of type null as true");
        EXPECT_EQ(e.expected(), JSONValue::kTrue);
        EXPECT_EQ(e.actual(), JSONValue::kNull);
    }
    const std::string asObject = "tried to access value of type array as object";
    const std::string asArray = "tried to access value of type object as array";
    EXPECT_EQ(thrownMessage<JSONValue::WrongType>([&] { array["k"]; }), asObject);
    EXPECT_EQ(thrownMessage<JSONValue::WrongType>([&] { array.has("k"); }), asObject);
    EXPECT_EQ(thrownMessage<JSONValue::WrongType>([&] { array.memberCount(); }), asObject);
    EXPECT_EQ(thrownMessage<JSONValue::WrongType>([&] { object.append(1); }), asArray);
    EXPECT_EQ(thrownMessage<JSONValue::WrongType>([&] { object.at(0); }), asArray);
    EXPECT_EQ(thrownMessage<JSONValue::WrongType>([&] { object.size(); }), asArray);
    EXPECT_EQ(thrownMessage<JSONValue::WrongType>([&] { JSONValue(1.5).getInt32(); }),
              "tried to access value of type floating point as integer");
    EXPECT_EQ(thrownMessage<JSONValue::WrongType>([&] { JSONValue(false).getString(); }),
              "tried to access value of type false as string");
    EXPECT_EQ(thrownMessage<JSONValue::WrongType>([&] { JSONValue("1").getDouble(); }),
              "tried to access value of type string as floating point");
}

TEST(JSONValue, MissingKeysAndIndicesAreOutOfRange) {
    JSONValue object = JSONValue::makeObject();
    object["present"] = 1;
    JSONValue array = JSONValue::makeArray();
    for (int i = 0; i < 3; ++i) array.append(i);
    EXPECT_EQ(thrownMessage<JSONValue::OutOfRange>([&] { object.at("absent"); }), "JSON object has no key \"absent\"");
    EXPECT_EQ(thrownMessage<JSONValue::OutOfRange>([&] { array.at(3); }),
              "JSON array index out of range (index 3 but array size 3)");
    EXPECT_EQ(array.at(2).getInt32(), 2);
    // Only operator[] adds a member.
    EXPECT_FALSE(object.has("absent"));
    EXPECT_EQ(object.memberCount(), 1u);
    EXPECT_EQ(object["absent"].kind(), JSONValue::kNull);
    EXPECT_EQ(object.memberCount(), 2u);
}

TEST(JSONValue, MembersIterateInUnsignedByteOrder) {
    JSONValue object = JSONValue::makeObject();
    for (const char* key : {"b", "\xc3\xa9", "a", "B", "ab", ""}) object[key] = key;
    std::vector<std::string> keys;
    for (auto it = object.beginMembers(); it != object.endMembers(); ++it) keys.push_back(it->first);
    EXPECT_EQ(keys, (std::vector<std::string>{"", "B", "a", "ab", "b", "\xc3\xa9"}));
}

TEST(JSONValue, InsertKeepsAnExistingMember) {
    JSONValue object = JSONValue::makeObject();
    EXPECT_TRUE(object.insert("k", 1).second);
    const auto again = object.insert("k", 2);
    EXPECT_FALSE(again.second);
    EXPECT_EQ(again.first->second.getInt32(), 1);
    EXPECT_EQ(object.at("k").getInt32(), 1);
}

TEST(JSONValue, CopiesAreDeepAndIndependent) {
    JSONValue tree = JSONValue::makeObject();
    tree["list"] = JSONValue::makeArray();
    tree["list"].append("x");
    tree["list"].append(JSONValue::makeObject());

    JSONValue copy = tree;
    copy["list"].at(1)["added"] = true;
    copy["list"].append(3);
    EXPECT_EQ(tree.at("list").size(), 2u);
    EXPECT_EQ(tree.at("list").at(1).memberCount(), 0u);
    EXPECT_NE(copy, tree);

    JSONValue& self = tree;
    tree = self;
    EXPECT_EQ(tree.at("list").at(0).getString(), "x");

    // A value assigned from its own child must copy the child before letting go of itself.
    tree = tree.at("list");
    ASSERT_EQ(tree.kind(), JSONValue::kArray);
    EXPECT_EQ(tree.at(0).getString(), "x");
}

TEST(JSONValue, MakeArrayHoldsNulls) {
    const JSONValue array = JSONValue::makeArray(2);
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array.at(1).kind(), JSONValue::kNull);
    EXPECT_EQ(JSONValue::makeObject().memberCount(), 0u);
}

TEST(JSONValue, TypeNames) {
    const std::vector<std::pair<int32_t, std::string>> names = {
        {0, "string"}, {1, "integer"}, {2, "integer"}, {3, "floating point"}, {4, "object"}, {5, "array"},
        {6, "true"},   {7, "false"},   {8, "null"},    {9, "invalid"},        {-1, "invalid"}};
    for (const auto& [code, name] : names) EXPECT_EQ(JSONValue::typeName(code), name) << code;
}

}  // namespace
