#include "framework/component/JSONReader.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace zt {

namespace {

const char kBadHexEscape[] = "\\u must be followed by 4 hex digits in the range 0000-00FF";
const char kNumberOutOfRange[] = "Number out of range";

int hexDigit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The printable bytes of the default locale; the writer escapes every other byte.
bool isPrintableByte(int c) { return c >= 32 && c <= 126; }

// from_chars reports underflow and overflow alike; only overflow is refused,
// since a value too small for a double reads as the nearest one (zero).
bool convertDouble(const std::string& text, double& out) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    if (result.ec == std::errc()) return true;
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    out = strtod_l(text.c_str(), nullptr, cLocale);
    return std::isfinite(out);
}

class DepthGuard {
public:
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& depth_;
};

}  // namespace

JSONReader::~JSONReader() = default;

int JSONReader::next() {
    const int c = peek();
    skip();
    return c;
}

bool JSONReader::parse(JSONValue& value, bool allowTrailing) {
    depth_ = 0;
    skipWhitespace();
    JSONValue result;
    bool ok = parseValue(result);
    if (ok && !allowTrailing) {
        skipWhitespace();
        if (!atEnd()) {
            error("Non-whitespace characters found after object");
            ok = false;
        }
    }
    value = ok ? std::move(result) : JSONValue();
    return ok;
}

bool JSONReader::skipWhitespace() {
    while (!atEnd()) {
        const int c = peek();
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
        skip();
    }
    return true;
}

bool JSONReader::accept(int c) {
    if (atEnd() || peek() != c) return false;
    skip();
    return true;
}

bool JSONReader::acceptOneOf(const char* set, int& out) {
    if (atEnd()) return false;
    const int c = peek();
    if (c == kEnd || c == 0 || std::strchr(set, c) == nullptr) return false;
    skip();
    out = c;
    return true;
}

bool JSONReader::isDigit() {
    if (atEnd()) return false;
    const int c = peek();
    return c >= '0' && c <= '9';
}

bool JSONReader::parseValue(JSONValue& value) {
    const int c = atEnd() ? kEnd : peek();
    switch (c) {
    case 'n': return parseLiteral("ull", JSONValue(), value);
    case 't': return parseLiteral("rue", JSONValue(true), value);
    case 'f': return parseLiteral("alse", JSONValue(false), value);
    case '{':
    case '[': {
        if (depth_ >= kMaxDepth) {
            error("Nesting deeper than " + std::to_string(kMaxDepth) + " levels");
            return false;
        }
        DepthGuard guard(depth_);
        return c == '{' ? parseObject(value) : parseArray(value);
    }
    default: break;
    }
    if (c == '-' || (c >= '0' && c <= '9')) return parseNumber(value);
    std::string text;
    if (!readString(text)) return false;
    value = JSONValue(std::move(text));
    return true;
}

bool JSONReader::parseLiteral(const char* rest, JSONValue literal, JSONValue& value) {
    skip();
    for (; *rest != '\0'; ++rest) {
        if (!accept(*rest)) {
            error("Invalid value");
            return false;
        }
    }
    value = std::move(literal);
    return true;
}

bool JSONReader::readDigits(std::string& text) {
    bool any = false;
    while (isDigit()) {
        text += static_cast<char>(next());
        any = true;
    }
    return any;
}

bool JSONReader::parseNumber(JSONValue& value) {
    number_.clear();
    const bool negative = accept('-');
    if (negative) number_ += '-';
    if (accept('0')) {
        number_ += '0';
        int x;
        if (acceptOneOf("xX", x)) {
            if (negative) {
                error("Negative hexadecimal number");
                return false;
            }
            return parseHex(value);
        }
        if (!atEnd() && peek() >= '1' && peek() <= '9') {
            skip();
            error("Invalid non-zero number with leading zero");
            return false;
        }
    } else if (!readDigits(number_)) {
        error("Number has no integral part");
        return false;
    }

    bool isDouble = false;
    if (accept('.')) {
        number_ += '.';
        if (!readDigits(number_)) {
            error("Number has a decimal point but no fractional digits");
            return false;
        }
        isDouble = true;
    }
    int e;
    if (acceptOneOf("eE", e)) {
        number_ += 'e';
        int sign;
        if (acceptOneOf("+-", sign)) number_ += static_cast<char>(sign);
        if (!readDigits(number_)) {
            error("Number has exponent with no digits");
            return false;
        }
        isDouble = true;
    }

    const char* first = number_.data();
    const char* last = first + number_.size();
    if (isDouble) {
        double d;
        if (!convertDouble(number_, d)) {
            error(kNumberOutOfRange);
            return false;
        }
        value = JSONValue(d);
    } else if (negative) {
        int64_t v;
        if (std::from_chars(first, last, v).ec != std::errc()) {
            error(kNumberOutOfRange);
            return false;
        }
        value = JSONValue(v);
    } else {
        uint64_t v;
        if (std::from_chars(first, last, v).ec != std::errc()) {
            error(kNumberOutOfRange);
            return false;
        }
        value = JSONValue(v);
    }
    return true;
}

