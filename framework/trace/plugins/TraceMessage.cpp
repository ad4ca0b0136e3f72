#include "framework/trace/plugins/TraceMessage.h"

namespace zt {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr size_t kMaxFieldName = 127;
// Bit numbers past any field; larger ones select nothing either.
constexpr uint32_t kMaxBitNumber = 1000;

bool startsWith(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

uint64_t readUnsigned(const uint8_t* p, size_t size) {
    uint64_t value = 0;
    for (size_t i = size; i-- > 0;) value = (value << 8) | p[i];
    return value;
}

uint16_t storedLength(const uint8_t* record, uint64_t offset) {
    return static_cast<uint16_t>(record[offset - 2] | (record[offset - 1] << 8));
}

void appendDecimal(MessageBuffer& out, uint64_t value) {
    char digits[20];
    size_t n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    char* p = out.reserve(n);
    for (size_t i = 0; i < n; ++i) p[i] = digits[n - 1 - i];
    out.commit(n);
}

// Two digits per byte, most significant first.
void appendPaddedHex(MessageBuffer& out, uint64_t value, size_t bytes) {
    const size_t n = bytes * 2;
    char* p = out.reserve(n);
    for (size_t i = 0; i < n; ++i) p[i] = kHexDigits[(value >> (4 * (n - 1 - i))) & 0xF];
    out.commit(n);
}

// Bytes from the last to the first.
void appendReversedBytes(MessageBuffer& out, const uint8_t* bytes, size_t n) {
    char* p = out.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        p[2 * i] = kHexDigits[bytes[n - 1 - i] >> 4];
        p[2 * i + 1] = kHexDigits[bytes[n - 1 - i] & 0xF];
    }
    out.commit(2 * n);
}

void appendText(MessageBuffer& out, const char* text) { out.append(text, std::strlen(text)); }

}  // namespace

