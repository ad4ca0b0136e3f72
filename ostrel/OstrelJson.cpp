#include "ostrel/OstrelJson.h"

#include "ostrel/OstrelMessage.h"
#include "ostrel/OstrelUtilities.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <iomanip>
#include <sstream>

namespace ostrel::r0main {

using namespace u64json;

namespace {

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

constexpr OstrelU64JsonKey kCode = makeU64JsonKey("code");
constexpr OstrelU64JsonKey kMessage = makeU64JsonKey("message");
constexpr OstrelU64JsonKey kData = makeU64JsonKey("data");
constexpr OstrelU64JsonKey kInstId = makeU64JsonKey("instId");

[[noreturn]] void parseError(const std::string& text) { throw OstrelErrorJsonParseError(text); }

// One conversion of JSON text into U64JSON words, in one pass: containers are written as they are
// read and their headers patched when they close.
class OstrelJsonParser {
public:
    explicit OstrelJsonParser(const char* text) : p_(text) {}

    const char* parse(OstrelU64JsonWriter& out) {
        parseValue(out, 0);
        return p_;
    }

private:
    void skipSpace() {
        while (isJsonSpace(*p_))
            ++p_;
    }
    std::string rest() const { return p_; }

    void parseValue(OstrelU64JsonWriter& out, int depth) {
        skipSpace();
        const char c = *p_;
        if (c == '\0')
            parseError("unexpected end of string or missing JSON value");
        if (c == '"' || c == '\'') {
            out.writeString(parseString());
        } else if (c == '+' || c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            parseNumber(out);
        } else if (c == '[' || c == '{') {
            if (depth >= kMaxJsonNesting)
                parseError("nesting deeper than " + std::to_string(kMaxJsonNesting) + " levels at '" + rest() + "'");
            if (c == '[')
                parseArray(out, depth + 1);
            else
                parseObject(out, depth + 1);
        } else if (std::strncmp(p_, "null", 4) == 0) {
            out.writeNull();
            p_ += 4;
        } else if (std::strncmp(p_, "true", 4) == 0) {
            out.writeBoolean(true);
            p_ += 4;
        } else if (std::strncmp(p_, "false", 5) == 0) {
            out.writeBoolean(false);
            p_ += 5;
        } else {
            parseError("syntax error at '" + rest() + "', expected JSON value");
        }
        skipSpace();
    }

    void parseNumber(OstrelU64JsonWriter& out) {
        const char* start = p_;
        char* end = nullptr;
        errno = 0;
        const uint64_t value = std::strtoull(start, &end, 0);
        const bool rangeError = errno == ERANGE;
        if (std::strchr(".eEpP", *end) && *end) {
            errno = 0;
            const double real = std::strtod(start, &end);
            if (end == start)
                parseError("syntax error at '" + rest() + "' in floating point value");
            if (errno == ERANGE && std::isinf(real))
                parseError("floating point value out of range at '" + rest() + "' (must be representable as double)");
            out.writeNumberDouble(real);
            p_ = end;
            return;
        }
        if (end == start)
            parseError("syntax error at '" + rest() + "' in integer");
        if (*start == '-') {
            // strtoull negates modulo 2^64 without complaint: check the magnitude itself.
            errno = 0;
            const uint64_t magnitude = std::strtoull(start + 1, nullptr, 0);
            if (rangeError || errno == ERANGE || magnitude > (uint64_t(1) << 63) || start[1] == '-' ||
                start[1] == '+')
                parseError("integer value out of range at '" + rest() +
                           "' (must be representable as uint64_t or int64_t)");
            out.writeNumberS64(static_cast<int64_t>(value));
        } else {
            if (rangeError)
                parseError("integer value out of range at '" + rest() +
                           "' (must be representable as uint64_t or int64_t)");
            out.writeNumberU64(value);
        }
        p_ = end;
    }

