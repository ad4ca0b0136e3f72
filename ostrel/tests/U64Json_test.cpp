// U64JSON values, their conversions, the error texts and the message layouts.
#include "ostrel/OstrelMessage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace ostrel::r0main;
using Words = std::vector<uint64_t>;

TEST(U64Json, TypeNamesByCode) {
    const char* const names[] = {"Null",     "Boolean", "NumberU64", "NumberS64", "NumberDouble", "String",
                                 "ByteArray", "U64Array", "Array",     "Object",    "Message"};
    for (int32_t kind = 0; kind <= 10; ++kind)
        EXPECT_STREQ(getU64JsonTypeName(kind), names[kind]);
    EXPECT_STREQ(getU64JsonTypeName(11), "(invalid type)");
    EXPECT_STREQ(getU64JsonTypeName(-1), "(invalid type)");
}

TEST(U64Json, ConversionsRefuseOtherKindsWithTheirTexts) {
    struct Case {
        OstrelValue value;
        bool toString;  // else to U64Array
        const char* error;
    };
    const Case cases[] = {
        {OstrelValue::numberU64(1), true, "Not implicitly converting NumberU64 to String."},
        {OstrelValue(), true, "Not implicitly converting Null to String."},
        {OstrelValue::byteArray({1, 2, 3}), false,
         "Not implicitly converting ByteArray which is not a multiple of 8 to U64Array."},
        {OstrelValue::string("x"), false, "Not implicitly converting String to U64Array."},
        {OstrelValue::numberU64(1), false, "Not implicitly converting NumberU64 to U64Array."},
    };
    for (const Case& c : cases) {
        try {
            if (c.toString)
                c.value.asString();
            else
                c.value.asU64Array();
            ADD_FAILURE() << c.error;
        } catch (const OstrelErrorTypeMismatch& error) {
            EXPECT_EQ(error.getErrorCode(), E_type_mismatch);
            EXPECT_EQ(error.getMessage(), c.error);
        }
    }
    EXPECT_EQ(OstrelValue::byteArray({1, 0, 0, 0, 0, 0, 0, 0}).asU64Array(), Words{1});
    EXPECT_EQ(OstrelValue::u64Array({5, 6}).asU64Array(), (Words{5, 6}));
}

TEST(U64Json, ErrorCodeNamesAndExceptionTexts) {
    EXPECT_EQ(getOstrelErrorCodeText(0xE15A), "(unknown error code 0xe15a)");
    EXPECT_EQ(getOstrelErrorCodeText(-5), "(unknown error code -0x0005)");
    EXPECT_EQ(getOstrelErrorCodeText(-176), "E_u64json_encoding_error");
    EXPECT_STREQ(getOstrelErrorCodeName(0xE15A), "(unknown error code)");
    EXPECT_STREQ(getOstrelErrorCodeName(E_simulation_running), "E_simulation_running");

    struct Case {
        std::unique_ptr<OstrelErrorException> error;
        const char* what;
        const char* description;
    };
    Case cases[3];
    cases[0] = {std::make_unique<OstrelErrorException>(E_ok), "OstrelErrorException(errorCode=E_ok)", "E_ok"};
    cases[1] = {std::make_unique<OstrelErrorException>(0xE1AB),
                "OstrelErrorException(errorCode=(unknown error code 0xe1ab))", "(unknown error code 0xe1ab)"};
    cases[2] = {std::make_unique<OstrelErrorUnknownMember>("si\"ze"),
                "OstrelErrorUnknownMember(errorCode=E_unknown_member, message=Unknown object member., "
                "data={name:\"si\\\"ze\"})",
                "E_unknown_member: Unknown object member. (data={name:\"si\\\"ze\"})"};
    for (const Case& c : cases) {
        EXPECT_STREQ(c.error->what(), c.what);
        EXPECT_EQ(c.error->toString(), c.description);
    }

    OstrelErrorExceptionString changed(E_data_size_error, "first");
    const char* first = changed.what();
    changed.setMessage("second");
    EXPECT_EQ(changed.what(), first) << "kept from the first call";
    EXPECT_STREQ(first, "OstrelErrorExceptionString(errorCode=E_data_size_error, message=first)");
    EXPECT_EQ(changed.toString(), "E_data_size_error: second");
}

