#pragma once
// Reading the export layer's numeric settings from the environment.

#include <string>

namespace viz {

// The decimal integer at the start of `text`, as atoi reads it (leading blanks, a sign, digits;
// 0 without digits) but clamped to int's range. Empty `problem` when the whole text is such a
// number that fits; else what is wrong with it.
int leadingInt(const std::string& text, std::string& problem);

// `fallback` when the variable is absent, else its leadingInt value; a text that is not wholly
// a number that fits is read all the same but warned about on stderr, naming the variable.
int envInt(const char* name, int fallback);

} // namespace viz
