#pragma once

#include "framework/component/ParseResult.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zt {

// Character classes by byte value, independent of locale.
inline bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isIdentifierChar(char c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == '_'; }
inline bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline char toLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool equalsIgnoreCase(const std::string& a, const std::string& b);

// "1", t, y, yes, on, true (any case) are true; "0", f, n, no, off, false are false; anything
// else is false and sets *error. No trimming.
bool parseBool(const std::string& text, bool* error = nullptr);
std::string boolToText(bool value);

// Signed conversion; base 0 picks 0x/0b/0 prefixes. Decimal numbers may carry one of the
// suffixes k, m, g, t, p (powers of 1024). Wraps silently on overflow.
std::int64_t parseNumberText(const char* text, std::size_t* endPosition = nullptr, int base = 0);

// printf-style formatting of one value; a width other than the default is passed first, for
// a "*" in the format. The result is cut at 79 bytes.
std::string formatValue(std::uint32_t value, const char* format, int width = INT_MAX);
std::string formatValue(std::uint64_t value, const char* format, int width = INT_MAX);

void trimSpace(std::string& text);  // white space: space, \t, \n, \v, \f, \r
void trimBlanks(std::string& text); // blanks: space, \t, \n

// With `quote`, items that are not identifiers are written by quoteString.
std::string joinStrings(const std::vector<std::string>& items, const std::string& separator,
                        bool quote);
std::string quoteString(const std::string& text);
std::size_t replaceAll(std::string& text, const std::string& search, const std::string& replacement);

// Splits at `separator` outside '...' and "..." runs (a backslash escapes inside them).
std::vector<std::string> splitQuotedList(const std::string& text, char separator, bool trim,
                                         bool stripQuotes);
void splitAtAny(const std::string& text, const std::string& delimiters, bool skipEmpty,
                std::vector<std::string>& out, bool append = false);

bool startsWith(const std::string& text, const std::string& prefix);
bool endsWith(const std::string& text, const std::string& suffix);

// A C string literal for the text, quotes included; with splitLines the literal is continued
// on a new line after every "\n".
std::string escapeCString(const std::string& text, bool splitLines = false);

// Writes the set bits as runs, highest first: "63-60, 7, 3-0".
void formatBitRanges(std::ostream& out, std::uint64_t mask);

bool isIdentifier(const std::string& text);
// identifier ("::" identifier)*, filling the span.
ParseResult parseQualifiedName(const std::string& text, std::size_t start = 0,
                               std::size_t end = std::string::npos);
// qualified name "." identifier, e.g. "Vyx::pv.DEVud".
ParseResult isValidProtocolId(const std::string& text, std::size_t start = 0,
                              std::size_t end = std::string::npos);

// Writes the text and a line of carets under [start, end) followed by "--- HERE".
void printMarkedSpan(std::ostream& out, const std::string& text, std::size_t start,
                     std::size_t end, bool trim, const std::string& prefix);

} // namespace zt
