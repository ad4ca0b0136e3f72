#pragma once

#include <string>

namespace zt {

// True when the whole text matches the shell-style pattern (*, ?, [class], [!class], \c).
// Bytes compare case-sensitively. A malformed part of the pattern throws std::runtime_error,
// but only when matching reaches it. Runs in O(pattern x text) at worst, whatever the
// number of stars.
bool GlobStyleMatch(const std::string& pattern, const std::string& text);

} // namespace zt
