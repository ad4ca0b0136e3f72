#include "components/ppu/PowerComponents.h"

namespace zt {
namespace pchannel {

const std::vector<std::pair<int32_t, const char*>>& powerModeNames() {
    static const std::vector<std::pair<int32_t, const char*>> names = {
        {0, "OFF"},       {1, "OFF_EMU"},  {2, "MEM_RET"}, {3, "MEM_RET_EMU"}, {4, "LOGIC_RET"}, {5, "FULL_RET"},
        {6, "MEM_OFF"},   {7, "FUNC_RET"}, {8, "ON"},      {9, "WARM_RST"},    {10, "DBG_RECOV"}};
    return names;
}

const char* powerModeName(uint32_t pstate) {
    return pstate <= DBG_RECOV ? powerModeNames()[pstate].second : "<unknown>";
}

} // namespace pchannel
} // namespace zt
