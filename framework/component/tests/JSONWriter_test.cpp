#include "framework/component/JSONWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "framework/component/tests/JSONTestSupport.h"

using zt::JSONValue;
using jsontest::parseStream;
using jsontest::thrownMessage;

namespace {

std::string written(zt::JSONStreamWriter& writer, const JSONValue& value) {
    std::ostringstream out;
    writer.write(out, value);
    return out.str();
}

std::string compact(const JSONValue& value) {
    zt::JSONStreamWriter writer(false, false);
    return written(writer, value);
}

JSONValue array(std::initializer_list<JSONValue> elements) {
    JSONValue a = JSONValue::makeArray();
    for (const JSONValue& e : elements) a.append(e);
    return a;
}

std::string allBytes() {
    std::string bytes;
    for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
    return bytes;
}

TEST(JSONWriter, ScalarForms) {
    struct Case {
        JSONValue value;
        bool hex;
        std::string text;
    };
    const std::vector<Case> cases = {
        {std::string("\"\\/\t\x01\x7f\xc3\b\f\n\r", 11), false,
         "\"\\\"\\\\/\\t\\u0001\\u007f\\u00c3\\b\\f\\n\\r\""},
        {255, true, "0xff"},
        {255, false, "255"},
        {0, true, "0x0"},
        {-3, true, "-3"},
        {std::numeric_limits<int64_t>::min(), false, "-9223372036854775808"},
        {std::numeric_limits<uint64_t>::max(), false, "18446744073709551615"},
        {0.5, false, "0.5"},
        {0.1, false, "0.1"},
        {1e-7, false, "1e-07"},
        {3.14159265, false, "3.14159265"},
        {1234567.5, false, "1234567.5"},
        {1.0 / 3.0, false, "0.3333333333333333"},
        {1.2345678901234568e20, false, "1.2345678901234568e+20"},
        {true, false, "true"},
        {false, false, "false"},
        {JSONValue(), false, "null"},
    };
    for (const Case& c : cases) {
        zt::JSONStreamWriter writer(c.hex, false);
        EXPECT_EQ(written(writer, c.value), c.text);
    }
}

// JSON has no form for these; writing "nan" or "inf" would make a file that cannot be read.
TEST(JSONWriter, RefusesNonFiniteDoublesAndStaysUsable) {
    zt::JSONStreamWriter writer(false, true);
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        JSONValue doc = JSONValue::makeObject();
        doc["inner"] = JSONValue::makeObject();
        doc["inner"]["x"] = bad;
        std::ostringstream out;
        const std::string error =
            thrownMessage<JSONValue::SerializationException>([&] { writer.write(out, doc); });
        EXPECT_EQ(error.rfind("Cannot write the non-finite number ", 0), 0u) << error;
    }
    JSONValue doc = JSONValue::makeObject();
    doc["a"] = 1;
    EXPECT_EQ(written(writer, doc), "{\n    \"a\" : 1\n}");
}

TEST(JSONWriter, ObjectsCompactAndIndented) {
    JSONValue doc = JSONValue::makeObject();
    doc["b"] = array({1, 2});
    doc["a"] = true;
    EXPECT_EQ(compact(doc), "{\"a\":true,\"b\":[1,2]}");

    doc["c"] = JSONValue::makeObject();
    doc["c"]["d"] = JSONValue::makeObject();
    zt::JSONStreamWriter pretty(false, true);
    EXPECT_EQ(written(pretty, doc),
              "{\n    \"a\" : true,\n    \"b\" : [1, 2],\n    \"c\" : {\n        \"d\" : {\n        }\n    }\n}");
    EXPECT_EQ(written(pretty, JSONValue::makeObject()), "{\n}");
    EXPECT_EQ(compact(JSONValue::makeObject()), "{}");
    EXPECT_EQ(compact(JSONValue::makeArray()), "[]");
}

TEST(JSONWriter, KeysAreEscapedLikeStrings) {
    JSONValue doc = JSONValue::makeObject();
    doc["a\"b\\"] = 1;
    EXPECT_EQ(compact(doc), "{\"a\\\"b\\\\\":1}");
}

