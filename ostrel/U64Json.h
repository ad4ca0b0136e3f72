#pragma once
// The U64JSON word encoding: sizes and kinds of encoded values, pre-encoded member names, the
// writer that appends values to a word buffer and the readers that take them apart.

#include "ostrel/OstrelErrors.h"
#include "ostrel/OstrelValue.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace ostrel::r0main {

// An id or count of all ones means "none".
inline constexpr uint64_t kNoId = ~uint64_t(0);

namespace u64json {
inline constexpr uint64_t kNull = 0xCD00000000000000ull;
inline constexpr uint64_t kFalse = 0xCE00000000000000ull;
inline constexpr uint64_t kTrue = 0xCF00000000000000ull;
inline constexpr uint64_t kOpenContainer = 0xC9FFFFFFFFFFFFFFull;
inline constexpr uint64_t kU64Array = 0x8000000000000000ull;
inline constexpr uint64_t kArray = 0xA000000000000000ull;
inline constexpr uint64_t kObject = 0xB000000000000000ull;
inline constexpr uint64_t kByteArray = 0xCB00000000000000ull;
inline constexpr uint64_t kLongString = 0xCC00000000000000ull;
inline constexpr uint64_t kLow56 = 0x00FFFFFFFFFFFFFFull;
inline constexpr uint64_t kLow60 = 0x0FFFFFFFFFFFFFFFull;
} // namespace u64json

// A member name known when the program is built, stored in its short string form: at most 23
// characters whose seventh (if any) is printable ASCII.
struct OstrelU64JsonKey {
    uint32_t count = 0;
    uint64_t words[3] = {};
    std::string name() const;
};

template <size_t N>
constexpr OstrelU64JsonKey makeU64JsonKey(const char (&name)[N]) {
    static_assert(N - 1 <= 23, "a pre-encoded member name holds at most 23 characters");
    OstrelU64JsonKey key;
    const size_t n = N - 1;
    key.count = static_cast<uint32_t>(n / 8 + 1);
    key.words[0] = uint64_t(n);
    if (n < 7)
        key.words[0] |= uint64_t(0x20) << 56;
    for (size_t i = 0; i < n; ++i) {
        const size_t byte = i + 1;
        key.words[byte / 8] |= uint64_t(static_cast<unsigned char>(name[i])) << (8 * (byte % 8));
    }
    return key;
}

// Size in words of the value starting at `value`; raises the MSB8/MSB4 encoding errors.
size_t getU64JsonValueSize(const uint64_t* value);
int32_t getU64JsonValueType(uint64_t firstWord);
const char* getU64JsonValueTypeName(uint64_t firstWord);
inline int32_t getU64JsonType(uint64_t firstWord) { return getU64JsonValueType(firstWord); }

class OstrelU64JsonWriter;

// Adds members to an object whose header sits at a fixed index of the buffer; the index, not a
// pointer, survives the buffer's growth. Closing writes the header; an open writer closes itself.
class OstrelU64JsonContainerWriter {
public:
    OstrelU64JsonContainerWriter(OstrelU64JsonWriter* writer, size_t header, uint64_t tag)
        : writer_(writer), header_(header), tag_(tag) {}
    OstrelU64JsonContainerWriter(OstrelU64JsonContainerWriter&& other) noexcept
        : writer_(other.writer_), header_(other.header_), tag_(other.tag_) {
        other.writer_ = nullptr;
    }
    OstrelU64JsonContainerWriter(const OstrelU64JsonContainerWriter&) = delete;
    OstrelU64JsonContainerWriter& operator=(const OstrelU64JsonContainerWriter&) = delete;
    ~OstrelU64JsonContainerWriter() { close(); }

    void count();
    void close();
    OstrelU64JsonWriter& writer() { return *writer_; }

private:
    OstrelU64JsonWriter* writer_;
    size_t header_;
    uint64_t tag_;
};

