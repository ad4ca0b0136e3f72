#pragma once
// JSON text and U64JSON words, both ways. The reader takes a relaxed JSON (single-quoted strings,
// unquoted member names, hexadecimal and octal integers, a trailing comma), turns JSON-RPC 2.0
// objects into messages and 64-bit escape objects into numbers; the writer has five formats, from
// compact text for peers to annotated, indented text for logs.

#include "ostrel/U64Json.h"

#include <cstdint>
#include <ostream>
#include <string>

namespace ostrel::r0main {

// Deeper nesting is refused: the reader and the writer recurse once per level.
inline constexpr int kMaxJsonNesting = 512;

// Appends the value starting at `text` (after white space) and returns the position after it and
// the white space that follows. Syntax errors raise OstrelErrorJsonParseError; the words appended
// before the error stay in the writer.
const char* jsonToU64Json(const char* text, OstrelU64JsonWriter& writer);
// The same; the whole text must be used.
void jsonToU64Json(const std::string& text, OstrelU64JsonWriter& writer);

enum OstrelJsonFormat : int {
    JSON_COMPACT = 0,
    JSON_COMPACT_64BIT_OBJECTS = 1,
    JSON_INDENTED = 2,
    JSON_ANNOTATED = 3,
    JSON_ANNOTATED_INDENTED = 4,
};

// Writes the one value or message at `words` (of `count` words) as JSON text. Malformed words never
// raise: the problem is written into the text where it was met, and E_u64json_encoding_error
// returned.
int32_t u64JsonToJson(int format, const uint64_t* words, size_t count, std::ostream& out);
// Trusts the value's own size.
int32_t u64JsonToJson(int format, const uint64_t* words, std::ostream& out);
std::string u64JsonToJsonString(const uint64_t* words, size_t count, int format);
std::string u64JsonToJsonString(const uint64_t* words, int format);

// prefix "OstrelMessage: " and the message in format 4; with `withWords` the word dump follows.
void printMessageAsJson(const std::string& prefix, std::ostream& out, const uint64_t* words, size_t count,
                        bool withWords);
// prefix "U64JSON: size=N, data=0x.., 0x.."
void printMessageWords(const std::string& prefix, std::ostream& out, const uint64_t* words, size_t count);

} // namespace ostrel::r0main
