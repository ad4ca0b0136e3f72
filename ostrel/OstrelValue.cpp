#include "ostrel/OstrelValue.h"

#include "ostrel/OstrelErrors.h"
#include "ostrel/OstrelJson.h"
#include "ostrel/OstrelUtilities.h"
#include "ostrel/U64Json.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ostrel::r0main {

namespace {

const char* const kTypeNames[] = {"Null",   "Boolean",   "NumberU64", "NumberS64", "NumberDouble", "String",
                                  "ByteArray", "U64Array", "Array",     "Object",    "Message"};

std::string wordsAsBytes(const uint64_t* words, size_t count) {
    std::string bytes(count * 8, '\0');
    if (count)
        std::memcpy(bytes.data(), words, bytes.size());
    return bytes;
}

[[noreturn]] void refuse(const OstrelValue& value, const char* target) {
    throw OstrelErrorTypeMismatch(std::string("Not implicitly converting ") + value.getTypeName() + " to " + target +
                                  ".");
}

} // namespace

const char* getU64JsonTypeName(int32_t kind) {
    if (kind < 0 || kind > U64JSON_MESSAGE)
        return "(invalid type)";
    return kTypeNames[kind];
}

OstrelValue OstrelValue::numberDouble(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return OstrelValue(U64JSON_NUMBER_DOUBLE, bits);
}

OstrelValue OstrelValue::byteArray(const std::vector<uint8_t>& bytes) {
    return OstrelValue(U64JSON_BYTE_ARRAY, 0, std::string(bytes.begin(), bytes.end()));
}

OstrelValue OstrelValue::u64Array(const std::vector<uint64_t>& words) {
    return OstrelValue(U64JSON_U64_ARRAY, 0, wordsAsBytes(words.data(), words.size()));
}

OstrelValue OstrelValue::encoded(int32_t kind, const uint64_t* words, size_t count) {
    return OstrelValue(kind, 0, wordsAsBytes(words, count));
}

std::string OstrelValue::asString() const {
    if (kind_ != U64JSON_STRING)
        refuse(*this, "String");
    return data_;
}

uint64_t OstrelValue::asNumberU64() const {
    if (kind_ == U64JSON_BOOLEAN || kind_ == U64JSON_NUMBER_U64)
        return number_;
    if (kind_ == U64JSON_NUMBER_S64) {
        if (static_cast<int64_t>(number_) < 0)
            throw OstrelErrorTypeMismatch("Not implicitly converting negative integer to NumberU64.");
        return number_;
    }
    refuse(*this, "NumberU64");
}

double OstrelValue::asNumberDouble() const {
    switch (kind_) {
    case U64JSON_BOOLEAN:
    case U64JSON_NUMBER_S64: return static_cast<double>(static_cast<int64_t>(number_));
    case U64JSON_NUMBER_U64: return static_cast<double>(number_);
    case U64JSON_NUMBER_DOUBLE: {
        double value;
        std::memcpy(&value, &number_, sizeof(value));
        return value;
    }
    default: refuse(*this, "NumberDouble");
    }
}

std::vector<uint64_t> OstrelValue::asU64Array() const {
    if (kind_ == U64JSON_BYTE_ARRAY && data_.size() % 8 != 0)
        throw OstrelErrorTypeMismatch(std::string("Not implicitly converting ") + getTypeName() +
                                      " which is not a multiple of 8 to U64Array.");
    if (kind_ != U64JSON_U64_ARRAY && kind_ != U64JSON_BYTE_ARRAY)
        refuse(*this, "U64Array");
    std::vector<uint64_t> words(data_.size() / 8);
    if (!words.empty())
        std::memcpy(words.data(), data_.data(), words.size() * 8);
    return words;
}

std::vector<uint8_t> OstrelValue::asByteArray(size_t maxLength) const {
    if (kind_ != U64JSON_BYTE_ARRAY && kind_ != U64JSON_U64_ARRAY)
        refuse(*this, "ByteArray");
    const size_t length = std::min(maxLength, data_.size());
    return std::vector<uint8_t>(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(length));
}

namespace {

bool roundDouble(double real, uint64_t& out) {
    const double rounded = std::floor(real + 0.5);
    if (!(rounded >= 0.0 && rounded < 18446744073709551616.0))
        return false;
    out = static_cast<uint64_t>(rounded);
    return true;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool textAsU64(const std::string& text, uint64_t& out) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const uint64_t value = std::strtoull(begin, &end, 0);
    if (end != begin && *end && std::strchr(".eEpP", *end)) {
        errno = 0;
        const double real = std::strtod(begin, &end);
        if (end == begin || errno == ERANGE)
            return false;
        while (isBlank(*end))
            ++end;
        return *end == '\0' && roundDouble(real, out);
    }
    if (end == begin || errno == ERANGE)
        return false;
    while (isBlank(*end))
        ++end;
    if (*end != '\0')
        return false;
    out = value;
    return true;
}

} // namespace

