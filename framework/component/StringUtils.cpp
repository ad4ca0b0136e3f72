#include "framework/component/StringUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zt {

namespace {

template <typename Pred>
void trimWhere(std::string& text, Pred drop)
{
    std::size_t last = text.size();
    while (last > 0 && drop(text[last - 1])) --last;
    std::size_t first = 0;
    while (first < last && drop(text[first])) ++first;
    text = text.substr(first, last - first);
}

bool isIdentifierStart(char c) { return isAsciiLetter(c) || c == '_'; }

// Reads an identifier at pos; returns the index after it, or pos when there is none.
std::size_t skipIdentifier(const std::string& text, std::size_t pos, std::size_t stop)
{
    if (pos >= stop || !isIdentifierStart(text[pos])) return pos;
    ++pos;
    while (pos < stop && isIdentifierChar(text[pos])) ++pos;
    return pos;
}

template <typename T>
std::string formatInto(T value, const char* format, int width)
{
    char buffer[80];
    int n = width == INT_MAX ? std::snprintf(buffer, sizeof buffer, format, value)
                             : std::snprintf(buffer, sizeof buffer, format, width, value);
    if (n < 0) return std::string();
    return std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

} // namespace

bool equalsIgnoreCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return toLowerAscii(x) == toLowerAscii(y); });
}

bool parseBool(const std::string& text, bool* error)
{
    static const char* const kTrue[] = {"t", "y", "yes", "on", "true"};
    static const char* const kFalse[] = {"f", "n", "no", "off", "false"};
    auto matchesAny = [&](const char* const(&words)[5]) {
        return std::any_of(std::begin(words), std::end(words),
                           [&](const char* w) { return equalsIgnoreCase(text, w); });
    };
    bool value = false;
    bool recognised = true;
    if (text == "1" || matchesAny(kTrue)) value = true;
    else if (text == "0" || matchesAny(kFalse)) value = false;
    else recognised = false;
    if (error) *error = !recognised;
    return value;
}

std::string boolToText(bool value) { return value ? "true" : "false"; }

std::int64_t parseNumberText(const char* text, std::size_t* endPosition, int base)
{
    const char* p = text;
    while (isWhiteSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    auto isPrefix = [&](char lower) { return p[0] == '0' && toLowerAscii(p[1]) == lower; };
    if (base == 0) {
        if (*p != '0') {
            base = 10;
        } else if (toLowerAscii(p[1]) == 'x') {
            base = 16;
            p += 2;
        } else if (toLowerAscii(p[1]) == 'b') {
            base = 2;
            p += 2;
        } else {
            base = 8;
        }
    } else if ((base == 16 && isPrefix('x')) || (base == 2 && isPrefix('b'))) {
        p += 2;
    }

    auto digit = [](char c) -> int {
        if (isAsciiDigit(c)) return c - '0';
        if (isAsciiLetter(c)) return toLowerAscii(c) - 'a' + 10;
        return INT_MAX;
    };
    std::uint64_t value = 0;
    const char* digitsFrom = p;
    for (; digit(*p) < base; ++p)
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit(*p));
    if (base == 10 && p != digitsFrom) {
        static const char kSuffixes[] = "kmgtp";
        if (const char* s = *p ? std::strchr(kSuffixes, toLowerAscii(*p)) : nullptr) {
            value <<= 10 * (s - kSuffixes + 1);
            ++p;
        }
    }
    if (endPosition) *endPosition = static_cast<std::size_t>(p - text);
    if (negative) value = std::uint64_t{0} - value;
    return static_cast<std::int64_t>(value);
}

std::string formatValue(std::uint32_t value, const char* format, int width)
{
    return formatInto(static_cast<unsigned>(value), format, width);
}

std::string formatValue(std::uint64_t value, const char* format, int width)
{
    return formatInto(static_cast<unsigned long long>(value), format, width);
}

void trimSpace(std::string& text) { trimWhere(text, isWhiteSpace); }

void trimBlanks(std::string& text)
{
    trimWhere(text, [](char c) { return c == ' ' || c == '\t' || c == '\n'; });
}

std::string joinStrings(const std::vector<std::string>& items, const std::string& separator,
                        bool quote)
{
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += separator;
        out += quote && !isIdentifier(items[i]) ? quoteString(items[i]) : items[i];
    }
    return out;
}

std::string quoteString(const std::string& text)
{
    std::string out = text;
    replaceAll(out, "\\", "\\\\");
    replaceAll(out, "\"", "\\\"");
    return "\"" + out + "\"";
}

std::size_t replaceAll(std::string& text, const std::string& search, const std::string& replacement)
{
    if (search.empty()) return 0;
    std::size_t count = 0;
    for (std::size_t pos = text.find(search); pos != std::string::npos;
         pos = text.find(search, pos + replacement.size())) {
        text.replace(pos, search.size(), replacement);
        ++count;
    }
    return count;
}

