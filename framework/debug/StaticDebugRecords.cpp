#include "framework/debug/StaticDebugRecords.h"

#include "framework/debug/ProductVersion.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace zt {

namespace {

constexpr uint32_t STRING = vuruvi::DOVI_PARAM_STRING;
constexpr uint32_t BOOL = vuruvi::DOVI_PARAM_BOOL;
constexpr uint32_t INT = vuruvi::DOVI_PARAM_INT;
constexpr int64_t kMax32 = 0xFFFFFFFFll;
constexpr int64_t kAll64 = -1;  // every bit set

using V = RecordVersion;

StaticParameterRow S(const char* name, const char* value, const char* description) {
    return {name, STRING, 0, 0, 0, value, description};
}
StaticParameterRow B(const char* name, bool value, const char* description, int64_t maximum = 1) {
    return {name, BOOL, 0, maximum, value, "", description};
}
StaticParameterRow I(const char* name, int64_t minimum, int64_t maximum, int64_t value, const char* description) {
    return {name, INT, minimum, maximum, value, "", description};
}

const char kModeDescription[] = "(0: not supported, 1: static mode only, 2: both dynamic & static mode)";

std::string mode(const char* what) { return std::string(what) + " " + kModeDescription; }

const char* keep(const std::string& text) {
    static std::vector<std::unique_ptr<std::string>> texts;
    texts.push_back(std::make_unique<std::string>(text));
    return texts.back()->c_str();
}

std::vector<StaticComponentRow> buildRows() {
    const char* sciHelp =
        "For each %s port, indicates if the port is managed by System Coherency Interface for coherency domain "
        "entry/exit\n1 = Managed by SCI, 0 = Managed by Software. The input value is a string, for example '0xffff' "
        "or 'ffff'";
    auto sci = [&](const char* kind) {
        char text[512];
        std::snprintf(text, sizeof(text), sciHelp, kind);
        return keep(text);
    };
    auto deprecatedChannel = [](const char* kind, const char* replacement, const char* device) {
        return keep(std::string("Deprecated: use ") + replacement + " instead. For each " + kind +
                    " port, indicates if the port is populated with a " + device +
                    " device. The input value is a string, for example '0xffff' or 'ffff'");
    };
    return {
        {"MessageHandlingUnitV2", "Peripheral", V::Unreleased, "Vyx Message Handling Unit v2",
         {I("NUM_CH", 1, 124, 1, "Number of device channels"),
          I("minor_revision", 0, 1, 0, "MHUv2 minor revision, 0 for v2.0, 1 for v2.1"),
          I("product_id", 0, 4095, 0, "MHUv2 Product ID, MHU Part Number")}},
        {"FlashLoader", "Other", V::Unreleased, "A device that can preload a gzipped image into flash at startup",
         {S("fname", "(none)",
            "Filename (Default '(none)' means: Do not load any file. An empty string will cause a warning.)"),
          S("fnameWrite", "(none)",
            "FilenameWrite (Default '(none)' means: Do not save any file. An empty string will cause a warning.)")}},
        {"HostBridge", "Peripheral", V::Unreleased, "Host Socket Interface Component",
         {S("interfaceName", "", "Host Interface"), B("userNetworking", false, "Enable user-mode networking"),
          S("userNetSubnet", "172.20.51.0/24", "Virtual subnet for user-mode networking"),
          S("userNetPorts", "", "Listening ports to expose in user-mode networking"),
          S("userNetOptions", "", "Control options for UserNet TCP/IP (for internal use only, please do not use)")}},
        {"SMSC_91C111", "Target", V::OneZeroZero, "SMSC 91C111 ethernet controller",
         {B("enabled", false, "Host interface connection enabled"),
          S("mac_address", "00:02:f7:ef:00:02", "Host/model MAC address"),
          B("promiscuous", true, "Put host into promiscuous mode"),
          I("cache_size", 8192, 131072, 65536, "Size of cache memory in SMSC MMU"),
          B("not_lan911x", false, "Gracefully fail SMSC LAN911x driver probe")}},
        {"TelnetTerminal", "Target", V::Product, "Telnet terminal interface",
         {S("mode", "telnet", "Terminal initiarumation mode"),
          B("start_telnet", true, "Start telnet if nothing connected"),
          I("start_port", 0, kMax32, 5000, "Telnet TCP Port Number"),
          B("quiet", false, "Avoid output on stdout/stderr", kMax32),
          S("terminal_command", "",
            "Commandline to launch a terminal application and connect to the opened TCP port. Keywords %port and "
            "%title will be replaced with the opened port number and component name respectively. An empty string "
            "(default behaviour) will launch xterm (Linux) or telnet.exe (Windows)")}},
        {"VirtioBlockDevice", "Target", V::Unreleased, "virtio block device",
         {S("image_path", "", "image file path"), B("read_only", false, "Only allow device to be read"),
          B("secure_accesses", false, "Make device generate transactions with NS=0"),
          B("quiet", false, "Don't print warnings on malformed commands/descriptors"),
          I("transaction_attributes", 0, 2, 0,
            "Transaction attributes used by device.\n\t0x0 - inner-shared real access.\n\t0x1 - outer-shared real "
            "access.\n\t0x2 - outer-shared debug access.")}},
        {"Lattix", "Bus", V::Product, "Lattix Interconnect",
         {B("cache_state_modelled", false, "Model the cache state."),
          S("acchannelen_rnf", "0", deprecatedChannel("RN-F", "rnf_sci_enable", "snoop-responding")),
          S("acchannelen_rni", "0", deprecatedChannel("RN-I", "rni_sci_enable", "DVM-responding")),
          I("periphbase", 0, kAll64, 0x20000000, "Value for PERIPHBASE. Bits [25:0] are treated 0"),
          B("use_yml_periphbase", false,
            "Use yml param CFGM_PERIPHBASE_PARAM to specify periphbase address. If false, model parameter "
            "'periphbase' will be used."),
          S("rnf_sci_enable", "0x0", sci("rnf")), S("rni_sci_enable", "0x0", sci("rni")),
          B("debug_force_snoop", false,
            "The interconnect starts with snooping disabled. Ports managed by the System Coherency Interface (see "
            "rnf_sci_enable and rni_sci_enable) enter and leave the coherency domain by themselves and are not "
            "affected. For the other ports this parameter lets the upstream system of a port be snooped when the "
            "upstream is not in reset and acchannelen_rnf allows it. For debugging only: no substitute for a "
            "correct configuration."),
          S("mesh_config_file", "", "Name of a file containing mesh placement of Lattix components."),
          I("show_banner", 0, 9, 2,
            "Show component banner: 0=>supress entire banner, 1=>suppress config file, 2+=>show full banner."),
          B("enable_rnsam_to_hnf_wider_hash", false,
            "Enable support of wider hash for the RNSAM to HNF communication. If this variable enabled, then "
            "bits[47:6] from PA used in hashing function. By default it is [47:12]."),
          B("enable_logger", false, "Enable DEVudLoggers for the downstream ports in the Lattix model."),
          S("revision", "r1p1", "Component revision. Currently supports r1p1, r3p0."),
          B("force_rnsam_internal", true, "Force all RNSAMs to be internal independently of the mesh topology."),
          B("print_lattix_ccix_config", false, "Print information about the CCIX configuration."),
          B("skip_lattix_config_check", false,
            "Skip any topology configuration checks. The maximum number of devices per type not verified."),
          B("print_lattix_config", false, "Print the mesh topology and children pointers acquired from the YML file."),
          B("disable_CML_port", false,
            "If true the model won't connect the CML port when there are nodes which support the CML feature (ie "
            "CXG nodes).")},
         1},
        {"VLFilterUnit", "Component", V::Unreleased, "Vaultline Filter Unit", {}},
        {"Memvar", "Peripheral", V::Unreleased, "Vyx Memvar Dynamic Memory Controller",
         {B("override_default_config", false,
            "Override default block-all behavior of Memvar. Allow access to memory."),
          B("passthrough_debug_access", false, "Always allow debug access to memory.")}},
        {"MemoryMappedCounterModule", "Peripheral", V::Unreleased, "Memory Mapped Counter Module for Generic Timers",
         {B("non_arch_start_at_default", false,
            "Firmware is expected to enable the timer at boot time. However, turning this parameter on is a "
            "model-specific way of enabling the counter module out of reset."),
          I("base_frequency", 0, kMax32, 100000000, "Reset value for CNTFID0, base frequency in Hz"),
          B("use_real_time", false,
            "**Deprecated, this parameter will be removed in future versions** Update the Generic Timer counter at a "
            "real-time base frequency instead of simulator time"),
          I("non_arch_fixed_frequency", 0, kMax32, 0, "If set, ignore CNTFID0 and instead use this frequency in Hz"),
          I("cntcidr0123_C", 0, kMax32, 0, "Values to be returned for control-frame CIDR registers"),
          I("cntpidr0123_C", 0, kMax32, 0, "Values to be returned for control-frame PIDR registers 0-3"),
          I("cntpidr4567_C", 0, kMax32, 0, "Values to be returned for control-frame PIDR registers 4-7"),
          I("cntcidr0123_R", 0, kMax32, 0, "Values to be returned for read-frame CIDR registers"),
          I("cntpidr0123_R", 0, kMax32, 0, "Values to be returned for read-frame PIDR registers 0-3"),
          I("cntpidr4567_R", 0, kMax32, 0, "Values to be returned for read-frame PIDR registers 4-7"),
          B("readonly_is_WI", false, "Ignore (rather than failing) on writes to read-frame"),
          I("diagnostics", 0, 4, 0, "Diagnostics"),
          B("has_counter_scaling", false, "Implements Vyxv8.4 generic counter scaling (FEAT_CNTSC).")}},
        {"PPUMultiThreadModeSwitch", "Peripheral", V::Unreleased,
         "PPU mode switch between single-thread mode and multi-thread mode. Support up to  8C x 2T",
         {B("mt_mode", false, "Multi-threaded mode")}},
        {"PPUMTWakerequest", "Peripheral", V::Unreleased,
         "Power Policy Unit (PPU) v8.2 Multi-threaded Core Wakerequest Logic",
         {B("mt_mode", false, "Multi-threaded mode"),
          I("thread0_op_mode_bit", 16, 23, 16, "Thread0 Operation Mode bit of DEVPACTIVE"),
          I("thread1_op_mode_bit", 16, 23, 17, "Thread1 Operation Mode bit of DEVPACTIVE")}},
        {"PPUv1", "Peripheral", V::Unreleased, "Vyx Power Policy Unit (PPU) architectural model",
         {B("is_core_ppu", false, "PPU is core_ppu type which means wake_request would wait till PPU is OFF/OFF_EMU"),
          I("device_channels", 0, 8, 0, "Number of device channels (0: P-Channel, 1-8: Q-Channels)"),
          B("default_power_state_on", false, "Default power state ON"),
          B("default_pwr_dyn_en", false, "Whether to enable dynamic power mode transition by default"),
          I("func_ret", 0, 2, 0, keep(mode("Functional Retention"))),
          I("mem_off", 0, 2, 0, keep(mode("Memory Off"))), I("full_ret", 0, 2, 0, keep(mode("Full Retention"))),
          I("mem_ret", 0, 2, 0, keep(mode("Memory Retention"))), I("off_emu", 0, 2, 0, keep(mode("Emulated Off"))),
          I("dbg_recov", 0, 2, 0, keep(mode("Debug Recovery Reset"))),
          I("mem_ret_emu", 0, 2, 0, keep(mode("Emulated Memory Retention"))),
          B("dynamic_off", false, "Dynamic Off"), B("dynamic_on", false, "Dynamic On"),
          I("logic_ret", 0, 2, 0, "Logic Retention (0: not supported, 1: static, 2: dynamic)"),
          B("dynamic_warm_reset", false, "Dynamic Warm Reset"), B("use_active_signal", false, "Use device-active signal"),
          B("default_op_dyn_en", false, "Whether to enable operating mode dynamic transition by default"),
          I("default_op_policy", 0, 15, 0, "Default operating policy"),
          I("op_active_cfg", 0, 1, 0, "Operating mode active configuration (0: Ladder use model, 1: Independent user model)"),
          I("num_opmode_cfg", 0, 15, 0, "Number of operating modes"),
          B("lock_support", true, "Whether to support OFF lock feature"),
          B("RevD_support", true, "Whether to support Rev D locked IRQ"), S("revision", "r1p1", "Revision")}},
        {"PPUv1_Cluster_Wakerequest_Logic", "Peripheral", V::Unreleased, "Used to connect Cluster PPU Wakeup Signals",
         {B("disable_core_ppu_wakerequest_input_stall", false,
            "Disable wakerequest input stall of Core PPU. This feature is enabled by default to mimic the P-Channel "
            "request stall when Cluster PPU is in OFF."),
          B("core_ppu_wakerequest_stall_condition_after_reset", false,
            "Set Stall Condition of Core WakeRequest (from GIC) for Core PPU after reset"),
          B("enable_cluster_wakeup_if_cluster_on_funcret", true,
            "enable cluster wakeup logic. If it's disabled, core_wake_request_in[x] will be directly connected to "
            "core_wake_request_out[x] and cluster_wake_request port is disabled")}},
        {"PChannelListener", "Peripheral", V::Unreleased, "Provides a dummy PChannel device to accept all request",
         {I("diagnostics", 0, 4, 0, "Diagnostics.")}},
        {"GUIPoll", "Target", V::Product, "Corvan component that encapsulates GUI polling support.",
         {I("delay_ms", 0, kMax32, 50, "GUI update period in ms")},
         1},
        {"AHCI_SATA", "Peripheral", V::Unreleased, "AHCI controller with attached SATA disks and PCIe interface",
         {S("image_path", "",
            "Comma separated list of zero or more disk images (up to 32). Each image represents one SATA disk which "
            "is connected to one port of the AHCI controller. Empty list elements are allowed and result in a SATA "
            "port which has no disk attached. Empty string (default) means: One SATA port with no disk attached. Use "
            "'truncate -s 4T disk.img' to create a 4 TByte sparse image. Use 'dd if=/dev/zero of=disk.img bs=1M "
            "count=42' to create a 42 MByte non-sparse image."),
          B("run_async", false,
            "Do host I/O in a background thread asynchronously. Enabling this makes the simulation non-deterministic "
            "and may or may not improve performance. Default is 'false' (do all disk accesses synchronously)."),
          S("force_mode", "NCQ",
            "Force disk to report support for at most PIO/DMA/NCQ mode (only for testing/bring-up purposes). PIO "
            "mode is always supported. Use NCQ for maximum performance (default).")}},
        {"DEVudLogger", "Bus", V::Unreleased, "Bus Logger",
         {B("trace_snoops", false, "Enable tracing of ACE snoop requests", 0),
          B("trace_debug", false, "Enable tracing of debug transactions", 0)}},
        {"DEVudExclusiveMonitor", "Bus", V::Unreleased, "Global exclusive monitor",
         {B("enable_component", true, "Enable component"),
          I("number_of_monitors", 1, kMax32, 8, "Number of monitors"),
          I("log2_granule_size", 0, 11, 0, "log2 of address granule size"),
          B("match_access_width", false, "Fail STREX if not the same access width as LDREX"),
          B("monitor_non_excl_stores", false, "Monitor non-exclusive stores from the same master"),
          B("exclusive_monitor_clear_on_atomic_from_same_master", true, "Monitor atomics from the same master"),
          B("match_secure_state", true, "Treat the secure state like an address bit"),
          I("shareability_domain", 0, 3, 3,
            "Maximum shareability domain of interest, transactions outside of the domain will pass through "
            "un-monitored (0-non-shared, 1-inner, 2-outer, 3-system)"),
          B("apply_access_width_criteria_to_non_excl_stores", true,
            "Apply the given exclusive store width matching criteria to non-exclusive stores"),
          B("clear_on_strex_address_mismatch", true,
            "Whether monitor is cleared when strex fails due to address mismatch"),
          I("monitor_access_level", 0, 2, 0,
            "0: Monitor all accesses, 1: Monitor all accesses except WriteBack, 2: Only monitor accesses with memory "
            "type NonCacheable or Device")}},
        {"LattixCache", "Bus", V::Product, "Lattix Interconnect Cache", {}},
    };
}

const char* versionText(RecordVersion version) {
    switch (version) {
    case V::Unreleased: return "unreleased";
    case V::OneZeroZero: return "1.00";
    case V::Product: break;
    }
    return kProductVersion;
}

vuruvi::DoviParameterInfo_t expand(const StaticParameterRow& row, uint32_t id) {
    return vuruvi::DoviParameterInfo_t(id, row.name, row.type, row.description, 0, row.minimum, row.maximum,
                                       row.defaultValue, row.defaultText);
}

std::vector<vuruvi::DoviParameterInfo_t> expandAll(const std::vector<StaticParameterRow>& rows, uint32_t firstId,
                                                   bool numbered) {
    std::vector<vuruvi::DoviParameterInfo_t> records;
    for (size_t i = 0; i < rows.size(); ++i)
        records.push_back(expand(rows[i], numbered ? firstId + uint32_t(i) : 0));
    return records;
}

// One component's records; the entry points into the other two, so none of them moves.
struct ComponentRecords {
    vuruvi::DoviTargetInfo_t target;
    std::vector<vuruvi::DoviParameterInfo_t> parameters;
    ComponentFactory::TargetEntry entry;