TEST(U64Json, WordEncodings) {
    struct Case {
        const char* what;
        std::function<void(OstrelU64JsonWriter&)> write;
        Words words;
    };
    const Case cases[] = {
        {"empty string", [](auto& w) { w.writeString(""); }, {0x2000000000000000ull}},
        {"instId", [](auto& w) { w.writeString("instId"); }, {0x20644974736E6906ull}},
        {"7 letters", [](auto& w) { w.writeString("abcdefg"); }, {0x6766656463626107ull}},
        {"control at 7th", [](auto& w) { w.writeString(std::string("abcdef\x01", 7)); },
         {0xCC00000000000007ull, 0x0001666564636261ull}},
        {"2^60-1", [](auto& w) { w.writeNumberU64((uint64_t(1) << 60) - 1); }, {(uint64_t(1) << 60) - 1}},
        {"2^60", [](auto& w) { w.writeNumberU64(uint64_t(1) << 60); }, {0xC000000000000000ull, uint64_t(1) << 60}},
        {"all ones", [](auto& w) { w.writeNumberU64(~uint64_t(0)); }, {~uint64_t(0)}},
        {"-1", [](auto& w) { w.writeNumberS64(-1); }, {0x1FFFFFFFFFFFFFFFull}},
        {"empty bytes", [](auto& w) { w.writeByteArray(nullptr, 0); },
         {0xB000000000000005ull, 1, 0x20006138755F5F05ull, 0x8000000000000001ull, 0xCB00000000000000ull}},
    };
    for (const Case& c : cases) {
        OstrelU64JsonWriter writer;
        c.write(writer);
        EXPECT_EQ(writer.words(), c.words) << c.what;
    }
    EXPECT_EQ(makeU64JsonKey("value").words[0], 0x200065756C617605ull);

    // Reserved forms size like their tag, from the low 56 bits, so readers can skip them.
    struct Size {
        uint64_t word;
        size_t size;
    } sizes[] = {{0x9000000000000009ull, 3}, {0x9000000000000000ull, 1}, {0x8100000000000002ull, 3},
                 {0xA100000000000004ull, 4}, {0xB300000000000002ull, 2}};
    for (const Size& c : sizes)
        EXPECT_EQ(getU64JsonValueSize(&c.word), c.size) << std::hex << c.word;
    const uint64_t msb4 = 0xD000000000000000ull;
    EXPECT_THROW(getU64JsonValueSize(&msb4), OstrelErrorU64JsonEncodingError);
}

TEST(U64Json, ValuesReadBackAsWritten) {
    const OstrelValue values[] = {OstrelValue(),
                                  OstrelValue::boolean(true),
                                  OstrelValue::numberU64(uint64_t(1) << 62),
                                  OstrelValue::numberS64(-(int64_t(1) << 61)),
                                  OstrelValue::numberDouble(2.5),
                                  OstrelValue::string(std::string(300, 'x')),
                                  OstrelValue::byteArray({1, 2, 3}),
                                  OstrelValue::u64Array({9, 8})};
    for (const OstrelValue& value : values) {
        OstrelU64JsonWriter writer;
        writer.writeValue(value);
        OstrelU64JsonReader reader(writer.words().data(), writer.words().data() + writer.size());
        EXPECT_EQ(reader.readValue(), value) << value.getTypeName();
        EXPECT_EQ(reader.position(), writer.words().data() + writer.size());
    }
    // A non-negative NumberS64 is the same word as the NumberU64.
    OstrelU64JsonWriter writer;
    writer.writeNumberS64(5);
    EXPECT_EQ(getU64JsonValueType(writer.words()[0]), U64JSON_NUMBER_U64);
}