SourceDescription parseSourceDescription(const std::string& text) {
    SourceDescription result;
    std::string display;
    bool inDisplay = false;
    bool haveDisplay = false;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (startsWith(line, "DISPLAY ")) {
            display = line.substr(8);
            haveDisplay = inDisplay = true;
        } else if (startsWith(line, "PRIMARY KEY ")) {
            result.primaryKey = line.substr(12);
            inDisplay = false;
        } else if (startsWith(line, "TAGS ")) {
            inDisplay = false;
            size_t p = 5;
            while (p <= line.size()) {
                size_t q = line.find(' ', p);
                if (q == std::string::npos) q = line.size();
                if (q > p) result.tags.insert(line.substr(p, q - p));
                p = q + 1;
            }
        } else if (inDisplay) {
            if (line.empty())
                inDisplay = false;
            else
                display += "\n" + line;
        } else {
            if (!result.commentary.empty()) result.commentary += "\n";
            result.commentary += line;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (haveDisplay) {
        const size_t first = display.find_first_not_of(" \t\n\v\f\r");
        if (first != std::string::npos) result.display = display.substr(first);
    }
    return result;
}

void FieldWriter::write(const uint8_t* record, MessageBuffer& out) const {
    const uint8_t* p = record + offset;
    switch (kind) {
    case Bool: {
        const uint64_t v = readUnsigned(p, size);
        if (v == 1)
            out.append('Y');
        else if (v == 0)
            out.append('N');
        else {
            out.append('?');
            appendDecimal(out, v);
        }
        return;
    }
    case Enum: {
        const uint32_t v = static_cast<uint32_t>(readUnsigned(p, std::min<size_t>(size, 4)));
        auto found = enumNames->find(v);
        if (found != enumNames->end()) {
            out.append(found->second.data(), found->second.size());
        } else {
            out.append('?');
            appendDecimal(out, v);
        }
        return;
    }
    case Decimal:
        appendDecimal(out, readUnsigned(p, size));
        return;
    case Hex:
        out.append("0x", 2);
        appendPaddedHex(out, readUnsigned(p, size), size);
        return;
    case Bytes: {
        const size_t n = size ? size : storedLength(record, offset);
        out.append("0x", 2);
        appendReversedBytes(out, p, n);
        out.append(':');
        appendDecimal(out, n);
        return;
    }
    case Text: {
        size_t n;
        if (size)
            n = strnlen(reinterpret_cast<const char*>(p), size);
        else {
            const uint16_t stored = storedLength(record, offset);
            n = stored ? stored - 1u : 0u;
        }
        out.append('"');
        out.append(reinterpret_cast<const char*>(p), n);
        out.append('"');
        return;
    }
    case Mapped: {
        const uint64_t v = readUnsigned(p, size);
        uint64_t index = groups.empty() ? v : 0;
        for (const BitGroup& g : groups) {
            const uint64_t moved = g.shift >= 0 ? (g.shift >= 64 ? 0 : v >> g.shift) : (g.shift <= -64 ? 0 : v << -g.shift);
            index |= moved & g.mask;
        }
        if (index < names.size()) {
            out.append(names[index].data(), names[index].size());
        } else if (names.empty() || !names.back().empty()) {
            appendPaddedHex(out, index, size);
        }
        return;
    }
    case Unsupported:
        appendText(out, "Yet unsupported type.");
        return;
    }
}

MessageTemplate::MessageTemplate(const std::string& header, const std::string& indentation,
                                 const SourceDescription& description, const Zub::v1::EventClass& eventClass) {
    current_ = header;
    if (description.display) {
        const std::string& text = *description.display;
        for (size_t i = 0; i < text.size();) {
            const char c = text[i];
            if (c == '\n') {
                if (i + 1 < text.size() && text[i + 1] == '\n') break;
                current_ += '\n';
                current_ += indentation;
                ++i;
            } else if (c == '%' && i + 1 < text.size() && text[i + 1] == '{') {
                const size_t close = text.find('}', i + 2);
                const size_t end = close == std::string::npos ? text.size() : close;
                compilePlaceholder(text.substr(i + 2, end - i - 2), eventClass);
                i = close == std::string::npos ? text.size() : close + 1;
            } else {
                current_ += c;
                ++i;
            }
        }
    } else {
        current_ += description.commentary;
        for (uint32_t k = 0; k < eventClass.getNumberOfFields(); ++k) {
            const Zub::v1::EventFieldType* field = eventClass.getField(k);
            if (!field) continue;
            current_ += ' ';
            current_ += field->getName();
            current_ += '=';
            appendFieldFormat(*field, eventClass.getFieldOffset(k), false, false);
        }
    }
    current_ += '\n';
    segments_.push_back({std::move(current_), std::nullopt});
}

void MessageTemplate::add(FieldWriter writer) {
    segments_.push_back({std::move(current_), std::move(writer)});
    current_.clear();
}

void MessageTemplate::compilePlaceholder(const std::string& placeholder, const Zub::v1::EventClass& eventClass) {
    enum State { Name, Bits, Range, Flags, Names } state = Name;
    std::string name;
    std::vector<FieldWriter::BitGroup> groups;
    std::vector<std::string> names;
    bool haveNames = false;
    bool decimal = false;
    bool numeric = false;
    uint32_t value = 0;
    uint32_t low = 0;
    auto addGroup = [&](uint32_t high, uint32_t lowBit) {
        if (high < lowBit) std::swap(high, lowBit);
        const uint32_t width = high - lowBit + 1;
        for (FieldWriter::BitGroup& g : groups) {
            g.mask = width >= 64 ? 0 : g.mask << width;
            g.shift -= width;
        }
        groups.push_back({lowBit, width >= 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1});
    };
    for (char c : placeholder) {
        const bool digit = c >= '0' && c <= '9';
        switch (state) {
        case Name:
            if (c == '[') {
                value = 0;
                state = Bits;
            } else if (c == ':') {
                state = Flags;
            } else if (c == '(') {
                names.emplace_back();
                haveNames = true;
                state = Names;
            } else if (name.size() < kMaxFieldName) {
                name += c;
            }
            break;
        case Bits:
            if (digit) {
                value = std::min<uint32_t>(value * 10 + uint32_t(c - '0'), kMaxBitNumber);
            } else if (c == '.' || c == ']') {
                addGroup(value, value);
                value = 0;
                if (c == ']') state = Name;
            } else if (c == ':') {
                low = 0;
                state = Range;
            }
            break;
        case Range:
            if (digit) {
                low = std::min<uint32_t>(low * 10 + uint32_t(c - '0'), kMaxBitNumber);
            } else if (c == '.' || c == ']') {
                addGroup(value, low);
                value = 0;
                state = c == '.' ? Bits : Name;
            }
            break;
        case Flags:
            if (c == 'd')
                decimal = true;
            else if (c == 'x')
                numeric = true;
            else if (c == '(') {
                names.emplace_back();
                haveNames = true;
                state = Names;
            }
            break;
        case Names:
            if (c == '|')
                names.emplace_back();
            else if (c == ')')
                state = Flags;
            else
                names.back() += c;
            break;
        }
    }
    const int32_t index = eventClass.getFieldIndex(name.c_str());
    if (index < 0) return;
    const Zub::v1::EventFieldType* field = eventClass.getField(static_cast<uint32_t>(index));
    if (!field) return;
    const uint64_t offset = eventClass.getFieldOffset(static_cast<uint32_t>(index));
    if (!groups.empty() || haveNames) {
        const uint16_t size = field->getSize();
        if (size != 1 && size != 2 && size != 4 && size != 8) return;
        FieldWriter writer;
        writer.kind = FieldWriter::Mapped;
        writer.size = size;
        writer.offset = offset;
        writer.groups = std::move(groups);
        writer.names = std::move(names);
        add(std::move(writer));
        return;
    }
    appendFieldFormat(*field, offset, numeric, decimal);
}

void MessageTemplate::appendFieldFormat(const Zub::v1::EventFieldType& field, uint64_t offset, bool numeric,
                                        bool decimal) {
    FieldWriter writer;
    writer.size = field.getSize();
    writer.offset = offset;
    const uint32_t type = field.getType();
    const bool fixed = writer.size == 1 || writer.size == 2 || writer.size == 4 || writer.size == 8;
    if (type == kFieldBool) {
        writer.kind = fixed ? FieldWriter::Bool : FieldWriter::Unsupported;
    } else if (type == kFieldEnum && !numeric) {
        writer.kind = fixed ? FieldWriter::Enum : FieldWriter::Unsupported;
        auto names = std::make_shared<std::map<uint32_t, std::string>>();
        for (uint32_t i = 0; i < field.getNumberOfEnumElements(); ++i) {
            const Zub::v1::EnumElement e = field.getEnumElement(i);
            names->emplace(e.value, e.name ? e.name : "");
        }
        writer.enumNames = std::move(names);
    } else if (type == kFieldUnsigned || type == kFieldSigned || type == kFieldEnum) {
        writer.kind = fixed ? (decimal ? FieldWriter::Decimal : FieldWriter::Hex) : FieldWriter::Bytes;
    } else if (type == kFieldText) {
        writer.kind = FieldWriter::Text;
    } else {
        writer.kind = FieldWriter::Unsupported;
    }
    add(std::move(writer));
}

void MessageTemplate::render(MessageBuffer& out, const uint8_t* record) const {
    for (const Segment& segment : segments_) {
        out.append(segment.text.data(), segment.text.size());
        if (segment.writer) segment.writer->write(record, out);
    }
}

std::unique_ptr<KeyCompare> createKeyCompare(const Zub::v1::EventClass& eventClass, int32_t keyPosition) {
    if (keyPosition < 0) return nullptr;
    const Zub::v1::EventFieldType* field = eventClass.getField(static_cast<uint32_t>(keyPosition));
    if (!field) return nullptr;
    const uint64_t offset = eventClass.getFieldOffset(static_cast<uint32_t>(keyPosition));
    switch (field->getSize()) {
    case 1:
        return std::make_unique<KeyCompare_impl<uint8_t>>(offset);
    case 2:
        return std::make_unique<KeyCompare_impl<uint16_t>>(offset);
    case 4:
        return std::make_unique<KeyCompare_impl<uint32_t>>(offset);
    case 8:
        return std::make_unique<KeyCompare_impl<uint64_t>>(offset);
    default:
        return nullptr;
    }
}

}  // namespace zt
