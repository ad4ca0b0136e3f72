#include "ostrel/U64Json.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace ostrel::r0main {

using namespace u64json;

namespace {

constexpr OstrelU64JsonKey kByteArrayKey = makeU64JsonKey("__u8a");

[[noreturn]] void invalidWord(const char* which, uint64_t word) {
    char text[64];
    std::snprintf(text, sizeof(text), "Invalid %s in uint64_t 0x%llX.", which, static_cast<unsigned long long>(word));
    throw OstrelErrorU64JsonEncodingError(text);
}

[[noreturn]] void outOfData() { throw OstrelErrorU64JsonEncodingError("Out of data."); }

uint64_t dataWords(uint64_t bytes) { return (bytes + 7) / 8; }

} // namespace

std::string OstrelU64JsonKey::name() const {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(words);
    return std::string(reinterpret_cast<const char*>(bytes + 1), bytes[0]);
}

size_t getU64JsonValueSize(const uint64_t* value) {
    const uint64_t word = *value;
    switch (word >> 60) {
    case 0x0:
    case 0x1:
    case 0xF: return 1;
    case 0x2:
    case 0x3:
    case 0x4:
    case 0x5:
    case 0x6:
    case 0x7: return (word & 0xFF) / 8 + 1;
    // Reserved top bytes under 0x8, 0xA and 0xB size like their tag, from the low 56 bits.
    case 0x8: return 1 + (word & kLow56);
    case 0x9: return ((word & kLow56) + 15) / 8;
    // A length that cannot hold its own header would read as a value of no words: nothing
    // consumed, and a loop over members would never advance.
    case 0xA:
    case 0xB:
        if ((word & kLow56) < 2)
            invalidWord("length", word);
        return word & kLow56;
    case 0xE:
        if ((word & ((uint64_t(1) << 48) - 1)) == 0)
            invalidWord("length", word);
        return word & ((uint64_t(1) << 48) - 1);
    case 0xC:
        switch (word >> 56) {
        case 0xC0:
        case 0xC1:
        case 0xCA: return 2;
        case 0xCB:
        case 0xCC: return 1 + dataWords(word & kLow56);
        case 0xCD:
        case 0xCE:
        case 0xCF: return 1;
        default: invalidWord("MSB8", word);
        }
    default: invalidWord("MSB4", word);
    }
}

int32_t getU64JsonValueType(uint64_t word) {
    const uint64_t tag = word >> 60;
    const uint64_t top = word >> 56;
    if (tag == 0x0 || tag == 0xF || top == 0xC0)
        return U64JSON_NUMBER_U64;
    if (tag == 0x1 || top == 0xC1)
        return U64JSON_NUMBER_S64;
    if (tag >= 0x2 && tag <= 0x7)
        return U64JSON_STRING;
    if (tag == 0xE)
        return U64JSON_MESSAGE;
    switch (top) {
    case 0xCA: return U64JSON_NUMBER_DOUBLE;
    case 0xCB: return U64JSON_BYTE_ARRAY;
    case 0xCC: return U64JSON_STRING;
    case 0xCD: return U64JSON_NULL;
    case 0xCE:
    case 0xCF: return U64JSON_BOOLEAN;
    case 0x80: return U64JSON_U64_ARRAY;
    case 0xA0: return U64JSON_ARRAY;
    case 0xB0: return U64JSON_OBJECT;
    default: break;
    }
    invalidWord(tag == 0x9 || tag == 0xD ? "MSB4" : "MSB8", word);
}

const char* getU64JsonValueTypeName(uint64_t word) { return getU64JsonTypeName(getU64JsonValueType(word)); }

// --- Writing ---

void OstrelU64JsonContainerWriter::count() { ++writer_->words()[header_ + 1]; }

void OstrelU64JsonContainerWriter::close() {
    if (!writer_)
        return;
    writer_->words()[header_] = tag_ | (writer_->size() - header_);
    writer_ = nullptr;
}

void OstrelU64JsonObjectWriter::writeMember(const OstrelU64JsonKey& key, uint64_t value) {
    member(key, [&](OstrelU64JsonWriter& w) { w.writeNumberU64(value); });
}
void OstrelU64JsonObjectWriter::writeMember(const OstrelU64JsonKey& key, const std::string& value) {
    member(key, [&](OstrelU64JsonWriter& w) { w.writeString(value); });
}
void OstrelU64JsonObjectWriter::writeMember(const OstrelU64JsonKey& key, bool value) {
    member(key, [&](OstrelU64JsonWriter& w) { w.writeBoolean(value); });
}
void OstrelU64JsonObjectWriter::writeMember(const OstrelU64JsonKey& key, const std::vector<uint64_t>& value) {
    member(key, [&](OstrelU64JsonWriter& w) { w.writeU64Array(value); });
}
void OstrelU64JsonObjectWriter::writeMember(const OstrelU64JsonKey& key, const OstrelValue& value) {
    member(key, [&](OstrelU64JsonWriter& w) { w.writeValue(value); });
}
void OstrelU64JsonObjectWriter::writeMember(const std::string& name, const OstrelValue& value) {
    member(name, [&](OstrelU64JsonWriter& w) { w.writeValue(value); });
}

