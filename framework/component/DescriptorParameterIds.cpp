#include "framework/component/DescriptorParameterIds.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace zt {

namespace {

struct NumberedName {
    const char* name;
    uint32_t number;
};

// Sorted by name. Component types whose parameter keeps another id (the DMA controller's
// "revision" has 0x129) say so in their own parameter rows.
constexpr NumberedName kNumbering[] = {
    {"diagnostics", 0x001},
    {"hw_unique_key", 0x1b3},
    {"label", 0x097},
    {"platform_name", 0x009},
    {"platform_type", 0x0d1},
    {"ppu_revision", 0x0ca},
    {"private_key", 0x1b4},
    {"public_key", 0x1b5},
    {"ref_clk_frequency", 0x00a},
    {"revision", 0x046},
    {"secure", 0x1c3},
    {"size", 0x01d},
    {"version", 0x008},
};

} // namespace

uint32_t platformParameterId(const std::string& name) {
    auto less = [](const NumberedName& row, const std::string& key) { return row.name < key; };
    const NumberedName* found = std::lower_bound(std::begin(kNumbering), std::end(kNumbering), name, less);
    if (found == std::end(kNumbering) || name != found->name)
        return 0;
    return kParameterIdBase + found->number;
}

} // namespace zt
