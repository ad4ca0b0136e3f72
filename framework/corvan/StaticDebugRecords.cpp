#include "framework/corvan/StaticDebugRecords.h"

#include "framework/corvan/ParameterRows.h"
#include "framework/debug/ProductVersion.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace zt {

namespace {

constexpr int64_t kMax32 = kMax32Bits;
constexpr int64_t kAll64 = -1;  // every bit set

using V = RecordVersion;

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
         {intRow("NUM_CH", 1, 124, 1, "Number of device channels"),
          intRow("minor_revision", 0, 1, 0, "MHUv2 minor revision, 0 for v2.0, 1 for v2.1"),
          intRow("product_id", 0, 4095, 0, "MHUv2 Product ID, MHU Part Number")}},
        {"FlashLoader", "Other", V::Unreleased, "A device that can preload a gzipped image into flash at startup",
         {textRow("fname", "(none)",
            "Filename (Default '(none)' means: Do not load any file. An empty string will cause a warning.)"),
          textRow("fnameWrite", "(none)",
            "FilenameWrite (Default '(none)' means: Do not save any file. An empty string will cause a warning.)")}},
        {"HostBridge", "Peripheral", V::Unreleased, "Host Socket Interface Component",
         {textRow("interfaceName", "", "Host Interface"), flagRow("userNetworking", false, "Enable user-mode networking"),
          textRow("userNetSubnet", "172.20.51.0/24", "Virtual subnet for user-mode networking"),
          textRow("userNetPorts", "", "Listening ports to expose in user-mode networking"),
          textRow("userNetOptions", "", "Control options for UserNet TCP/IP (for internal use only, please do not use)")}},
        {"SMSC_91C111", "Target", V::OneZeroZero, "SMSC 91C111 ethernet controller",
         {flagRow("enabled", false, "Host interface connection enabled"),
          textRow("mac_address", "00:02:f7:ef:00:02", "Host/model MAC address"),
          flagRow("promiscuous", true, "Put host into promiscuous mode"),
          intRow("cache_size", 8192, 131072, 65536, "Size of cache memory in SMSC MMU"),
          flagRow("not_lan911x", false, "Gracefully fail SMSC LAN911x driver probe")}},
        {"TelnetTerminal", "Target", V::Product, "Telnet terminal interface",
         {textRow("mode", "telnet", "Terminal initiarumation mode"),
          flagRow("start_telnet", true, "Start telnet if nothing connected"),
          intRow("start_port", 0, kMax32, 5000, "Telnet TCP Port Number"),
          flagRow("quiet", false, "Avoid output on stdout/stderr", kMax32),
          textRow("terminal_command", "",
            "Commandline to launch a terminal application and connect to the opened TCP port. Keywords %port and "
            "%title will be replaced with the opened port number and component name respectively. An empty string "
            "(default behaviour) will launch xterm (Linux) or telnet.exe (Windows)")}},
        {"VirtioBlockDevice", "Target", V::Unreleased, "virtio block device",
         {textRow("image_path", "", "image file path"), flagRow("read_only", false, "Only allow device to be read"),
          flagRow("secure_accesses", false, "Make device generate transactions with NS=0"),
          flagRow("quiet", false, "Don't print warnings on malformed commands/descriptors"),
          intRow("transaction_attributes", 0, 2, 0,
            "Transaction attributes used by device.\n\t0x0 - inner-shared real access.\n\t0x1 - outer-shared real "
            "access.\n\t0x2 - outer-shared debug access.")}},
        {"Lattix", "Bus", V::Product, "Lattix Interconnect",
         {flagRow("cache_state_modelled", false, "Model the cache state."),
          textRow("acchannelen_rnf", "0", deprecatedChannel("RN-F", "rnf_sci_enable", "snoop-responding")),
          textRow("acchannelen_rni", "0", deprecatedChannel("RN-I", "rni_sci_enable", "DVM-responding")),
          intRow("periphbase", 0, kAll64, 0x20000000, "Value for PERIPHBASE. Bits [25:0] are treated 0"),
          flagRow("use_yml_periphbase", false,
            "Use yml param CFGM_PERIPHBASE_PARAM to specify periphbase address. If false, model parameter "
            "'periphbase' will be used."),
          textRow("rnf_sci_enable", "0x0", sci("rnf")), textRow("rni_sci_enable", "0x0", sci("rni")),
          flagRow("debug_force_snoop", false,
            "The interconnect starts with snooping disabled. Ports managed by the System Coherency Interface (see "
            "rnf_sci_enable and rni_sci_enable) enter and leave the coherency domain by themselves and are not "
            "affected. For the other ports this parameter lets the upstream system of a port be snooped when the "
            "upstream is not in reset and acchannelen_rnf allows it. For debugging only: no substitute for a "
            "correct configuration."),
          textRow("mesh_config_file", "", "Name of a file containing mesh placement of Lattix components."),
          intRow("show_banner", 0, 9, 2,
            "Show component banner: 0=>supress entire banner, 1=>suppress config file, 2+=>show full banner."),
          flagRow("enable_rnsam_to_hnf_wider_hash", false,
            "Enable support of wider hash for the RNSAM to HNF communication. If this variable enabled, then "
            "bits[47:6] from PA used in hashing function. By default it is [47:12]."),
          flagRow("enable_logger", false, "Enable DEVudLoggers for the downstream ports in the Lattix model."),
          textRow("revision", "r1p1", "Component revision. Currently supports r1p1, r3p0."),
          flagRow("force_rnsam_internal", true, "Force all RNSAMs to be internal independently of the mesh topology."),
          flagRow("print_lattix_ccix_config", false, "Print information about the CCIX configuration."),
          flagRow("skip_lattix_config_check", false,
            "Skip any topology configuration checks. The maximum number of devices per type not verified."),
          flagRow("print_lattix_config", false, "Print the mesh topology and children pointers acquired from the YML file."),
          flagRow("disable_CML_port", false,
            "If true the model won't connect the CML port when there are nodes which support the CML feature (ie "
            "CXG nodes).")},
         1},
        {"VLFilterUnit", "Component", V::Unreleased, "Vaultline Filter Unit", {}},
        {"Memvar", "Peripheral", V::Unreleased, "Vyx Memvar Dynamic Memory Controller",
         {flagRow("override_default_config", false,
            "Override default block-all behavior of Memvar. Allow access to memory."),
          flagRow("passthrough_debug_access", false, "Always allow debug access to memory.")}},
        {"MemoryMappedCounterModule", "Peripheral", V::Unreleased, "Memory Mapped Counter Module for Generic Timers",
         {flagRow("non_arch_start_at_default", false,
            "Firmware is expected to enable the timer at boot time. However, turning this parameter on is a "
            "model-specific way of enabling the counter module out of reset."),
          intRow("base_frequency", 0, kMax32, 100000000, "Reset value for CNTFID0, base frequency in Hz"),
          flagRow("use_real_time", false,
            "**Deprecated, this parameter will be removed in future versions** Update the Generic Timer counter at a "
            "real-time base frequency instead of simulator time"),
          intRow("non_arch_fixed_frequency", 0, kMax32, 0, "If set, ignore CNTFID0 and instead use this frequency in Hz"),
          intRow("cntcidr0123_C", 0, kMax32, 0, "Values to be returned for control-frame CIDR registers"),
          intRow("cntpidr0123_C", 0, kMax32, 0, "Values to be returned for control-frame PIDR registers 0-3"),
          intRow("cntpidr4567_C", 0, kMax32, 0, "Values to be returned for control-frame PIDR registers 4-7"),
          intRow("cntcidr0123_R", 0, kMax32, 0, "Values to be returned for read-frame CIDR registers"),
          intRow("cntpidr0123_R", 0, kMax32, 0, "Values to be returned for read-frame PIDR registers 0-3"),
          intRow("cntpidr4567_R", 0, kMax32, 0, "Values to be returned for read-frame PIDR registers 4-7"),
          flagRow("readonly_is_WI", false, "Ignore (rather than failing) on writes to read-frame"),
          intRow("diagnostics", 0, 4, 0, "Diagnostics"),
          flagRow("has_counter_scaling", false, "Implements Vyxv8.4 generic counter scaling (FEAT_CNTSC).")}},
        {"PPUMultiThreadModeSwitch", "Peripheral", V::Unreleased,
         "PPU mode switch between single-thread mode and multi-thread mode. Support up to  8C x 2T",
         {flagRow("mt_mode", false, "Multi-threaded mode")}},
        {"PPUMTWakerequest", "Peripheral", V::Unreleased,
         "Power Policy Unit (PPU) v8.2 Multi-threaded Core Wakerequest Logic",
         {flagRow("mt_mode", false, "Multi-threaded mode"),
          intRow("thread0_op_mode_bit", 16, 23, 16, "Thread0 Operation Mode bit of DEVPACTIVE"),
          intRow("thread1_op_mode_bit", 16, 23, 17, "Thread1 Operation Mode bit of DEVPACTIVE")}},
        {"PPUv1", "Peripheral", V::Unreleased, "Vyx Power Policy Unit (PPU) architectural model",
         {flagRow("is_core_ppu", false, "PPU is core_ppu type which means wake_request would wait till PPU is OFF/OFF_EMU"),
          intRow("device_channels", 0, 8, 0, "Number of device channels (0: P-Channel, 1-8: Q-Channels)"),
          flagRow("default_power_state_on", false, "Default power state ON"),
          flagRow("default_pwr_dyn_en", false, "Whether to enable dynamic power mode transition by default"),
          intRow("func_ret", 0, 2, 0, keep(mode("Functional Retention"))),
          intRow("mem_off", 0, 2, 0, keep(mode("Memory Off"))), intRow("full_ret", 0, 2, 0, keep(mode("Full Retention"))),
          intRow("mem_ret", 0, 2, 0, keep(mode("Memory Retention"))), intRow("off_emu", 0, 2, 0, keep(mode("Emulated Off"))),
          intRow("dbg_recov", 0, 2, 0, keep(mode("Debug Recovery Reset"))),
          intRow("mem_ret_emu", 0, 2, 0, keep(mode("Emulated Memory Retention"))),
          flagRow("dynamic_off", false, "Dynamic Off"), flagRow("dynamic_on", false, "Dynamic On"),
          intRow("logic_ret", 0, 2, 0, "Logic Retention (0: not supported, 1: static, 2: dynamic)"),
          flagRow("dynamic_warm_reset", false, "Dynamic Warm Reset"), flagRow("use_active_signal", false, "Use device-active signal"),
          flagRow("default_op_dyn_en", false, "Whether to enable operating mode dynamic transition by default"),
          intRow("default_op_policy", 0, 15, 0, "Default operating policy"),
          intRow("op_active_cfg", 0, 1, 0, "Operating mode active configuration (0: Ladder use model, 1: Independent user model)"),
          intRow("num_opmode_cfg", 0, 15, 0, "Number of operating modes"),
          flagRow("lock_support", true, "Whether to support OFF lock feature"),
          flagRow("RevD_support", true, "Whether to support Rev D locked IRQ"), textRow("revision", "r1p1", "Revision")}},
        {"PPUv1_Cluster_Wakerequest_Logic", "Peripheral", V::Unreleased, "Used to connect Cluster PPU Wakeup Signals",
         {flagRow("disable_core_ppu_wakerequest_input_stall", false,
            "Disable wakerequest input stall of Core PPU. This feature is enabled by default to mimic the P-Channel "
            "request stall when Cluster PPU is in OFF."),
          flagRow("core_ppu_wakerequest_stall_condition_after_reset", false,
            "Set Stall Condition of Core WakeRequest (from GIC) for Core PPU after reset"),
          flagRow("enable_cluster_wakeup_if_cluster_on_funcret", true,
            "enable cluster wakeup logic. If it's disabled, core_wake_request_in[x] will be directly connected to "
            "core_wake_request_out[x] and cluster_wake_request port is disabled")}},
        {"PChannelListener", "Peripheral", V::Unreleased, "Provides a dummy PChannel device to accept all request",
         {intRow("diagnostics", 0, 4, 0, "Diagnostics.")}},
        {"GUIPoll", "Target", V::Product, "Corvan component that encapsulates GUI polling support.",
         {intRow("delay_ms", 0, kMax32, 50, "GUI update period in ms")},
         1},
        {"AHCI_SATA", "Peripheral", V::Unreleased, "AHCI controller with attached SATA disks and PCIe interface",
         {textRow("image_path", "",
            "Comma separated list of zero or more disk images (up to 32). Each image represents one SATA disk which "
            "is connected to one port of the AHCI controller. Empty list elements are allowed and result in a SATA "
            "port which has no disk attached. Empty string (default) means: One SATA port with no disk attached. Use "
            "'truncate -s 4T disk.img' to create a 4 TByte sparse image. Use 'dd if=/dev/zero of=disk.img bs=1M "
            "count=42' to create a 42 MByte non-sparse image."),
          flagRow("run_async", false,
            "Do host I/O in a background thread asynchronously. Enabling this makes the simulation non-deterministic "
            "and may or may not improve performance. Default is 'false' (do all disk accesses synchronously)."),
          textRow("force_mode", "NCQ",
            "Force disk to report support for at most PIO/DMA/NCQ mode (only for testing/bring-up purposes). PIO "
            "mode is always supported. Use NCQ for maximum performance (default).")}},
        {"DEVudLogger", "Bus", V::Unreleased, "Bus Logger",
         {flagRow("trace_snoops", false, "Enable tracing of ACE snoop requests", 0),
          flagRow("trace_debug", false, "Enable tracing of debug transactions", 0)}},
        {"DEVudExclusiveMonitor", "Bus", V::Unreleased, "Global exclusive monitor",
         {flagRow("enable_component", true, "Enable component"),
          intRow("number_of_monitors", 1, kMax32, 8, "Number of monitors"),
          intRow("log2_granule_size", 0, 11, 0, "log2 of address granule size"),
          flagRow("match_access_width", false, "Fail STREX if not the same access width as LDREX"),
          flagRow("monitor_non_excl_stores", false, "Monitor non-exclusive stores from the same master"),
          flagRow("exclusive_monitor_clear_on_atomic_from_same_master", true, "Monitor atomics from the same master"),
          flagRow("match_secure_state", true, "Treat the secure state like an address bit"),
          intRow("shareability_domain", 0, 3, 3,
            "Maximum shareability domain of interest, transactions outside of the domain will pass through "
            "un-monitored (0-non-shared, 1-inner, 2-outer, 3-system)"),
          flagRow("apply_access_width_criteria_to_non_excl_stores", true,
            "Apply the given exclusive store width matching criteria to non-exclusive stores"),
          flagRow("clear_on_strex_address_mismatch", true,
            "Whether monitor is cleared when strex fails due to address mismatch"),
          intRow("monitor_access_level", 0, 2, 0,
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

vuruvi::DoviParameterInfo_t expand(const ParameterRow& row, uint32_t id) {
    return vuruvi::DoviParameterInfo_t(id, row.name, row.type, row.description, 0, row.minimum, row.maximum,
                                       row.defaultValue, row.defaultText);
}

std::vector<vuruvi::DoviParameterInfo_t> expandAll(const std::vector<ParameterRow>& rows, uint32_t firstId,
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

std::vector<vuruvi::DoviParameterInfo_t> numbered(const std::vector<ParameterRow>& rows,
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
        {textRow("mac_address", "", "Device MAC address, if not specified, a random MAC address is generated"),
         textRow("checksum", "",
           "For checksum-offloaded packets, if 'tx' is specified, outgoings will be checksumed by VirtioNet device; "
           "'rx' is specified for incomings; 'all' for both"),
         textRow("offload", "gso, gro", "Offload TCP/UDP segmentation/receiving operations to host")},
        0, false);
    return table.data();
}

const vuruvi::DoviParameterInfo_t* entropyDeviceParameters() {
    static const std::vector<vuruvi::DoviParameterInfo_t> table = expandAll(
        {intRow("seed", 0, kMax32, 0, "User-defined seed: 0 = uses a random seed; > 0 = user-defined fixed seed value"),
         intRow("generator", 0, 2, 0, "User-defined generator: 0 = xorshiftstar; 1 = rand48; 2 = mersenne"),
         intRow("diagnostics", 0, 4, 0,
           "Prints debug information: 0 = disabled; 1 = generated seed and device; 4 = generated seed, device and "
           "generated numbers")},
        0, false);
    return table.data();
}

const std::vector<vuruvi::DoviParameterInfo_t>& remoteConnectionParameters() {
    static const std::vector<vuruvi::DoviParameterInfo_t> table = expandAll(
        {flagRow("enable_remote_dovi", false, "Allow connections from remote hosts"),
         textRow("listen_address", "127.0.0.1",
           "If enable_remote_dovi is set, the network address the server listens on. The default is 127.0.0.1"),
         intRow("port", 1, 65535, 31627,
           "If enable_remote_dovi is set, the TCP port the server listens on. The default is 31627"),
         intRow("range", 0, 100, 0,
           "If the requested port is not available, search for the next available port in the range "
           "[port:port+range]. The default is zero, which means only try the requested port.")},
        0, true);
    return table;
}

const std::vector<vuruvi::DoviParameterInfo_t>& archMsgTraceParameters() {
    // Strings carry 0 to 1 and a default of 1 as the factory has always published them.
    auto text = [](const char* name, const char* value, const char* description) {
        return ParameterRow{name, vuruvi::DOVI_PARAM_STRING, 1, 0, 1, value, description};
    };
    static const std::vector<vuruvi::DoviParameterInfo_t> table = numbered(
        {text("trace-file", "", "ArchMsgTrace output file"),
         flagRow("suppress_repeated", true, "Suppress repeated messages from similar call sites"),
         text("suppress_sources", "", "Space-separated list of components or events that should not be printed"),
         text("suppress_categories", "Why", "Space-separated list of categories which should not be printed"),
         text("filter_tags", "ALL",
              "Space-separated list of tags that are matched against the tag(s) of the trace events. The trace event "
              "message is printed if any of the tags matches. If the value is empty or ALL, all the messages are "
              "printed.\nAvailable tags:\n    - ALL\n    - UNPREDICTABLE\n    - IMP_DEF"),
         flagRow("exit_on_first_output", false, "Exit the simulation process after the first message has been written")},
        {0, 1, 2, 3, 5, 4});
    return table;
}

const std::vector<vuruvi::DoviParameterInfo_t>& cpiPerClassParameters() {
    static const std::vector<vuruvi::DoviParameterInfo_t> table =
        expandAll({textRow("cpi_file", "", "A file path to the CPI file to be used for this simulation")}, 0, true);
    return table;
}

const std::vector<vuruvi::DoviParameterInfo_t>& unpredArchMsgParameters() {
    static const std::vector<vuruvi::DoviParameterInfo_t> table = expandAll(
        {flagRow("enable", false, "Enable automatic printing of unpredictable behaviour warnings")}, 0, true);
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
