// Conversions of values, the readers over every word form and the byte-array object.
#include "ostrel/U64Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

using namespace ostrel::r0main;
using Words = std::vector<uint64_t>;

Words doubleWords(double x) {
    OstrelU64JsonWriter w;
    w.writeDouble(x);
    return w.words();
}

TEST(OstrelValue, ConversionsAnswerOrRefuseWithTheirTexts) {
    struct Case {
        const char* what;
        std::function<double()> convert;
        double expected;
        const char* error;  // or null
    };
    const Case cases[] = {
        {"asU64 of -1", [] { return double(OstrelValue::numberS64(-1).asU64()); }, 0,
         "Not implicitly converting negative integer to NumberU64."},
        {"asU64 of 1.0", [] { return double(OstrelValue::numberDouble(1.0).asU64()); }, 0,
         "Not implicitly converting NumberDouble to NumberU64."},
        {"asU64 of text", [] { return double(OstrelValue::string("1").asU64()); }, 0,
         "Not implicitly converting String to NumberU64."},
        {"asU64 of true", [] { return double(OstrelValue::boolean(true).asU64()); }, 1, nullptr},
        {"asDouble of true", [] { return OstrelValue::boolean(true).asDouble(); }, 1.0, nullptr},
        {"asDouble of -3", [] { return OstrelValue::numberS64(-3).asDouble(); }, -3.0, nullptr},
        {"asDouble of all ones", [] { return OstrelValue::numberU64(~uint64_t(0)).asDouble(); }, 18446744073709551616.0,
         nullptr},
        {"asDouble of Null", [] { return OstrelValue().asDouble(); }, 0, "Not implicitly converting Null to NumberDouble."},
        {"asByteArray of text", [] { return double(OstrelValue::string("ab").asByteArray().size()); }, 0,
         "Not implicitly converting String to ByteArray."},
        {"asByteArray cut to 2", [] { return double(OstrelValue::byteArray({1, 2, 3}).asByteArray(2).size()); }, 2,
         nullptr},
        {"asByteArray of words", [] { return double(OstrelValue::u64Array({7}).asByteArray().at(0)); }, 7, nullptr},
        {"words of a Boolean",
         [] {
             size_t n;
             OstrelValue::boolean(true).getU64JsonDataForObjectOrArray(n);
             return 0.0;
         },
         0, "getU64JsonDataForObjectOrArray() may only be called for Object, Array or Message."},
    };
    for (const Case& c : cases) {
        try {
            const double result = c.convert();
            EXPECT_EQ(c.error, nullptr) << c.what;
            EXPECT_EQ(result, c.expected) << c.what;
        } catch (const OstrelErrorTypeMismatch& error) {
            EXPECT_EQ(error.getErrorCode(), 0xEF10) << c.what;
            EXPECT_EQ(error.getMessage(), c.error ? c.error : "(no error expected)") << c.what;
        }
    }
}

TEST(OstrelValue, RawBytesByKind) {
    const std::string eight("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    uint64_t word;
    std::memcpy(&word, eight.data(), 8);
    EXPECT_EQ(OstrelValue::boolean(true).getRawBytes(), std::string(1, '\x01'));
    EXPECT_EQ(OstrelValue::numberU64(word).getRawBytes(), eight);
    EXPECT_EQ(OstrelValue::numberS64(static_cast<int64_t>(word)).getRawBytes(), eight);
    EXPECT_EQ(OstrelValue::numberDouble(1.0).getRawBytes().size(), 8u);
    EXPECT_EQ(OstrelValue::string("abc").getRawBytes(), "abc");
    EXPECT_EQ(OstrelValue::u64Array({word}).getRawBytes(), eight);
    EXPECT_EQ(OstrelValue().getRawBytes(), "");
    const uint64_t object[] = {0xB000000000000002ull, 0};
    EXPECT_EQ(OstrelValue::encoded(U64JSON_OBJECT, object, 2).getRawBytes(), "");
}

TEST(OstrelValue, NumbersWithADefault) {
    constexpr uint64_t kDefault = 77;
    struct Case {
        OstrelValue value;
        uint64_t expected;
    };
    const Case cases[] = {
        {OstrelValue(), 0},
        {OstrelValue::boolean(true), 1},
        {OstrelValue::numberS64(-1), ~uint64_t(0)},
        {OstrelValue::numberDouble(2.5), 3},
        {OstrelValue::numberDouble(-0.7), kDefault},
        {OstrelValue::numberDouble(std::nan("")), kDefault},
        {OstrelValue::numberDouble(18446744073709551616.0), kDefault},
        {OstrelValue::numberDouble(9223372036854775808.0), uint64_t(1) << 63},
        {OstrelValue::string("0x10"), 16},
        {OstrelValue::string("010 "), 8},
        {OstrelValue::string("1.5e1"), 15},
        {OstrelValue::string("1.5x"), kDefault},
        {OstrelValue::string("12abc"), kDefault},
        {OstrelValue::string(""), kDefault},
        {OstrelValue::string("99999999999999999999"), kDefault},
        {OstrelValue::byteArray({}), 0},
        {OstrelValue::byteArray({1, 2}), 0x0201},
        {OstrelValue::byteArray(std::vector<uint8_t>(9, 1)), kDefault},
        {OstrelValue::u64Array({42}), 42},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.asU64OrDefault(kDefault), c.expected) << c.value.getTypeName() << " " << c.value.toString();
        EXPECT_EQ(c.value.getAsU64(kDefault), c.expected) << "the older name answers the same";
    }
}

