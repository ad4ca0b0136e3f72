// Shell-style patterns from trace and parameter selections, matched against names: the input is
// the pattern, a NUL byte, then the text. A malformed pattern may throw std::runtime_error.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "framework/component/GlobMatch.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> input = fuzz::parts(data, size, 2);
    try {
        const bool matched = zt::GlobStyleMatch(input[0], input[1]);
        // "*" matches everything; a pattern without special characters only itself.
        if (input[0].find_first_of("*?[\\") == std::string::npos && matched != (input[0] == input[1]))
            std::abort();
        if (!zt::GlobStyleMatch("*", input[1])) std::abort();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
