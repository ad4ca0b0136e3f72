// Plug-in lists as QZ_PLUGINS and QZ_TRACE_PLUGINS give them: entries separated by ';', each
// "|NAME=VALUE|" parameters, then "INSTANCE=FILE" or a file. Only the text is read here: no
// library named by the input is ever opened.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/trace/plugins/TracePluginManager.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string list = fuzz::text(data, size);
    size_t length = 0;
    for (const std::string& text : zt::splitPluginList(list)) {
        length += text.size() + 1;
        const zt::PluginEntry entry = zt::parsePluginEntry(text);
        if (entry.specification.size() > text.size() || entry.instance.size() > text.size()) std::abort();
    }
    if (length != list.size() + 1) std::abort();  // the entries and their separators make up the list
    return 0;
}