    explicit ComponentRecords(const StaticComponentRow& row)
        : target(0, row.targetName, "", versionText(row.version), row.description, row.componentType,
                 uint32_t(row.parameters.size()), false, 0, "", 0, "", false),
          parameters(expandAll(row.parameters, row.firstId, true)) {
        entry.targetInfo = &target;
        entry.parameterCount = uint32_t(parameters.size());
        entry.parameterInfos = parameters.empty() ? nullptr : parameters.data();
    }
};

class Records {
public:
    Records() {
        for (const StaticComponentRow& row : staticComponentRows())
            byName_.emplace(row.targetName, std::make_unique<ComponentRecords>(row));
    }
    ComponentRecords* find(const std::string& name) {
        auto found = byName_.find(name);
        return found == byName_.end() ? nullptr : found->second.get();
    }

private:
    std::map<std::string, std::unique_ptr<ComponentRecords>> byName_;
};

Records& records() {
    static Records built;
    return built;
}

// Built while the library loads, before any factory asks.
const Records& loadTimeRecords = records();

std::vector<vuruvi::DoviParameterInfo_t> numbered(const std::vector<StaticParameterRow>& rows,
                                                  const std::vector<uint32_t>& ids) {
    std::vector<vuruvi::DoviParameterInfo_t> records;
    for (size_t i = 0; i < rows.size(); ++i)
        records.push_back(expand(rows[i], ids[i]));
    return records;
}

const int32_t loadTimeCacheVerbosity = parseCacheVerbosity(std::getenv("ZARARAD_PVCACHE_VERBOSE"));

} // namespace

