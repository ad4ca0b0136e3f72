#include "platform/css/ComputeSubsystem.h"

#include "framework/corvan/DescriptorComponent.h"
#include "framework/corvan/DescriptorFactory.h"
#include "framework/devud/BusLogger.h"
#include "framework/devud/Remap.h"
#include "framework/runtime/ShimFactory.h"
#include "platform/GeneratedComponent.h"
#include "platform/css/CssFilters.h"
#include "platform/css/CssNetlist.h"
#include "vuruvi/Dovi.h"

#include <cstdint>
#include <iostream>
#include <string>

namespace Tovo4_RD_Halvard_NMS {

namespace {

constexpr const char* kType = "RD_Halvard_CSS";
const char kDescription[] = "Reference Design Halvard Compute Subsystem";

// --- The two control ports whose behaviours the compute subsystem serves itself ---

class ScpFilterControl : public VLFilterControl_93 {
public:
    ScpFilterControl() {
        (*this)[proto::VLFilterControl::isEnabled].bind(this, &ScpFilterControl::isEnabled);
        (*this)[proto::VLFilterControl::isSecureSlave].bind(this, &ScpFilterControl::isSecureSlave);
    }
    zt::DescriptorComponent* owner = nullptr;

private:
    static bool isEnabled(void*) { return true; }
    static bool isSecureSlave(void* port) {
        const ScpFilterControl& self = *static_cast<ScpFilterControl*>(port);
        if (self.owner && self.owner->intParameter("diagnostics") > 2)
            std::cout << "CSS::scp_filter_control::isSecureSlave()" << std::endl;
        return true;
    }
};

// The mapper's output for a transaction depends on the transaction's own direction and service
// kind, so the decision is never kept for the channel's later transactions.
class SmmuMapperControl : public DEVudMapperControl_93 {
public:
    SmmuMapperControl() { (*this)[proto::DEVudMapperControl::remap].bind(this, &SmmuMapperControl::remap); }

private:
    static uint32_t remap(void*, pv::RemapRequest& request) { return css::smmuMapperOutput(request); }
};

const char* const kBroadcasts[] = {"c0_broadcastouter", "c1_broadcastouter", "c0_broadcastcachemaint",
                                   "c1_broadcastcachemaint"};

// --- Behaviours ---

void construct(zt::DescriptorComponent& c) {
    static_cast<ScpFilterControl*>(c.internalPort("scp_filter_control"))->owner = &c;
}

void init(zt::DescriptorComponent& c) {
    const bool diagnostics = c.intParameter("diagnostics") >= 1;
    if (diagnostics)
        c.report(zt::kSeverityInfo, c.getName() + ".init() start\n");
    const int64_t clusters = c.intParameter("num_clusters");
    if (clusters != 2)
        c.report(zt::kSeverityWarning, std::to_string(clusters) + " clusters is not a standard configuration\n");
    c.walk(&zt::ZTControlProtocol::init);
    if (diagnostics)
        c.report(zt::kSeverityInfo, c.getName() + ".init() done\n");
}

// The clusters' broadcast inputs are tied off once every child has taken its reset; a tie-off
// that reaches nothing is left alone.
void reset(zt::DescriptorComponent& c, int32_t) {
    for (const char* name : kBroadcasts) {
        auto* tie = static_cast<Signal_93*>(c.internalPort(name));
        if (tie && (*tie)[proto::Signal::setValue].isBound())
            (*tie)[proto::Signal::setValue](zt::Signal::Set);
    }
}

const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.construct = &construct;
    b.init = &init;
    b.initPlacement = zt::Placement::OwnRoutine;
    b.reset = &reset;
    b.resetPlacement = zt::Placement::AfterWalk;
    return b;
}();

// --- Parameters ---

std::vector<zt::ParameterRow> parameterRows() {
    using vuruvi::DOVI_PARAM_BOOL;
    using vuruvi::DOVI_PARAM_INT;
    using vuruvi::DOVI_PARAM_STRING;
    using zt::ParameterStorage;
    constexpr int64_t kLowest = INT64_MIN, kHighest = INT64_MAX;
    return {
        {"cache_state_modelled", DOVI_PARAM_BOOL, 0, kLowest, kHighest, "false", "Model the cache state.", false, false,
         0x10000050, ParameterStorage::Bool},
        {"diagnostics", DOVI_PARAM_INT, 0, 0, 4, "0", "Diagnostics", false, false, 0x10000001, ParameterStorage::U32},
        {"num_clusters", DOVI_PARAM_INT, 2, 1, 2, "2", "Number of Clusters", false, false, 0x10000002,
         ParameterStorage::U32},
        {"monitor_clocks", DOVI_PARAM_BOOL, 0, kLowest, kHighest, "false", "Monitor clock changes", false, false,
         0x10000051, ParameterStorage::Bool},
        {"trustedSRAM_config", DOVI_PARAM_INT, 2, 0, 2, "2", "Trusted SRAM size (0=128KB, 1=256KB, 2=512KB)", false,
         false, 0x10000052, ParameterStorage::U32},
        {"l2cachesize_config", DOVI_PARAM_INT, 1, 0, 1, "1", "L2 Cache size (0=256KB, 1=512KB)", false, false,
         0x10000005, ParameterStorage::U32},
        {"sid_node_id", DOVI_PARAM_INT, 0, 0, 0x1FFFF, "0x0",
         "Specifies the SCP's SID_NODE_ID register whenever there are multiple sockets.", false, false, 0x10000053,
         ParameterStorage::U32},
        {"lattix_revision", DOVI_PARAM_STRING, 0, kLowest, kHighest, "r1p1",
         "Component revision. Currently r1p1 and r3p0 are supported.", false, false, 0x10000054,
         ParameterStorage::String},
        {"CPU_affinities", DOVI_PARAM_STRING, 0, kLowest, kHighest,
         "0.0.0.0,0.0.1.0,0.0.2.0,0.0.3.0,0.1.0.0,0.1.1.0,0.1.2.0,0.1.3.0",
         "A comma separated list of dotted quads containing the affinities of all PEs connected to this platform.",
         false, false, 0x10000004, ParameterStorage::String},
        {"lattix_config_base", DOVI_PARAM_INT, 0x50000000, kLowest, kHighest, "0x50000000",
         "Lattix Configuaration Base Address.", false, false, 0x10000055, ParameterStorage::U64},
        {"GIC_IIDR", DOVI_PARAM_INT, 0x200043B, 0, 0xFFFFFFFF, "0x0200043B",
         "GIC revision as IIDR value. Default: 0x0200043B(r0p0)", false, false, 0x10000056, ParameterStorage::U32},
    };
}

// --- Ports, in construction order ---

template <class P>
void add(std::vector<zt::PortRow>& ports, const char* name, uint32_t count = 0) {
    ports.push_back({name, &zt::makePort<P>, count});
}

std::vector<zt::PortRow> portRows() {
    std::vector<zt::PortRow> p;
    // Internal arrays are rows of their own elements, so connection rows reach each by name.
    for (uint32_t n = 0; n < css::kSpiLines; ++n)
        p.push_back({keepText("spi_lines[" + std::to_string(n) + "]"), &zt::makePort<Signal_93>, 0, true});
    p.push_back({"scp_filter_control", &zt::makePort<ScpFilterControl>, 0, true});
    p.push_back({"smmu_mapper_control", &zt::makePort<SmmuMapperControl>, 0, true});
    add<ClockSignal_93>(p, "master_clock_in");
    add<ClockSignal_93>(p, "S32KCLK");
    add<ClockSignal_93>(p, "REFCLK");
    add<ClockSignal_93>(p, "PLLCLK", 8);
    add<ClockSignal_93>(p, "SYSPLLCLK_IN");
    add<ClockSignal_93>(p, "MEMVARPLLCLK_IN");
    add<ClockSignal_93>(p, "INTPLLCLK_IN");
    add<ClockSignal_93>(p, "TCUINCLK");
    add<Value_93>(p, "TCUCLKSEL");
    add<Signal_93>(p, "TCUCLKEN");
    add<Signal_93>(p, "irqs", css::kIrqs);
    add<InstructionCount_93>(p, "cluster0_ticks", 16);
    add<InstructionCount_93>(p, "cluster1_ticks", 16);
    add<InstructionCount_93>(p, "scp_ticks");
    add<InstructionCount_93>(p, "mcp_ticks");
    add<ValueState_93>(p, "c0_core_freq", 8);
    add<ValueState_93>(p, "c1_core_freq", 8);
    add<DEVud_93>(p, "ccix_devud_cfg_m");
    add<DEVud_93>(p, "ccix_devud_m");
    add<DEVud_93>(p, "ccix_devud_s");
    add<Signal_93>(p, "ccix_event_downstream_link_signal");
    add<Signal_93>(p, "ccix_event_upstream_link_signal");
    add<DEVud_93>(p, "customer_coherent_ext_devud_s");
    add<DEVud_93>(p, "customer_ext_devud_m0");
    add<DEVud_93>(p, "customer_ext_devud_m1");
    add<DEVud_93>(p, "customer_ext_dfi_devud_m", 4);
    add<DEVud_93>(p, "scp_customer_ext_devud_m");
    add<DEVud_93>(p, "mcp_customer_ext_devud_m");
    add<ValueState_93>(p, "leds");
    add<ValueState_93>(p, "user_switches");
    add<Signal_93>(p, "systop_reset_out");
    add<Signal_93>(p, "poreset");
    add<Signal_93>(p, "scp_ss_reset_out");
    add<Signal_93>(p, "mcp_ss_reset_out");
    add<Signal_93>(p, "pll_lock_irq", 8);
    add<Signal_93>(p, "pll_unlock_irq", 8);
    for (const char* name : {"sys_pll_lock_irq", "sys_pll_unlock_irq", "memvar_pll_lock_irq", "memvar_pll_unlock_irq",
                             "int_pll_lock_irq", "int_pll_unlock_irq"})
        add<Signal_93>(p, name);
    add<Value_93>(p, "pll_lock", 17);
    add<ValueState_93>(p, "cluster_freq", 2);
    add<ValueState_93>(p, "scp_freq");
    add<ValueState_93>(p, "mcp_freq");
    add<ValueState_93>(p, "cluster_temperature", 12);
    add<DEVud_93>(p, "smmu_tbs_devud_s");
    add<DEVud_93>(p, "smmu_id_routed_m");
    add<SMMUv3XandelIdentifyProtocol_93>(p, "identify");
    // Arrays of one: published as element 0 only.
    add<DEVud_93>(p, "mhu_ext_devud_m", 1);
    add<DEVud_93>(p, "mhu_ext_devud_s", 1);
    add<Signal_93>(p, "mhu_intr_rcv_m", 1);
    add<Signal_93>(p, "mhu_intr_rcv_s", 1);
    for (const char* name : kBroadcasts)
        p.push_back({name, &zt::makePort<Signal_93>, 0, true});
    return p;
}

// --- Children ---

zt::ComponentFactory* newLoggerFactory() { return new pv::DEVudLoggerFactory; }

std::vector<css::ChildType> childTypes() {
    std::vector<css::ChildType> c = {
        {"scp", "Rided4_SCP"},
        {"mcp", "Rided4_MCP"},
        {"mcp_sec_ctrl", "Tovo2_Privileged_to_Secure_Mapper"},
        {"cluster1", zt::kClusterCoreModelName},
        {"cluster0", zt::kClusterCoreModelName},
        {"xtrig80", "Xtrig8_Component"},
        {"gic_distributor", "Irqmesh"},
        {"lattix", "Lattix"},
        {"smmu", "Sivrek"},
        {"smmu_mapper", "pv::DEVudMapper"},
        {"msi_rewriter_smmu", "MSIRewriter"},
        {"msi_rewriter_pcie", "MSIRewriter"},
        {"hni_exclusive_monitor", "pv::DEVudExclusiveMonitor"},
        {"sbsx_exclusive_monitor", "pv::DEVudExclusiveMonitor"},
        {"c0ClkCtrl", "ScalableClockControl"},
        {"c1ClkCtrl", "ScalableClockControl"},
    };
    for (uint32_t cluster = 0; cluster < 2; ++cluster)
        for (uint32_t core = 0; core < 8; ++core)
            c.push_back({keepText("c" + std::to_string(cluster) + "core" + std::to_string(core) + "ClkCtrl"),
                         "ScalableClockControl"});
    const css::ChildType middle[] = {
        {"tcuClkCtrl", "SwitchedClockControl"},
        {"trustedBootROM", "IntelStrataFlashJ3"},
        {"trustedBootROMloader", "FlashLoader"},
        {"nonTrustedROM", "IntelStrataFlashJ3"},
        {"nonTrustedROMloader", "FlashLoader"},
        {"nonTrustedSRAM", "RAMDevice"},
        {"trustedSRAM", "RAMDevice"},
        {"generic_watchdog", "MemoryMappedGenericWatchdog"},
        {"trusted_watchdog", "MemoryMappedGenericWatchdog"},
        {"ap_refclk", "MemoryMappedGenericTimer"},
        {"fabrin", "Rided4_CSS_Fabrin"},
        {"mem", "Pellix_MemoryElement"},
        {"scp_filter", "VLFilterUnit"},
        {"debugUnit", "Merrow_DebugUnit"},
        {"c0_clockWatcher", "FrequencyProbe"},
        {"c1_clockWatcher", "FrequencyProbe"},
    };
    c.insert(c.end(), std::begin(middle), std::end(middle));
    for (uint32_t cluster = 0; cluster < 2; ++cluster)
        for (uint32_t core = 0; core < 8; ++core)
            c.push_back({keepText("c" + std::to_string(cluster) + "core" + std::to_string(core) + "_clockWatcher"),
                         "FrequencyProbe"});
    const css::ChildType last[] = {
        {"terminal_uart_ap", "TelnetTerminal"},
        {"dx140_uart_ap", "DX140_Uart"},
        {"terminal_uart1_ap", "TelnetTerminal"},
        {"dx140_uart1_ap", "DX140_Uart"},
        {"clock24MHz", "zt::ClockDivider"},
        {"powerStateGate", "Tovo2_PowerStateGate"},
        {"ext0_buslogger", "pv::DEVudLogger"},
        {"hni_fabrin_buslogger", "pv::DEVudLogger"},
        {"sbsx_fabrin_buslogger", "pv::DEVudLogger"},
        {"hni_fabrin_truncate_decoder", "pv::BusDecoder"},
        {"sbsx_fabrin_truncate_decoder", "pv::BusDecoder"},
        {"memory_truncate_decoder0", "pv::BusDecoder"},
        {"memory_truncate_decoder1", "pv::BusDecoder"},
    };
    c.insert(c.end(), std::begin(last), std::end(last));
    return c;
}

std::vector<zt::ChildRow> childRows() {
    std::vector<zt::ChildRow> rows;
    for (const css::ChildType& child : css::cssChildren()) {
        const bool logger = std::string(child.type) == "pv::DEVudLogger";
        rows.push_back({child.name, logger ? &newLoggerFactory : nullptr, css::cssChildSettings(child.name),
                        css::cssChildFilter(child.name), logger ? nullptr : child.type});
    }
    return rows;
}

zt::ComponentDescriptor buildDescriptor() {
    zt::ComponentDescriptor d;
    d.type = kType;
    d.description = kDescription;
    d.properties = standardProperties({kType, kDescription, "System"});
    d.parameters = parameterRows();
    d.ports = portRows();
    d.children = childRows();
    for (const css::NetBinding& binding : css::cssNetlist())
        d.connections.push_back(binding.row);
    d.behaviours = &kBehaviours;
    return d;
}

} // namespace

namespace css {

const std::vector<ChildType>& cssChildren() {
    static const std::vector<ChildType> all = childTypes();
    return all;
}

uint32_t smmuMapperOutput(pv::RemapRequest& request) {
    request.singleUse = true;
    if (request.attributes.extensionKind() == 1)
        return 2;
    return request.isRead ? 0 : 1;
}

} // namespace css

const zt::ComponentDescriptor& cssDescriptor() {
    static const zt::ComponentDescriptor descriptor = buildDescriptor();
    return descriptor;
}

zt::ComponentFactory* RD_Halvard_CSS_ComponentFactoryClass_new() {
    return new zt::DescriptorComponentFactory(cssDescriptor());
}

} // namespace Tovo4_RD_Halvard_NMS