void OstrelU64JsonWriter::writeNumberU64(uint64_t value) {
    if (value < (uint64_t(1) << 60) || value >= 0xF000000000000000ull) {
        push(value);
        return;
    }
    push(0xC000000000000000ull);
    push(value);
}

void OstrelU64JsonWriter::writeNumberS64(int64_t value) {
    if (value >= 0 && value < (int64_t(1) << 60)) {
        push(static_cast<uint64_t>(value));
    } else if (value < 0 && value >= -(int64_t(1) << 60)) {
        push(static_cast<uint64_t>(value) & 0x1FFFFFFFFFFFFFFFull);
    } else {
        push(0xC100000000000000ull);
        push(static_cast<uint64_t>(value));
    }
}

void OstrelU64JsonWriter::writeNumberDouble(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    push(0xCA00000000000000ull);
    push(bits);
}

void OstrelU64JsonWriter::writeString(const std::string& text) {
    const size_t n = text.size();
    const size_t start = words_.size();
    if (n > 6 && (n > 255 || static_cast<signed char>(text[6]) < 0x20)) {
        words_.resize(start + 1 + dataWords(n), 0);
        words_[start] = kLongString | n;
        std::memcpy(&words_[start + 1], text.data(), n);
        return;
    }
    words_.resize(start + n / 8 + 1, 0);
    words_[start] = 0x2000000000000000ull | n;
    std::memcpy(reinterpret_cast<uint8_t*>(&words_[start]) + 1, text.data(), n);
}

void OstrelU64JsonWriter::writeByteArray(const uint8_t* bytes, size_t count) {
    // Wrapped as {"__u8a": U64Array}, so that a reader unaware of byte arrays sees numbers.
    const uint64_t a = dataWords(count);
    push(kObject | (a + 5));
    push(1);
    writeKey(kByteArrayKey);
    push(kU64Array | (a + 1));
    push(kByteArray | count);
    const size_t start = words_.size();
    words_.resize(start + a, 0);
    if (count)
        std::memcpy(&words_[start], bytes, count);
}

void OstrelU64JsonWriter::writeU64Array(const std::vector<uint64_t>& words) {
    push(kU64Array | words.size());
    words_.insert(words_.end(), words.begin(), words.end());
}

void OstrelU64JsonWriter::writeValue(const OstrelValue& value) {
    const std::string& data = value.getData();
    switch (value.getKind()) {
    case U64JSON_NULL: writeNull(); break;
    case U64JSON_BOOLEAN: writeBoolean(value.getNumber() != 0); break;
    case U64JSON_NUMBER_U64: writeNumberU64(value.getNumber()); break;
    case U64JSON_NUMBER_S64: writeNumberS64(static_cast<int64_t>(value.getNumber())); break;
    case U64JSON_NUMBER_DOUBLE: writeNumberDouble(value.asNumberDouble()); break;
    case U64JSON_STRING: writeString(data); break;
    case U64JSON_BYTE_ARRAY: writeByteArray(reinterpret_cast<const uint8_t*>(data.data()), data.size()); break;
    case U64JSON_U64_ARRAY: writeU64Array(value.asU64Array()); break;
    case U64JSON_ARRAY:
    case U64JSON_OBJECT:
    case U64JSON_MESSAGE: {
        size_t count = 0;
        const uint64_t* words = value.getU64JsonDataForObjectOrArray(count);
        words_.insert(words_.end(), words, words + count);
        break;
    }
    default: break;
    }
}

void OstrelU64JsonWriter::writeKey(const OstrelU64JsonKey& key) {
    words_.insert(words_.end(), key.words, key.words + key.count);
}

void OstrelU64JsonWriter::appendValue(const uint64_t* value) {
    words_.insert(words_.end(), value, value + getU64JsonValueSize(value));
}

OstrelU64JsonObjectWriter OstrelU64JsonWriter::openObject() {
    const size_t header = words_.size();
    push(kOpenContainer);
    push(0);
    return OstrelU64JsonObjectWriter(this, header, kObject);
}