    static void appendUtf8(std::string& text, unsigned code) {
        if (code < 0x80) {
            text += static_cast<char>(code);
        } else if (code < 0x800) {
            text += static_cast<char>(0xC0 | (code >> 6));
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            text += static_cast<char>(0xE0 | (code >> 12));
            text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    std::string parseString() {
        const char quote = *p_++;
        std::string text;
        for (;;) {
            const char c = *p_;
            if (c == '\0')
                parseError("syntax error in string: missing closing quote (unexpected end of string)");
            ++p_;
            if (c == quote)
                return text;
            if (c != '\\') {
                text += c;
                continue;
            }
            const char e = *p_;
            switch (e) {
            case '"': text += '"'; break;
            case '\'': text += '\''; break;
            case '/': text += '/'; break;
            case '\\': text += '\\'; break;
            case 'b': text += '\b'; break;
            case 'f': text += '\f'; break;
            case 'n': text += '\n'; break;
            case 'r': text += '\r'; break;
            case 't': text += '\t'; break;
            case 'v': text += '\v'; break;
            case 'u': {
                const char* digits = p_ + 1;
                for (int i = 0; i < 4; ++i)
                    if (!digits[i])
                        parseError("syntax error in string: unexpected end of string in \\u espace");
                for (int i = 0; i < 4; ++i)
                    if (!std::isxdigit(static_cast<unsigned char>(digits[i])))
                        parseError("syntax error in string: syntax error in \\u espace '" + std::string(digits, 4) +
                                   "'");
                appendUtf8(text, static_cast<unsigned>(std::strtoul(std::string(digits, 4).c_str(), nullptr, 16)));
                p_ += 4;
                break;
            }
            default:
                if (e == '\0')
                    parseError("syntax error in string: missing closing quote (unexpected end of string)");
                parseError(std::string("syntax error in string: unknown escape sequence '\\") + e + "'");
            }
            ++p_;
        }
    }

    // Integers only, up to the first "]": a U64Array. False leaves p_ unchanged.
    bool parseUnsignedArray(OstrelU64JsonWriter& out) {
        const char* close = std::strchr(p_, ']');
        if (!close)
            return false;
        std::vector<std::string> pieces = split(std::string(p_, close), ',');
        if (!pieces.empty() && pieces.back().empty())
            pieces.pop_back();
        if (pieces.empty())
            return false;
        std::vector<uint64_t> words;
        words.reserve(pieces.size());
        for (const std::string& piece : pieces) {
            size_t first = 0;
            while (first < piece.size() && isJsonSpace(piece[first]))
                ++first;
            if (first == piece.size() || !std::isdigit(static_cast<unsigned char>(piece[first])))
                return false;
            char* end = nullptr;
            errno = 0;
            const uint64_t value = std::strtoull(piece.c_str() + first, &end, 0);
            if (errno == ERANGE || *end != '\0')
                return false;
            words.push_back(value);
        }
        out.writeU64Array(words);
        p_ = close + 1;
        return true;
    }

    void parseArray(OstrelU64JsonWriter& out, int depth) {
        ++p_;
        if (parseUnsignedArray(out))
            return;
        OstrelU64JsonArrayWriter array = out.openArray();
        skipSpace();
        if (*p_ == ']') {
            ++p_;
            return;
        }
        for (;;) {
            parseValue(out, depth);
            array.count();
            if (*p_ == ',') {
                ++p_;
                if (*p_ == ']') {
                    ++p_;
                    return;
                }
            } else if (*p_ == ']') {
                ++p_;
                return;
            } else {
                parseError("syntax error in array: expected , or ] after value at '" + rest() + "'");
            }
        }
    }

    // A double-quoted name without escapes or an identifier; false when there is none.
    bool readSimpleName(const char*& p, std::string& name) {
        if (*p == '"') {
            const char* end = p + 1;
            while (*end && *end != '"' && *end != '\\')
                ++end;
            if (*end != '"')
                return false;
            name.assign(p + 1, end);
            p = end + 1;
            return true;
        }
        if (!isIdentifierStart(*p))
            return false;
        const char* end = p;
        while (isIdentifierChar(*end))
            ++end;
        name.assign(p, end);
        p = end;
        return true;
    }

    static void skipSpaceAt(const char*& p) {
        while (isJsonSpace(*p))
            ++p;
    }

    // After "{" and white space: {"__OstrelU64H":H,"__Ostrel64L":L} or the S64 form, nothing else.
    bool parse64BitNumberObject(const char*& p, uint64_t& value, bool& isSigned) {
        const char* q = p;
        int highs = 0;
        int lows = 0;
        uint64_t high = 0;
        uint64_t low = 0;
        for (;;) {
            std::string name;
            if (!readSimpleName(q, name))
                return false;
            skipSpaceAt(q);
            if (*q != ':')
                return false;
            ++q;
            skipSpaceAt(q);
            if (!std::isdigit(static_cast<unsigned char>(*q)))
                return false;
            uint64_t number = 0;
            while (std::isdigit(static_cast<unsigned char>(*q))) {
                number = number * 10 + static_cast<uint64_t>(*q - '0');
                if (number > 0xFFFFFFFFull)
                    return false;
                ++q;
            }
            if (name == "__OstrelU64H" || name == "__OstrelS64H") {
                ++highs;
                high = number;
                isSigned = name == "__OstrelS64H";
            } else if (name == "__Ostrel64L") {
                ++lows;
                low = number;
            }
            skipSpaceAt(q);
            if (*q == '}')
                break;
            if (*q != ',')
                return false;
            ++q;
            skipSpaceAt(q);
        }
        if (highs != 1 || lows != 1)
            return false;
        value = (high << 32) | low;
        p = q + 1;
        return true;
    }

    // Skips one JSON value without converting it: brackets are balanced outside strings.
    static bool skipRawValue(const char*& p) {
        int level = 0;
        for (;;) {
            const char c = *p;
            if (!c)
                return false;
            if (level == 0 && (c == ',' || c == '}' || c == ']'))
                return true;
            if (c == '"' || c == '\'') {
                ++p;
                while (*p && *p != c) {
                    if (*p == '\\' && p[1])
                        ++p;
                    ++p;
                }
                if (!*p)
                    return false;
            } else if (c == '[' || c == '{') {
                ++level;
            } else if (c == ']' || c == '}') {
                --level;
            }
            ++p;
        }
    }

    struct MessageShape {
        bool hasId = false;
        uint64_t id = 0;
        std::string method;
        bool hasMethod = false;
        char kind = 0;  // 'q' request, 'r' result, 'e' error
    };

    // Looks at the object's members without converting their values: is it a JSON-RPC 2.0 message?
    // Deciding first keeps the conversion to one pass per level.
    bool inspectMessage(const char* p, MessageShape& shape) {
        bool jsonrpc = false;
        if (*p == '}')
            return false;
        for (;;) {
            std::string name;
            if (!readSimpleName(p, name))
                return false;
            skipSpaceAt(p);
            if (*p != ':')
                return false;
            ++p;
            skipSpaceAt(p);
            if (name == "jsonrpc") {
                if ((*p != '"' && *p != '\'') || p[1] != '2' || p[2] != '.' || p[3] != '0' || p[4] != *p)
                    return false;
                p += 5;
                jsonrpc = true;
            } else if (name == "id") {
                if (*p == '{') {
                    const char* q = p + 1;
                    skipSpaceAt(q);
                    bool isSigned = false;
                    if (!parse64BitNumberObject(q, shape.id, isSigned) || isSigned)
                        return false;
                    p = q;
                } else {
                    char* end = nullptr;
                    errno = 0;
                    shape.id = std::strtoull(p, &end, 0);
                    if (end == p || errno == ERANGE)
                        return false;
                    p = end;
                }
                shape.hasId = true;
            } else if (name == "method") {
                if (*p != '"' && *p != '\'')
                    return false;
                const char* saved = p_;
                p_ = p;
                try {
                    shape.method = parseString();
                } catch (const OstrelErrorJsonParseError&) {
                    p_ = saved;
                    return false;
                }
                p = p_;
                p_ = saved;
                shape.hasMethod = true;
                shape.kind = 'q';
            } else if (name == "params" || name == "result" || name == "error") {
                if (!skipRawValue(p))
                    return false;
                shape.kind = name == "params" ? 'q' : name == "result" ? 'r' : 'e';
            } else {
                return false;
            }
            skipSpaceAt(p);
            if (*p == '}')
                break;
            if (*p != ',')
                return false;
            ++p;
            skipSpaceAt(p);
        }
        if (!jsonrpc || !shape.kind)
            return false;
        if (shape.kind == 'q')
            return shape.hasMethod;
        return shape.hasId;
    }

    // Converts the message whose shape inspectMessage approved; p_ is after "{" and white space.
    void parseMessageObject(OstrelU64JsonWriter& out, const MessageShape& shape, int depth) {
        OstrelU64JsonWriter params;
        OstrelU64JsonWriter result;
        OstrelU64JsonWriter error;
        bool hasParams = false;
        bool hasResult = false;
        bool hasError = false;
        for (;;) {
            // The inspection skipped values roughly; the conversion reads them exactly and may
            // disagree, so each step is checked again.
            std::string name;
            if (!readSimpleName(p_, name))
                parseError("unexpected char in object at '" + rest() + "', expected member name");
            skipSpace();
            if (*p_ != ':')
                parseError("syntax error in object: expected colon after member name at '" + rest() + "'");
            ++p_;
            skipSpace();
            if (name == "params") {
                params.words().clear();
                parseValue(params, depth);
                hasParams = true;
            } else if (name == "result") {
                result.words().clear();
                parseValue(result, depth);
                hasResult = true;
            } else if (name == "error") {
                error.words().clear();
                parseValue(error, depth);
                hasError = true;
            } else if (name == "method") {
                parseString();
            } else if (name == "id" && *p_ == '{') {
                ++p_;
                skipSpace();
                uint64_t id;
                bool isSigned;
                parse64BitNumberObject(p_, id, isSigned);
            } else if (name == "id") {
                char* end = nullptr;
                std::strtoull(p_, &end, 0);
                p_ = end;
            } else {
                p_ += 5;  // "2.0" in its quotes
            }
            skipSpace();
            if (*p_ == '}') {
                ++p_;
                break;
            }
            if (*p_ != ',')
                parseError("syntax error in object: expected , or } after value at '" + rest() + "'");
            ++p_;
            skipSpace();
        }
        if (shape.kind == 'q')
            writeRequest(out, shape, hasParams ? &params : nullptr);
        else
            writeResponse(out, shape, shape.kind == 'e' ? (hasError ? &error : nullptr)
                                                        : (hasResult ? &result : nullptr),
                          shape.kind == 'e');
    }

    static void writeRequest(OstrelU64JsonWriter& out, const MessageShape& shape, OstrelU64JsonWriter* params) {
        uint64_t target = 0;
        if (params) {
            OstrelU64JsonReader reader(params->words().data(), params->words().data() + params->size());
            OstrelU64JsonObjectReader object = reader.openObject();
            object.readOptionalMember(kInstId, target, uint64_t(0));
        }
        const size_t header = out.size();
        OstrelU64JsonRequestWriter request(out, shape.method, target);
        if (shape.hasId) {
            out.words()[header + 1] = shape.id;
            request.setNoResponse(false);
        }
        if (params) {
            OstrelU64JsonReader reader(params->words().data(), params->words().data() + params->size());
            OstrelU64JsonObjectReader object = reader.openObject();
            std::string name;
            OstrelValue value;
            while (object.readNextMember(name, value)) {
                out.writeString(name);
                out.writeValue(value);
                request.params().count();
            }
        }
        request.finish();
    }

    static void writeResponse(OstrelU64JsonWriter& out, const MessageShape& shape, OstrelU64JsonWriter* value,
                              bool isError) {
        const size_t header = out.size();
        out.push(kOpenContainer);
        out.push(shape.id);
        out.push(shape.id >> 32);
        if (isError) {
            if (!value)
                throw OstrelErrorTypeMismatch("Expected object.");
            OstrelU64JsonReader reader(value->words().data(), value->words().data() + value->size());
            OstrelU64JsonObjectReader object = reader.openObject();
            int64_t code = 0;
            std::string message;
            OstrelValue data;
            object.readMember(kCode, code);
            object.readMember(kMessage, message);
            const bool hasData = object.readOptionalMember(kData, data, OstrelValue());
            out.push(static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(code))));
            out.writeString(message);
            if (hasData)
                out.writeValue(data);
        } else {
            out.push(0);
            if (value) {
                OstrelU64JsonReader reader(value->words().data(), value->words().data() + value->size());
                out.writeValue(reader.readValue());
            } else {
                out.writeNull();
            }
        }
        finishMessage(out, header, message::kResponse);
    }