TEST(OstrelValue, ReadersOverEveryWordForm) {
    enum Reader { Double, Int64, Bytes, U64s };
    struct Case {
        const char* what;
        Words words;
        Reader reader;
        double number;             // Double and Int64
        std::vector<uint8_t> bytes;  // Bytes; U64s compares them as words
        const char* error;
    };
    const Words threeBytes = [] {
        OstrelU64JsonWriter w;
        const uint8_t b[] = {1, 2, 3};
        w.writeByteArray(b, 3);
        return w.words();
    }();
    const Case cases[] = {
        {"inline top nibble 15 as double", {~uint64_t(0)}, Double, 18446744073709551616.0, {}, nullptr},
        {"inline negative as double", {0x1FFFFFFFFFFFFFFEull}, Double, -2.0, {}, nullptr},
        {"0xC1 as double", {0xC100000000000000ull, static_cast<uint64_t>(-5)}, Double, -5.0, {}, nullptr},
        {"false as double", {0xCE00000000000000ull}, Double, 0.0, {}, nullptr},
        {"text as double", {0x2000000000000000ull}, Double, 0, {}, "Cannot convert non-numeric type to double."},
        {"inline top nibble 15 as signed", {~uint64_t(0)}, Int64, 0, {},
         "Cannot convert non-numeric type or high positive number to NumberS64."},
        {"inline negative as signed", {0x1FFFFFFFFFFFFFFEull}, Int64, -2.0, {}, nullptr},
        {"true as signed", {0xCF00000000000000ull}, Int64, 1.0, {}, nullptr},
        {"2^63 as signed", doubleWords(9223372036854775808.0), Int64, 0, {},
         "Double out of range when converting to NumberS64."},
        {"-2^63 as signed", doubleWords(-9223372036854775808.0), Int64, -9223372036854775808.0, {}, nullptr},
        {"-2.9 truncated", doubleWords(-2.9), Int64, -2.0, {}, nullptr},
        {"Null as signed", {0xCD00000000000000ull}, Int64, 0, {},
         "Cannot convert non-numeric type or high positive number to NumberS64."},
        {"byte-array object", threeBytes, Bytes, 0, {1, 2, 3}, nullptr},
        {"0xCB bytes", {0xCB00000000000002ull, 0x0605}, Bytes, 0, {5, 6}, nullptr},
        {"word array as bytes", {0x8000000000000001ull, 0x0201}, Bytes, 0, {1, 2, 0, 0, 0, 0, 0, 0}, nullptr},
        {"number array as bytes", {0xA000000000000003ull, 1, 0x0403}, Bytes, 0, {3, 4, 0, 0, 0, 0, 0, 0}, nullptr},
        {"text as bytes", {0x2000000000000000ull}, Bytes, 0, {}, "Expected ByteArray but got String."},
        {"bytes beyond the data", {0xCB00000000000009ull, 0}, Bytes, 0, {}, "Out of data."},
        {"unaligned byte-array object as words", threeBytes, U64s, 0, {},
         "Expecting array of uint64_t and got ByteArray with unaligned size."},
        {"aligned 0xCB as words", {0xCB00000000000008ull, 0x0807060504030201ull}, U64s, 0, {1, 2, 3, 4, 5, 6, 7, 8},
         nullptr},
        {"array with a text as words", {0xA000000000000003ull, 1, 0x2000000000000000ull}, U64s, 0, {},
         "Cannot convert non-numeric type to Number."},
        {"Null as words", {0xCD00000000000000ull}, U64s, 0, {}, "Expected an array of uint64_t but got Null."},
    };
    for (const Case& c : cases) {
        OstrelU64JsonReader reader(c.words.data(), c.words.data() + c.words.size());
        try {
            switch (c.reader) {
            case Double: EXPECT_EQ(reader.readDouble(), c.number) << c.what; break;
            case Int64: EXPECT_EQ(static_cast<double>(reader.readInt64()), c.number) << c.what; break;
            case Bytes: EXPECT_EQ(reader.readByteArray(), c.bytes) << c.what; break;
            case U64s: {
                const Words words = reader.readU64Array();
                const uint8_t* b = reinterpret_cast<const uint8_t*>(words.data());
                EXPECT_EQ(std::vector<uint8_t>(b, b + words.size() * 8), c.bytes) << c.what;
                break;
            }
            }
            EXPECT_EQ(c.error, nullptr) << c.what;
            EXPECT_EQ(reader.position(), c.words.data() + c.words.size()) << c.what;
        } catch (const OstrelErrorException& error) {
            EXPECT_EQ(error.getMessage(), c.error ? c.error : "(no error expected)") << c.what;
            EXPECT_EQ(reader.position(), c.words.data()) << c.what << ": put back to the value";
        }
    }
}