OstrelU64JsonArrayWriter OstrelU64JsonWriter::openArray() {
    const size_t header = words_.size();
    push(kOpenContainer);
    push(0);
    return OstrelU64JsonArrayWriter(this, header, kArray);
}

// --- Reading ---

OstrelU64JsonContainerReader::~OstrelU64JsonContainerReader() {
    if (reader_)
        reader_->p_ = end_;
}

bool OstrelU64JsonContainerReader::atEnd() const { return reader_->p_ >= end_; }

void OstrelU64JsonReader::read(std::map<std::string, OstrelValue>& out) {
    OstrelU64JsonObjectReader object = openObject();
    out.clear();
    std::string name;
    OstrelValue value;
    while (object.readNextMember(name, value))
        out[name] = value;
}

void OstrelU64JsonObjectReader::rewind() { reader_->setPosition(first_); }

bool OstrelU64JsonObjectReader::hasMember(const std::string& name) {
    rewind();
    while (reader_->position() < end_) {
        if (reader_->readString(true) == name)
            return true;
        reader_->skipValue();
        if (reader_->position() > end_)
            throw OstrelErrorU64JsonEncodingError("Out of data.");
    }
    return false;
}

bool OstrelU64JsonObjectReader::findMember(const OstrelU64JsonKey& key) {
    OstrelU64JsonReader& r = *reader_;
    r.p_ = first_;
    while (r.p_ < end_) {
        const OstrelU64JsonReader bounded(r.p_, end_);
        const size_t nameSize = bounded.getValueSize();
        if (static_cast<size_t>(end_ - r.p_) < nameSize)
            outOfData();
        if (nameSize == key.count && std::memcmp(r.p_, key.words, key.count * 8) == 0) {
            r.p_ += nameSize;
            r.need(1);
            return true;
        }
        r.p_ += nameSize;
        r.need(1);
        const size_t valueSize = r.getValueSize();
        if (static_cast<size_t>(end_ - r.p_) < valueSize)
            outOfData();
        r.p_ += valueSize;
    }
    return false;
}

bool OstrelU64JsonObjectReader::readNextMember(std::string& name, OstrelValue& value) {
    if (reader_->p_ >= end_)
        return false;
    name = reader_->readString(true);
    value = reader_->readValue();
    return true;
}

OstrelU64JsonReader::OstrelU64JsonReader(const OstrelValue& value) {
    const int32_t kind = value.getKind();
    if (kind != U64JSON_ARRAY && kind != U64JSON_OBJECT && kind != U64JSON_MESSAGE)
        throw OstrelInternalError(
            "OstrelU64JsonReader::init(OstrelValue&) called for type other than array, object or message.");
    size_t count = 0;
    p_ = value.getU64JsonDataForObjectOrArray(count);
    e_ = p_ + count;
}

void OstrelU64JsonReader::need(size_t words) const {
    if (p_ >= e_ || static_cast<size_t>(e_ - p_) < words)
        outOfData();
}

size_t OstrelU64JsonReader::getValueSize() const {
    need(1);
    const size_t size = getU64JsonValueSize(p_);
    need(size);
    return size;
}

OstrelU64JsonReader::EncodedNumber OstrelU64JsonReader::peekNumber() const {
    need(1);
    const uint64_t w = *p_;
    auto second = [&] {
        need(2);
        return p_[1];
    };
    switch (w >> 56) {
    case 0xC0: return {EncodedNumber::Unsigned, second(), 2};
    case 0xC1: return {EncodedNumber::Signed, second(), 2};
    case 0xCA: return {EncodedNumber::Double, second(), 2};
    case 0xCE: return {EncodedNumber::Unsigned, 0, 1};
    case 0xCF: return {EncodedNumber::Unsigned, 1, 1};
    default: break;
    }
    switch (w >> 60) {
    case 0x0:
    case 0xF: return {EncodedNumber::Unsigned, w, 1};
    case 0x1: return {EncodedNumber::Signed, w | 0xF000000000000000ull, 1};
    default: return {EncodedNumber::NotANumber, w, 1};
    }
}

namespace {

double asDouble(uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof(x));
    return x;
}

} // namespace

uint64_t OstrelU64JsonReader::readUint64() {
    const EncodedNumber n = peekNumber();
    uint64_t result = n.bits;
    switch (n.form) {
    case EncodedNumber::Unsigned: break;
    case EncodedNumber::Signed:
        if (static_cast<int64_t>(n.bits) < 0)
            throw OstrelErrorTypeMismatch("Cannot convert negative number to NumberU64.");
        break;
    case EncodedNumber::Double: {
        const double x = asDouble(n.bits);
        if (!(x >= 0.0 && x < 18446744073709551616.0))
            throw OstrelErrorTypeMismatch("Double out of range when converting to NumberU64.");
        result = static_cast<uint64_t>(x);
        break;
    }
    case EncodedNumber::NotANumber: throw OstrelErrorTypeMismatch("Cannot convert non-numeric type to Number.");
    }
    p_ += n.size;
    return result;
}

