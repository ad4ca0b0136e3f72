#include "platform/css/CssFilters.h"

#include "framework/corvan/DescriptorComponent.h"
#include "platform/GeneratedComponent.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Tovo4_RD_Halvard_NMS::css {

namespace {

using Kind = ParameterFilterEntry::Kind;
using vuruvi::DOVI_PARAM_BOOL;
using vuruvi::DOVI_PARAM_INT;
using vuruvi::DOVI_PARAM_STRING;

constexpr int64_t kLowest = INT64_MIN;
constexpr int64_t kHighest = INT64_MAX;
constexpr int64_t kAllOnes = -1; // a maximum below every minimum: never clamps

// Where the value a record stands for comes from.
struct Source {
    const char* fixed = nullptr;
    const char* own = nullptr;
    std::string (*derive)(zt::DescriptorComponent&) = nullptr;
};

Source fixed(const char* text) { return {text, nullptr, nullptr}; }
Source own(const char* name) { return {nullptr, name, nullptr}; }
Source derived(std::string (*f)(zt::DescriptorComponent&)) { return {nullptr, nullptr, f}; }
const Source kRedefault{};

struct Record {
    std::string key;
    uint32_t type;
    uint32_t id; // the child's own id; the kind's bit is added by the filter
    Kind kind;
    int64_t defaultValue;
    std::string defaultText;
    int64_t minimum;
    int64_t maximum;
    const char* description;
    Source source;
    bool runTime = false;
};

Record textRecord(const char* key, uint32_t id, Kind kind, const char* defaultText, const char* description,
                  Source source) {
    return {key, DOVI_PARAM_STRING, id, kind, 0, defaultText, kLowest, kHighest, description, source};
}
Record flagRecord(const char* key, uint32_t id, Kind kind, bool value, const char* description, Source source) {
    return {key, DOVI_PARAM_BOOL, id, kind, value, value ? "true" : "false", kLowest, kHighest, description, source};
}
Record intRecord(const char* key, uint32_t id, Kind kind, int64_t value, const char* defaultText, int64_t minimum,
                 int64_t maximum, const char* description, Source source) {
    return {key, DOVI_PARAM_INT, id, kind, value, defaultText, minimum, maximum, description, source};
}

uint64_t ownNumber(zt::DescriptorComponent& c, const char* name) {
    const std::string text = c.ownSettingText(name);
    return text.empty() ? 0 : std::stoull(text);
}

std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// --- Derived values: small named functions of the own parameters ---

template <uint32_t Cluster>
std::string clusterId(zt::DescriptorComponent& c) {
    return clusterIdText(ownNumber(c, "sid_node_id"), Cluster);
}
std::string l2CacheSize(zt::DescriptorComponent& c) { return l2CacheSizeText(ownNumber(c, "l2cachesize_config")); }
std::string chipId(zt::DescriptorComponent& c) { return chipIdText(ownNumber(c, "sid_node_id")); }
std::string its0Base(zt::DescriptorComponent& c) { return its0BaseText(ownNumber(c, "sid_node_id")); }
std::string trustedSramSize(zt::DescriptorComponent& c) {
    return trustedSramSizeText(ownNumber(c, "trustedSRAM_config"));
}
std::string probeDiagnostics(zt::DescriptorComponent& c) { return ownNumber(c, "monitor_clocks") ? "1" : "0"; }

// --- Record tables ---

template <uint32_t Cluster>
std::vector<Record> clusterRecords() {
    std::vector<Record> r = {
        intRecord("CLUSTER_ID", 0x1000005B, Kind::Fixed, 0, "0x0", 0, 65535, "Processor cluster ID value",
                  derived(&clusterId<Cluster>)),
        flagRecord("GICDISABLE", 0x1000005C, Kind::Fixed, true,
                   "Disable the new style GICv3 CPU interface in each core model. It can be set for the platform not "
                   "having a GICv3 Interface (GICv3)",
                   fixed("0")),
        intRecord("NUM_CORES", 0x1000005D, Kind::Fixed, 1, "1", 0, 8, "Number of cores per cluster", fixed("8")),
    };
    for (uint32_t n = 0; n < 8; ++n) {
        const std::string cpu = "cpu" + std::to_string(n) + ".";
        const uint32_t id = 0x1000005E + 5 * n;
        const int64_t heap = static_cast<int64_t>(semihostingHeapBase(Cluster, n));
        r.push_back(intRecord("", id, Kind::Fixed, 0x40000, "0x40000", 0, 16777216, "L2 Cache size in bytes.",
                              derived(&l2CacheSize)));
        r.back().key = cpu + "l2cache-size";
        const struct {
            const char* name;
            int64_t offset;
            const char* description;
        } semihosting[] = {{"semihosting-heap_base", 0, "Virtual address of heap base."},
                           {"semihosting-heap_limit", 0x100000, "Virtual address of top of heap."},
                           {"semihosting-stack_base", 0x300000, "Virtual address of base of descending stack."},
                           {"semihosting-stack_limit", 0x200000, "Virtual address of stack limit."}};
        uint32_t k = 1;
        for (const auto& s : semihosting) {
            const int64_t value = heap + s.offset;
            r.push_back(intRecord("", id + k++, Kind::Redefaulted, value, "", 0, kAllOnes, s.description, kRedefault));
            r.back().key = cpu + s.name;
            r.back().defaultText = hex(static_cast<uint64_t>(value));
        }
    }
    r.push_back(flagRecord("dcache-state_modelled", 0x10000086, Kind::Bound, false,
                           "Set whether D-cache has stateful implementation", own("cache_state_modelled")));
    r.back().runTime = true;
    r.push_back(flagRecord("icache-state_modelled", 0x10000087, Kind::Bound, false,
                           "Set whether I-cache has stateful implementation", own("cache_state_modelled")));
    r.back().runTime = true;
    r.push_back(intRecord("l3cache-size", 0x10000088, Kind::Fixed, 0x400000, "0x400000", 0, 67108864,
                          "L3 Cache size in bytes.", fixed("2097152")));
    return r;
}

std::vector<Record> lattixRecords() {
    return {
        flagRecord("cache_state_modelled", 0x10000050, Kind::Bound, false, "Model the cache state.",
                   own("cache_state_modelled")),
        textRecord("mesh_config_file", 0x1000008E, Kind::Redefaulted, "RD_Halvard_lattix.yml",
                   "Name of a file containing mesh placement of Lattix components.", kRedefault),
        intRecord("periphbase", 0x1000008F, Kind::Bound, 0x20000000, "0x20000000", 0, kAllOnes,
                  "Value for PERIPHBASE. Bits [25:0] are treated 0", own("lattix_config_base")),
        textRecord("revision", 0x10000046, Kind::Bound, "r1p1", "Component revision. Currently supports r1p1, r3p0.",
                   own("lattix_revision")),
        textRecord("rnf_sci_enable", 0x10000090, Kind::Fixed, "0x0",
                   "For each rnf port, indicates if the port is managed by System Coherency Interface for coherency "
                   "domain entry/exit\n1 = Managed by SCI, 0 = Managed by Software. The input value is a string, for "
                   "example '0xffff' or 'ffff'",
                   fixed("0x3")),
    };
}

std::vector<Record> gicRecords() {
    return {
        textRecord("CPU-affinities", 0x10000004, Kind::Bound, "",
                   "A comma separated list of dotted quads containing the affinities of all PEs connected to this "
                   "IRI. If CPU-affinities-file is specified, this parameter is ignored.",
                   own("CPU_affinities")),
        intRecord("IIDR", 0x10000089, Kind::Bound, 0, "0x0", 0, 4294967295,
                  "GICD_IIDR and GICR_IIDR value. When the parameter is not given or is set to zero, the Irqmesh model "
                  "is configured to have the latest revision.",
                  own("GIC_IIDR")),
        intRecord("ITS-count", 0x1000008A, Kind::Fixed, 1, "1", 0, 16,
                  "Number of Interrupt Translation Services to be instantiated (0=none)", fixed("4")),
        textRecord("affinity-width", 0x1000008B, Kind::Redefaulted, "0.1.3.1",
                   "A dotted quad indicating the bitwidth of fields at each affinity level", kRedefault),
        intRecord("chip-id", 0x1000008C, Kind::Fixed, 0, "0", 0, 15, "Chip ID when multichip operation is enabled.",
                  derived(&chipId)),
        intRecord("reg-base", 0x1000008D, Kind::Fixed, 0x2C010000, "0x2c010000", 0, kAllOnes, "Irqmesh base address",
                  fixed("805306368")),
    };
}

Record monitorClocks() {
    return flagRecord("monitor_clocks", 0x10000051, Kind::Bound, false, "Monitor clock changes", own("monitor_clocks"));
}
Record sidNodeId(const char* who) {
    Record r = intRecord("sid_node_id", 0x10000053, Kind::Bound, 0, "0x0", 0, 0x1FFFF, nullptr, own("sid_node_id"));
    r.description = who;
    return r;
}

std::vector<Record> mcpRecords() {
    return {monitorClocks(),
            sidNodeId("Specifies the MCP's SID_NODE_ID register whenever there are multiple sockets.")};
}

std::vector<Record> scpRecords() {
    return {
        intRecord("core_coefficient", 0x10000057, Kind::Fixed, 70, "70", 1, 150, "Core temperature coefficient",
                  fixed("70")),
        intRecord("css_version", 0x10000058, Kind::Fixed, 0x0BADF00D, "0x0BADf00d", kLowest, kHighest, "CSS version",
                  fixed("537139078")),
        monitorClocks(),
        flagRecord("mt_mode", 0x10000059, Kind::Fixed, false, "Multi-threaded mode", fixed("1")),
        intRecord("num_clusters", 0x10000002, Kind::Bound, 2, "2", 1, 2, "Number of Clusters", own("num_clusters")),
        intRecord("num_cores", 0x1000005A, Kind::Fixed, 4, "4", 1, 8, "Number of cores in cluster", fixed("8")),
        sidNodeId("Specifies the SCP's SID_NODE_ID register whenever there are multiple sockets."),
    };
}

std::vector<Record> smmuRecords() {
    return {
        flagRecord(
            "enable_device_id_checks", 0x10000018, Kind::Redefaulted, false,
            "If this parameter is true then the DeviceIDs seen by the GIC are:\n    * for client devices:       "
            "DeviceID = StreamID + translated_device_id_base\n    * for SMMU-generated MSIs:  smmu_msi_device_id\n\n"
            "This parameter enables two checks:\n\n    * If the DeviceID is used in the output_attribute_transform "
            "then\n      if it overflows 32 bits then the model will warn.  If the\n      DeviceID is not used then it "
            "is assumed that the external agent\n      that forms the DeviceID will warn if it overflows.\n\n    * If "
            "the SMMU supports MSIs, then the model will check that the\n      GIC will be able to distinguish an MSI "
            "generated by the SMMU\n      from one generated by a client device.\n\nAs the exact mechanism to "
            "determine the DeviceID is in the system and\nnot necessarily under control of the SMMU then you can "
            "disable these\nwarnings using this parameter.\n\nSee also the parameters: output_attribute_transform "
            "and\nmsi_attribute_transform.",
            kRedefault),
        textRecord("list_of_ns_sid_high_at_bitpos0", 0x10000091, Kind::Fixed, "",
                   "A comma-separated list of values to bitwise OR into each Non-secure\nStreamID for each TBU/Node.  "
                   "Bit 0 of the value corresponds to bit 0\nof the StreamID.\n\nEach TBU that is connected to a "
                   "PCIe-RC (see list_of_pcie_rc) must serve a\nunique contiguous subset of StreamIDs as determined by "
                   "their top bits.\nThis is used in order to know which port to route ATC Invalidates and PRI\n"
                   "Responses to the PCIe subsystems.\n\nThe empty string corresponds to all 0s.",
                   fixed("0,0,0")),
        textRecord("list_of_pcie_mode", 0x10000092, Kind::Fixed, "",
                   "A comma-separated list of ranges of ports that represent TBUs that are\nattached to PCIe Root "
                   "Complexes (PCIe-RC).  A single PCIe-RC might use\nseveral TBUs and stripe accesses across them.  "
                   "The attributes handling\nfor these TBUs are slightly different in that if the PCIe transaction\nis "
                   "NoSnoop and the output attributes of the translation would be weaker\nthan iNC-oNC-osh then the "
                   "output is forced to iNC-oNC-osh.\n\niNC-oNC-osh == \"inner normal non-cacheable, out normal "
                   "non-cacheable, outer shared\"",
                   fixed("0,1")),
        textRecord(
            "list_of_pcie_rc", 0x10000093, Kind::Fixed, "",
            "This is a list of ports that are connected to PCIe Root Complex\n(PCIe-RC) by a protocol called "
            "DTI-ATS.  This port is used to\ntransport ATS and PRI Requests to the SMMU from the PCIe-RC.\n\nIn "
            "the real hardware, then the PCIe-RC uses this port for ATS/PRI, and\nthen the actual transactions "
            "go through separate TBUs.  In the model,\nthen this port can accept actual transactions as well.  "
            "However, in\nthe model, then the ATC Invalidates and the PRI Responses need to be\ntransferred over "
            "the corresponding devud_id_routed_m port as DTI-ATS\nis bidirectional, but DEVud is not.",
            fixed("2")),
        textRecord(
            "list_of_s_sid_high_at_bitpos0", 0x10000094, Kind::Fixed, "",
            "A comma-separated list of values to bitwise OR into each Secure\nStreamID for each TBU/Node.  Bit 0 "
            "of the value corresponds to bit 0\nof the StreamID.\n\nThe empty string corresponds to all 0s.\n\n"
            "\"use-ns\" can be used to apply the list_of_ns_sid_high_at_bitpos0 values\ninstead.",
            fixed("0,0,0")),
        intRecord("number_of_ports", 0x10000095, Kind::Fixed, 1, "1", 1, 62,
                  "The number of port pairs that the SMMU has.", fixed("3")),
        intRecord("smmu_msi_device_id", 0x10000096, Kind::Redefaulted, 0, "0x0", 0, 4294967295,
                  "When appropriately enabled, assume that MSIs that are generated by the\nSMMU are presented to the "
                  "GIC with this DeviceID.\n\nSee parameter msi_attribute_transform and enable_device_id_checks.",
                  kRedefault),
    };
}

std::vector<Record> msiRewriterRecords() {
    return {
        intRecord("GITS_TRANSLATE64R_OFFSET", 0x10000014, Kind::Fixed, 65608, "0x10048", 0, kHighest,
                  "It is an offset from ITS0-Base.", fixed("65600")),
        intRecord("ITS0-base", 0x10000015, Kind::Fixed, 0, "0", 0, kAllOnes,
                  "Register base address for ITS0.  This base address is used to recognise writes to the "
                  "GITS_TRANSLATER register within the ITS0's register frame.",
                  derived(&its0Base)),
        intRecord("label", 0x10000097, Kind::Fixed, 4294967295, "0xFFFFffff", 0, 4294967295,
                  "If < 2**16 then this is a label that is put in the top 16 bits of MasterID in the same way that the "
                  "component Labeller does.  This labelling is not controlled by enable_rewriting and is performed on "
                  "all transactions (even rewritten ones)",
                  fixed("1")),
    };
}

std::vector<Record> romRecords() {
    return {intRecord("size", 0x1000001D, Kind::Fixed, 262144, "0x40000", 262144, 4294967296, "Memory Size",
                      fixed("524288"))};
}
std::vector<Record> sramRecords(Source size) {
    return {
        intRecord("size", 0x1000001D, Kind::Fixed, 4294967296, "0x100000000", kLowest, kHighest, "Memory Size", size)};
}
std::vector<Record> watchdogRecords(const char* nonSecure) {
    return {flagRecord("NONSECURE", 0x10000098, Kind::Fixed, false, "Non-Secure", fixed(nonSecure))};
}
std::vector<Record> timerRecords() {
    return {
        textRecord("frame_security", 0x10000099, Kind::Fixed, "",
                   "Hard-wired/configurable security for frames (N/S/X, one character per timer frame)", fixed("NS")),
        intRecord("num_timers", 0x1000009A, Kind::Fixed, 1, "1", 1, 8, "Number of timer frames", fixed("2")),
    };
}
std::vector<Record> fabrinRecords() {
    return {
        textRecord("revision", 0x10000046, Kind::Fixed, "r0p0", "Revision", fixed("r1p0")),
        intRecord("trustedSRAM_config", 0x10000052, Kind::Bound, 2, "2", 0, 2,
                  "Trusted SRAM size (0=128KB, 1=256KB, 2=512KB)", own("trustedSRAM_config")),
    };
}
std::vector<Record> memRecords() {
    return {
        intRecord("memory_controllers", 0x1000009B, Kind::Fixed, 2, "2", 0, 4, "Memory Controllers", fixed("2")),
        flagRecord("passthrough_debug_access", 0x1000009C, Kind::Redefaulted, true,
                   "Always allow debug access to memory.", kRedefault),
    };
}
std::vector<Record> probeRecords() {
    return {intRecord("diagnostics", 0x10000001, Kind::Fixed, 0, "0", 0, 4, "Diagnostics", derived(&probeDiagnostics))};
}
std::vector<Record> uartRecords() {
    return {textRecord("revision", 0x10000046, Kind::Fixed, "r1p4", "Revision to simulate", fixed("r1p5"))};
}
std::vector<Record> dividerRecords() {
    return {intRecord("mul", 0x1000001F, Kind::Fixed, 1, "1", kLowest, kHighest,
                      "Clock Rate Multiplier. This parameter is not exposed via Dovi and can only be set in Ruma",
                      fixed("24000000"))};
}

CssFilter makeFilter(const char* child, const char* childType, const std::vector<Record>& records) {
    CssFilter f;
    f.className = keepText(std::string("ParameterFilter_") + child + "_of_" + childType + "_to_RD_Halvard_CSS");
    f.row.parent = "RD_Halvard_CSS";
    f.row.child = keepText(child);
    for (const Record& r : records) {
        const char* key = keepText(r.key);
        const char* source = r.source.fixed ? r.source.fixed : r.source.own;
        f.row.entries.push_back({key, r.kind,
                                 vuruvi::DoviParameterInfo_t(r.id, key, r.type, r.description, r.runTime, r.minimum,
                                                             r.maximum, r.defaultValue, r.defaultText.c_str()),
                                 source});
        zt::ChildSetting setting{key, r.source.fixed, r.source.own};
        setting.derive = r.source.derive;
        f.settings.push_back(setting);
    }
    return f;
}

std::vector<CssFilter> buildFilters() {
    std::vector<CssFilter> all = {
        makeFilter("scp", "Rided4_SCP", scpRecords()),
        makeFilter("mcp", "Rided4_MCP", mcpRecords()),
        makeFilter("cluster1", "VyxZelvaneK2CT", clusterRecords<1>()),
        makeFilter("cluster0", "VyxZelvaneK2CT", clusterRecords<0>()),
        makeFilter("gic_distributor", "Irqmesh", gicRecords()),
        makeFilter("lattix", "Lattix", lattixRecords()),
        makeFilter("smmu", "Sivrek", smmuRecords()),
        makeFilter("msi_rewriter_smmu", "MSIRewriter", msiRewriterRecords()),
        makeFilter("msi_rewriter_pcie", "MSIRewriter", msiRewriterRecords()),
        makeFilter("trustedBootROM", "IntelStrataFlashJ3", romRecords()),
        makeFilter("nonTrustedROM", "IntelStrataFlashJ3", romRecords()),
        makeFilter("nonTrustedSRAM", "RAMDevice", sramRecords(fixed("524288"))),
        makeFilter("trustedSRAM", "RAMDevice", sramRecords(derived(&trustedSramSize))),
        makeFilter("generic_watchdog", "MemoryMappedGenericWatchdog", watchdogRecords("1")),
        makeFilter("trusted_watchdog", "MemoryMappedGenericWatchdog", watchdogRecords("0")),
        makeFilter("ap_refclk", "MemoryMappedGenericTimer", timerRecords()),
        makeFilter("fabrin", "Rided4_CSS_Fabrin", fabrinRecords()),
        makeFilter("mem", "Pellix_MemoryElement", memRecords()),
    };
    // The eighteen clock probes share one table.
    std::vector<std::string> probes = {"c0_clockWatcher", "c1_clockWatcher"};
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t n = 0; n < 8; ++n)
            probes.push_back("c" + std::to_string(c) + "core" + std::to_string(n) + "_clockWatcher");
    const std::vector<Record> probe = probeRecords();
    for (const std::string& name : probes)
        all.push_back(makeFilter(keepText(name), "FrequencyProbe", probe));
    all.push_back(makeFilter("dx140_uart_ap", "DX140_Uart", uartRecords()));
    all.push_back(makeFilter("dx140_uart1_ap", "DX140_Uart", uartRecords()));
    all.push_back(makeFilter("clock24MHz", "ClockDivider", dividerRecords()));
    return all;
}

