// Event functions as a tool calls them: the first line names the function, the rest is its params
// as (relaxed) JSON. Each request goes to an instance with one producing source; an event follows.
#include "ostrel/OstrelGlobalInstance.h"
#include "ostrel/OstrelInstanceAddOns.h"
#include "ostrel/OstrelJson.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ostrel::r0main;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t newline = text.find('\n');
    if (newline == std::string::npos)
        return 0;
    OstrelGlobalInstance global;
    OstrelInstance source(&global, "component.source", 0);
    OstrelInstance tool(&global, "client.tool", 0);
    OstrelInstanceEvent& events = source.getAddOns().createEventAddOn();
    const uint64_t evSrcId = events.addEventSource("INST", "fuzzed");
    events.enhanceEventSource("INST").info.fields = {{"VALUE", "uint", 8, "", {}}};
    for (int round = 0; round < 2; ++round) {
        try {
            OstrelPendingRequest request(text.substr(0, newline), round ? 0 : source.getInstId());
            OstrelU64JsonWriter params;
            jsonToU64Json(text.substr(newline + 1), params);
            OstrelU64JsonReader reader(params.words().data(), params.words().data() + params.size());
            OstrelU64JsonObjectReader object = reader.openObject();
            std::string name;
            OstrelValue value;
            while (object.readNextMember(name, value))
                request.params().writeMember(name, value);
            tool.call(request);
        } catch (const OstrelErrorException&) {
        }
        OstrelEventStreamSet& set = events.streamSet(evSrcId);
        set.beginEvent(1, 0x1000);
        set.writeField(makeU64JsonKey("VALUE"), uint64_t(7));
        set.endEvent();
    }
    return 0;
}
