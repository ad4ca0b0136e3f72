#include "framework/component/KeyValue.h"

#include <algorithm>
#include <cstring>

#include "framework/component/NumberParsing.h"

namespace zt {

KeyValueToken parseKeyValueToken(const std::string& text, const char* delimiters,
                                 std::size_t start, std::size_t end) {
  const std::size_t spanEnd = std::min(end, text.size());
  KeyValueToken token;

  if (delimiters && *delimiters && start < spanEnd) {
    for (std::size_t d = start; d < spanEnd; ++d) {
      if (text[d] == '\0' || !std::strchr(delimiters, text[d])) continue;
      token = parseKeyValueToken(text, nullptr, start, d);
      if (token.next == d) {
        token.delimiter = text[d];
        token.next = d + 1 == text.size() ? std::string::npos : d + 1;
      }
      return token;
    }
  }

  std::size_t p = skipBlanks(text, start, spanEnd);
  if (p >= spanEnd) {
    token.keyStart = token.valueStart = token.next = end;
    return token;
  }
  token.hasKey = 1;
  token.keyStart = p;
  while (p < spanEnd && !isBlank(text[p]) && text[p] != '=') ++p;
  token.keyLength = p - token.keyStart;
  p = skipBlanks(text, p, spanEnd);
  if (p >= spanEnd) {
    token.valueStart = token.next = end;
    return token;
  }
  if (text[p] != '=') {
    token.valueStart = token.next = p;
    return token;
  }

  token.hasEquals = 1;
  const std::size_t afterEquals = p + 1;
  p = skipBlanks(text, afterEquals, spanEnd);
  const std::size_t valueBegin = p;
  while (p < spanEnd && !isBlank(text[p])) ++p;
  token.valueLength = p - valueBegin;
  if (token.valueLength)
    token.valueStart = valueBegin;
  else
    token.valueStart = afterEquals >= spanEnd ? end : afterEquals;
  p = skipBlanks(text, p, spanEnd);
  token.next = p >= spanEnd ? end : p;
  return token;
}

}  // namespace zt
