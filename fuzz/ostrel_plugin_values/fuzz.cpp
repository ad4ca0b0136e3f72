// What an Ostrel plug-in's parameters meet from outside: list and -C texts read as the
// parameter's type says, and the plug-in's answers (parameter lists, instantiation results)
// taken apart. The first byte picks the type; the rest is the text and, as words, the answer.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/trace/plugins/OstrelPluginCalls.h"
#include "ostrel/OstrelRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ostrel::r0main;
    if (size == 0) return 0;
    static const char* const kTypes[] = {"", "numeric", "numericSigned", "numericFp", "string", "noValue"};
    ResourceInfo info;
    info.name = "p";
    info.type = kTypes[data[0] % 6];
    info.enums.push_back({OstrelValue::numberU64(1), "one", ""});
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    InstantiationParameterValue value;
    zt::ostrelplugin::setFromText(value, text, info);
    if (value.name != "p") __builtin_trap();
    vuruvi::DoviParameterInfo_t published = zt::ostrelplugin::toDoviParameterInfo(info, text);
    if (published.name[sizeof published.name - 1] != '\0') __builtin_trap();

    std::vector<uint64_t> words((size - 1) / 8);
    if (!words.empty()) std::memcpy(words.data(), data + 1, words.size() * 8);
    const uint64_t* begin = words.data();
    const uint64_t* end = begin + words.size();
    try {
        OstrelU64JsonReader reader(begin, end);
        zt::ostrelplugin::InstantiationResult result;
        zt::ostrelplugin::readInstantiationResult(reader, result);
    } catch (const OstrelErrorException&) {
    }
    try {
        OstrelU64JsonReader reader(begin, end);
        std::vector<ResourceInfo> infos;
        readRecordList(reader, infos);
        for (const ResourceInfo& each : infos) zt::ostrelplugin::toDoviParameterInfo(each, "i");
    } catch (const OstrelErrorException&) {
    }
    return 0;
}
