#pragma once

#include <cstddef>

namespace zt {

// Result of the framework's text parsers. `position` is an index into the whole text, or the
// caller's end argument (possibly std::string::npos) when the whole span was read.
struct ParseResult {
    bool ok = false;
    std::size_t position = 0;
};

} // namespace zt
