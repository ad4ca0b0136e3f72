// A comma-separated option value asked group by group, then for what no group claimed. Faults
// are reported with carets; nothing throws.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "framework/component/OptionList.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zt::OptionList list(fuzz::text(data, size));
    std::ostringstream errors;
    const char* const onOff[] = {"on", "off"};
    const char* const modes[] = {"fast", "exact", "trace"};
    const zt::OptionChoice a = list.matchGroup(errors, "Conflicting options:", "Switch:", onOff, 2, 0);
    const zt::OptionChoice b = list.matchGroup(errors, "Conflicting options:", "Mode:", modes, 3, 1);
    if ((a.valid && (a.index < 0 || a.index > 1)) || (b.valid && (b.index < 0 || b.index > 2))) std::abort();
    list.reportUnclaimed(errors, "Unrecognised options:");
    return 0;
}
