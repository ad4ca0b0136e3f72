#include "coremodel/Script.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

namespace pradel::script {

namespace {

// Larger files are no script anyone wrote by hand.
constexpr std::streamoff kMaxFileSize = 16 << 20;

struct Token {
    std::string text;
    uint32_t column = 0;  // 1-based
    bool quoted = false;
};

class LineReader {
public:
    LineReader(const std::string& file, uint32_t line, std::string& error) : file_(file), line_(line), error_(error) {}

    bool fail(uint32_t column, const std::string& problem) {
        error_ = file_ + ":" + std::to_string(line_) + ":" + std::to_string(column) + ": " + problem;
        return false;
    }

    // Splits at blanks; "#" outside quotes ends the line; quoted text takes C escapes.
    bool tokenize(const std::string& line, std::vector<Token>& tokens) {
        size_t at = 0;
        while (at < line.size()) {
            const char c = line[at];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++at;
                continue;
            }
            if (c == '#')
                break;
            Token token;
            token.column = uint32_t(at + 1);
            if (c == '"') {
                token.quoted = true;
                if (!quoted(line, at, token.text))
                    return false;
            } else {
                while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r' &&
                       line[at] != '#' && line[at] != '"')
                    token.text.push_back(line[at++]);
            }
            tokens.push_back(std::move(token));
        }
        return true;
    }

    bool number(const Token& token, uint64_t& value, const char* what) {
        const std::string& t = token.text;
        if (token.quoted || t.empty())
            return fail(token.column, std::string("expected ") + what);
        const bool hex = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
        const unsigned base = hex ? 16 : 10;
        value = 0;
        for (size_t i = hex ? 2 : 0; i < t.size(); ++i) {
            int digit = -1;
            const char d = t[i];
            if (d >= '0' && d <= '9')
                digit = d - '0';
            else if (hex && d >= 'a' && d <= 'f')
                digit = d - 'a' + 10;
            else if (hex && d >= 'A' && d <= 'F')
                digit = d - 'A' + 10;
            else if (d == '_' && i + 1 < t.size())
                continue;
            if (digit < 0)
                return fail(token.column + uint32_t(i), std::string("expected ") + what + ", found '" + t + "'");
            if (value > (std::numeric_limits<uint64_t>::max() - uint64_t(digit)) / base)
                return fail(token.column, "number '" + t + "' does not fit in 64 bits");
            value = value * base + uint64_t(digit);
        }
        return true;
    }

    bool fits(const Token& token, uint64_t value, uint32_t bytes) {
        if (bytes < 8 && (value >> (8 * bytes)) != 0)
            return fail(token.column, "value '" + token.text + "' does not fit in " + std::to_string(8 * bytes) + " bits");
        return true;
    }

    // A count and a unit, written together ("10us") or apart ("10 us").
    bool duration(const std::vector<Token>& tokens, size_t& at, uint64_t& picoseconds) {
        if (at >= tokens.size())
            return fail(endColumn_, "expected a duration (a number and ns, us, ms or s)");
        const Token& first = tokens[at++];
        std::string digits = first.text, unit;
        const size_t split = digits.find_first_not_of("0123456789_");
        if (split != std::string::npos) {
            unit = digits.substr(split);
            digits.erase(split);
        } else if (at < tokens.size()) {
            unit = tokens[at++].text;
        }
        uint64_t count = 0;
        Token countToken = first;
        countToken.text = digits;
        if (!number(countToken, count, "a duration"))
            return false;
        static const struct {
            const char* name;
            uint64_t scale;
        } kUnits[] = {{"ns", 1000}, {"us", 1000000}, {"ms", 1000000000}, {"s", 1000000000000}};
        for (const auto& u : kUnits) {
            if (unit == u.name) {
                if (count > std::numeric_limits<uint64_t>::max() / u.scale)
                    return fail(first.column, "duration '" + first.text + "' is too long");
                picoseconds = count * u.scale;
                return true;
            }
        }
        return fail(first.column, "expected a time unit (ns, us, ms or s) after " + digits);
    }

