#pragma once
// Reads one "key=value" item of a list such as "a=1, b=2". Blanks are space, tab and newline.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zt {

struct KeyValueToken {
  char delimiter = 0;  // the delimiter character that ended the item, or 0
  uint8_t hasKey = 0;
  uint8_t hasEquals = 0;
  std::size_t keyStart = 0;
  std::size_t keyLength = 0;
  std::size_t valueStart = 0;
  std::size_t valueLength = 0;
  std::size_t next = 0;  // where the next item starts, the end argument, or npos
};

// Reads the item starting at start. With delimiters (any of the characters), the item stops at
// the first of them and, when only blanks lie before it, next moves past it. Nothing is
// reported: callers check hasKey, hasEquals and next.
KeyValueToken parseKeyValueToken(const std::string& text, const char* delimiters,
                                 std::size_t start = 0, std::size_t end = std::string::npos);

}  // namespace zt
