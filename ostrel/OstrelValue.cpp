#include "ostrel/OstrelValue.h"

#include "ostrel/OstrelErrors.h"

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

const uint64_t* OstrelValue::getU64JsonDataForObjectOrArray(size_t& count) const {
    if (kind_ != U64JSON_ARRAY && kind_ != U64JSON_OBJECT && kind_ != U64JSON_MESSAGE)
        throw OstrelErrorTypeMismatch(
            "getU64JsonDataForObjectOrArray() may only be called for Object, Array or Message.");
    count = data_.size() / 8;
    return reinterpret_cast<const uint64_t*>(data_.data());
}

} // namespace ostrel::r0main