TEST(OstrelValue, WritersAndTheByteArrayObject) {
    struct Case {
        const char* what;
        std::function<void(OstrelU64JsonWriter&)> write;
        Words words;
    };
    const Case cases[] = {
        {"2^60 takes two words", [](auto& w) { w.writeInt64(int64_t(1) << 60); },
         {0xC100000000000000ull, uint64_t(1) << 60}},
        {"-2^60 takes one", [](auto& w) { w.writeInt64(-(int64_t(1) << 60)); }, {0x1000000000000000ull}},
        {"2^60-1 takes one", [](auto& w) { w.writeInt64((int64_t(1) << 60) - 1); }, {0x0FFFFFFFFFFFFFFFull}},
        {"true", [](auto& w) { w.writeBool(true); }, {0xCF00000000000000ull}},
        {"1.0", [](auto& w) { w.writeDouble(1.0); }, {0xCA00000000000000ull, 0x3FF0000000000000ull}},
        {"C text", [](auto& w) { w.writeCString("ab"); }, {0x2000000000626102ull}},
        {"three bytes", [](auto& w) {
             const uint8_t b[] = {1, 2, 3};
             w.writeByteArray(b, 3);
         },
         {0xB000000000000006ull, 1, 0x20006138755F5F05ull, 0x8000000000000002ull, 0xCB00000000000003ull, 0x030201}},
        {"a double value goes through asDouble", [](auto& w) { w.writeValue(OstrelValue::numberDouble(-1.0)); },
         {0xCA00000000000000ull, 0xBFF0000000000000ull}},
    };
    for (const Case& c : cases) {
        OstrelU64JsonWriter writer;
        c.write(writer);
        EXPECT_EQ(writer.words(), c.words) << c.what;
    }

    // The three bytes read back as a value, whatever kind the reader is asked to fill.
    OstrelU64JsonWriter writer;
    const uint8_t b[] = {1, 2, 3};
    writer.writeByteArray(b, 3);
    OstrelU64JsonReader reader(writer.words().data(), writer.words().data() + writer.size());
    OstrelValue value;
    value.setU64JsonDataForObjectOrArray(reader);
    EXPECT_EQ(value.getKind(), U64JSON_BYTE_ARRAY);
    EXPECT_EQ(value.asByteArray(), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(reader.position(), writer.words().data() + writer.size());

    const Words object = {0xB000000000000004ull, 1, 0x2000000000006101ull, 5};
    OstrelU64JsonReader objectReader(object.data(), object.data() + object.size());
    value.setU64JsonDataForObjectOrArray(objectReader);
    EXPECT_EQ(value.getKind(), U64JSON_OBJECT);
    size_t count = 0;
    EXPECT_EQ(Words(value.getU64JsonDataForObjectOrArray(count), value.getU64JsonDataForObjectOrArray(count) + 4),
              object);
    EXPECT_EQ(count, 4u);

    EXPECT_EQ(getU64JsonType(0xF000000000000000ull), U64JSON_NUMBER_U64);
    EXPECT_EQ(getU64JsonType(0xE000000000000003ull), U64JSON_MESSAGE);
    try {
        getU64JsonType(0xD000000000000001ull);
        ADD_FAILURE() << "MSB4";
    } catch (const OstrelErrorU64JsonEncodingError& error) {
        EXPECT_EQ(error.getMessage(), "Invalid MSB4 in uint64_t 0xD000000000000001.");
    }
    try {
        getU64JsonType(0xC200000000000000ull);
        ADD_FAILURE() << "MSB8";
    } catch (const OstrelErrorU64JsonEncodingError& error) {
        EXPECT_EQ(error.getMessage(), "Invalid MSB8 in uint64_t 0xC200000000000000.");
    }
}

}  // namespace
