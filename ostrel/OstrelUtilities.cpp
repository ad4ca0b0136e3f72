#include "ostrel/OstrelUtilities.h"

#include <pthread.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace ostrel::r0main {

namespace {

bool isTrimSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v'; }

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// A bracket expression starting after "["; advances `p` past its "]". False when the pattern
// ends inside it.
bool matchBracket(const char*& p, unsigned char c, bool& matched) {
    bool negate = false;
    if (*p == '!') {
        negate = true;
        ++p;
    }
    bool found = false;
    bool first = true;
    for (;;) {
        if (!*p)
            return false;
        if (*p == ']' && !first)
            break;
        const unsigned char low = static_cast<unsigned char>(*p);
        if (p[1] == '-' && p[2] && p[2] != ']') {
            const unsigned char high = static_cast<unsigned char>(p[2]);
            if (c >= low && c <= high)
                found = true;
            p += 3;
        } else {
            if (c == low)
                found = true;
            ++p;
        }
        first = false;
    }
    ++p;
    matched = found != negate;
    return true;
}

} // namespace

bool parseBoolean(const std::string& text, bool* error) {
    if (error)
        *error = false;
    std::string word = trim(text);
    for (char& c : word)
        c = lower(c);
    for (const char* yes : {"true", "t", "yes", "y", "enable", "enabled"})
        if (word == yes)
            return true;
    for (const char* no : {"false", "f", "no", "n", "disable", "disabled"})
        if (word == no)
            return false;
    if (!word.empty()) {
        char* end = nullptr;
        const long number = std::strtol(word.c_str(), &end, 0);
        if (*end == '\0')
            return static_cast<int32_t>(number) != 0;
        const double real = std::strtod(word.c_str(), &end);
        if (*end == '\0')
            return real != 0.0 && !std::isnan(real);
    }
    if (error)
        *error = true;
    return false;
}

uint64_t parseSize(const std::string& text, bool& error) {
    const char* begin = text.c_str();
    char* end = nullptr;
    uint64_t value = std::strtoull(begin, &end, 0);
    static const char kSuffixes[] = "kMGTPE";
    for (int i = 0; kSuffixes[i]; ++i)
        if (*end == kSuffixes[i]) {
            value <<= 10 * (i + 1);
            ++end;
            break;
        }
    error = end == begin || *end != '\0';
    return error ? 0 : value;
}

std::string trim(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && isTrimSpace(text[first]))
        ++first;
    while (last > first && isTrimSpace(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

std::vector<std::string> split(const std::string& text, char separator, int limit, bool trimPieces, bool dropEmpty) {
    std::vector<std::string> pieces;
    if (text.empty())
        return pieces;
    size_t position = 0;
    int formed = 0;
    for (bool more = true; more;) {
        const size_t found = text.find(separator, position);
        std::string piece;
        if (found != std::string::npos && (limit <= 0 || formed + 1 < limit)) {
            piece = text.substr(position, found - position);
            position = found + 1;
        } else {
            piece = text.substr(position);
            more = false;
        }
        ++formed;
        if (trimPieces)
            piece = trim(piece);
        if (!(dropEmpty && piece.empty()))
            pieces.push_back(std::move(piece));
    }
    return pieces;
}

std::string join(const std::vector<std::string>& pieces, const std::string& separator) {
    std::string text;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i)
            text += separator;
        text += pieces[i];
    }
    return text;
}

std::string toHexBytes(const std::vector<uint8_t>& bytes, const std::string& separator, bool pad) {
    std::vector<std::string> pieces;
    for (uint8_t byte : bytes)
        pieces.push_back(formatU64(byte, pad ? "%02llX" : "%llX"));
    return join(pieces, separator);
}

std::string toHexWords(const std::vector<uint64_t>& words, const std::string& separator, bool pad) {
    std::vector<std::string> pieces;
    for (uint64_t word : words)
        pieces.push_back(formatU64(word, pad ? "%016llX" : "%llX"));
    return join(pieces, separator);
}

std::string toHex(uint64_t value, int width, bool prefix, bool lowerCase) {
    std::string digits = formatU64(value, lowerCase ? "%llx" : "%llX");
    if (prefix)
        digits = "0x" + digits;
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<size_t>(width) - digits.size(), ' ');
    return digits;
}

bool globMatch(const char* pattern, const char* text) {
    for (;;) {
        switch (*pattern) {
        case '\0':
            return *text == '\0';
        case '*':
            for (;;) {
                if (globMatch(pattern + 1, text))
                    return true;
                if (!*text)
                    return false;
                ++text;
            }
        case '?':
            if (!*text)
                return false;
            break;
        case '[': {
            if (!*text)
                return false;
            const char* p = pattern + 1;
            bool matched = false;
            if (!matchBracket(p, static_cast<unsigned char>(*text), matched) || !matched)
                return false;
            pattern = p;
            ++text;
            continue;
        }
        case '\\':
            if (!pattern[1] || pattern[1] != *text)
                return false;
            ++pattern;
            break;
        default:
            if (*pattern != *text)
                return false;
        }
        ++pattern;
        ++text;
    }
}

std::string makeIdentifier(const std::string& text) {
    std::string id = text;
    for (char& c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) > 0x7F)
            c = '_';
    if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0])))
        id.insert(0, "_");
    return id;
}

bool equalsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

bool startsWithIgnoreCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool isNameOrChildOf(const std::string& name, const std::string& prefix) {
    if (prefix.empty())
        return true;
    if (name.compare(0, prefix.size(), prefix) != 0)
        return false;
    return name.size() == prefix.size() || name[prefix.size()] == '.';
}

uint64_t getEnvU64(const char* name, uint64_t defaultValue) {
    const char* value = std::getenv(name);
    if (!value)
        return defaultValue;
    return std::strtoull(value, nullptr, 0);
}

std::string formatU64(uint64_t value, const char* format) {
    char buffer[80];
    std::snprintf(buffer, sizeof(buffer), format, static_cast<unsigned long long>(value));
    return buffer;
}

void writeJsonString(std::ostream& out, const std::string& text, bool quote) {
    out << writeJsonString(text, quote);
}

std::string writeJsonString(const std::string& text, bool quote) {
    std::string out;
    out.reserve(text.size() + 2);
    if (quote)
        out += '"';
    for (unsigned char c : text) {
        switch (c) {
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c >= 0x20 && c <= 0x7E) {
                out += static_cast<char>(c);
            } else {
                char escape[8];
                std::snprintf(escape, sizeof(escape), "\\u%04x", c);
                out += escape;
            }
        }
    }
    if (quote)
        out += '"';
    return out;
}

void setCurrentThreadName(const std::string& name) {
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

} // namespace ostrel::r0main
