#include "framework/component/CallList.h"

#include <algorithm>

#include "framework/component/NumberParsing.h"

namespace zt {
namespace {

struct Reporter {
  std::ostream* out;
  const std::string& text;
  std::size_t start;
  std::size_t end;

  // The caret line is indented by the message so that it lines up under the span.
  void operator()(const std::string& message, std::size_t caret) const {
    if (!out) return;
    *out << message << text.substr(start, end - start) << "\n"
         << std::string(message.size() + (caret - start), ' ') << "^--- HERE\n";
  }
};

PositionedText positioned(const std::string& text, std::size_t first, std::size_t last) {
  return {text.substr(first, last - first), first, last};
}

}  // namespace

void parseCallList(ParseResult& result, const std::string& text, std::vector<Call>& calls,
                   std::ostream* errors, std::size_t start, std::size_t end) {
  const std::size_t spanEnd = std::min(end, text.size());
  const Reporter report{errors, text, std::min(start, spanEnd), spanEnd};
  auto fail = [&](const char* message, std::size_t caret, std::size_t position) {
    report(message, caret);
    result = {false, position};
  };

  std::size_t pos = skipBlanks(text, start, spanEnd);
  if (pos >= spanEnd) {
    result = {true, end};
    return;
  }

  for (;;) {
    const std::size_t open = text.find('(', pos);
    if (open == std::string::npos || open >= spanEnd)
      return fail("Expected to find '(' : ", spanEnd, end);
    std::size_t nameEnd = open;
    while (nameEnd > pos && isBlank(text[nameEnd - 1])) --nameEnd;
    if (nameEnd == pos) return fail("Expected to find name : ", pos, pos);

    Call call{positioned(text, pos, nameEnd), {}};
    std::size_t argStart = skipBlanks(text, open + 1, spanEnd);
    std::size_t argEnd = argStart;
    int depth = 0;
    bool closed = false;
    std::size_t i = argStart;
    while (i < spanEnd && !closed) {
      const char c = text[i];
      if (c == ',' && depth == 0) {
        call.args.push_back(positioned(text, argStart, argEnd));
        argStart = argEnd = i = skipBlanks(text, i + 1, spanEnd);
        continue;
      }
      if (c == ')' && depth == 0) {
        call.args.push_back(positioned(text, argStart, argEnd));
        closed = true;
      } else if (!isBlank(c)) {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        argEnd = i + 1;
      }
      ++i;
    }
    if (!closed) return fail("Expected ')': ", spanEnd, end);
    calls.push_back(std::move(call));

    pos = skipBlanks(text, i, spanEnd);
    if (pos >= spanEnd) {
      result = {true, end};
      return;
    }
    if (text[pos] != ',') return fail("Expected ',': ", pos, pos);
    pos = skipBlanks(text, pos + 1, spanEnd);
    if (pos >= spanEnd) return fail("Expected more after ',': ", spanEnd, end);
  }
}

}  // namespace zt
