#include "platform/top/TopComponent.h"

#include "vuruvi/Dovi.h"

#include <cstdint>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using Kind = ParameterFilterEntry::Kind;
using vuruvi::DOVI_PARAM_BOOL;
using vuruvi::DOVI_PARAM_INT;
using vuruvi::DOVI_PARAM_STRING;

constexpr int64_t kLowest = INT64_MIN;
constexpr int64_t kHighest = INT64_MAX;

// One processing element per dotted quad (0.cluster.core.thread), the cluster varying slowest.
const char kAffinities[] =
    "0.0.0.0,0.0.0.1,0.0.1.0,0.0.1.1,0.0.2.0,0.0.2.1,0.0.3.0,0.0.3.1,0.0.4.0,0.0.4.1,0.0.5.0,0.0.5.1,0.0.6.0,"
    "0.0.6.1,0.0.7.0,0.0.7.1,0.1.0.0,0.1.0.1,0.1.1.0,0.1.1.1,0.1.2.0,0.1.2.1,0.1.3.0,0.1.3.1,0.1.4.0,0.1.4.1,"
    "0.1.5.0,0.1.5.1,0.1.6.0,0.1.6.1,0.1.7.0,0.1.7.1";

vuruvi::DoviParameterInfo_t text(uint32_t id, const char* name, const char* description, const char* value) {
    return {id, name, DOVI_PARAM_STRING, description, 0, kLowest, kHighest, 0, value};
}
vuruvi::DoviParameterInfo_t flag(uint32_t id, const char* name, const char* description, bool value) {
    return {id, name, DOVI_PARAM_BOOL, description, 0, kLowest, kHighest, value ? 1 : 0, value ? "true" : "false"};
}
vuruvi::DoviParameterInfo_t number(uint32_t id, const char* name, const char* description, int64_t value,
                                   const char* shown, int64_t minimum, int64_t maximum) {
    return {id, name, DOVI_PARAM_INT, description, 0, minimum, maximum, value, shown};
}