uint64_t OstrelValue::asU64OrDefault(uint64_t defaultValue) const {
    uint64_t value = defaultValue;
    switch (kind_) {
    case U64JSON_NULL: return 0;
    case U64JSON_BOOLEAN:
    case U64JSON_NUMBER_U64:
    case U64JSON_NUMBER_S64: return number_;
    case U64JSON_NUMBER_DOUBLE: return roundDouble(asNumberDouble(), value) ? value : defaultValue;
    case U64JSON_STRING: return textAsU64(data_, value) ? value : defaultValue;
    case U64JSON_BYTE_ARRAY:
    case U64JSON_U64_ARRAY:
        if (data_.size() > 8)
            return defaultValue;
        value = 0;
        for (size_t i = data_.size(); i-- > 0;)
            value = (value << 8) | static_cast<uint8_t>(data_[i]);
        return value;
    default: return defaultValue;
    }
}

bool OstrelValue::getAsBool(bool defaultValue) const {
    switch (kind_) {
    case U64JSON_NULL: return false;
    case U64JSON_BOOLEAN:
    case U64JSON_NUMBER_U64:
    case U64JSON_NUMBER_S64: return number_ != 0;
    case U64JSON_NUMBER_DOUBLE: return asNumberDouble() != 0.0;
    case U64JSON_STRING: {
        bool error = false;
        const bool value = parseBoolean(data_, &error);
        return error ? defaultValue : value;
    }
    case U64JSON_BYTE_ARRAY:
    case U64JSON_U64_ARRAY: return !data_.empty();
    case U64JSON_ARRAY:
    case U64JSON_OBJECT:
    case U64JSON_MESSAGE: {
        if (data_.size() < 8)
            return false;
        uint64_t first;
        std::memcpy(&first, data_.data(), sizeof(first));
        const uint64_t top = first >> 56;
        if (top == 0xA0 || top == 0xB0)
            return (first & 0x00FFFFFFFFFFFFFFull) != 2;
        if (top == 0xE0 || top == 0xE1)
            return (first & 0xFFFFFFFFFFFFull) != 3;
        if (top == 0xE2)
            return (first & 0xFFFFFFFFFFFFull) != 4;
        return true;
    }
    default: return true;
    }
}

std::string OstrelValue::toString() const {
    switch (kind_) {
    case U64JSON_NULL: return "null";
    case U64JSON_BOOLEAN: return number_ ? "true" : "false";
    case U64JSON_NUMBER_U64: return formatU64(number_, "0x%llx");
    case U64JSON_NUMBER_S64:
        if (static_cast<int64_t>(number_) < 0)
            return formatU64(0 - number_, "-0x%llx");
        return formatU64(number_, "0x%llx");
    case U64JSON_NUMBER_DOUBLE: {
        char text[64];
        std::snprintf(text, sizeof(text), "%g", asNumberDouble());
        return text;
    }
    case U64JSON_STRING: return data_;
    case U64JSON_BYTE_ARRAY: return toHexBytes(std::vector<uint8_t>(data_.begin(), data_.end()), " ", true);
    case U64JSON_U64_ARRAY: return toHexWords(asU64Array(), " ", true);
    case U64JSON_ARRAY:
    case U64JSON_OBJECT:
    case U64JSON_MESSAGE: {
        size_t count = 0;
        const uint64_t* words = getU64JsonDataForObjectOrArray(count);
        return u64JsonToJsonString(words, count, JSON_ANNOTATED);
    }
    default: return {};
    }
}

const uint64_t* OstrelValue::getU64JsonDataForObjectOrArray(size_t& count) const {
    if (kind_ != U64JSON_ARRAY && kind_ != U64JSON_OBJECT && kind_ != U64JSON_MESSAGE)
        throw OstrelErrorTypeMismatch(
            "getU64JsonDataForObjectOrArray() may only be called for Object, Array or Message.");
    count = data_.size() / 8;
    return reinterpret_cast<const uint64_t*>(data_.data());
}

std::string OstrelValue::getRawBytes() const {
    switch (kind_) {
    case U64JSON_BOOLEAN: return std::string(1, static_cast<char>(number_ != 0));
    case U64JSON_NUMBER_U64:
    case U64JSON_NUMBER_S64:
    case U64JSON_NUMBER_DOUBLE: return wordsAsBytes(&number_, 1);
    case U64JSON_STRING:
    case U64JSON_BYTE_ARRAY:
    case U64JSON_U64_ARRAY: return data_;
    default: return {};
    }
}

void OstrelValue::setU64JsonDataForObjectOrArray(OstrelU64JsonReader& reader) { *this = reader.readValue(); }

} // namespace ostrel::r0main