TEST(U64Json, NumbersReadInTheirTargetTypes) {
    auto doubleWords = [](double x) {
        OstrelU64JsonWriter w;
        w.writeNumberDouble(x);
        return w.words();
    };
    struct Case {
        Words words;
        bool asSigned;
        uint64_t expected;  // the result's bits
        const char* error;  // or null
    };
    const Case cases[] = {
        {{0x1FFFFFFFFFFFFFFFull}, true, ~uint64_t(0), nullptr},
        {{0x1000000000000000ull}, true, static_cast<uint64_t>(-(int64_t(1) << 60)), nullptr},
        {{~uint64_t(0)}, false, ~uint64_t(0), nullptr},
        {{~uint64_t(0)}, true, 0, "Cannot convert non-numeric type or high positive number to NumberS64."},
        {{0xC000000000000000ull, uint64_t(1) << 63}, true, 0, "Cannot convert high positive number to NumberS64."},
        {doubleWords(18446744073709551616.0), false, 0, "Double out of range when converting to NumberU64."},
        {doubleWords(18446744073709549568.0), false, 18446744073709549568ull, nullptr},
        {{0xCF00000000000000ull}, false, 1, nullptr},
        {{0x2000000000000000ull}, false, 0, "Cannot convert non-numeric type to Number."},
    };
    for (const Case& c : cases) {
        OstrelU64JsonReader reader(c.words.data(), c.words.data() + c.words.size());
        try {
            const uint64_t bits = c.asSigned ? static_cast<uint64_t>(reader.readInt64()) : reader.readUint64();
            EXPECT_EQ(c.error, nullptr) << c.error;
            EXPECT_EQ(bits, c.expected);
            EXPECT_EQ(reader.position(), c.words.data() + c.words.size());
        } catch (const OstrelErrorTypeMismatch& error) {
            EXPECT_STREQ(error.getMessage().c_str(), c.error ? c.error : "(no error expected)");
            EXPECT_EQ(reader.position(), c.words.data());
        }
    }
}

TEST(U64Json, ReadersRefuseWhatIsNotThere) {
    struct Case {
        Words words;
        std::function<void(OstrelU64JsonReader&)> read;
        int32_t code;
        const char* message;
    };
    const Case cases[] = {
        {{}, [](auto& r) { r.readUint64(); }, E_u64json_encoding_error, "Out of data."},
        {{0xC000000000000000ull}, [](auto& r) { r.readUint64(); }, E_u64json_encoding_error, "Out of data."},
        {{0x2000000000000009ull}, [](auto& r) { r.readString(); }, E_u64json_encoding_error, "Out of data."},
        {{0x1FFFFFFFFFFFFFFFull}, [](auto& r) { r.readUint64(); }, E_type_mismatch,
         "Cannot convert negative number to NumberU64."},
        {{2}, [](auto& r) { r.readBool(); }, E_type_mismatch, "Cannot convert value to bool."},
        {{0xC500000000000000ull}, [](auto& r) { r.skipValue(); }, E_u64json_encoding_error,
         "Invalid MSB8 in uint64_t 0xC500000000000000."},
        {{0xB000000000000009ull, 0}, [](auto& r) { r.openObject(); }, E_u64json_encoding_error,
         "Object length exceeds data length."},
    };
    for (const Case& c : cases) {
        OstrelU64JsonReader reader(c.words.data(), c.words.data() + c.words.size());
        try {
            c.read(reader);
            ADD_FAILURE() << c.message;
        } catch (const OstrelErrorException& error) {
            EXPECT_EQ(error.getErrorCode(), c.code) << c.message;
            EXPECT_EQ(error.getMessage(), c.message);
            EXPECT_EQ(reader.position(), c.words.data()) << c.message;
        }
    }
}