std::vector<FilteredChild> buildFilters() {
    const char* const kSpec = "Platform specification displayed in window title";
    const char* const kVisualisation = "Enable/disable visualisation";
    const char* const kDisplayObject = "Display objects: LCD only (1), status only (2), or both (0)";
    return {
        {"css",
         "RD_Halvard_CSS",
         {{"CPU_affinities", Kind::Fixed,
           text(0x10000004, "CPU_affinities",
                "A comma separated list of dotted quads containing the affinities of all PEs connected to this "
                "platform.",
                "0.0.0.0,0.0.1.0,0.0.2.0,0.0.3.0,0.1.0.0,0.1.1.0,0.1.2.0,0.1.3.0"),
           kAffinities},
          {"l2cachesize_config", Kind::Fixed,
           number(0x10000005, "l2cachesize_config", "L2 Cache size (0=256KB, 1=512KB)", 1, "1", 0, 1), "0"},
          {"num_clusters", Kind::Bound, number(0x10000002, "num_clusters", "Number of Clusters", 2, "2", 1, 2),
           nullptr, "num_clusters"}}},
        {"soc",
         "Tovo4_SoC",
         {{"disable_security", Kind::Redefaulted, flag(0x10000006, "disable_security", "Disable Security", true)},
          {"model_version", Kind::Fixed, number(0x10000007, "model_version", "Model version", 0, "0x0", 0, 15),
           "1"}}},
        {"scc",
         "Merrow_SoC_SCC",
         {{"num_clusters", Kind::Bound,
           number(0x10000002, "num_clusters", "Number of AP clusters in the platform", 12, "12", 1, 16), nullptr,
           "num_clusters"},
          {"version", Kind::Fixed,
           number(0x10000008, "version", "Version number of the platform", 0, "0", 0, 15), "1"}}},
        {"board",
         "Tovo3_Board",
         {{"platform_name", Kind::Fixed, text(0x10000009, "platform_name", "Platform name", ""), "Pellix"},
          {"ref_clk_frequency", Kind::Redefaulted,
           number(0x1000000A, "ref_clk_frequency", "Reference clock frequency in Hz: default 50MHz", 100000000,
                  "100000000", 25000000, 1000000000)}}},
        {"vis_daylen",
         "Visualisation_sdl2",
         {{"css_spec", Kind::Fixed, text(0x1000000B, "css_spec", kSpec, "Wendrel mid"), "Halvard DX750 Daylen"},
          {"disable_visualisation", Kind::Fixed, flag(0x10000003, "disable_visualisation", kVisualisation, false),
           nullptr, "disable_visualisation"},
          {"display_object", Kind::Fixed, number(0x1000000C, "display_object", kDisplayObject, 0, "0", 0, 2), "1"}}},
        {"vis_dashboard",
         "Visualisation_sdl2",
         {{"cluster0_name", Kind::Fixed, text(0x1000000D, "cluster0_name", "Cluster0 name", ""), "Zelvane-K2"},
          {"cluster1_name", Kind::Fixed, text(0x1000000E, "cluster1_name", "Cluster1 name", ""), "Zelvane-K2"},
          {"css_spec", Kind::Fixed, text(0x1000000B, "css_spec", kSpec, "Wendrel mid"), "RD-Halvard"},
          {"disable_visualisation", Kind::Bound, flag(0x10000003, "disable_visualisation", kVisualisation, false),
           nullptr, "disable_visualisation"},
          {"display_object", Kind::Fixed, number(0x1000000C, "display_object", kDisplayObject, 0, "0", 0, 2), "2"},
          {"display_poreset_button", Kind::Fixed,
           flag(0x1000000F, "display_poreset_button", "Display power-on reset button", false), "1"},
          {"mcp_name", Kind::Fixed, text(0x10000010, "mcp_name", "MCP name", "MCP: Talvo-J4"), "MCP: Talvo-J4"},
          {"num_cps", Kind::Fixed,
           number(0x10000011, "num_cps", "Number of Control Processors", 1, "0x1", kLowest, kHighest), "2"},
          {"per_core_clock", Kind::Fixed, flag(0x10000012, "per_core_clock", "Per-core clock connection", false),
           "1"},
          {"scp_name", Kind::Fixed, text(0x10000013, "scp_name", "SCP name", "SCP: Talvo-J4"), "SCP: Talvo-J4"}}},
        {"pci",
         "ZeveDoriduviVORIRUZ",
         {{"GITS_TRANSLATE64R_OFFSET", Kind::Fixed,
           number(0x10000014, "GITS_TRANSLATE64R_OFFSET", "It is an offset from ITS0-Base.", 65608, "0x10048", 0,
                  kHighest),
           "65600"},
          {"ITS0-base", Kind::Fixed,
           number(0x10000015, "ITS0-base", "The ITS0 Base address", 788660224, "0x2f020000", 0, -1), "805568512"},
          {"cfg_end", Kind::Fixed,
           number(0x10000016, "cfg_end", "PCIe Config base address - END (inclusive)", 1342177279, "0x004fffffff", 0,
                  -1),
           "1879048191"},
          {"cfg_start", Kind::Fixed,
           number(0x10000017, "cfg_start", "PCIe Config base address - START", 1073741824, "0x0040000000", 0, -1),
           "1610612736"},
          {"enable_device_id_checks", Kind::Fixed,
           flag(0x10000018, "enable_device_id_checks",
                "Enable warning messages from SMMUv3 regarding Device ID checks", true),
           "0"},
          {"mem0_end", Kind::Fixed,
           number(0x10000019, "mem0_end", "PCIe Memory region 0 base address - END (inclusive)", 2147483647,
                  "0x007fffffff", 0, -1),
           "2013265919"},
          {"mem0_start", Kind::Fixed,
           number(0x1000001A, "mem0_start", "PCIe Memory region 0 base address - START", 1342177280, "0x0050000000",
                  0, -1),
           "1879048192"},
          {"mem1_end", Kind::Fixed,
           number(0x1000001B, "mem1_end", "PCIe Memory region 1 base address - END (inclusive)", 549755813887,
                  "0x7fffffffff", 0, -1),
           "34359738367"},
          {"mem1_start", Kind::Fixed,
           number(0x1000001C, "mem1_start", "PCIe Memory region 1 base address - START", 274877906944,
                  "0x4000000000", 0, -1),
           "21474836480"}}},
    };
}

} // namespace

const std::vector<FilteredChild>& topChildFilters() {
    static const std::vector<FilteredChild> filters = buildFilters();
    return filters;
}

} // namespace Tovo4_RD_Halvard_NMS