    void parseObject(OstrelU64JsonWriter& out, int depth) {
        ++p_;
        skipSpace();
        uint64_t number = 0;
        bool isSigned = false;
        if (parse64BitNumberObject(p_, number, isSigned)) {
            if (isSigned)
                out.writeNumberS64(static_cast<int64_t>(number));
            else
                out.writeNumberU64(number);
            return;
        }
        MessageShape shape;
        if (inspectMessage(p_, shape)) {
            parseMessageObject(out, shape, depth);
            return;
        }
        OstrelU64JsonObjectWriter object = out.openObject();
        for (;;) {
            skipSpace();
            if (*p_ == '}') {
                ++p_;
                return;
            }
            if (*p_ == '"') {
                out.writeString(parseString());
            } else if (isIdentifierStart(*p_)) {
                const char* end = p_;
                while (isIdentifierChar(*end))
                    ++end;
                out.writeString(std::string(p_, end));
                p_ = end;
            } else {
                parseError("unexpected char in object at '" + rest() + "', expected member name");
            }
            object.count();
            skipSpace();
            if (*p_ != ':')
                parseError("syntax error in object: expected colon after member name at '" + rest() + "'");
            ++p_;
            parseValue(out, depth);
            if (*p_ == ',') {
                ++p_;
            } else if (*p_ == '}') {
                ++p_;
                return;
            } else {
                parseError("syntax error in object: expected , or } after value at '" + rest() + "'");
            }
        }
    }