const std::vector<StaticComponentRow>& staticComponentRows() {
    static const std::vector<StaticComponentRow> rows = buildRows();
    return rows;
}

const ComponentFactory::TargetEntry* staticTargetEntry(const std::string& targetName) {
    ComponentRecords* found = records().find(targetName);
    return found ? &found->entry : nullptr;
}

vuruvi::DoviParameterInfo_t* staticParameterRecord(const std::string& targetName, const std::string& parameter) {
    ComponentRecords* found = records().find(targetName);
    if (!found)
        return nullptr;
    for (vuruvi::DoviParameterInfo_t& record : found->parameters)
        if (parameter == record.name)
            return &record;
    return nullptr;
}

const vuruvi::DoviParameterInfo_t* virtioNetParameters() {
    static const std::vector<vuruvi::DoviParameterInfo_t> table = expandAll(
        {S("mac_address", "", "Device MAC address, if not specified, a random MAC address is generated"),
         S("checksum", "",
           "For checksum-offloaded packets, if 'tx' is specified, outgoings will be checksumed by VirtioNet device; "
           "'rx' is specified for incomings; 'all' for both"),
         S("offload", "gso, gro", "Offload TCP/UDP segmentation/receiving operations to host")},
        0, false);
    return table.data();
}

const vuruvi::DoviParameterInfo_t* entropyDeviceParameters() {
    static const std::vector<vuruvi::DoviParameterInfo_t> table = expandAll(
        {I("seed", 0, kMax32, 0, "User-defined seed: 0 = uses a random seed; > 0 = user-defined fixed seed value"),
         I("generator", 0, 2, 0, "User-defined generator: 0 = xorshiftstar; 1 = rand48; 2 = mersenne"),
         I("diagnostics", 0, 4, 0,
           "Prints debug information: 0 = disabled; 1 = generated seed and device; 4 = generated seed, device and "
           "generated numbers")},
        0, false);
    return table.data();
}

