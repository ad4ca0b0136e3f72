// Number lists as parameters and options give them: plain lists, ranges, pairs and range sets.
// A list read whole must say so; a range set never reports a bit beyond its maximum.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "framework/component/NumberParsing.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz::text(data, size);
    std::vector<uint64_t> numbers;
    const size_t stop = zt::parseNumberList(text, numbers);
    if (stop > text.size() && stop != std::string::npos) std::abort();
    std::vector<zt::NumberRange> ranges;
    zt::parseRangeList(text, ranges);
    std::vector<zt::NumberPair> pairs;
    zt::parsePairList(text, ':', pairs);
    bool ok = false;
    uint64_t value = 0;
    zt::parseWholeNumber(text, 0, std::string::npos, ok, value);
    zt::parseNumberToken(text, 0, std::string::npos, true);
    for (const uint32_t maximum : {0u, 63u, 4096u}) {
        for (const bool failAbove : {false, true}) {
            std::vector<bool> bits;
            std::ostringstream errors;
            const zt::ParseResult result =
                zt::parseNumberRangeSet(bits, errors, "parameter fuzz", text, maximum, failAbove);
            if (result.ok && bits.size() > uint64_t(maximum) + 1) std::abort();
        }
    }
    return 0;
}