int64_t OstrelU64JsonReader::readInt64() {
    const EncodedNumber n = peekNumber();
    int64_t result = static_cast<int64_t>(n.bits);
    switch (n.form) {
    case EncodedNumber::Unsigned:
        if (n.bits >= (uint64_t(1) << 63))
            throw OstrelErrorTypeMismatch(n.size == 2
                                              ? "Cannot convert high positive number to NumberS64."
                                              : "Cannot convert non-numeric type or high positive number to NumberS64.");
        break;
    case EncodedNumber::Signed: break;
    case EncodedNumber::Double: {
        const double x = asDouble(n.bits);
        if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0))
            throw OstrelErrorTypeMismatch("Double out of range when converting to NumberS64.");
        result = static_cast<int64_t>(x);
        break;
    }
    case EncodedNumber::NotANumber:
        throw OstrelErrorTypeMismatch("Cannot convert non-numeric type or high positive number to NumberS64.");
    }
    p_ += n.size;
    return result;
}

double OstrelU64JsonReader::readDouble() {
    const EncodedNumber n = peekNumber();
    double result = 0.0;
    switch (n.form) {
    case EncodedNumber::Unsigned: result = static_cast<double>(n.bits); break;
    case EncodedNumber::Signed: result = static_cast<double>(static_cast<int64_t>(n.bits)); break;
    case EncodedNumber::Double: result = asDouble(n.bits); break;
    case EncodedNumber::NotANumber: throw OstrelErrorTypeMismatch("Cannot convert non-numeric type to double.");
    }
    p_ += n.size;
    return result;
}

bool OstrelU64JsonReader::readBool() {
    need(1);
    const uint64_t w = *p_;
    if (w != 0 && w != 1 && w != kFalse && w != kTrue)
        throw OstrelErrorTypeMismatch("Cannot convert value to bool.");
    ++p_;
    return w == 1 || w == kTrue;
}

std::string OstrelU64JsonReader::readString(bool memberName) {
    need(1);
    const uint64_t w = *p_;
    const uint64_t tag = w >> 60;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(p_);
    if (tag >= 0x2 && tag <= 0x7) {
        const size_t n = w & 0xFF;
        need(n / 8 + 1);
        p_ += n / 8 + 1;
        return std::string(reinterpret_cast<const char*>(bytes + 1), n);
    }
    if ((w >> 56) == 0xCC) {
        const uint64_t n = w & kLow56;
        if (static_cast<uint64_t>(e_ - p_) - 1 < dataWords(n))
            outOfData();
        p_ += 1 + dataWords(n);
        return std::string(reinterpret_cast<const char*>(bytes + 8), n);
    }
    if (memberName)
        throw OstrelErrorU64JsonEncodingError("Member name is not a string.");
    throw OstrelErrorTypeMismatch("Value is not a string.");
}

bool OstrelU64JsonReader::isByteArrayWrapper(size_t& bytes, const uint64_t*& data) const {
    if ((*p_ >> 56) != 0xB0)
        return false;
    const uint64_t length = *p_ & kLow60;
    if (length <= 4 || length > static_cast<uint64_t>(e_ - p_))
        return false;
    if (p_[1] != 1 || p_[2] != kByteArrayKey.words[0] || p_[3] != (kU64Array | (length - 4)) ||
        (p_[4] >> 56) != 0xCB || dataWords(p_[4] & kLow56) != length - 5)
        return false;
    bytes = p_[4] & kLow56;
    data = p_ + 5;
    return true;
}

std::vector<uint8_t> OstrelU64JsonReader::readByteArray() {
    need(1);
    const uint64_t w = *p_;
    size_t count = 0;
    const uint64_t* data = nullptr;
    size_t size = 0;
    if ((w >> 56) == 0x80) {
        count = (w & kLow56) * 8;
        data = p_ + 1;
        size = 1 + (w & kLow56);
    } else if (isByteArrayWrapper(count, data)) {
        size = w & kLow60;
    } else if ((w >> 56) == 0xCB) {
        count = w & kLow56;
        data = p_ + 1;
        size = 1 + dataWords(count);
    } else if ((w >> 56) == 0xA0) {
        // An array of numbers from a writer that knows no byte arrays: the words' bytes.
        const std::vector<uint64_t> words = readU64Array();
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(words.data());
        return std::vector<uint8_t>(bytes, bytes + words.size() * 8);
    } else {
        throw OstrelErrorTypeMismatch(std::string("Expected ByteArray but got ") + getU64JsonValueTypeName(w) + ".");
    }
    need(size);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
    p_ += size;
    return std::vector<uint8_t>(bytes, bytes + count);
}