const CssFilter* findFilter(const std::string& child) {
    for (const CssFilter& f : cssFilters())
        if (child == f.row.child)
            return &f;
    return nullptr;
}

} // namespace

std::string clusterIdText(uint64_t sidNodeId, uint32_t cluster) {
    return std::to_string(((sidNodeId & 0xFF) << 8) | cluster);
}
std::string l2CacheSizeText(uint64_t config) { return std::to_string(static_cast<int32_t>(0x40000u << config)); }
std::string chipIdText(uint64_t sidNodeId) { return std::to_string(sidNodeId & 0xF); }
std::string its0BaseText(uint64_t sidNodeId) { return std::to_string(((sidNodeId & 0xF) << 42) + 0x30040000u); }
std::string trustedSramSizeText(uint64_t config) { return std::to_string(static_cast<int32_t>(0x20000u << config)); }

uint64_t semihostingHeapBase(uint32_t cluster, uint32_t core) {
    return cluster == 0 ? 0x80080000u + core * 0x400000u : 0x81080000u + (core % 4) * 0x400000u;
}

const std::vector<CssFilter>& cssFilters() {
    static const std::vector<CssFilter> all = buildFilters();
    return all;
}

const ParameterFilter* cssChildFilter(const std::string& child) {
    const CssFilter* f = findFilter(child);
    if (!f)
        return nullptr;
    static std::mutex lock;
    static std::map<const CssFilter*, std::unique_ptr<ParameterFilter>> built;
    std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<ParameterFilter>& slot = built[f];
    if (!slot)
        slot = std::make_unique<ParameterFilter>(f->row);
    return slot.get();
}

std::vector<zt::ChildSetting> cssChildSettings(const std::string& child) {
    const CssFilter* f = findFilter(child);
    return f ? f->settings : std::vector<zt::ChildSetting>{};
}

} // namespace Tovo4_RD_Halvard_NMS::css
