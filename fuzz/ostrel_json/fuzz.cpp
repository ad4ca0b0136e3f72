// JSON text as a JSON client or a description sends it: converted to U64JSON, then written back
// in every format and read again.
#include "ostrel/OstrelJson.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ostrel::r0main;
    const std::string text(reinterpret_cast<const char*>(data), size);
    OstrelU64JsonWriter writer;
    try {
        jsonToU64Json(text, writer);
    } catch (const OstrelErrorException&) {
        return 0;
    }
    for (int format = 0; format <= 4; ++format) {
        const std::string json = u64JsonToJsonString(writer.words().data(), writer.size(), format);
        OstrelU64JsonWriter again;
        try {
            jsonToU64Json(json, again);
        } catch (const OstrelErrorException&) {
        }
    }
    return 0;
}
