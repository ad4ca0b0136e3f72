// Words as a peer sends them: read as a request, as a response, as a value, written as text, and
// routed by a global instance to its instances.
#include "ostrel/OstrelGlobalInstance.h"
#include "ostrel/OstrelJson.h"
#include "ostrel/OstrelMessage.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ostrel::r0main;
    std::vector<uint64_t> words(size / 8);
    if (!words.empty())
        std::memcpy(words.data(), data, words.size() * 8);
    const uint64_t* begin = words.data();
    const size_t count = words.size();
    if (!count)
        return 0;
    try {
        OstrelU64JsonRequestReader request(begin, count);
        std::string name;
        OstrelValue value;
        while (request.params().readNextMember(name, value))
            (void)value.toString();
    } catch (const OstrelErrorException&) {
    }
    OstrelPendingRequest pending("m", 1);
    pending.setResponse(begin, count);
    try {
        OstrelU64JsonReader reader(begin, begin + count);
        (void)reader.readValue().toString();
    } catch (const OstrelErrorException&) {
    }
    for (int format = 0; format <= 4; ++format)
        (void)u64JsonToJsonString(begin, count, format);
    OstrelGlobalInstance global;
    OstrelInstance tool(&global, "client.fuzz", 0);
    try {
        global.ostrelHandleMessage(begin, count);
    } catch (const OstrelErrorException&) {
    }
    try {
        tool.getDecoder().ostrelHandleMessage(begin, count);
    } catch (const OstrelErrorException&) {
    }
    return 0;
}