    const char* p_;
};

// One conversion of U64JSON words into JSON text. Every problem is written into the text where
// it is met, and the conversion stops there.
class U64JsonTextWriter {
public:
    U64JsonTextWriter(int format, std::ostream& out) : format_(format), out_(out) {}

    bool value(const uint64_t*& p, const uint64_t* end, int depth) {
        if (p >= end)
            return fail("(encoding error: no JSON data)");
        if (depth > kMaxJsonNesting)
            return fail("(encoding error: nesting too deep)");
        const uint64_t w = *p;
        const uint64_t tag = w >> 60;
        const uint64_t top = w >> 56;
        switch (tag) {
        case 0x0:
        case 0xF: ++p; unsignedNumber(w); return true;
        case 0x1: ++p; signedNumber(static_cast<int64_t>(w | 0xF000000000000000ull)); return true;
        case 0x2: case 0x3: case 0x4: case 0x5: case 0x6: case 0x7: {
            const size_t n = w & 0xFF;
            const size_t size = n / 8 + 1;
            if (size > static_cast<size_t>(end - p))
                return fail("(encoding error: string too long)");
            out_ << writeJsonString(std::string(reinterpret_cast<const char*>(p) + 1, n));
            p += size;
            return true;
        }
        case 0x8:
            if (top != 0x80)
                return reserved(p, end, '[', ']', top, "(encoding error: array/0x8x-encoding too long)", depth);
            return u64Array(p, end, depth);
        case 0x9:
            return reserved(p, end, '[', ']', top, "(encoding error: missing data for 0x9x-encoding)", depth);
        case 0xA:
            if (top != 0xA0)
                return reserved(p, end, '[', ']', top, "(encoding error: array/0xax-encoding too long)", depth);
            return container(p, end, depth, false);
        case 0xB:
            if (top != 0xB0)
                return reserved(p, end, '{', '}', top, "(encoding error: object/0xbx-encoding too long)", depth);
            return container(p, end, depth, true);
        case 0xC: return wide(p, end, depth);
        case 0xE: return message(p, end, depth);
        default: {
            char text[80];
            std::snprintf(text, sizeof(text), "(encoding error: unknown MSB4 in uint64_t 0x%llX)",
                          static_cast<unsigned long long>(w));
            return fail(text);
        }
        }
    }

private:
    bool fail(const char* text) {
        out_ << text;
        return false;
    }
    bool annotated() const { return format_ >= 3; }
    bool indented() const { return format_ == 2 || format_ == 4; }