// A container or message whose length cannot hold its header is refused wherever it is met,
// so that no loop over values stands still on it.
TEST(U64Json, LengthsTooShortForTheirHeaderAreRefused) {
    for (const uint64_t header : {0xB000000000000000ull, 0xB000000000000001ull, 0xA000000000000000ull,
                                  0xA000000000000001ull, 0xE000000000000000ull}) {
        SCOPED_TRACE(header);
        char text[64];
        std::snprintf(text, sizeof text, "Invalid length in uint64_t 0x%llX.", static_cast<unsigned long long>(header));
        const Words alone = {header, 0};
        OstrelU64JsonReader reader(alone.data(), alone.data() + alone.size());
        try {
            reader.skipValue();
            ADD_FAILURE() << "skipped";
        } catch (const OstrelErrorException& error) {
            EXPECT_EQ(error.getErrorCode(), E_u64json_encoding_error);
            EXPECT_EQ(error.getMessage(), text);
        }
        // As a member name of an object searched by name: a lookup that used to loop for ever.
        const Words object = {0xB000000000000006ull, 1, header, 0, 5, 0};
        OstrelU64JsonReader outer(object.data(), object.data() + object.size());
        OstrelU64JsonObjectReader members = outer.openObject();
        EXPECT_THROW(members.findMember(makeU64JsonKey("name")), OstrelErrorU64JsonEncodingError);
        EXPECT_THROW(members.hasMember("name"), OstrelErrorException);
    }
}

TEST(U64Json, TheSmallestRequestAndItsMalformedCousins) {
    OstrelU64JsonWriter buffer;
    { OstrelU64JsonRequestWriter request(buffer, "x", 5); }
    const Words expected{0xE120000000000008ull, 0, 5, 0x2000000000007801ull, 0xB000000000000004ull, 1,
                         0x20644974736E6906ull, 5};
    EXPECT_EQ(buffer.words(), expected);
    OstrelU64JsonRequestReader reader(buffer.words().data(), buffer.size());
    EXPECT_EQ(reader.getMethod(), "x");
    EXPECT_TRUE(reader.isNotification());

    const Words malformed[] = {
        {0xE020000000000003ull, 1, 5},
        {0xE020000000000005ull, 1, 5, 0x2000000000007801ull, 0},  // no params object after the method
        {0xE020000000000009ull, 1, 5, 0x2000000000007801ull, 0xB000000000000002ull, 0},  // longer than sent
    };
    for (const Words& words : malformed) {
        try {
            OstrelU64JsonRequestReader request(words.data(), words.size());
            ADD_FAILURE() << words.size();
        } catch (const OstrelErrorException& error) {
            EXPECT_EQ(error.getErrorCode(), E_malformatted_request);
            EXPECT_EQ(error.getMessage(),
                      "Received malformatted request. Expecting optional id (NumberU64), mandatory method (String), "
                      "optional params (Object).");
        }
    }
}

TEST(U64Json, ErrorResponsesCarryTheSignedCode) {
    OstrelU64JsonWriter buffer;
    {
        OstrelU64JsonRequestWriter request(buffer, "m", 2);
        request.setNoResponse(false);
    }
    buffer.words()[1] = (uint64_t(3) << 32) | 7;
    OstrelU64JsonRequestReader request(buffer.words().data(), buffer.size());
    request.setErrorResponse(E_malformatted_request, "bad");
    const Words response = request.finishResponse();
    EXPECT_EQ(response[1], (uint64_t(3) << 32) | 7);
    EXPECT_EQ(response[2], 3u);
    EXPECT_EQ(response[3], 0xFFFFFFFFFFFFFF4Full);

    OstrelPendingRequest pending("m", 2);
    pending.setResponse(response.data(), response.size());
    EXPECT_EQ(pending.getErrorCode(), E_malformatted_request);
    EXPECT_EQ(pending.getErrorMessage(), "bad");
    EXPECT_THROW(pending.getResult(), OstrelInternalError);
}

} // namespace