// Digits past 64 bits would wrap silently to a different number.
bool JSONReader::parseHex(JSONValue& value) {
    uint64_t v = 0;
    bool any = false;
    int digit;
    while (!atEnd() && (digit = hexDigit(peek())) >= 0) {
        if (v >> 60 != 0) {
            error("Invalid hex number");
            return false;
        }
        skip();
        v = v << 4 | static_cast<uint64_t>(digit);
        any = true;
    }
    if (!any) {
        error("Invalid hex number");
        return false;
    }
    value = JSONValue(v);
    return true;
}

bool JSONReader::parseObject(JSONValue& value) {
    skip();
    skipWhitespace();
    JSONValue object = JSONValue::makeObject();
    if (!accept('}')) {
        for (bool first = true;; first = false) {
            std::string key;
            JSONValue member;
            if (!readMember(key, member)) {
                if (!first) error("Invalid object, expecting another member after ','");
                return false;
            }
            object[key] = std::move(member);
            skipWhitespace();
            if (!accept(',')) break;
            skipWhitespace();
        }
        skipWhitespace();
        if (!accept('}')) {
            error("Invalid object, expecting ',' or '}'");
            return false;
        }
    }
    value = std::move(object);
    return true;
}

// Elements are read in a loop: only nesting recurses, never the element count.
bool JSONReader::parseArray(JSONValue& value) {
    skip();
    skipWhitespace();
    JSONValue array = JSONValue::makeArray();
    if (!accept(']')) {
        JSONValue element;
        if (!parseValue(element)) return false;
        JSONValue::Elements& elements = array.elements();
        elements.push_back(std::move(element));
        for (;;) {
            skipWhitespace();
            if (!accept(',')) break;
            skipWhitespace();
            // The one comma allowed before "]"; any other failed element fails the array,
            // never ends it early with the element dropped.
            if (!atEnd() && peek() == ']') break;
            JSONValue more;
            if (!parseValue(more)) {
                error("Invalid array, expecting another element after ','");
                return false;
            }
            elements.push_back(std::move(more));
        }
        skipWhitespace();
        if (!accept(']')) {
            error("Invalid array, expecting ',' or ']'");
            return false;
        }
    }
    value = std::move(array);
    return true;
}

bool JSONReader::readMember(std::string& key, JSONValue& value) {
    if (!readString(key)) return false;
    skipWhitespace();
    if (!accept(':')) {
        error("Invalid pair, expecting ':'");
        return false;
    }
    skipWhitespace();
    if (!parseValue(value)) {
        error("Invalid pair");
        return false;
    }
    return true;
}

bool JSONReader::readString(std::string& text) {
    if (accept('"')) {
        if (accept('"')) return true;
        if (readStringChars(text) && accept('"')) return true;
    }
    error("Invalid string");
    return false;
}

bool JSONReader::readStringChars(std::string& text) {
    int c;
    StringChar got;
    while ((got = readStringChar(c)) == StringChar::kChar) text += static_cast<char>(c);
    return got == StringChar::kStop && !text.empty();
}

JSONReader::StringChar JSONReader::readStringChar(int& out) {
    if (atEnd()) return StringChar::kStop;
    int c = peek();
    if (c == '"') return StringChar::kStop;
    if (c != '\\') {
        if (!isPrintableByte(c)) return StringChar::kStop;
        skip();
        out = c;
        return StringChar::kChar;
    }
    skip();
    if (atEnd()) {
        error("Invalid escape at the end of the input");
        return StringChar::kBad;
    }
    c = peek();
    switch (c) {
    case '"':
    case '\\':
    case '/': out = c; break;
    case 'b': out = '\b'; break;
    case 'f': out = '\f'; break;
    case 'n': out = '\n'; break;
    case 'r': out = '\r'; break;
    case 't': out = '\t'; break;
    case 'u': {
        skip();
        int v = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = atEnd() ? -1 : hexDigit(peek());
            if (digit < 0) {
                error(kBadHexEscape);
                return StringChar::kBad;
            }
            skip();
            v = v * 16 + digit;
        }
        if (v > 0xFF) {
            error(std::string(kBadHexEscape) + ". Value out of range");
            return StringChar::kBad;
        }
        out = v;
        return StringChar::kChar;
    }
    default:
        error("Invalid escape");
        return StringChar::kBad;
    }
    skip();
    return StringChar::kChar;
}

void JSONPositionReader::error(const std::string& message) {
    errors_ << "Error: " << message << "\nat line " << line_ << " column " << column_ << '\n';
}

int JSONStreamReader::peek() {
    std::streambuf* buf = in_.rdbuf();
    const int c = buf ? buf->sgetc() : std::char_traits<char>::eof();
    if (c == std::char_traits<char>::eof()) {
        in_.setstate(std::ios::eofbit);
        return kEnd;
    }
    return c;
}

void JSONStreamReader::skip() { next(); }

int JSONStreamReader::next() {
    const int c = peek();
    if (c != kEnd) {
        count(c);
        in_.rdbuf()->sbumpc();
    }
    return c;
}

bool JSONStreamReader::atEnd() { return peek() == kEnd; }

JSONStringReader::JSONStringReader(const char* text) : pos_(text), end_(text + std::strlen(text)) {}

int JSONStringReader::next() {
    if (pos_ == end_) return kEnd;
    const int c = static_cast<unsigned char>(*pos_++);
    count(c);
    return c;
}

}  // namespace zt