    void newline(int depth) {
        out_ << '\n';
        for (int i = 0; i < depth * 4; ++i)
            out_ << ' ';
    }
    // Before element i of a container at `depth`.
    void separator(size_t i, int depth) {
        if (i)
            out_ << (indented() ? "," : annotated() ? ", " : ",");
        if (indented())
            newline(depth + 1);
    }
    void close(char bracket, int depth) {
        if (indented())
            newline(depth);
        out_ << bracket;
    }
    void name(const std::string& text) {
        if (annotated())
            out_ << writeJsonString(text, false);
        else
            out_ << writeJsonString(text);
        out_ << (indented() ? ": " : ":");
    }

    void unsignedNumber(uint64_t value) {
        if (format_ == 1 && value >= (uint64_t(1) << 32)) {
            escape("__OstrelU64H", value);
            return;
        }
        out_ << value;
        if (annotated() && value >= 10)
            out_ << " /*" << formatU64(value, "%#llxu") << "*/";
    }
    void signedNumber(int64_t value) {
        if (format_ == 1 && (value > 0x7FFFFFFF || value < -0x7FFFFFFF)) {
            escape("__OstrelS64H", static_cast<uint64_t>(value));
            return;
        }
        out_ << value;
        if (annotated() && static_cast<uint64_t>(value) >= 10)
            out_ << " /*" << formatU64(static_cast<uint64_t>(value), "%#llx") << "*/";
    }
    void escape(const char* high, uint64_t bits) {
        out_ << "{\"" << high << "\":" << (bits >> 32) << ",\"__Ostrel64L\":" << (bits & 0xFFFFFFFFu) << '}';
    }
    void plainWord(uint64_t word) {
        if (annotated())
            out_ << formatU64(word, "%#llx");
        else
            unsignedNumber(word);
    }

