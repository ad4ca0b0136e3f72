#pragma once

#include <cstdint>
#include <string>

namespace zt {

struct ReflowSettings {
    std::uint32_t width = 80;         // output lines hold at most width - 1 characters
    std::uint32_t splitThreshold = 10; // split a word when more than this much room would be lost
    std::uint32_t initialIndent = 0;   // hanging indent until the first input line sets its own
};

// Word-wraps [begin, end) and appends it to `out`. Input lines keep their indentation and
// continuation lines get a hanging indent (aligned with the text of "* " bullets); input
// newlines always end a line.
void reflowText(const char* begin, const char* end, const ReflowSettings& settings, std::string& out);

} // namespace zt
