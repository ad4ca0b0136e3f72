// JSON text to U64JSON words and back: the relaxed forms, escape objects, messages, every error
// text, the five output formats and the nesting limit.
#include "ostrel/OstrelJson.h"
#include "ostrel/OstrelMessage.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace ostrel::r0main;
using Words = std::vector<uint64_t>;

Words parse(const std::string& text) {
    OstrelU64JsonWriter writer;
    jsonToU64Json(text, writer);
    return writer.words();
}

std::string parseError(const std::string& text) {
    try {
        parse(text);
    } catch (const OstrelErrorJsonParseError& error) {
        EXPECT_EQ(error.getErrorCode(), E_json_parse_error);
        return error.getMessage();
    }
    return "(no error)";
}

std::string text(const Words& words, int format) { return u64JsonToJsonString(words.data(), words.size(), format); }

OstrelValue read(const Words& words) {
    OstrelU64JsonReader reader(words.data(), words.data() + words.size());
    return reader.readValue();
}

TEST(OstrelJson, ValuesInTheirEncodings) {
    struct Case {
        const char* json;
        Words words;
    } cases[] = {
        {"[1,2,3]", {0x8000000000000003, 1, 2, 3}},
        {"[ 1, 0x10, 010]", {0x8000000000000003, 1, 16, 8}},
        {"[1,]", {0x8000000000000001, 1}},
        {"[]", {0xA000000000000002, 0}},
        {"[1,-2]", {0xA000000000000004, 2, 1, 0x1FFFFFFFFFFFFFFE}},
        {"[1 ,2]", {0xA000000000000004, 2, 1, 2}},
        {"{a:1,}", {0xB000000000000004, 1, 0x2000000000006101, 1}},
        {"{x:'y'}", {0xB000000000000004, 1, 0x2000000000007801, 0x2000000000007901}},
        {"{\"__OstrelU64H\":1,\"__Ostrel64L\":2}", {0x100000002}},
        {"{ __OstrelS64H : 4294967295 , \"__Ostrel64L\":4294967295 }", {0x1FFFFFFFFFFFFFFF}},
        {"-9223372036854775808", {0xC100000000000000, 0x8000000000000000}},
        {"18446744073709551615", {0xFFFFFFFFFFFFFFFF}},
        {"0x10", {16}},
        {"010", {8}},
        {"null", {0xCD00000000000000}},
        {"true", {0xCF00000000000000}},
        {" false ", {0xCE00000000000000}},
        {"'\\u00e9'", {0x2000000000A9C302}},
        {"\"\\u20ac\"", {0x20000000AC82E203}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.json), c.words) << c.json;
    EXPECT_EQ(read(parse("{\"__OstrelU64H\":1}")).getKind(), U64JSON_OBJECT) << "one half alone is an object";
    EXPECT_EQ(read(parse("{\"__OstrelU64H\":1,\"__OstrelU64H\":1,\"__Ostrel64L\":2}")).getKind(), U64JSON_OBJECT);
    const Words real = parse("1.5e3");
    EXPECT_EQ(read(real).asNumberDouble(), 1500.0);
    EXPECT_EQ(read(parse("0x1p4")).asNumberDouble(), 16.0);
}

