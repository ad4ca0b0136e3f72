// Parameter values as text (a plug-in's parameter list, a tool's input), read for every
// resource type and as a bare integer of either signedness.
#include "ostrel/ParameterValueText.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ostrel::r0main;
    const std::string text(reinterpret_cast<const char*>(data), size);
    ResourceInfo info;
    info.name = "p";
    info.enums = {{OstrelValue::numberU64(1), "one", {}}, {OstrelValue::string("s"), "text", {}}};
    for (const char* type : {"", "numericSigned", "numericFp", "string"}) {
        info.type = type;
        std::string name;
        OstrelValue value;
        (void)parseNumericValueText(text, info, name, value);
    }
    std::vector<uint64_t> words;
    (void)parseBigInteger(text, true, words);
    (void)parseBigInteger(text, false, words);
    return 0;
}
