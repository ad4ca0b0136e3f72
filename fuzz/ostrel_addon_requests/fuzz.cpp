// Breakpoint, resource and table functions as a tool calls them: the first line names the
// function, the rest is its params as (relaxed) JSON. The instance has registers with read and
// update events, a string parameter and a table; after each request both registers are accessed.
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
    OstrelInstance tool(&global, "client.tool", 0);
    OstrelInstance target(&global, "component.target", 0);
    OstrelInstanceAddOns& addOns = target.getAddOns();
    OstrelEventEmitter reads;
    OstrelEventEmitter updates;
    addOns.setDefaultResourceReadDelegate([](const ResourceInfo& r, ResourceValue& value) {
        value.data.assign(r.rscId, r.rscId);
        value.undefinedBits.assign(r.rscId % 2, 1);
        return int32_t(r.rscId == 1 ? E_error_reading_resource : E_ok);
    });
    addOns.beginResourceGroup("Regs", "registers", 0);
    addOns.registerReadEvent("READS", &reads);
    addOns.registerUpdateEvent("UPDATES", &updates);
    addOns.addRegister("R0", 32, "");
    addOns.addRegister("WIDE", 200, "");
    addOns.finalizeReadEvents();
    addOns.finalizeUpdateEvents();
    addOns.addStringParameter("label", "");
    TableInfo& table = addOns.getTableAddOn().addTable("T");
    table.maxIndex = 15;
    table.read = [](const TableInfo&, uint64_t index, uint64_t count, TableReadResult& result) {
        for (uint64_t i = 0; i < count && i < 4; ++i)
            result.data.push_back({index + i, {{"V", OstrelValue::numberU64(i)}}});
        return int32_t(E_ok);
    };
    for (int round = 0; round < 2; ++round) {
        try {
            OstrelPendingRequest request(text.substr(0, newline), target.getInstId());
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
        reads.reportRead(0, 1, false);
        updates.reportUpdate(1, 1, 2, false);
    }
    return 0;
}
