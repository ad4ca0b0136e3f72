// Parameter values as hosts and parameter maps give them: integer and Boolean texts, and the
// secret rule applied to names and paths. An accepted integer text is digits the reader can
// stand behind; a secret's text is never shown.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/component/DescriptorParameterIds.h"
#include "framework/component/Params.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz::text(data, size);
    uint64_t value = 0x5A5A;
    if (zt::parseParameterInteger(text, value)) {
        bool digit = false;
        std::string lower;
        for (const char c : text) {
            digit = digit || std::isdigit(static_cast<unsigned char>(c));
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (!digit && lower != "true" && lower != "false") std::abort();
    } else if (value != 0x5A5A) {
        std::abort();
    }
    zt::paramTextToBool(text);
    zt::paramTextToU64(text);
    const std::string shown = zt::shownParameterValue(text, "key material");
    if (zt::isSecretParameter(text) != (shown != "key material")) std::abort();
    zt::platformParameterId(text);
    zt::platformParameterId("MMC", text);
    return 0;
}
