#include "components/counter/WindowFilter.h"

#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>

namespace Tovo4_RD_Halvard_NMS {

const ParameterFilter* windowFilter(const char* parentType, const char* child) {
    static std::mutex lock;
    static std::deque<ParameterFilter> filters;
    const vuruvi::DoviParameterInfo_t size{0x1000001D,
                                           "size",
                                           vuruvi::DOVI_PARAM_INT,
                                           "Addressable range of device (0 means 2^64)",
                                           0,
                                           std::numeric_limits<int64_t>::min(),
                                           std::numeric_limits<int64_t>::max(),
                                           0,
                                           "0"};
    std::lock_guard<std::mutex> guard(lock);
    filters.emplace_back(
        ParameterFilterRow{parentType, child, {{"size", ParameterFilterEntry::Kind::Fixed, size, "4096"}}});
    return &filters.back();
}

std::vector<zt::ChildSetting> windowSettings() { return {{"size", "4096", nullptr}}; }

} // namespace Tovo4_RD_Halvard_NMS
