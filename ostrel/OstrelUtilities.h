#pragma once
// Small text and number helpers of the Ostrel library. Their acceptance rules decide how option
// texts from the environment, handshake headers and parameters are understood, so they are exact.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace ostrel::r0main {

// true/t/yes/y/enable/enabled, false/f/no/n/disable/disabled (any case, trimmed), or a number
// (integer with automatic base, then floating point): non-zero is true. Anything else sets `error`.
bool parseBoolean(const std::string& text, bool* error = nullptr);
// An unsigned integer with automatic base and an optional k/M/G/T/P/E suffix (exactly these).
uint64_t parseSize(const std::string& text, bool& error);
// Without leading and trailing blank, tab, line feed, carriage return and vertical tab.
std::string trim(const std::string& text);
// At most `limit` pieces when limit > 0; dropped pieces count toward the limit.
std::vector<std::string> split(const std::string& text, char separator, int limit = 0, bool trimPieces = false,
                               bool dropEmpty = false);
std::string join(const std::vector<std::string>& pieces, const std::string& separator);
std::string toHexBytes(const std::vector<uint8_t>& bytes, const std::string& separator, bool pad);
std::string toHexWords(const std::vector<uint64_t>& words, const std::string& separator, bool pad);
std::string toHex(uint64_t value, int width, bool prefix, bool lowerCase);
// Shell-style: *, ?, [...] with ! and ranges, \ escapes; case-sensitive.
bool globMatch(const char* pattern, const char* text);
inline bool globMatch(const std::string& pattern, const std::string& text) {
    return globMatch(pattern.c_str(), text.c_str());
}
// Every byte that is no ASCII letter or digit becomes "_"; a leading digit gets "_" before it.
std::string makeIdentifier(const std::string& text);
bool equalsIgnoreCase(const std::string& a, const std::string& b);
bool startsWithIgnoreCase(const std::string& text, const std::string& prefix);
// "a.b" is a child of "a"; "ab" is not. An empty prefix holds everything.
bool isNameOrChildOf(const std::string& name, const std::string& prefix);
// The variable as an unsigned integer with automatic base, read up to the first character that is
// no part of it (no digits: 0); `defaultValue` when it is not set.
uint64_t getEnvU64(const char* name, uint64_t defaultValue);
// One 64-bit number through a printf format, at most 79 characters.
std::string formatU64(uint64_t value, const char* format);
// JSON string escaping: printable ASCII as is, \b \t \n \f \r \" \\, every other byte as \u00xx.
void writeJsonString(std::ostream& out, const std::string& text, bool quote = true);
std::string writeJsonString(const std::string& text, bool quote = true);
// Names the calling thread (its first 15 characters, the limit of the system).
void setCurrentThreadName(const std::string& name);

} // namespace ostrel::r0main