class OstrelU64JsonArrayWriter : public OstrelU64JsonContainerWriter {
public:
    using OstrelU64JsonContainerWriter::OstrelU64JsonContainerWriter;
};

class OstrelU64JsonObjectWriter : public OstrelU64JsonContainerWriter {
public:
    using OstrelU64JsonContainerWriter::OstrelU64JsonContainerWriter;
    // Writes the name, lets `value` write the value, counts the member.
    template <class Name, class WriteValue>
    void member(const Name& name, WriteValue&& value);
    void writeMember(const OstrelU64JsonKey& key, uint64_t value);
    void writeMember(const OstrelU64JsonKey& key, const std::string& value);
    void writeMember(const OstrelU64JsonKey& key, bool value);
    void writeMember(const OstrelU64JsonKey& key, const std::vector<uint64_t>& value);
    void writeMember(const OstrelU64JsonKey& key, const OstrelValue& value);
    void writeMember(const std::string& name, const OstrelValue& value);
};

class OstrelU64JsonWriter {
public:
    void writeNull() { push(u64json::kNull); }
    void writeBoolean(bool value) { push(value ? u64json::kTrue : u64json::kFalse); }
    void writeNumberU64(uint64_t value);
    void writeNumberS64(int64_t value);
    void writeNumberDouble(double value);
    void writeString(const std::string& text);
    void writeByteArray(const uint8_t* bytes, size_t count);
    void writeU64Array(const std::vector<uint64_t>& words);
    void writeValue(const OstrelValue& value);
    void writeBool(bool value) { writeBoolean(value); }
    void writeInt64(int64_t value) { writeNumberS64(value); }
    void writeDouble(double value) { writeNumberDouble(value); }
    void writeCString(const char* text) { writeString(text ? text : ""); }
    void writeKey(const OstrelU64JsonKey& key);
    // A copy of the encoded value at `value`.
    void appendValue(const uint64_t* value);
    OstrelU64JsonObjectWriter openObject();
    OstrelU64JsonArrayWriter openArray();

    void push(uint64_t word) { words_.push_back(word); }
    std::vector<uint64_t>& words() { return words_; }
    const std::vector<uint64_t>& words() const { return words_; }
    size_t size() const { return words_.size(); }

private:
    std::vector<uint64_t> words_;
};

template <class Name, class WriteValue>
void OstrelU64JsonObjectWriter::member(const Name& name, WriteValue&& value) {
    if constexpr (std::is_same_v<Name, OstrelU64JsonKey>)
        writer().writeKey(name);
    else
        writer().writeString(name);
    value(writer());
    count();
}

class OstrelU64JsonReader;

// Restores its reader to the end of the container when it goes, whatever was read inside.
class OstrelU64JsonContainerReader {
public:
    OstrelU64JsonContainerReader(OstrelU64JsonReader* reader, uint64_t count, const uint64_t* first,
                                 const uint64_t* end)
        : reader_(reader), count_(count), first_(first), end_(end) {}
    OstrelU64JsonContainerReader(OstrelU64JsonContainerReader&& other) noexcept
        : reader_(other.reader_), count_(other.count_), first_(other.first_), end_(other.end_) {
        other.reader_ = nullptr;
    }
    OstrelU64JsonContainerReader(const OstrelU64JsonContainerReader&) = delete;
    OstrelU64JsonContainerReader& operator=(const OstrelU64JsonContainerReader&) = delete;
    ~OstrelU64JsonContainerReader();

    uint64_t count() const { return count_; }
    OstrelU64JsonReader& reader() { return *reader_; }
    bool atEnd() const;

protected:
    OstrelU64JsonReader* reader_;
    uint64_t count_;
    const uint64_t* first_;
    const uint64_t* end_;
};

class OstrelU64JsonArrayReader : public OstrelU64JsonContainerReader {
public:
    using OstrelU64JsonContainerReader::OstrelU64JsonContainerReader;
};