TEST(JSONWriter, CheckpointFormLeadsWithComponentAndVersion) {
    JSONValue doc = JSONValue::makeObject();
    doc["x"] = JSONValue::makeObject();
    doc["x"]["a"] = 1;
    doc["x"]["b"] = array({2, 3});
    doc["preconditions"] = JSONValue::makeObject();
    doc["version"] = array({11, 2, 0});
    doc["component"] = "Tovo";
    zt::JSONCheckpointWriter writer;
    EXPECT_EQ(written(writer, doc),
              "{\n"
              "    \"component\" : \"Tovo\",\n"
              "    \"version\" : [11, 2, 0],\n"
              "    \"preconditions\" : {\n"
              "    },\n"
              "    \"x\" : {\n"
              "        \"a\" : 1,\n"
              "        \"b\" : [2, 3]\n"
              "    }\n"
              "}");

    JSONValue small = JSONValue::makeObject();
    small["version"] = 1;
    small["a"] = JSONValue::makeObject();
    small["a"]["component"] = "c";
    small["a"]["b"] = 2;
    zt::JSONCheckpointWriter compactWriter(false, false);
    EXPECT_EQ(written(compactWriter, small), "{\"version\" : 1,\"a\" : {\"component\" : \"c\",\"b\" : 2}}");
}

TEST(JSONWriter, LeavesTheCallersStreamStateAlone) {
    JSONValue doc = JSONValue::makeObject();
    doc["n"] = 255;
    doc["d"] = 0.1234567891;
    std::ostringstream out;
    out << std::hex << std::setprecision(3) << std::showbase;
    const auto flags = out.flags();
    zt::JSONStreamWriter(false, false).write(out, doc);
    EXPECT_EQ(out.flags(), flags);
    EXPECT_EQ(out.precision(), 3);
    out << 255;
    EXPECT_EQ(out.str(), "{\"d\":0.1234567891,\"n\":255}0xff");
}

// Every document written by either writer reads back equal.
TEST(JSONWriter, RoundTripsExactly) {
    JSONValue doc = JSONValue::makeObject();
    JSONValue doubles = JSONValue::makeArray();
    for (double d : {0.1, 1.0 / 3.0, -2.5e-8, 1e-300, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
                     -1.7976931348623157e308, 1.2345678901234568e20, 18446744073709551616.0, 0.30000000000000004,
                     123456.789012345678})
        doubles.append(d);
    doc["doubles"] = doubles;
    doc["integers"] = array({std::numeric_limits<int64_t>::min(), std::numeric_limits<uint64_t>::max(),
                             uint64_t{1} << 63, -1, 0, (uint64_t{1} << 53) + 1});
    doc["bytes"] = allBytes();
    doc[allBytes()] = "every byte as a key";
    for (const char* key : {"\"", "\\", "\n", "\xe9", "", "\x7f", "component", "version"}) doc[key] = key;
    doc["nested"] = array({JSONValue::makeObject(), JSONValue::makeArray(), array({array({true, false})}), JSONValue()});

    struct Writer {
        bool checkpoint, hex, pretty;
    };
    for (const Writer& w : std::vector<Writer>{{false, false, false}, {false, true, true}, {true, false, true},
                                              {true, true, false}}) {
        SCOPED_TRACE(std::to_string(w.checkpoint) + std::to_string(w.hex) + std::to_string(w.pretty));
        zt::JSONStreamWriter plain(w.hex, w.pretty);
        zt::JSONCheckpointWriter checkpoint(w.hex, w.pretty);
        const std::string text = written(w.checkpoint ? checkpoint : plain, doc);
        const jsontest::Parsed back = parseStream(text);
        ASSERT_TRUE(back.ok) << back.errors;
        EXPECT_EQ(back.value, doc);
        EXPECT_EQ(back.value.at("doubles").at(10).kind(), JSONValue::kDouble);
    }
}

}  // namespace
