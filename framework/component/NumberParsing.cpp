#include "framework/component/NumberParsing.h"

#include <algorithm>
#include <limits>

namespace zt {

namespace {

constexpr std::size_t kMaxConvertedChars = 63;
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

int digitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

struct Conversion {
    std::size_t consumed = 0; // 0 when nothing could be converted
    std::uint64_t value = 0;
    bool overflow = false;
};

// Unsigned conversion with automatic base and an optional sign, independent of locale; an
// out-of-range magnitude saturates and flags overflow.
Conversion convertAutoBase(const char* s, std::size_t n)
{
    Conversion r;
    std::size_t i = 0;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    unsigned base = 10;
    std::size_t digitsFrom = i;
    if (i < n && s[i] == '0') {
        base = 8;
        // "0x" without a hex digit after it converts as the octal number 0.
        if (i + 2 < n && (s[i + 1] == 'x' || s[i + 1] == 'X') && digitValue(s[i + 2]) < 16) {
            base = 16;
            digitsFrom = i + 2;
        }
    }
    std::size_t j = digitsFrom;
    std::uint64_t value = 0;
    bool overflow = false;
    for (; j < n && static_cast<unsigned>(digitValue(s[j])) < base; ++j) {
        const unsigned d = static_cast<unsigned>(digitValue(s[j]));
        if (value > (kMax - d) / base) overflow = true;
        else value = value * base + d;
    }
    if (j == digitsFrom) return r;
    r.consumed = j;
    r.overflow = overflow;
    r.value = overflow ? kMax : (negative ? std::uint64_t{0} - value : value);
    return r;
}

std::size_t clipEnd(const std::string& text, std::size_t end) { return std::min(end, text.size()); }

// Shared loop of the list parsers: numbers separated by commas, each optionally followed by
// `rangeSeparator` and a second number (-1: no ranges). Returns true when the whole span
// was read, else sets `stoppedAt`.
template <typename Record>
bool readList(const std::string& text, std::size_t start, std::size_t stop, int rangeSeparator,
              Record record, std::size_t& stoppedAt)
{
    // After a comma at `comma`: stop there when only blanks follow, else read the next number.
    auto afterComma = [&](std::size_t comma, NumberToken& n) {
        if (skipBlanks(text, comma + 1, stop) == stop) return false;
        n = parseNumberToken(text, comma + 1, stop, true);
        return true;
    };
    NumberToken n = parseNumberToken(text, start, stop, true);
    for (;;) {
        if (!n.valid) {
            if (n.next == stop) return true;
            stoppedAt = n.next;
            return false;
        }
        if (n.next == stop) {
            record(n.value, false, 0);
            return true;
        }
        const char c = text[n.next];
        std::size_t commaAt = n.next;
        if (rangeSeparator >= 0 && c == static_cast<char>(rangeSeparator)) {
            const NumberToken high = parseNumberToken(text, n.next + 1, stop, true);
            if (!high.valid) {
                record(n.value, false, 0);
                stoppedAt = n.next;
                return false;
            }
            record(n.value, true, high.value);
            if (high.next == stop) return true;
            if (text[high.next] != ',') {
                stoppedAt = high.next;
                return false;
            }
            commaAt = high.next;
        } else {
            record(n.value, false, 0);
            if (c != ',') {
                stoppedAt = n.next;
                return false;
            }
        }
        if (!afterComma(commaAt, n)) {
            stoppedAt = commaAt;
            return false;
        }
    }
}

void writeExcerpt(std::ostream& errors, const std::string& name, const std::string& text,
                  std::size_t start, std::size_t stop)
{
    errors << "Failed to parse " << name << ":-\n";
    errors << "     " << (start < stop ? text.substr(start, stop - start) : std::string()) << "\n";
}

} // namespace

Token scanToken(const std::string& text, std::size_t start, std::size_t end)
{
    Token t;
    t.start = end;
    t.next = end;
    const std::size_t stop = clipEnd(text, end);
    const std::size_t first = skipBlanks(text, std::min(start, stop), stop);
    if (first >= stop) return t;
    std::size_t last = first;
    while (last < stop && !isBlank(text[last])) ++last;
    t.start = first;
    t.length = last - first;
    if (last == stop) return t;
    t.followedByBlank = true;
    const std::size_t after = skipBlanks(text, last, stop);
    t.next = after == stop ? end : after;
    return t;
}

NumberToken parseNumberToken(const std::string& text, std::size_t start, std::size_t end,
                             bool allowTrailing)
{
    NumberToken r;
    static_cast<Token&>(r) = scanToken(text, start, end);
    if (r.length == 0) return r;
    const std::size_t tokenNext = r.next;
    r.next = r.start;
    if (r.length > kMaxConvertedChars && !allowTrailing) return r;
    const std::size_t copied = std::min<std::size_t>(r.length, kMaxConvertedChars);
    const Conversion c = convertAutoBase(text.data() + r.start, copied);
    r.value = c.value;
    if (c.consumed == 0 || (c.consumed != copied && !allowTrailing)) return r;
    if (c.overflow) {
        r.overflow = true;
        return r;
    }
    r.valid = true;
    r.next = c.consumed < r.length ? r.start + c.consumed : tokenNext;
    return r;
}

void parseWholeNumber(const std::string& text, std::size_t start, std::size_t end, bool& ok,
                      std::uint64_t& value)
{
    const NumberToken n = parseNumberToken(text, start, end, false);
    ok = n.valid && !n.overflow;
    value = n.value;
}

std::size_t parseNumberList(const std::string& text, std::vector<std::uint64_t>& numbers,
                            std::size_t start, std::size_t end)
{
    std::size_t stoppedAt = end;
    readList(text, start, clipEnd(text, end), -1,
             [&](std::uint64_t v, bool, std::uint64_t) { numbers.push_back(v); }, stoppedAt);
    return stoppedAt;
}

std::size_t parseRangeList(const std::string& text, std::vector<NumberRange>& ranges,
                           std::size_t start, std::size_t end)
{
    std::size_t stoppedAt = end;
    readList(text, start, clipEnd(text, end), '-',
             [&](std::uint64_t low, bool hasHigh, std::uint64_t high) {
                 ranges.push_back({low, hasHigh ? high : low});
             },
             stoppedAt);
    return stoppedAt;
}

std::size_t parsePairList(const std::string& text, char separator, std::vector<NumberPair>& pairs,
                          std::size_t start, std::size_t end)
{
    std::size_t stoppedAt = end;
    readList(text, start, clipEnd(text, end), static_cast<unsigned char>(separator),
             [&](std::uint64_t first, bool hasSecond, std::uint64_t second) {
                 pairs.push_back({first, hasSecond, hasSecond ? second : 0});
             },
             stoppedAt);
    return stoppedAt;
}

ParseResult parseNumberRangeSet(std::vector<bool>& bits, std::ostream& errors,
                                const std::string& name, const std::string& text,
                                std::uint32_t maximum, bool failAboveMaximum, std::size_t start,
                                std::size_t end)
{
    bits.clear();
    const std::size_t stop = clipEnd(text, end);
    std::vector<NumberRange> ranges;
    std::size_t stoppedAt = end;
    const bool read = readList(text, start, stop, '-',
                               [&](std::uint64_t low, bool hasHigh, std::uint64_t high) {
                                   ranges.push_back({low, hasHigh ? high : low});
                               },
                               stoppedAt);
    if (!read) {
        writeExcerpt(errors, name, text, start, stop);
        errors << "     " << std::string(stoppedAt > start ? stoppedAt - start : 0, ' ') << "^\n"
               << "Expecting a list of numbers like:-\n"
               << "     1-10, 15, 22-23\n";
        return {false, stoppedAt};
    }

    bool success = true;
    for (NumberRange r : ranges) {
        auto reportRange = [&](const char* reason) {
            writeExcerpt(errors, name, text, start, stop);
            errors << "The range " << r.low;
            if (r.low != r.high) errors << "-" << r.high;
            errors << reason;
            success = false;
        };
        if (r.high < r.low) {
            reportRange(" is not an ascending range.\n");
        } else if (r.high > maximum) {
            if (failAboveMaximum) {
                reportRange((" specifies a maximum greater than " + std::to_string(maximum) + ".\n")
                                .c_str());
            } else {
                r.high = maximum;
                r.low = std::min<std::uint64_t>(r.low, maximum);
            }
        }
        if (!success) continue;
        if (bits.size() < r.high + 1) bits.resize(r.high + 1, false);
        std::fill(bits.begin() + static_cast<std::ptrdiff_t>(r.low),
                  bits.begin() + static_cast<std::ptrdiff_t>(r.high) + 1, true);
    }
    if (!success) bits.clear();
    return {success, end};
}

} // namespace zt