TEST(OstrelJson, ErrorTexts) {
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {"", "unexpected end of string or missing JSON value"},
        {"[1, ]", "syntax error at ']', expected JSON value"},
        {"{'x':1}", "unexpected char in object at ''x':1}', expected member name"},
        {"{x 1}", "syntax error in object: expected colon after member name at '1}'"},
        {"{x:1 y}", "syntax error in object: expected , or } after value at 'y}'"},
        {"[1 2]", "syntax error in array: expected , or ] after value at '2]'"},
        {"-9223372036854775809", "integer value out of range at '-9223372036854775809' (must be representable as "
                                 "uint64_t or int64_t)"},
        {"18446744073709551616", "integer value out of range at '18446744073709551616' (must be representable as "
                                 "uint64_t or int64_t)"},
        {"1e400", "floating point value out of range at '1e400' (must be representable as double)"},
        {"@", "syntax error at '@', expected JSON value"},
        {"'abc", "syntax error in string: missing closing quote (unexpected end of string)"},
        {"'\\u12zz'", "syntax error in string: syntax error in \\u espace '12zz'"},
        {"'\\u1", "syntax error in string: unexpected end of string in \\u espace"},
        {"'\\q'", "syntax error in string: unknown escape sequence '\\q'"},
        {"1 2", "unexpected text after end of JSON value ('2')"},
        // Looks like a message until its params are read exactly.
        {"{\"jsonrpc\":\"2.0\",\"method\":\"m\",\"params\":falsetId\":5}",
         "syntax error in object: expected , or } after value at 'tId\":5}'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseError(c.json), c.message) << c.json;
}

// The text form shows a length too short for its header as an encoding error; it never throws.
TEST(OstrelJson, ReservedContainersTooShortForTheirHeaderAreEncodingErrors) {
    for (const uint64_t header : {0xA500000000000000ull, 0xB500000000000001ull}) {
        const uint64_t words[] = {header, 8};
        std::string text;
        EXPECT_NO_THROW(text = u64JsonToJsonString(words, 2, JSON_ANNOTATED));
        EXPECT_NE(text.find("-encoding too long)"), std::string::npos) << text;
    }
}

TEST(OstrelJson, NestingBeyondTheLimitIsRefusedNotOverflowed) {
    const int depth = kMaxJsonNesting;
    EXPECT_NO_THROW(parse(std::string(depth, '[') + std::string(depth, ']')));
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_NE(parseError(deep).find("nesting deeper than 512 levels"), std::string::npos);
    EXPECT_NE(parseError([] {
                  std::string text;
                  for (int i = 0; i < 100000; ++i)
                      text += "{a:";
                  return text;
              }()).find("nesting deeper"), std::string::npos);

    // The writer has its own limit for words that never came from the reader.
    Words words;
    for (int i = 0; i < 600; ++i) {
        words.push_back(0xA000000000000000 | static_cast<uint64_t>(2 * (600 - i) + 1));
        words.push_back(1);
    }
    words.push_back(0xCD00000000000000);
    std::ostringstream out;
    EXPECT_EQ(u64JsonToJson(0, words.data(), words.size(), out), E_u64json_encoding_error);
    EXPECT_NE(out.str().find("(encoding error: nesting too deep)"), std::string::npos);
}

TEST(OstrelJson, JsonRpcObjectsBecomeMessages) {
    const Words request = parse("{\"jsonrpc\":\"2.0\",\"method\":\"m\",\"id\":7}");
    EXPECT_EQ(request, (Words{0xE020000000000008, 7, 0, 0x2000000000006D01, 0xB000000000000004, 1,
                              0x20644974736E6906, 0}));
    const Words notification = parse("{jsonrpc:'2.0',method:'m',params:{instId:5,x:[1]}}");
    EXPECT_EQ(notification[0] >> 56, 0xE1u);
    EXPECT_EQ(notification[2], 5u);
    EXPECT_EQ(text(notification, 0), "{\"jsonrpc\":\"2.0\",\"method\":\"m\",\"params\":{\"instId\":5,\"instId\":5,"
                                     "\"x\":[1]}}")
        << "a given instId follows the one the writer puts first";

    const Words result = parse("{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":null}");
    EXPECT_EQ(result, (Words{0xE220000000000005, 1, 0, 0,
                             0xCD00000000000000}));
    const Words id64 = parse("{\"jsonrpc\":\"2.0\",\"id\":{\"__OstrelU64H\":3,\"__Ostrel64L\":1},\"result\":5}");
    EXPECT_EQ(id64[1], 0x300000001u);
    EXPECT_EQ(id64[2], 3u);

    const Words error =
        parse("{\"jsonrpc\":\"2.0\",\"id\":2,\"error\":{\"code\":-177,\"message\":\"bad\",\"data\":{name:\"x\"}}}");
    EXPECT_EQ(error[3], 0xFFFFFFFFFFFFFF4Fu);
    EXPECT_EQ(text(error, 3), "{jsonrpc:\"2.0\", id:2, error:{code:-177 /*E_malformatted_request*/, "
                              "message:\"bad\", data:{name:\"x\"}}}");

    EXPECT_EQ(read(parse("{\"jsonrpc\":\"1.0\",\"method\":\"m\"}")).getKind(), U64JSON_OBJECT);
    EXPECT_EQ(read(parse("{\"jsonrpc\":\"2.0\",\"other\":1,\"method\":\"m\"}")).getKind(), U64JSON_OBJECT);
    EXPECT_EQ(read(parse("{\"jsonrpc\":\"2.0\",\"result\":1}")).getKind(), U64JSON_OBJECT) << "a response needs an id";
    EXPECT_THROW(parse("{\"jsonrpc\":\"2.0\",\"method\":\"m\",\"params\":[1]}"), OstrelErrorTypeMismatch);
    EXPECT_THROW(parse("{\"jsonrpc\":\"2.0\",\"id\":1,\"error\":{\"message\":\"x\"}}"), OstrelErrorUnknownMember);
}

TEST(OstrelJson, MessagesInEveryFormat) {
    OstrelU64JsonWriter buffer;
    {
        OstrelU64JsonRequestWriter request(buffer, "m", 5);
        request.setNoResponse(false);
    }
    buffer.words()[1] = 7;
    const Words request = buffer.words();
    EXPECT_EQ(text(request, 0), "{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"m\",\"params\":{\"instId\":5}}");
    EXPECT_EQ(text(request, 1), "{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"m\",\"params\":{\"instId\":5}}");
    EXPECT_EQ(text(request, 2), "{\n    \"jsonrpc\": \"2.0\",\n    \"id\": 7,\n    \"method\": \"m\",\n    "
                                "\"params\": {\n        \"instId\": 5\n    }\n}");
    EXPECT_EQ(text(request, 3), "{jsonrpc:\"2.0\", id:7, method:\"m\", params:{instId:5}}");
    EXPECT_EQ(text(request, 4), "{\n    jsonrpc: \"2.0\",\n    id: 7,\n    method: \"m\",\n    params: {\n"
                                "        instId: 5\n    }\n}");
    Words notification = request;
    notification[0] = (notification[0] & ~(uint64_t(0xFF) << 56)) | (uint64_t(0xE1) << 56);
    EXPECT_EQ(text(notification, 0), "{\"jsonrpc\":\"2.0\",\"method\":\"m\",\"params\":{\"instId\":5}}");

    OstrelU64JsonWriter answer;
    startResponse(answer, 0x300000001, 3);
    answer.words().resize(4);
    answer.writeNumberU64(255);
    finishMessage(answer, 0, message::kResponse);
    EXPECT_EQ(text(answer.words(), 0), "{\"jsonrpc\":\"2.0\",\"id\":12884901889,\"result\":255}");
    EXPECT_EQ(text(answer.words(), 1),
              "{\"jsonrpc\":\"2.0\",\"id\":{\"__OstrelU64H\":3,\"__Ostrel64L\":1},\"result\":255}");
    EXPECT_EQ(text(answer.words(), 3), "{jsonrpc:\"2.0\", id:12884901889 /*0x300000001u*/, result:255 /*0xffu*/}");
    // Read back, each text gives the same words.
    for (int format : {0, 1})
        EXPECT_EQ(parse(text(answer.words(), format)), answer.words()) << format;
}

TEST(OstrelJson, NumbersStringsAndOddFormsAsText) {
    struct Case {
        Words words;
        int format;
        const char* text;
    } cases[] = {
        {{0x1FFFFFFFFFFFFFFF}, 3, "-1 /*0xffffffffffffffff*/"},
        {{9}, 3, "9"},
        {{0x1FFFFFFFFFFFFFFF}, 1, "-1"},
        {{0xC100000000000000, 0x8000000000000000}, 1, "{\"__OstrelS64H\":2147483648,\"__Ostrel64L\":0}"},
        {{0x0000000100000000}, 1, "{\"__OstrelU64H\":1,\"__Ostrel64L\":0}"},
        {{0x2000000000A9C302}, 0, "\"\\u00c3\\u00a9\""},
        {{0x8000000000000002, 1, 255}, 3, "[0x1, 0xff]"},
        {{0x8000000000000000}, 2, "[\n]"},
        {{0xCB00000000000002, 0xBBAA}, 3, "/*ByteArray[AA BB]*/{__u8a:[0xcb00000000000002, 0xbbaa]}"},
        {{0x8100000000000000}, 3, "[/*Reserved 0x81 enconding*/]"},
        {{0xB100000000000002, 0}, 0, "{}"},
        {{0x9000000000000001, 0}, 0, "[]"},
        {{0xC200000000000000}, 0, "(encoding error: unknown MSB8 in uint64_t 0xC200000000000000)"},
        {{0xD000000000000000}, 0, "(encoding error: unknown MSB4 in uint64_t 0xD000000000000000)"},
        {{0xA000000000000002, 1}, 0, "[(encoding error: no JSON data)"},
        {{0x2000000000000009}, 0, "(encoding error: string too long)"},
        {{0xA000000000000005, 1}, 0, "(encoding error: array/0xax-encoding too long)"},
        {{0xC000000000000000}, 0, "(encoding error: missing data for U64)"},
        {{0xCC00000000000009, 0}, 0, "(encoding error: missing data for string)"},
        {{1, 2}, 0, "1(encoding error: not all data consumed)"},
        {{0xE020000000000009, 0, 0}, 0, "(encoding error: message too long)"},
        {{0xE030000000000004, 0, 0, 0}, 0, "(encoding error: invalid jsonrpc version)"},
        {{0xE320000000000004, 0, 0, 0}, 0, "(encoding error: invalid message type)"},
        {{0xE220000000000006, 1, 0, 0, 0xCD00000000000000, 0xCD00000000000000}, 0,
         "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":null(encoding error: incorrect message size)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.words, c.format), c.text) << c.text;
    std::ostringstream out;
    const Words one{1};
    EXPECT_EQ(u64JsonToJson(9, one.data(), 1, out), E_u64json_encoding_error);
    EXPECT_EQ(out.str(), "(encoding error: invalid JSON format)");
    OstrelU64JsonWriter real;
    real.writeNumberDouble(0.1234567);
    EXPECT_EQ(text(real.words(), 0), "0.123457");
}

TEST(OstrelJson, MessagePrinters) {
    OstrelU64JsonWriter buffer;
    { OstrelU64JsonRequestWriter request(buffer, "x", 5); }
    std::ostringstream out;
    printMessageAsJson("P:", out, buffer.words().data(), buffer.size(), true);
    EXPECT_EQ(out.str(), "P:OstrelMessage: {\n    jsonrpc: \"2.0\",\n    method: \"x\",\n    params: {\n        "
                         "instId: 5\n    }\n}\nP:U64JSON: size=8, data=0xe120000000000008, 0x0, 0x5, "
                         "0x2000000000007801, 0xb000000000000004, 0x1, 0x20644974736e6906, 0x5\n");
    std::ostringstream none;
    printMessageWords("P:", none, nullptr, 0);
    EXPECT_EQ(none.str(), "P:U64JSON: (null)\n");
}

TEST(OstrelValue, LenientReadingsAndDisplayText) {
    struct U64Case {
        OstrelValue value;
        uint64_t expected;
    } u64Cases[] = {
        {OstrelValue(), 0},
        {OstrelValue::numberDouble(2.5), 3},
        {OstrelValue::numberDouble(-1.0), 99},
        {OstrelValue::string(" 0x10 "), 16},
        {OstrelValue::string("-1"), ~uint64_t(0)},
        {OstrelValue::string("1.5e1"), 15},
        {OstrelValue::string("12abc"), 99},
        {OstrelValue::string(""), 99},
        {OstrelValue::byteArray({0x01, 0x02}), 0x0201},
        {OstrelValue::byteArray(std::vector<uint8_t>(9, 1)), 99},
    };
    for (const U64Case& c : u64Cases)
        EXPECT_EQ(c.value.getAsU64(99), c.expected) << c.value.toString();

    EXPECT_FALSE(OstrelValue().getAsBool(true));
    EXPECT_TRUE(OstrelValue::string("enabled").getAsBool(false));
    EXPECT_TRUE(OstrelValue::string("maybe").getAsBool(true));
    EXPECT_FALSE(OstrelValue::string("maybe").getAsBool(false));
    const Words empty{0xA000000000000002, 0};
    const Words full{0xA000000000000003, 1, 1};
    EXPECT_FALSE(OstrelValue::encoded(U64JSON_ARRAY, empty.data(), empty.size()).getAsBool(true));
    EXPECT_TRUE(OstrelValue::encoded(U64JSON_ARRAY, full.data(), full.size()).getAsBool(false));

    EXPECT_EQ(OstrelValue::numberS64(-16).toString(), "-0x10");
    EXPECT_EQ(OstrelValue::numberU64(255).toString(), "0xff");
    EXPECT_EQ(OstrelValue::byteArray({0xAB, 0x01}).toString(), "AB 01");
    EXPECT_EQ(OstrelValue::u64Array({1}).toString(), "0000000000000001");
    EXPECT_EQ(OstrelValue::encoded(U64JSON_ARRAY, full.data(), full.size()).toString(), "[1]");
    EXPECT_EQ(OstrelValue::u64Array({0x0102}).asByteArray(1), (std::vector<uint8_t>{0x02}));
    EXPECT_THROW(OstrelValue::string("x").asByteArray(), OstrelErrorTypeMismatch);
}

} // namespace