    void setEnd(uint32_t column) { endColumn_ = column; }

private:
    bool quoted(const std::string& line, size_t& at, std::string& out) {
        const size_t start = at++;
        while (at < line.size() && line[at] != '"') {
            char c = line[at++];
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (at >= line.size())
                break;
            const uint32_t escapeColumn = uint32_t(at);
            c = line[at++];
            switch (c) {
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'a': out.push_back('\a'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'v': out.push_back('\v'); break;
            case 'e': out.push_back('\x1B'); break;
            case '\\': case '"': case '\'': case '?': out.push_back(c); break;
            case 'x': {
                unsigned value = 0, digits = 0;
                while (at < line.size() && digits < 2 && std::isxdigit(static_cast<unsigned char>(line[at]))) {
                    const char d = line[at++];
                    value = value * 16 + unsigned(std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : (d | 0x20) - 'a' + 10);
                    ++digits;
                }
                if (digits == 0)
                    return fail(escapeColumn, "\\x needs hexadecimal digits");
                out.push_back(char(value));
                break;
            }
            default:
                if (c >= '0' && c <= '7') {
                    unsigned value = unsigned(c - '0'), digits = 1;
                    while (at < line.size() && digits < 3 && line[at] >= '0' && line[at] <= '7') {
                        value = value * 8 + unsigned(line[at++] - '0');
                        ++digits;
                    }
                    if (value > 0xFF)
                        return fail(escapeColumn, "octal escape beyond 0377");
                    out.push_back(char(value));
                    break;
                }
                return fail(escapeColumn, std::string("unknown escape '\\") + c + "'");
            }
        }
        if (at >= line.size())
            return fail(uint32_t(start + 1), "text without its closing quote");
        ++at;
        return true;
    }

    const std::string& file_;
    uint32_t line_;
    std::string& error_;
    uint32_t endColumn_ = 1;
};

// "read32" -> 4, for the given prefix; 0 when not that word.
uint32_t widthOf(const std::string& word, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (word.compare(0, n, prefix) != 0)
        return 0;
    const std::string bits = word.substr(n);
    return bits == "8" ? 1 : bits == "16" ? 2 : bits == "32" ? 4 : bits == "64" ? 8 : 0;
}

bool parseLine(LineReader& r, const std::vector<Token>& t, Statement& s) {
    const Token& word = t[0];
    size_t at = 1;
    auto expect = [&](const char* what, uint64_t& value) {
        if (at >= t.size()) {
            const Token& last = t.back();
            return r.fail(last.column + uint32_t(last.text.size()) + (last.quoted ? 2 : 0),
                          std::string("expected ") + what + " after '" + last.text + "'");
        }
        return r.number(t[at++], value, what);
    };
    auto done = [&]() {
        if (at < t.size())
            return r.fail(t[at].column, "unexpected '" + t[at].text + "'");
        return true;
    };
    if (word.quoted)
        return r.fail(word.column, "expected a statement, found text");
    if ((s.bytes = widthOf(word.text, "read")) != 0) {
        s.op = Op::Read;
        if (!expect("an address", s.address))
            return false;
        if (at < t.size() && t[at].text == "==" && !t[at].quoted) {
            ++at;
            s.check = true;
            if (!expect("a value", s.value) || !r.fits(t[at - 1], s.value, s.bytes))
                return false;
        }
        return done();
    }
    if ((s.bytes = widthOf(word.text, "write")) != 0) {
        s.op = Op::Write;
        return expect("an address", s.address) && expect("a value", s.value) && r.fits(t[at - 1], s.value, s.bytes) &&
               done();
    }
    if (word.text == "poll32") {
        s.op = Op::Poll;
        s.bytes = 4;
        if (!expect("an address", s.address) || !expect("a mask", s.mask) || !r.fits(t[at - 1], s.mask, 4) ||
            !expect("a value", s.value) || !r.fits(t[at - 1], s.value, 4))
            return false;
        if (at < t.size() && t[at].text == "timeout" && !t[at].quoted) {
            r.setEnd(t[at].column + 7);
            ++at;
            s.timeout = true;
            if (!r.duration(t, at, s.picoseconds))
                return false;
        }
        return done();
    }
    if (word.text == "wait") {
        s.op = Op::Wait;
        r.setEnd(word.column + 4);
        return r.duration(t, at, s.picoseconds) && done();
    }
    if (word.text == "puts") {
        s.op = Op::Puts;
        if (!expect("an address", s.address))
            return false;
        if (at >= t.size() || !t[at].quoted) {
            const uint32_t column = at < t.size() ? t[at].column : t[at - 1].column + uint32_t(t[at - 1].text.size());
            return r.fail(column, "expected a quoted text");
        }
        s.text = t[at++].text;
        return done();
    }
    if (word.text == "stop" || word.text == "shutdown") {
        s.op = word.text == "stop" ? Op::Stop : Op::Shutdown;
        return done();
    }
    return r.fail(word.column, "unknown statement '" + word.text + "'");
}

} // namespace

bool parse(const std::string& text, const std::string& file, Script& script, std::string& error) {
    Script result;
    result.file = file;
    std::istringstream in(text);
    std::string line;
    for (uint32_t number = 1; std::getline(in, line); ++number) {
        LineReader reader(file, number, error);
        std::vector<Token> tokens;
        if (!reader.tokenize(line, tokens))
            return false;
        if (tokens.empty())
            continue;
        Statement statement;
        statement.line = number;
        if (!parseLine(reader, tokens, statement))
            return false;
        result.statements.push_back(std::move(statement));
    }
    script = std::move(result);
    return true;
}

bool load(const std::string& file, Script& script, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file + ": cannot be read: " + std::strerror(errno);
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size > kMaxFileSize) {
        error = file + ": larger than 16 MiB; not a script";
        return false;
    }
    in.seekg(0);
    std::string text(size_t(size < 0 ? 0 : size), '\0');
    in.read(&text[0], std::streamsize(text.size()));
    return parse(text, file, script, error);
}

bool isScriptFile(const std::string& file) {
    const std::string suffix = ".tscript";
    return file.size() > suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace pradel::script