    bool reserved(const uint64_t*& p, const uint64_t* end, char open, char closeBracket, uint64_t top,
                  const char* tooLong, int depth) {
        size_t size = 0;
        try {
            size = getU64JsonValueSize(p);
        } catch (const OstrelErrorException&) {
            return fail(tooLong);  // a length that cannot hold its header: the text says so, nothing throws
        }
        if (size == 0 || size > static_cast<size_t>(end - p))
            return fail(tooLong);
        out_ << open;
        if (annotated())
            out_ << "/*Reserved " << formatU64(top, "0x%02llx") << " enconding*/";
        close(closeBracket, depth);
        p += size;
        return true;
    }

    bool u64Array(const uint64_t*& p, const uint64_t* end, int depth) {
        const uint64_t n = *p & kLow56;
        if (n >= static_cast<uint64_t>(end - p))
            return fail("(encoding error: array/0x8x-encoding too long)");
        out_ << '[';
        for (uint64_t i = 0; i < n; ++i) {
            separator(i, depth);
            if (annotated())
                out_ << formatU64(p[1 + i], "%#llx");
            else
                unsignedNumber(p[1 + i]);
        }
        close(']', depth);
        p += n + 1;
        return true;
    }

    bool container(const uint64_t*& p, const uint64_t* end, int depth, bool isObject) {
        const uint64_t length = *p & kLow56;
        if (length < 2 || length > static_cast<uint64_t>(end - p))
            return fail(isObject ? "(encoding error: object/0xbx-encoding too long)"
                                 : "(encoding error: array/0xax-encoding too long)");
        const uint64_t* inner = p + 2;
        const uint64_t* innerEnd = p + length;
        const uint64_t count = p[1];
        out_ << (isObject ? '{' : '[');
        for (uint64_t i = 0; i < count; ++i) {
            separator(i, depth);
            if (isObject) {
                if (inner >= innerEnd)
                    return fail("(encoding error: no JSON data)");
                const int32_t kind = (*inner >> 60) >= 0x2 && (*inner >> 60) <= 0x7 ? U64JSON_STRING
                                     : (*inner >> 56) == 0xCC                       ? U64JSON_STRING
                                                                                    : -1;
                if (kind != U64JSON_STRING)
                    return fail("(encoding error: member name is not a string)");
                std::string memberName;
                if (!readString(inner, innerEnd, memberName))
                    return false;
                name(memberName);
            }
            if (!value(inner, innerEnd, depth + 1))
                return false;
        }
        close(isObject ? '}' : ']', depth);
        p += length;
        return true;
    }

