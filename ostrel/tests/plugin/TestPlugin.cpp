// A plug-in for the tests: two channels, one instance registered on each.
#include "ostrel/OstrelMessage.h"

#include <cstdint>

namespace {


int32_t dropMessage(void*, const uint64_t*) { return 0; }

} // namespace

extern "C" __attribute__((visibility("default"))) void ostrelInitPlugin(const uint64_t* table) {
    void* context = reinterpret_cast<void*>(table[1]);
    auto registerChannel = reinterpret_cast<int64_t (*)(void*, const uint64_t*, uint64_t*)>(table[2]);
    auto handleMessage = reinterpret_cast<int64_t (*)(void*, const uint64_t*)>(table[4]);
    const uint64_t description[3] = {0, reinterpret_cast<uint64_t>(&dropMessage), 0};
    for (const char* name : {"client.plugin_a", "client.plugin_b"}) {
        uint64_t channelId = 0;
        if (registerChannel(context, description, &channelId) != 0)
            return;
        using namespace ostrel::r0main;
        OstrelU64JsonWriter buffer;
        {
            OstrelU64JsonRequestWriter request(buffer, "instanceRegistry_registerInstance", 0);
            request.params().writeMember(makeU64JsonKey("instName"), std::string(name));
            request.params().writeMember(makeU64JsonKey("channelId"), channelId);
        }
        handleMessage(context, buffer.words().data());
    }
}