std::vector<uint64_t> OstrelU64JsonReader::readU64Array() {
    need(1);
    const uint64_t w = *p_;
    if ((w >> 56) == 0x80) {
        const size_t n = w & kLow56;
        need(1 + n);
        std::vector<uint64_t> words(p_ + 1, p_ + 1 + n);
        p_ += 1 + n;
        return words;
    }
    if ((w >> 56) == 0xA0) {
        const uint64_t* start = p_;
        std::vector<uint64_t> words;
        try {
            OstrelU64JsonArrayReader array = openArray();
            for (uint64_t i = 0; i < array.count(); ++i)
                words.push_back(readUint64());
        } catch (OstrelErrorTypeMismatch&) {
            p_ = start;
            throw;
        }
        return words;
    }
    size_t bytes = 0;
    const uint64_t* data = nullptr;
    if (isByteArrayWrapper(bytes, data) || (w >> 56) == 0xCB) {
        if ((w >> 56) == 0xCB)
            bytes = w & kLow56;
        if (bytes % 8 != 0)
            throw OstrelErrorTypeMismatch("Expecting array of uint64_t and got ByteArray with unaligned size.");
        const std::vector<uint8_t> raw = readByteArray();
        std::vector<uint64_t> words(raw.size() / 8);
        if (!words.empty())
            std::memcpy(words.data(), raw.data(), raw.size());
        return words;
    }
    throw OstrelErrorTypeMismatch(std::string("Expected an array of uint64_t but got ") + getU64JsonValueTypeName(w) +
                                  ".");
}

OstrelValue OstrelU64JsonReader::readValue() {
    need(1);
    size_t bytes = 0;
    const uint64_t* data = nullptr;
    int32_t kind = getU64JsonValueType(*p_);
    if (kind == U64JSON_OBJECT && isByteArrayWrapper(bytes, data))
        kind = U64JSON_BYTE_ARRAY;
    switch (kind) {
    case U64JSON_NULL:
        if (*p_ != kNull)
            throw OstrelErrorTypeMismatch("Got non-Null value when expecting Null.");
        ++p_;
        return OstrelValue();
    case U64JSON_BOOLEAN: return OstrelValue::boolean(readBool());
    case U64JSON_NUMBER_U64: return OstrelValue::numberU64(readUint64());
    case U64JSON_NUMBER_S64: return OstrelValue::numberS64(readInt64());
    case U64JSON_NUMBER_DOUBLE: return OstrelValue::numberDouble(readDouble());
    case U64JSON_STRING: return OstrelValue::string(readString());
    case U64JSON_BYTE_ARRAY: return OstrelValue::byteArray(readByteArray());
    case U64JSON_U64_ARRAY: return OstrelValue::u64Array(readU64Array());
    default: {
        const size_t size = getValueSize();
        OstrelValue value = OstrelValue::encoded(kind, p_, size);
        p_ += size;
        return value;
    }
    }
}

OstrelU64JsonReader::ContainerSpan OstrelU64JsonReader::openContainer(uint64_t tag, const char* expected,
                                                                   const char* exceeds, const char* malformed) {
    need(1);
    if ((*p_ >> 60) != (tag >> 60))
        throw OstrelErrorTypeMismatch(expected);
    need(2);
    const uint64_t length = *p_ & kLow60;
    if (length > static_cast<uint64_t>(e_ - p_))
        throw OstrelErrorU64JsonEncodingError(exceeds);
    if (length < 2)
        throw OstrelErrorU64JsonEncodingError(malformed);
    ContainerSpan span{p_[1], p_ + 2, p_ + length};
    p_ += 2;
    return span;
}

OstrelU64JsonObjectReader OstrelU64JsonReader::openObject() {
    const ContainerSpan span =
        openContainer(kObject, "Expected object.", "Object length exceeds data length.", "Malformatted object.");
    return OstrelU64JsonObjectReader(this, span.count, span.first, span.end);
}

OstrelU64JsonArrayReader OstrelU64JsonReader::openArray() {
    const ContainerSpan span =
        openContainer(kArray, "Expected array.", "Array length exceeds data length.", "Malformatted array.");
    return OstrelU64JsonArrayReader(this, span.count, span.first, span.end);
}

} // namespace ostrel::r0main