std::vector<std::string> splitQuotedList(const std::string& text, char separator, bool trim,
                                         bool stripQuotes)
{
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    std::size_t pos = 0;
    for (;;) {
        std::size_t i = pos;
        while (i < text.size() && text[i] != separator) {
            const char c = text[i++];
            if (c != '"' && c != '\'') continue;
            while (i < text.size() && text[i] != c) {
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
                ++i;
            }
            if (i < text.size()) ++i; // closing quote
        }
        std::string piece = text.substr(pos, i - pos);
        if (trim) trimSpace(piece);
        if (stripQuotes && piece.size() >= 2 && piece.front() == piece.back() &&
            (piece.front() == '"' || piece.front() == '\'' || piece.front() == '`'))
            piece = piece.substr(1, piece.size() - 2);
        pieces.push_back(std::move(piece));
        if (i >= text.size()) break;
        pos = i + 1;
    }
    return pieces;
}

void splitAtAny(const std::string& text, const std::string& delimiters, bool skipEmpty,
                std::vector<std::string>& out, bool append)
{
    if (!append) out.clear();
    if (text.empty()) return;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t cut = text.find_first_of(delimiters, pos);
        const std::size_t stop = cut == std::string::npos ? text.size() : cut;
        if (stop > pos || !skipEmpty) out.push_back(text.substr(pos, stop - pos));
        if (cut == std::string::npos) return;
        pos = cut + 1;
    }
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string escapeCString(const std::string& text, bool splitLines)
{
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case 7: out += "\\a"; break;
        case 8: out += "\\b"; break;
        case 9: out += "\\t"; break;
        case 11: out += "\\v"; break;
        case 12: out += "\\f"; break;
        case 13: out += "\\r"; break;
        case '\n': out += splitLines ? "\\n\"\n\"" : "\\n"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c < 32 || c > 126) {
                const char octal[] = {'\\', static_cast<char>('0' + (c >> 6)),
                                      static_cast<char>('0' + ((c >> 3) & 7)),
                                      static_cast<char>('0' + (c & 7))};
                out.append(octal, sizeof octal);
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

void formatBitRanges(std::ostream& out, std::uint64_t mask)
{
    const char* separator = "";
    for (int bit = 63; bit >= 0;) {
        if (!(mask >> bit & 1)) {
            --bit;
            continue;
        }
        const int high = bit;
        while (bit >= 0 && (mask >> bit & 1)) --bit;
        const int low = bit + 1;
        out << separator << high;
        if (low != high) out << "-" << low;
        separator = ", ";
    }
}

bool isIdentifier(const std::string& text)
{
    return !text.empty() && skipIdentifier(text, 0, text.size()) == text.size();
}

ParseResult parseQualifiedName(const std::string& text, std::size_t start, std::size_t end)
{
    if (start >= text.size()) return {false, end};
    const std::size_t stop = std::min(end, text.size());
    std::size_t pos = start;
    for (;;) {
        if (pos >= stop) return {false, end};
        const std::size_t after = skipIdentifier(text, pos, stop);
        if (after == pos) return {false, pos};
        if (after == stop) return {true, end};
        if (after + 1 < stop && text[after] == ':' && text[after + 1] == ':') pos = after + 2;
        else return {false, after};
    }
}

ParseResult isValidProtocolId(const std::string& text, std::size_t start, std::size_t end)
{
    const ParseResult name = parseQualifiedName(text, start, end);
    if (name.ok) return {false, end};
    const std::size_t stop = std::min(end, text.size());
    const std::size_t dot = name.position;
    if (dot == end || dot >= stop || text[dot] != '.' || dot == start || text[dot - 1] == ':')
        return {false, dot};
    const std::size_t after = skipIdentifier(text, dot + 1, stop);
    if (after == dot + 1) return {false, after >= stop ? end : after};
    if (after != stop) return {false, after};
    return {true, end};
}

void printMarkedSpan(std::ostream& out, const std::string& text, std::size_t start,
                     std::size_t end, bool trim, const std::string& prefix)
{
    std::size_t stop = std::min(end, text.size());
    start = std::min(start, stop);
    if (trim) {
        std::size_t first = start;
        std::size_t last = stop;
        while (first < last && text[first] == ' ') ++first;
        while (last > first && text[last - 1] == ' ') --last;
        if (first < last) {
            start = first;
            stop = last;
        }
    }
    out << prefix << text << "\n";
    out << prefix << std::string(start, ' ') << std::string(std::max<std::size_t>(stop - start, 1), '^')
        << "--- HERE\n";
}

} // namespace zt
