#pragma once
// One decoded U64JSON value: its kind, a number word and a byte string.

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::r0main {

class OstrelU64JsonReader;

enum U64JsonValueType : int32_t {
    U64JSON_NULL = 0,
    U64JSON_BOOLEAN = 1,
    U64JSON_NUMBER_U64 = 2,
    U64JSON_NUMBER_S64 = 3,
    U64JSON_NUMBER_DOUBLE = 4,
    U64JSON_STRING = 5,
    U64JSON_BYTE_ARRAY = 6,
    U64JSON_U64_ARRAY = 7,
    U64JSON_ARRAY = 8,
    U64JSON_OBJECT = 9,
    U64JSON_MESSAGE = 10,
};

// "Null" ... "Message"; "(invalid type)" for any other code.
const char* getU64JsonTypeName(int32_t kind);

class OstrelValue {
public:
    OstrelValue() = default;
    static OstrelValue boolean(bool value) { return OstrelValue(U64JSON_BOOLEAN, value ? 1 : 0); }
    static OstrelValue numberU64(uint64_t value) { return OstrelValue(U64JSON_NUMBER_U64, value); }
    static OstrelValue numberS64(int64_t value) { return OstrelValue(U64JSON_NUMBER_S64, static_cast<uint64_t>(value)); }
    static OstrelValue numberDouble(double value);
    static OstrelValue string(std::string text) { return OstrelValue(U64JSON_STRING, 0, std::move(text)); }
    static OstrelValue byteArray(const std::vector<uint8_t>& bytes);
    static OstrelValue u64Array(const std::vector<uint64_t>& words);
    // Array, Object or Message: the complete encoded words.
    static OstrelValue encoded(int32_t kind, const uint64_t* words, size_t count);

    int32_t getKind() const { return kind_; }
    uint64_t getNumber() const { return number_; }
    const std::string& getData() const { return data_; }
    const char* getTypeName() const { return getU64JsonTypeName(kind_); }

    // Conversions refuse other kinds with OstrelErrorTypeMismatch; the value is unchanged.
    std::string asString() const;
    uint64_t asNumberU64() const;
    double asNumberDouble() const;
    uint64_t asU64() const { return asNumberU64(); }
    double asDouble() const { return asNumberDouble(); }
    std::vector<uint64_t> asU64Array() const;
    // ByteArray or U64Array, cut to `maxLength` bytes.
    std::vector<uint8_t> asByteArray(size_t maxLength = ~size_t(0)) const;
    // Lenient readings that never raise: what cannot be read gives `defaultValue`.
    uint64_t asU64OrDefault(uint64_t defaultValue = 0) const;
    uint64_t getAsU64(uint64_t defaultValue = 0) const { return asU64OrDefault(defaultValue); }
    bool getAsBool(bool defaultValue = false) const;
    // Display text: numbers in hexadecimal, strings as they are, containers as annotated JSON.
    std::string toString() const;
    // Array, Object or Message only.
    const uint64_t* getU64JsonDataForObjectOrArray(size_t& count) const;
    // The bytes a value holds: a Boolean's one byte, a number's eight, a text's or an array's
    // own; nothing for the other kinds.
    std::string getRawBytes() const;
    // Whatever value the reader stands at, of any kind; the reader moves past it.
    void setU64JsonDataForObjectOrArray(OstrelU64JsonReader& reader);

    bool operator==(const OstrelValue& other) const {
        return kind_ == other.kind_ && number_ == other.number_ && data_ == other.data_;
    }

private:
    OstrelValue(int32_t kind, uint64_t number, std::string data = {})
        : kind_(kind), number_(number), data_(std::move(data)) {}

    int32_t kind_ = U64JSON_NULL;
    uint64_t number_ = 0;
    std::string data_;
};

} // namespace ostrel::r0main