    bool readString(const uint64_t*& p, const uint64_t* end, std::string& text) {
        const uint64_t w = *p;
        if ((w >> 56) == 0xCC) {
            const uint64_t n = w & kLow56;
            const uint64_t words = (n + 7) / 8;
            if (words >= static_cast<uint64_t>(end - p))
                return fail("(encoding error: missing data for string)");
            text.assign(reinterpret_cast<const char*>(p + 1), n);
            p += 1 + words;
            return true;
        }
        const size_t n = w & 0xFF;
        const size_t size = n / 8 + 1;
        if (size > static_cast<size_t>(end - p))
            return fail("(encoding error: string too long)");
        text.assign(reinterpret_cast<const char*>(p) + 1, n);
        p += size;
        return true;
    }

    bool wide(const uint64_t*& p, const uint64_t* end, int depth) {
        (void)depth;
        const uint64_t w = *p;
        switch (w >> 56) {
        case 0xC0:
            if (end - p < 2)
                return fail("(encoding error: missing data for U64)");
            unsignedNumber(p[1]);
            p += 2;
            return true;
        case 0xC1:
            if (end - p < 2)
                return fail("(encoding error: missing data for S64)");
            signedNumber(static_cast<int64_t>(p[1]));
            p += 2;
            return true;
        case 0xCA: {
            if (end - p < 2)
                return fail("(encoding error: missing data for double)");
            double real;
            std::memcpy(&real, &p[1], sizeof(real));
            // JSON has no infinity or NaN: they are written as null.
            if (std::isfinite(real))
                out_ << real;
            else
                out_ << "null";
            p += 2;
            return true;
        }
        case 0xCB: return byteArray(p, end);
        case 0xCC: {
            std::string text;
            if (!readString(p, end, text))
                return false;
            out_ << writeJsonString(text);
            return true;
        }
        case 0xCD: ++p; out_ << "null"; return true;
        case 0xCE: ++p; out_ << "false"; return true;
        case 0xCF: ++p; out_ << "true"; return true;
        default: {
            char text[80];
            std::snprintf(text, sizeof(text), "(encoding error: unknown MSB8 in uint64_t 0x%llX)",
                          static_cast<unsigned long long>(w));
            return fail(text);
        }
        }
    }

    bool byteArray(const uint64_t*& p, const uint64_t* end) {
        const uint64_t n = *p & kLow56;
        const uint64_t words = (n + 7) / 8;
        if (words >= static_cast<uint64_t>(end - p))
            return fail("(encoding error: missing data for ByteArray)");
        const std::string sep = annotated() ? ", " : ",";
        if (annotated()) {
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(p + 1);
            out_ << "/*ByteArray[" << toHexBytes(std::vector<uint8_t>(bytes, bytes + n), " ", true) << "]*/";
        }
        out_ << "{__u8a:[";
        for (uint64_t i = 0; i <= words; ++i) {
            if (i)
                out_ << sep;
            plainWord(p[i]);
        }
        out_ << "]}";
        p += 1 + words;
        return true;
    }

    void messageName(const char* text) {
        if (annotated())
            out_ << text;
        else
            out_ << '"' << text << '"';
        out_ << (indented() ? ": " : ":");
    }

