#include "platform/filters/FilterRows.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using Kind = ParameterFilterEntry::Kind;

constexpr int64_t kLowest = INT64_MIN;
constexpr int64_t kHighest = INT64_MAX;

// Built on first use: composites' descriptors ask for their filters while statics are set up.
std::vector<ParameterFilterRow> buildRows() {
    const vuruvi::DoviParameterInfo_t size{0x1000001D, "size", vuruvi::DOVI_PARAM_INT,
                                           "Addressable range of device (0 means 2^64)", 0, kLowest, kHighest, 0, "0"};
    auto pageSlave = [&](const char* parent, const char* child = "busslave") -> ParameterFilterRow {
        return {parent, child, {{"size", Kind::Fixed, size, "4096"}}};
    };
    // Inside the four-controller composite no manager boots and every one starts non-secure,
    // unless the host names the parameter.
    const vuruvi::DoviParameterInfo_t boots{0x10000123, "p_controller_boots", vuruvi::DOVI_PARAM_BOOL,
                                            "DMA boots from reset", 1, kLowest, kHighest, 0, "false"};
    const vuruvi::DoviParameterInfo_t nsecure{0x10000124, "p_controller_nsecure", vuruvi::DOVI_PARAM_BOOL,
                                              "Controller non-secure at reset (boot_manager_ns)", 1, kLowest,
                                              kHighest, 1, "true"};
    auto dmacOfFour = [&](const char* child) -> ParameterFilterRow {
        return {"DX630x4", child,
                {{"p_controller_boots", Kind::Redefaulted, boots, "false"},
                 {"p_controller_nsecure", Kind::Redefaulted, nsecure, "true"}}};
    };
    return {
        {"RAMDevice", "bus_slave", {{"size", Kind::Bound, size, "size"}}},
        pageSlave("DX140_Uart"),
        pageSlave("DX220_RTC"),
        pageSlave("DX310_KMI"),
        pageSlave("DX410_GPIO"),
        pageSlave("DX520_MCI"),
        pageSlave("DX860_Timer"),
        pageSlave("DX870_Watchdog"),
        pageSlave("DX880_SysCtrl"),
        pageSlave("DX630_DMAC"),
        pageSlave("DX630_DMAC", "busslave_ns"),
        dmacOfFour("dmac0"),
        dmacOfFour("dmac1"),
        dmacOfFour("dmac2"),
        dmacOfFour("dmac3"),
        {"IntelStrataFlashJ3", "mbs", {{"size", Kind::Bound, size, "size"}}},
        {"IntelStrataFlashJ3", "rmbs", {{"size", Kind::Bound, size, "size"}}},
        pageSlave("Hulmo_Watchdog"),
        pageSlave("Tovo4_System_Time_Synchronization_Control", "pvbusslave"),
    };
}

const ParameterFilterRow* findRow(const std::string& parentType, const std::string& childName) {
    for (const ParameterFilterRow& row : platformFilterRows())
        if (parentType == row.parent && childName == row.child)
            return &row;
    return nullptr;
}

} // namespace

const std::vector<ParameterFilterRow>& platformFilterRows() {
    static const std::vector<ParameterFilterRow> rows = buildRows();
    return rows;
}

const ParameterFilter* childFilter(const std::string& parentType, const std::string& childName) {
    const ParameterFilterRow* row = findRow(parentType, childName);
    if (!row)
        return nullptr;
    // Descriptors keep the pointer, so each filter lives as long as the process.
    static std::mutex lock;
    static std::map<const ParameterFilterRow*, std::unique_ptr<ParameterFilter>> built;
    std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<ParameterFilter>& slot = built[row];
    if (!slot)
        slot = std::make_unique<ParameterFilter>(*row);
    return slot.get();
}

std::vector<zt::ChildSetting> childFilterSettings(const std::string& parentType, const std::string& childName) {
    std::vector<zt::ChildSetting> settings;
    const ParameterFilterRow* row = findRow(parentType, childName);
    if (!row)
        return settings;
    for (const ParameterFilterEntry& entry : row->entries) {
        switch (entry.kind) {
        case Kind::Fixed: settings.push_back({entry.name, entry.source, nullptr}); break;
        case Kind::Bound: settings.push_back({entry.name, nullptr, entry.source}); break;
        case Kind::Redefaulted: settings.push_back({entry.name, nullptr, nullptr}); break;
        }
    }
    return settings;
}

} // namespace Tovo4_RD_Halvard_NMS