class OstrelU64JsonObjectReader : public OstrelU64JsonContainerReader {
public:
    using OstrelU64JsonContainerReader::OstrelU64JsonContainerReader;
    // Leaves the reader at the first member's value whose name equals the key.
    bool findMember(const OstrelU64JsonKey& key);
    // From the first member, by name text; the reader is left after the member's name when found.
    bool hasMember(const std::string& name);
    void rewind();
    // Missing: OstrelErrorUnknownMember. A wrong kind is re-raised with the member name as data.
    template <class T>
    void readMember(const OstrelU64JsonKey& key, T& out);
    template <class T>
    bool readOptionalMember(const OstrelU64JsonKey& key, T& out, const T& defaultValue);
    // The next member in message order; false at the end of the object.
    bool readNextMember(std::string& name, OstrelValue& value);

private:
    template <class T>
    void readNamed(const OstrelU64JsonKey& key, T& out);
};

class OstrelU64JsonReader {
public:
    OstrelU64JsonReader(const uint64_t* begin, const uint64_t* end) : p_(begin), e_(end) {}
    // Over the stored words of an Array, Object or Message.
    explicit OstrelU64JsonReader(const OstrelValue& value);

    uint64_t readUint64();
    int64_t readInt64();
    double readDouble();
    bool readBool();
    std::string readString(bool memberName = false);
    std::vector<uint8_t> readByteArray();
    std::vector<uint64_t> readU64Array();
    OstrelValue readValue();
    size_t getValueSize() const;
    void skipValue() { p_ += getValueSize(); }
    OstrelU64JsonObjectReader openObject();
    OstrelU64JsonArrayReader openArray();

    void read(uint64_t& out) { out = readUint64(); }
    void read(int64_t& out) { out = readInt64(); }
    void read(bool& out) { out = readBool(); }
    void read(std::string& out) { out = readString(); }
    void read(std::vector<uint64_t>& out) { out = readU64Array(); }
    void read(OstrelValue& out) { out = readValue(); }
    // An object, member by member; a repeated name keeps the last value.
    void read(std::map<std::string, OstrelValue>& out);

    const uint64_t* position() const { return p_; }
    const uint64_t* end() const { return e_; }
    void setPosition(const uint64_t* p) { p_ = p; }

private:
    friend class OstrelU64JsonContainerReader;
    friend class OstrelU64JsonObjectReader;
    // A number as encoded at p: its form, its raw word and its size; Booleans are 0 and 1.
    struct EncodedNumber {
        enum Form { Unsigned, Signed, Double, NotANumber } form;
        uint64_t bits;
        size_t size;
    };
    EncodedNumber peekNumber() const;
    // Raises "Out of data." unless `words` more words lie at or after p.
    void need(size_t words) const;
    bool isByteArrayWrapper(size_t& bytes, const uint64_t*& data) const;
    struct ContainerSpan {
        uint64_t count;
        const uint64_t* first;
        const uint64_t* end;
    };
    ContainerSpan openContainer(uint64_t tag, const char* expected, const char* exceeds, const char* malformed);

    const uint64_t* p_;
    const uint64_t* e_;
};

template <class T>
void OstrelU64JsonObjectReader::readNamed(const OstrelU64JsonKey& key, T& out) {
    try {
        reader_->read(out);
    } catch (OstrelErrorTypeMismatch& error) {
        error.setMemberName(key.name());
        throw;
    }
}

template <class T>
void OstrelU64JsonObjectReader::readMember(const OstrelU64JsonKey& key, T& out) {
    if (!findMember(key))
        throw OstrelErrorUnknownMember(key.name());
    readNamed(key, out);
}

template <class T>
bool OstrelU64JsonObjectReader::readOptionalMember(const OstrelU64JsonKey& key, T& out, const T& defaultValue) {
    if (!findMember(key)) {
        out = defaultValue;
        return false;
    }
    readNamed(key, out);
    return true;
}

} // namespace ostrel::r0main
