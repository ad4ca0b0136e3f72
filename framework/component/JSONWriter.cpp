#include "framework/component/JSONWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace zt {

namespace {

const char kIndent[] = "    ";
const std::string kCheckpointColon = " : ";

// The bytes the reader takes raw; every other byte is escaped.
bool isPlainByte(unsigned char c) { return c >= 32 && c <= 126 && c != '"' && c != '\\'; }

class DepthRestorer {
public:
    explicit DepthRestorer(int32_t& depth) : depth_(depth), saved_(depth) {}
    ~DepthRestorer() { depth_ = saved_; }
    DepthRestorer(const DepthRestorer&) = delete;
    DepthRestorer& operator=(const DepthRestorer&) = delete;

private:
    int32_t& depth_;
    int32_t saved_;
};

}  // namespace

JSONStreamWriter::JSONStreamWriter(bool hexIntegers, bool pretty)
    : pretty_(pretty), hexIntegers_(hexIntegers), separator_(pretty ? " " : "") {
    colon_ = separator_ + ":" + separator_;
}

JSONStreamWriter::~JSONStreamWriter() = default;

// Output goes through write() and put() only, which ignore the stream's
// formatting state, so the caller's flags, width and precision survive.
void JSONStreamWriter::write(std::ostream& out, const JSONValue& value) {
    {
        DepthRestorer restore(depth_);
        writeValue(out, value);
    }
    out.flush();
}

void JSONStreamWriter::writeValue(std::ostream& out, const JSONValue& value) {
    switch (value.kind()) {
    case JSONValue::kString: writeString(out, value.getString()); break;
    case JSONValue::kUnsigned: writeUnsigned(out, value.getUInt64()); break;
    case JSONValue::kNegative: {
        char buf[24];
        const auto end = std::to_chars(buf, buf + sizeof buf, value.getInt64()).ptr;
        out.write(buf, end - buf);
        break;
    }
    case JSONValue::kDouble: writeDouble(out, value.getDouble()); break;
    case JSONValue::kObject: writeObject(out, value); break;
    case JSONValue::kArray: {
        out.put('[');
        bool first = true;
        for (auto it = value.beginElements(); it != value.endElements(); ++it) {
            if (!first) {
                out.put(',');
                out.write(separator_.data(), static_cast<std::streamsize>(separator_.size()));
            }
            first = false;
            writeValue(out, *it);
        }
        out.put(']');
        break;
    }
    case JSONValue::kTrue: out.write("true", 4); break;
    case JSONValue::kFalse: out.write("false", 5); break;
    default: out.write("null", 4); break;
    }
}

void JSONStreamWriter::writeObject(std::ostream& out, const JSONValue& object) {
    openObject(out);
    bool first = true;
    for (auto it = object.beginMembers(); it != object.endMembers(); ++it) {
        if (!first) out.put(',');
        first = false;
        writeMember(out, it->first, it->second, colon_);
    }
    closeObject(out);
}

void JSONStreamWriter::openObject(std::ostream& out) {
    out.put('{');
    if (pretty_) ++depth_;
}

void JSONStreamWriter::closeObject(std::ostream& out) {
    if (pretty_) {
        if (depth_ > 0) --depth_;
        newline(out);
    }
    out.put('}');
}

void JSONStreamWriter::writeMember(std::ostream& out, const std::string& key, const JSONValue& value,
                                   const std::string& colon) {
    if (pretty_) newline(out);
    writeString(out, key);
    out.write(colon.data(), static_cast<std::streamsize>(colon.size()));
    writeValue(out, value);
}

void JSONStreamWriter::newline(std::ostream& out) {
    out.put('\n');
    for (int32_t i = 0; i < depth_; ++i) out.write(kIndent, 4);
}

void JSONStreamWriter::writeString(std::ostream& out, const std::string& text) {
    out.put('"');
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end) {
        const char* run = p;
        while (p != end && isPlainByte(static_cast<unsigned char>(*p))) ++p;
        out.write(run, p - run);
        if (p == end) break;
        const unsigned char c = static_cast<unsigned char>(*p++);
        char escape[6] = {'\\', 0, 0, 0, 0, 0};
        std::size_t length = 2;
        switch (c) {
        case '"': escape[1] = '"'; break;
        case '\\': escape[1] = '\\'; break;
        case '\b': escape[1] = 'b'; break;
        case '\f': escape[1] = 'f'; break;
        case '\n': escape[1] = 'n'; break;
        case '\r': escape[1] = 'r'; break;
        case '\t': escape[1] = 't'; break;
        default: {
            static const char hex[] = "0123456789abcdef";
            const char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            std::memcpy(escape, u, sizeof u);
            length = 6;
            break;
        }
        }
        out.write(escape, static_cast<std::streamsize>(length));
    }
    out.put('"');
}

void JSONStreamWriter::writeUnsigned(std::ostream& out, uint64_t value) {
    char buf[24];
    char* p = buf;
    if (hexIntegers_) {
        *p++ = '0';
        *p++ = 'x';
    }
    p = std::to_chars(p, buf + sizeof buf, value, hexIntegers_ ? 16 : 10).ptr;
    out.write(buf, p - buf);
}

// The shortest text that reads back to the same double. It always carries a
// point or an exponent: digits alone would read back as an integer, and the
// doubles that reach here are fractional or beyond the 64-bit integers.
void JSONStreamWriter::writeDouble(std::ostream& out, double value) {
    if (!std::isfinite(value)) {
        throw JSONValue::SerializationException(std::string("Cannot write the non-finite number ") +
                                                (std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf") +
                                                " as JSON");
    }
    char buf[32];
    char* end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    if (std::memchr(buf, '.', end - buf) == nullptr && std::memchr(buf, 'e', end - buf) == nullptr)
        end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific).ptr;
    out.write(buf, end - buf);
}

void JSONCheckpointWriter::writeObject(std::ostream& out, const JSONValue& object) {
    static const std::string kLeading[] = {"component", "version"};
    openObject(out);
    bool first = true;
    auto member = [&](const std::string& key, const JSONValue& value) {
        if (!first) out.put(',');
        first = false;
        writeMember(out, key, value, kCheckpointColon);
    };
    for (const std::string& key : kLeading)
        if (object.has(key)) member(key, object.at(key));
    for (auto it = object.beginMembers(); it != object.endMembers(); ++it)
        if (it->first != kLeading[0] && it->first != kLeading[1]) member(it->first, it->second);
    closeObject(out);
}

}  // namespace zt
