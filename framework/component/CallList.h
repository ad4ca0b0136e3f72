#pragma once
// Reads a list of calls such as "cluster(0, 1), mem(dram, 2)": names with parenthesised,
// comma-separated arguments that may nest parentheses.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "framework/component/ParseResult.h"

namespace zt {

// A piece of the parsed text: text is text[first, last).
struct PositionedText {
  std::string text;
  std::size_t first = 0;
  std::size_t last = 0;
};

// Name and arguments are stored without blanks at either end.
struct Call {
  PositionedText name;
  std::vector<PositionedText> args;
};

// Appends the calls read from text[start, end) ("f()" has one empty argument). On error it
// writes the message, the span and a caret line to errors (when given) and fails; calls
// completed before the error stay.
void parseCallList(ParseResult& result, const std::string& text, std::vector<Call>& calls,
                   std::ostream* errors, std::size_t start = 0,
                   std::size_t end = std::string::npos);

}  // namespace zt
