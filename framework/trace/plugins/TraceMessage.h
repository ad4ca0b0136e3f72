#pragma once
// How a printer shows the events of a source whose description carries "DISPLAY ",
// "PRIMARY KEY " and "TAGS " lines: the description is parsed once, the display format is
// compiled once per source into text pieces and field writers, and each event only copies the
// pieces and runs one writer per field.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "framework/component/EventSource.h"

namespace zt {

struct SourceDescription {
    std::string commentary;
    std::optional<std::string> display;
    std::optional<std::string> primaryKey;
    std::unordered_set<std::string> tags;
};

SourceDescription parseSourceDescription(const std::string& text);

// A growable output buffer: starts at 800 bytes and doubles when too small.
class MessageBuffer {
public:
    MessageBuffer() { data_.resize(800); }
    void clear() { length_ = 0; }
    void append(const char* text, size_t n) {
        if (length_ + n > data_.size()) grow(length_ + n);
        std::copy(text, text + n, data_.data() + length_);
        length_ += n;
    }
    void append(char c) { append(&c, 1); }
    // Room for n more bytes, filled by the caller and committed with commit(n).
    char* reserve(size_t n) {
        if (length_ + n > data_.size()) grow(length_ + n);
        return data_.data() + length_;
    }
    void commit(size_t n) { length_ += n; }
    const char* data() const { return data_.data(); }
    size_t size() const { return length_; }
    size_t capacity() const { return data_.size(); }

private:
    void grow(size_t needed) {
        size_t capacity = data_.size();
        while (capacity < needed) capacity *= 2;
        data_.resize(capacity);
    }
    std::vector<char> data_;
    size_t length_ = 0;
};

// One field written into a message.
struct FieldWriter {
    enum Kind : uint8_t { Bool, Enum, Decimal, Hex, Bytes, Text, Mapped, Unsupported };
    Kind kind = Unsupported;
    uint16_t size = 0;  // the field's size in the record; 0 for a variable-size field
    uint64_t offset = 0;
    std::shared_ptr<const std::map<uint32_t, std::string>> enumNames;
    // Mapped fields: bit groups from most to least significant, then the names.
    struct BitGroup {
        int64_t shift;
        uint64_t mask;
    };
    std::vector<BitGroup> groups;
    std::vector<std::string> names;

    void write(const uint8_t* record, MessageBuffer& out) const;
};

class MessageTemplate {
public:
    struct Segment {
        std::string text;  // copied before the writer runs
        std::optional<FieldWriter> writer;
    };

    // The header starts the message, and follows every line break of the display text.
    MessageTemplate(const std::string& header, const std::string& indentation, const SourceDescription& description,
                    const Zub::v1::EventClass& eventClass);
    void render(MessageBuffer& out, const uint8_t* record) const;
    const std::vector<Segment>& segments() const { return segments_; }

private:
    void compilePlaceholder(const std::string& placeholder, const Zub::v1::EventClass& eventClass);
    void appendFieldFormat(const Zub::v1::EventFieldType& field, uint64_t offset, bool numeric, bool decimal);
    void add(FieldWriter writer);
    std::vector<Segment> segments_;
    std::string current_;
};

// Tells whether an event repeats one already printed.
class KeyCompare {
public:
    virtual bool isRepeated(const uint8_t* record) = 0;
    virtual bool lastResult() const = 0;
    virtual ~KeyCompare() = default;
};

template <class T>
class KeyCompare_impl : public KeyCompare {
public:
    explicit KeyCompare_impl(uint64_t offset) : offset_(offset) {}
    bool isRepeated(const uint8_t* record) override {
        T key = 0;
        std::memcpy(&key, record + offset_, sizeof key);  // records are little-endian, as is the host
        last_ = counts_[key]++ != 0;
        return last_;
    }
    bool lastResult() const override { return last_; }

private:
    uint64_t offset_;
    std::map<T, int> counts_;
    bool last_ = false;
};

// A follow-up source ("<message>#<suffix>") is suppressed exactly when its main source was.
class KeyCompare_supplemental_event : public KeyCompare {
public:
    explicit KeyCompare_supplemental_event(const KeyCompare* main) : main_(main) {}
    bool isRepeated(const uint8_t*) override {
        if (main_) last_ = main_->lastResult();
        return main_ ? last_ : false;
    }
    bool lastResult() const override { return last_; }

private:
    const KeyCompare* main_;
    bool last_ = false;
};

// A detector on the key field at that position of the class; null when there is none.
std::unique_ptr<KeyCompare> createKeyCompare(const Zub::v1::EventClass& eventClass, int32_t keyPosition);

}  // namespace zt
