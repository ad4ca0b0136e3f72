// A trace source description ("DISPLAY ", "PRIMARY KEY ", "TAGS " lines and placeholders)
// parsed, compiled against a source with a field of every kind, and rendered.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/component/EventSource.h"
#include "framework/trace/plugins/TraceMessage.h"

namespace {

using Source = zt::EventSource<uint32_t, uint64_t, uint8_t, uint16_t, bool, uint32_t, const char*, uint32_t>;

Source& source() {
    static Source* s = [] {
        auto* made = new Source("ArchMsg.Warning.fuzz", "");
        made->addField("SIG", "", zt::kFieldUnsigned, 4, 0);
        made->addField("PADDR", "", zt::kFieldUnsigned, 8, 0);
        made->addField("NS", "", zt::kFieldEnum, 1, 0);
        made->addEnumElement(2, 0, "SECURE");
        made->addEnumElement(2, 1, "NONSECURE");
        made->addField("ATTR", "", zt::kFieldSigned, 2, 0);
        made->addField("FLAG", "", zt::kFieldBool, 1, 0);
        made->addField("RATIO", "", zt::kFieldFloat, 4, 0);
        made->addField("NAME", "", zt::kFieldText, 0, 16);
        made->addField("KEY", "", zt::kFieldUnsigned, 4, 0);
        return made;
    }();
    return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    static Zub::v1::EventClass* eventClass = source().createEventClass(0xFF);
    const zt::SourceDescription description = zt::parseSourceDescription(text);
    zt::MessageTemplate message("Warning: fuzz: ", size % 2 ? "    " : "", description, *eventClass);
    std::vector<uint8_t> record(eventClass->getRecordSize());
    for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<uint8_t>(i * 37 + size);
    // The variable-size text field holds what its room allows, as the source would write it.
    const uint64_t nameOffset = eventClass->getFieldOffset(6);
    record[nameOffset - 2] = 5;
    record[nameOffset - 1] = 0;
    zt::MessageBuffer buffer;
    message.render(buffer, record.data());
    if (description.primaryKey) {
        auto keys = zt::createKeyCompare(*eventClass, eventClass->getFieldIndex(description.primaryKey->c_str()));
        if (keys) keys->isRepeated(record.data());
    }
    return 0;
}
