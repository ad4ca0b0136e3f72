#pragma once

#include "framework/component/ParseResult.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zt {

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Index of the first non-blank character in [pos, stop), or stop.
inline std::size_t skipBlanks(const std::string& text, std::size_t pos, std::size_t stop)
{
    while (pos < stop && isBlank(text[pos])) ++pos;
    return pos;
}

// All functions read the span [start, end) of a text; end may be std::string::npos and is
// clipped to the text. Blanks are space, tab and newline only.

struct Token {
    std::size_t start = 0;    // first character, or the end argument when there is no token
    std::uint64_t length = 0; // 0 when there is no token
    std::size_t next = 0;     // first non-blank after the token, or the end argument
    bool followedByBlank = false;
};

struct NumberToken : Token {
    std::uint64_t value = 0;
    bool valid = false;
    bool overflow = false;
};

struct NumberRange {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    bool operator==(const NumberRange& o) const { return low == o.low && high == o.high; }
};

struct NumberPair {
    std::uint64_t first = 0;
    bool hasSecond = false;
    std::uint64_t second = 0;
    bool operator==(const NumberPair& o) const
    {
        return first == o.first && hasSecond == o.hasSecond && second == o.second;
    }
};

Token scanToken(const std::string& text, std::size_t start, std::size_t end);

// Converts one blank-delimited token with automatic base ("0x" hex, leading "0" octal, else
// decimal). With allowTrailing, the longest numeric prefix is taken and `next` points right
// after it when characters of the token are left over.
NumberToken parseNumberToken(const std::string& text, std::size_t start, std::size_t end,
                             bool allowTrailing);

void parseWholeNumber(const std::string& text, std::size_t start, std::size_t end, bool& ok,
                      std::uint64_t& value);

// Silent list parsers: they append what they read and return the end argument when the whole
// span was read, else the index where reading stopped.
std::size_t parseNumberList(const std::string& text, std::vector<std::uint64_t>& numbers,
                            std::size_t start = 0, std::size_t end = std::string::npos);
std::size_t parseRangeList(const std::string& text, std::vector<NumberRange>& ranges,
                           std::size_t start = 0, std::size_t end = std::string::npos);
std::size_t parsePairList(const std::string& text, char separator, std::vector<NumberPair>& pairs,
                          std::size_t start = 0, std::size_t end = std::string::npos);

// Parses "1-10, 15, 22-23" into a set of bits and reports faults to `errors` with a caret under
// the faulty character. `name` is used in the messages ("parameter foo").
ParseResult parseNumberRangeSet(std::vector<bool>& bits, std::ostream& errors,
                                const std::string& name, const std::string& text,
                                std::uint32_t maximum, bool failAboveMaximum,
                                std::size_t start = 0, std::size_t end = std::string::npos);

} // namespace zt