const std::vector<vuruvi::DoviParameterInfo_t>& remoteConnectionParameters() {
    static const std::vector<vuruvi::DoviParameterInfo_t> table = expandAll(
        {B("enable_remote_dovi", false, "Allow connections from remote hosts"),
         S("listen_address", "127.0.0.1",
           "If enable_remote_dovi is set, the network address the server listens on. The default is 127.0.0.1"),
         I("port", 1, 65535, 31627,
           "If enable_remote_dovi is set, the TCP port the server listens on. The default is 31627"),
         I("range", 0, 100, 0,
           "If the requested port is not available, search for the next available port in the range "
           "[port:port+range]. The default is zero, which means only try the requested port.")},
        0, true);
    return table;
}

const std::vector<vuruvi::DoviParameterInfo_t>& archMsgTraceParameters() {
    // Strings carry 0 to 1 and a default of 1 as the factory has always published them.
    auto text = [](const char* name, const char* value, const char* description) {
        return StaticParameterRow{name, STRING, 0, 1, 1, value, description};
    };
    static const std::vector<vuruvi::DoviParameterInfo_t> table = numbered(
        {text("trace-file", "", "ArchMsgTrace output file"),
         {"suppress_repeated", BOOL, 0, 1, 1, "", "Suppress repeated messages from similar call sites"},
         text("suppress_sources", "", "Space-separated list of components or events that should not be printed"),
         text("suppress_categories", "Why", "Space-separated list of categories which should not be printed"),
         text("filter_tags", "ALL",
              "Space-separated list of tags that are matched against the tag(s) of the trace events. The trace event "
              "message is printed if any of the tags matches. If the value is empty or ALL, all the messages are "
              "printed.\nAvailable tags:\n    - ALL\n    - UNPREDICTABLE\n    - IMP_DEF"),
         B("exit_on_first_output", false, "Exit the simulation process after the first message has been written")},
        {0, 1, 2, 3, 5, 4});
    return table;
}

const std::vector<vuruvi::DoviParameterInfo_t>& cpiPerClassParameters() {
    static const std::vector<vuruvi::DoviParameterInfo_t> table =
        expandAll({S("cpi_file", "", "A file path to the CPI file to be used for this simulation")}, 0, true);
    return table;
}

const std::vector<vuruvi::DoviParameterInfo_t>& unpredArchMsgParameters() {
    static const std::vector<vuruvi::DoviParameterInfo_t> table = expandAll(
        {B("enable", false, "Enable automatic printing of unpredictable behaviour warnings")}, 0, true);
    return table;
}

int32_t parseCacheVerbosity(const char* text) {
    if (!text || !*text)
        return 0;
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text, &end, 0);
    if (end == text || *end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return 0;
    return int32_t(value);
}

int32_t pvCacheVerbosity() { return loadTimeCacheVerbosity; }

} // namespace zt
