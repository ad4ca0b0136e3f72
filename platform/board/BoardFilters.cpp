#include "platform/board/BoardFilters.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using Kind = ParameterFilterEntry::Kind;

constexpr int64_t kLowest = INT64_MIN;
constexpr int64_t kHighest = INT64_MAX;
constexpr const char* kBoard = "Tovo3_Board";

vuruvi::DoviParameterInfo_t rate(uint32_t id, const char* name, const char* what) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "Clock Rate %s. This parameter is not exposed via Dovi and can only be set in Ruma", what);
    return {id, name, vuruvi::DOVI_PARAM_INT, text, 0, kLowest, kHighest, 1, "1"};
}

vuruvi::DoviParameterInfo_t flag(uint32_t id, const char* name, const char* description, bool value) {
    return {id, name, vuruvi::DOVI_PARAM_BOOL, description, 0, kLowest, kHighest, value, value ? "true" : "false"};
}

// The definitions repeat the children's own, defaults included: the board's values are what it
// writes, not what it publishes.
std::vector<ParameterFilterRow> buildRows() {
    const vuruvi::DoviParameterInfo_t flashSize{0x1000001D, "size", vuruvi::DOVI_PARAM_INT, "Memory Size", 0,
                                                0x40000, 0x100000000, 0x40000, "0x40000"};
    const vuruvi::DoviParameterInfo_t ramSize{0x1000001D, "size", vuruvi::DOVI_PARAM_INT, "Memory Size", 0,
                                              kLowest, kHighest, 0x100000000, "0x100000000"};
    const vuruvi::DoviParameterInfo_t mul = rate(0x1000001F, "mul", "Multiplier");
    const vuruvi::DoviParameterInfo_t div = rate(0x1000001E, "div", "Divider");
    std::vector<ParameterFilterRow> rows;
    for (const char* flash : {"flash0", "flash1", "flash2"})
        rows.push_back({kBoard, flash, {{"size", Kind::Fixed, flashSize, "67108864"}}});
    rows.push_back({kBoard, "dram", {{"size", Kind::Fixed, ramSize, "8589934592"}}});
    rows.push_back({kBoard, "psram", {{"size", Kind::Fixed, ramSize, "67108864"}}});
    rows.push_back(
        {kBoard, "clockRef", {{"mul", Kind::Bound, mul, "ref_clk_frequency"}, {"div", Kind::Fixed, div, "1"}}});
    const std::pair<const char*, const char*> clocks[] = {{"clock32k", "32768"},      {"clock1MHz", "1000000"},
                                                          {"clock24MHz", "24000000"}, {"clock100Hz", "100"},
                                                          {"clock50Hz", "50"}};
    for (const auto& [clock, hz] : clocks)
        rows.push_back({kBoard, clock, {{"mul", Kind::Fixed, mul, hz}}});
    const vuruvi::DoviParameterInfo_t warning{
        0x10000024, "warning", vuruvi::DOVI_PARAM_STRING, "Warning string", 0, kLowest, kHighest, 0, "Invalid access"};
    rows.push_back(
        {kBoard,
         "reserved_IOFPGA",
         {{"warning", Kind::Fixed, warning, "Access to reserved IOFPGA space"},
          {"abort_on_reads", Kind::Fixed, flag(0x10000020, "abort_on_reads", "Abort on reads (read 0 if false)", false),
           "1"},
          {"abort_on_writes", Kind::Fixed,
           flag(0x10000021, "abort_on_writes", "Abort on writes (ignore if false)", false), "1"},
          {"warn_on_reads", Kind::Fixed, flag(0x10000022, "warn_on_reads", "Warn on reads", true), "1"},
          {"warn_on_writes", Kind::Fixed, flag(0x10000023, "warn_on_writes", "Warn on writes", true), "1"}}});
    return rows;
}

const ParameterFilterRow* findRow(const std::string& child) {
    for (const ParameterFilterRow& row : boardFilterRows())
        if (child == row.child)
            return &row;
    return nullptr;
}

} // namespace

const std::vector<ParameterFilterRow>& boardFilterRows() {
    static const std::vector<ParameterFilterRow> rows = buildRows();
    return rows;
}

const ParameterFilter* boardChildFilter(const std::string& child) {
    const ParameterFilterRow* row = findRow(child);
    if (!row)
        return nullptr;
    static std::mutex lock;
    static std::map<const ParameterFilterRow*, std::unique_ptr<ParameterFilter>> built;
    std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<ParameterFilter>& slot = built[row];
    if (!slot)
        slot = std::make_unique<ParameterFilter>(*row);
    return slot.get();
}

std::vector<zt::ChildSetting> boardChildSettings(const std::string& child) {
    std::vector<zt::ChildSetting> settings;
    if (const ParameterFilterRow* row = findRow(child))
        for (const ParameterFilterEntry& entry : row->entries)
            settings.push_back(entry.kind == Kind::Bound ? zt::ChildSetting{entry.name, nullptr, entry.source}
                                                         : zt::ChildSetting{entry.name, entry.source, nullptr});
    return settings;
}

} // namespace Tovo4_RD_Halvard_NMS