    bool message(const uint64_t*& p, const uint64_t* end, int depth) {
        const uint64_t header = *p;
        const uint64_t length = header & message::kMaxLength;
        if (length > static_cast<uint64_t>(end - p))
            return fail("(encoding error: message too long)");
        if ((header & 0x00FF000000000000ull) != message::kJsonRpc2)
            return fail("(encoding error: invalid jsonrpc version)");
        const uint64_t type = header >> 56;
        if (type != message::kRequest && type != message::kNotification && type != message::kResponse)
            return fail("(encoding error: invalid message type)");
        if (length < 4)
            return fail("(encoding error: incorrect message size)");
        const uint64_t* messageEnd = p + length;
        size_t member = 0;
        out_ << '{';
        separator(member++, depth);
        messageName("jsonrpc");
        out_ << "\"2.0\"";
        if (type != message::kNotification) {
            separator(member++, depth);
            messageName("id");
            unsignedNumber(p[1]);
        }
        const uint64_t* q = p + 3;
        if (type != message::kResponse) {
            separator(member++, depth);
            messageName("method");
            if (!value(q, messageEnd, depth + 1))
                return false;
            separator(member++, depth);
            messageName("params");
            if (!value(q, messageEnd, depth + 1))
                return false;
        } else {
            const int32_t code = static_cast<int32_t>(p[3] & 0xFFFFFFFFu);
            ++q;
            separator(member++, depth);
            if (code == 0) {
                messageName("result");
                if (!value(q, messageEnd, depth + 1))
                    return false;
            } else {
                messageName("error");
                out_ << '{';
                separator(0, depth + 1);
                messageName("code");
                out_ << code;
                if (annotated())
                    out_ << " /*" << getOstrelErrorCodeText(code) << "*/";
                separator(1, depth + 1);
                messageName("message");
                if (!value(q, messageEnd, depth + 2))
                    return false;
                if (q < messageEnd) {
                    separator(2, depth + 1);
                    messageName("data");
                    if (!value(q, messageEnd, depth + 2))
                        return false;
                }
                close('}', depth + 1);
            }
        }
        if (q != messageEnd)
            return fail("(encoding error: incorrect message size)");
        close('}', depth);
        p = messageEnd;
        return true;
    }

    int format_;
    std::ostream& out_;
};

} // namespace

const char* jsonToU64Json(const char* text, OstrelU64JsonWriter& writer) {
    return OstrelJsonParser(text).parse(writer);
}

void jsonToU64Json(const std::string& text, OstrelU64JsonWriter& writer) {
    const char* end = jsonToU64Json(text.c_str(), writer);
    // An embedded zero ends the text the parser saw: what follows is text after the value too.
    if (end != text.c_str() + text.size())
        parseError("unexpected text after end of JSON value ('" + std::string(end, text.c_str() + text.size()) +
                   "')");
}

int32_t u64JsonToJson(int format, const uint64_t* words, size_t count, std::ostream& out) {
    out << std::dec << std::setw(0);
    if (format < 0 || format > 4) {
        out << "(encoding error: invalid JSON format)";
        return E_u64json_encoding_error;
    }
    U64JsonTextWriter writer(format, out);
    const uint64_t* p = words;
    const uint64_t* end = words + count;
    if (!writer.value(p, end, 0))
        return E_u64json_encoding_error;
    if (p != end) {
        out << "(encoding error: not all data consumed)";
        return E_u64json_encoding_error;
    }
    return E_ok;
}

int32_t u64JsonToJson(int format, const uint64_t* words, std::ostream& out) {
    return u64JsonToJson(format, words, getU64JsonValueSize(words), out);
}

std::string u64JsonToJsonString(const uint64_t* words, size_t count, int format) {
    if (!words)
        return "(null)";
    std::ostringstream text;
    u64JsonToJson(format, words, count, text);
    return text.str();
}

std::string u64JsonToJsonString(const uint64_t* words, int format) {
    if (!words)
        return "(null)";
    return u64JsonToJsonString(words, getU64JsonValueSize(words), format);
}

void printMessageWords(const std::string& prefix, std::ostream& out, const uint64_t* words, size_t count) {
    out << prefix << "U64JSON: ";
    if (!words) {
        out << "(null)\n";
        return;
    }
    out << "size=" << std::dec << count << ", data=";
    for (size_t i = 0; i < count; ++i)
        out << (i ? ", " : "") << formatU64(words[i], "0x%llx");
    out << '\n';
}

void printMessageAsJson(const std::string& prefix, std::ostream& out, const uint64_t* words, size_t count,
                        bool withWords) {
    out << prefix << "OstrelMessage: ";
    if (!words || !count) {
        out << "(null)\n";
    } else {
        U64JsonTextWriter writer(JSON_ANNOTATED_INDENTED, out);
        const uint64_t* p = words;
        if (writer.value(p, words + count, 0) && p != words + count)
            out << "(encoding error: not all data consumed)";
        out << '\n';
    }
    if (withWords && words && count)
        printMessageWords(prefix, out, words, count);
}

} // namespace ostrel::r0main
