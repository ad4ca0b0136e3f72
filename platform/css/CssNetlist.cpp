#include "platform/css/CssNetlist.h"

#include "framework/corvan/DescriptorComponent.h"
#include "platform/GeneratedComponent.h"

#include <string>

namespace Tovo4_RD_Halvard_NMS::css {

namespace {

// An end: "child.port", "child.port[i]", an own "port" or "port[i]".
std::string end(const std::string& owner, const std::string& port, int32_t index = -1) {
    std::string name = owner.empty() ? port : owner + "." + port;
    return index < 0 ? name : name + "[" + std::to_string(index) + "]";
}
std::string own(const std::string& port, int32_t index = -1) { return end("", port, index); }
std::string cluster(uint32_t c) { return "cluster" + std::to_string(c); }
std::string coreControl(uint32_t c, uint32_t n) {
    return "c" + std::to_string(c) + "core" + std::to_string(n) + "ClkCtrl";
}
std::string coreProbe(uint32_t c, uint32_t n) {
    return "c" + std::to_string(c) + "core" + std::to_string(n) + "_clockWatcher";
}

uint64_t socketBase(zt::DescriptorComponent& c) {
    const std::string text = c.ownSettingText("sid_node_id");
    return socketWindowBase(text.empty() ? 0 : std::stoull(text));
}

class Builder {
public:
    explicit Builder(std::vector<NetBinding>& out) : out_(out) {}
    Builder& share(Share s) {
        share_ = s;
        return *this;
    }
    void bind(const std::string& from, const std::string& to) {
        out_.push_back({{keepText(from), keepText(to)}, share_});
    }
    // The socket window of decoder, seen by to from address 0.
    void window(const char* decoder, const std::string& to) {
        zt::ConnectionRow row{decoder, keepText(to), zt::ConnectionKind::Range, 0, kSocketWindowSize - 1, 0};
        row.windowBase = &socketBase;
        out_.push_back({row, share_});
    }

private:
    std::vector<NetBinding>& out_;
    Share share_ = Share::TicksSmmuClockControls;
};

// --- Families stated once ---

// Private interrupt f of 288: cluster c, position k, row s; drives element m of ppi_in_(16c + k).
void privateInterruptRange(Builder& b, uint32_t first, uint32_t last) {
    for (uint32_t f = first; f < last; ++f) {
        const uint32_t c = f / 144, k = (f / 9) % 16, s = f % 9;
        const PrivateInterrupt& row = privateInterrupts()[s];
        b.bind(end(cluster(c), row.port, int32_t(k)),
               end("gic_distributor", "ppi_in_" + std::to_string(16 * c + k), int32_t(row.element)));
    }
}

// CPU interface N's redistributor link to its position k = N mod 16 of cluster N div 16.
void redistributorRange(Builder& b, uint32_t first, uint32_t last) {
    for (uint32_t n = first; n < last; ++n)
        b.bind(end("gic_distributor", "redistributor_m", int32_t(n)),
               end(cluster(n / 16), "gicv3_redistributor_s", int32_t(n % 16)));
}

void wakeRequests(Builder& b) {
    for (uint32_t n = 0; n < 32; ++n)
        b.bind(end("gic_distributor", "wake_request", int32_t(n)),
               end("scp", "c" + std::to_string(n / 16) + "_wakerequest", int32_t(n % 16)));
}

// Divider to clock_rate[0..rates) and PLL clocks to clock_in[0..inputs) of one clock control.
void clockControlInputs(Builder& b, const std::string& divider, const std::string& control, uint32_t rates,
                        uint32_t inputs) {
    for (uint32_t i = 0; i < rates; ++i)
        b.bind(divider, end(control, "clock_rate", int32_t(i)));
    for (uint32_t i = 0; i < inputs; ++i)
        b.bind(own("PLLCLK", int32_t(i)), end(control, "clock_in", int32_t(i)));
}

// --- The shares, each split where the builder interleaves them ---

void ticksAndLines(Builder& b) {
    b.share(Share::TicksSmmuClockControls);
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < 16; ++i)
            b.bind(end(cluster(c), "ticks", int32_t(i)), own(cluster(c) + "_ticks", int32_t(i)));
    b.bind(end("scp", "scp_ticks"), own("scp_ticks"));
    b.bind(end("mcp", "mcp_ticks"), own("mcp_ticks"));
    for (uint32_t i = 0; i < kIrqs; ++i)
        b.bind(own("irqs", int32_t(i)), own("spi_lines", int32_t(i)));
    b.bind(end("cluster0", "event"), end("cluster1", "event"));
    for (uint32_t k = 0; k < 15; ++k)
        b.bind(end("cluster0", "cti", int32_t(k)), end("xtrig80", "cti", int32_t(k)));
}

void crossTriggerAndMesh(Builder& b) {
    b.share(Share::CoreClocks);
    b.bind(end("cluster0", "cti", 15), end("xtrig80", "cti", 15));
    for (uint32_t k = 0; k < 16; ++k)
        b.bind(end("cluster1", "cti", int32_t(k)), end("xtrig80", "cti", int32_t(16 + k)));
    b.bind(own("customer_coherent_ext_devud_s"), end("lattix", "devud_s_rni", 4));
    b.bind(end("cluster0", "devud_m0"), end("lattix", "devud_s_rnf", 1));
    b.bind(end("cluster1", "devud_m0"), end("lattix", "devud_s_rnf", 0));
}

void meshMemorySide(Builder& b) {
    b.share(Share::MemorySide);
    b.bind(end("cluster0", "sci_m"), end("lattix", "rnf_sci_s", 1));
    b.bind(end("cluster1", "sci_m"), end("lattix", "rnf_sci_s", 0));
    b.bind(end("lattix", "devud_m_snf", 0), end("mem", "memory_channel_devud_s", 0));
    b.bind(end("lattix", "devud_m_snf", 1), end("mem", "memory_channel_devud_s", 1));
    for (const char* way : {"sbsx", "hni"}) {
        const std::string w = way;
        if (w == "sbsx")
            b.bind(end("lattix", "devud_m_snf", 2), end("sbsx_exclusive_monitor", "devud_s"));
        else
            b.bind(end("lattix", "devud_m_hni", 0), end("hni_exclusive_monitor", "devud_s"));
        b.bind(end(w + "_exclusive_monitor", "devud_m"), end(w + "_fabrin_buslogger", "devud_s"));
        b.bind(end(w + "_fabrin_buslogger", "devud_m"), end(w + "_fabrin_truncate_decoder", "devud_s"));
        b.window(w == "sbsx" ? "sbsx_fabrin_truncate_decoder" : "hni_fabrin_truncate_decoder",
                 end("fabrin", w == "sbsx" ? "tessal_cacheable_devud_s" : "tessal_devud_s"));
    }
    b.bind(end("lattix", "devud_m_cml_cfg"), own("ccix_devud_cfg_m"));
    b.bind(end("lattix", "devud_m_cml"), own("ccix_devud_m"));
    b.bind(own("ccix_devud_s"), end("lattix", "devud_s_cml"));
    b.bind(end("lattix", "event_downstream_link_signal", 0), own("ccix_event_downstream_link_signal"));
    b.bind(own("ccix_event_upstream_link_signal"), end("lattix", "event_upstream_link_signal", 0));
    b.bind(end("cluster1", "event"), end("lattix", "event_clusters"));
    b.bind(end("mem", "memory_channel_devud_m", 0), end("memory_truncate_decoder0", "devud_s"));
    b.bind(end("mem", "memory_channel_devud_m", 1), end("memory_truncate_decoder1", "devud_s"));
}

void busPaths(Builder& b) {
    b.share(Share::BusPaths);
    b.window("memory_truncate_decoder0", own("customer_ext_dfi_devud_m", 0));
    b.window("memory_truncate_decoder1", own("customer_ext_dfi_devud_m", 1));
    b.bind(end("scp", "devud_m_ext"), end("scp_filter", "devud_s"));
    b.bind(end("scp_filter", "control"), own("scp_filter_control"));
    b.bind(end("scp_filter", "devud_m"), end("powerStateGate", "devud_s"));
    b.bind(end("scp", "set_mcp_secure"), end("mcp_sec_ctrl", "enable"));
    b.bind(end("mcp", "devud_m_ext"), end("mcp_sec_ctrl", "devud_s"));
    b.bind(end("mcp_sec_ctrl", "devud_m"), end("powerStateGate", "devud_s"));
    b.bind(end("scp", "sys_powerdown"), end("powerStateGate", "powerdown"));
    b.bind(end("powerStateGate", "devud_m"), end("lattix", "devud_s_rni", 0));
    auto four = [&](const std::string& from, const std::string& to) {
        for (int32_t k = 0; k < 4; ++k)
            b.bind(from + "[" + std::to_string(k) + "]", end("mem", to, k));
    };
    four("scp.devud_m_memvar_apb", "apb_devud_s");
    four("fabrin.secure_memvar_apb_devud_m", "apb_devud_s");
    b.bind(end("scp", "scp_soc_expansion_devud_m"), own("scp_customer_ext_devud_m"));
    b.bind(end("mcp", "mcp_soc_expansion_devud_m"), own("mcp_customer_ext_devud_m"));
    b.bind(end("fabrin", "secure_sram_devud_m"), end("trustedSRAM", "devud"));
    b.bind(end("fabrin", "rom_devud_m"), end("nonTrustedROM", "devud"));
    b.bind(end("nonTrustedROMloader", "flash_device0"), end("nonTrustedROM", "flashloader"));
    b.bind(end("fabrin", "sram_devud_m"), end("nonTrustedSRAM", "devud"));
    b.bind(end("fabrin", "secure_rom_devud_m"), end("trustedBootROM", "devud"));
    b.bind(end("trustedBootROMloader", "flash_device0"), end("trustedBootROM", "flashloader"));
    b.bind(end("fabrin", "generic_watchdog_ctl_devud_m"), end("generic_watchdog", "ctl_devud_s"));
    b.bind(end("fabrin", "generic_watchdog_ref_devud_m"), end("generic_watchdog", "ref_devud_s"));
    b.bind(end("fabrin", "secure_watchdog_ctl_devud_m"), end("trusted_watchdog", "ctl_devud_s"));
    b.bind(end("fabrin", "secure_watchdog_ref_devud_m"), end("trusted_watchdog", "ref_devud_s"));
    b.bind(end("fabrin", "ap_refclk_cntctl_devud_m"), end("ap_refclk", "devud_ctlbase_s"));
    b.bind(end("fabrin", "ap_refclk_cntbase0_devud_m"), end("ap_refclk", "devud_base_s", 0));
    b.bind(end("fabrin", "ap_refclk_cntbase1_devud_m"), end("ap_refclk", "devud_base_s", 1));
    four("fabrin.memvar_prof_devud_m", "prof_devud_s");
    four("scp.devud_m_memvar_prof", "prof_devud_s");
    four("fabrin.memvar_mgr_devud_m", "mgr_devud_s");
    four("scp.devud_m_memvar_mgr", "mgr_devud_s");
    four("fabrin.memvar_sensor_devud_m", "sensor_devud_s");
    four("scp.devud_m_memvar_sensor", "sensor_devud_s");
    b.bind(end("fabrin", "ap_uart_devud_m"), end("dx140_uart_ap", "devud"));
    b.bind(end("fabrin", "ap_uart1_devud_m"), end("dx140_uart1_ap", "devud"));
    b.bind(end("fabrin", "shared_scp_devud_m"), end("scp", "sys_peri_devud_s"));
    b.bind(end("fabrin", "shared_mcp_devud_m"), end("mcp", "sys_peri_devud_s"));
    b.bind(end("fabrin", "gic_devud_m"), end("gic_distributor", "devud_s"));
    b.bind(end("gic_distributor", "devud_m"), end("lattix", "devud_s_rni", 5));
    b.bind(end("fabrin", "eaxim_devud_m"), own("customer_ext_devud_m1"));
}

void smmuAndClockControls(Builder& b) {
    b.share(Share::TicksSmmuClockControls);
    b.bind(end("fabrin", "eacelm_devud_m"), end("ext0_buslogger", "devud_s"));
    b.bind(end("ext0_buslogger", "devud_m"), own("customer_ext_devud_m0"));
    b.bind(end("fabrin", "smmu_devud_m"), end("smmu", "prog_devud_s"));
    b.bind(end("smmu", "identify"), own("identify"));
    b.bind(end("smmu", "tbm_devud_m", 0), end("lattix", "devud_s_rni", 9));
    b.bind(end("smmu", "tbm_devud_m", 1), end("msi_rewriter_pcie", "devud_s"));
    b.bind(end("msi_rewriter_pcie", "devud_m"), end("lattix", "devud_s_rni", 12));
    b.bind(end("smmu_mapper", "control"), own("smmu_mapper_control"));
    b.bind(own("smmu_tbs_devud_s"), end("smmu_mapper", "devud_s"));
    for (int32_t i = 0; i < 3; ++i)
        b.bind(end("smmu_mapper", "devud_m", i), end("smmu", "tbs_devud_s", i));
    b.bind(end("smmu", "devud_id_routed_m", 2), own("smmu_id_routed_m"));
    b.bind(end("smmu", "qtw_devud_m"), end("msi_rewriter_smmu", "devud_s"));
    b.bind(end("msi_rewriter_smmu", "devud_m"), end("lattix", "devud_s_rni", 3));
    b.bind(end("fabrin", "debug_regions_devud_m"), end("debugUnit", "devud_s"));
    // The reference clock: cluster controls, then cores 0 to 3 of both clusters, then cores 4 to 7.
    b.bind(own("REFCLK"), end("c0ClkCtrl", "refClk_in"));
    b.bind(own("REFCLK"), end("c1ClkCtrl", "refClk_in"));
    for (uint32_t half = 0; half < 2; ++half)
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t n = 4 * half; n < 4 * half + 4; ++n)
                b.bind(own("REFCLK"), end(coreControl(c, n), "refClk_in"));
    for (uint32_t c = 0; c < 2; ++c)
        for (int32_t i = 0; i < 9; ++i)
            b.bind(end("scp", "CLUSTER_CLKDIV", int32_t(c)), end("c" + std::to_string(c) + "ClkCtrl", "clock_rate", i));
    for (uint32_t c = 0; c < 2; ++c) {
        const std::string control = "c" + std::to_string(c) + "ClkCtrl";
        for (int32_t i = 0; i < 8; ++i)
            b.bind(own("PLLCLK", i), end(control, "clock_in", i));
        b.bind(own("SYSPLLCLK_IN"), end(control, "clock_in", 8));
    }
    for (int32_t c = 0; c < 2; ++c)
        b.bind(end("scp", "CLUSTER_CLKSEL", c), end("c" + std::to_string(c) + "ClkCtrl", "clkSel"));
    for (int32_t c = 0; c < 2; ++c)
        b.bind(end("scp", "CLUSTER_CLKEN", c), end("c" + std::to_string(c) + "ClkCtrl", "clkEnable"));
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t n = 0; n < 8; ++n)
            b.bind(end("scp", "CLUSTER" + std::to_string(c) + "_CORE_CLKSEL", int32_t(n)),
                   end(coreControl(c, n), "clkSel"));
    // Cores 0 to 5 of cluster 0 complete; core 6 up to clock_in[5]. The rest follows in the next share.
    for (uint32_t n = 0; n < 7; ++n)
        clockControlInputs(b, end("scp", "CLUSTER0_CORE_CLKDIV", int32_t(n)), coreControl(0, n), 8, n < 6 ? 8 : 6);
}

void coreClocks(Builder& b) {
    b.share(Share::CoreClocks);
    for (int32_t i = 6; i < 8; ++i)
        b.bind(own("PLLCLK", i), end(coreControl(0, 6), "clock_in", i));
    for (uint32_t row = 7; row < 16; ++row) {
        const uint32_t c = row / 8, n = row % 8;
        clockControlInputs(b, end("scp", "CLUSTER" + std::to_string(c) + "_CORE_CLKDIV", int32_t(n)), coreControl(c, n),
                           8, 8);
    }
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t n = 0; n < 8; ++n)
            b.bind(end("scp", "CLUSTER" + std::to_string(c) + "_CORE_CLKEN", int32_t(n)),
                   end(coreControl(c, n), "clkEnable"));
    for (uint32_t c = 0; c < 2; ++c) {
        b.bind(end("c" + std::to_string(c) + "ClkCtrl", "clk_out"), end(cluster(c), "clk_in"));
        for (uint32_t n = 0; n < 8; ++n) {
            b.bind(end(coreControl(c, n), "clk_out"), end(cluster(c), "core_clk_in", int32_t(n)));
            b.bind(end(coreControl(c, n), "clk_out"), end(coreProbe(c, n), "clk_in"));
        }
    }
    for (uint32_t n = 0; n < 4; ++n)
        b.bind(end(coreProbe(0, n), "freq_changed"), own("c0_core_freq", int32_t(n)));
}

void clocksConfigurationResets(Builder& b) {
    b.share(Share::MemorySide);
    for (uint32_t row = 4; row < 16; ++row) {
        const uint32_t c = row / 8, n = row % 8;
        b.bind(end(coreProbe(c, n), "freq_changed"), own("c" + std::to_string(c) + "_core_freq", int32_t(n)));
    }
    b.bind(end("c0ClkCtrl", "clk_out"), end("c0_clockWatcher", "clk_in"));
    b.bind(end("c1ClkCtrl", "clk_out"), end("c1_clockWatcher", "clk_in"));
    const char* const owned[][3] = {
        {"REFCLK", "scp", "refclk_in"},
        {"S32KCLK", "scp", "clk32k_in"},
        {"SYSPLLCLK_IN", "scp", "sysclk_in"},
        {"master_clock_in", "scp", "master_clock_in"},
        {"REFCLK", "mcp", "refclk_in"},
        {"SYSPLLCLK_IN", "mcp", "sysclk_in"},
        {"master_clock_in", "mcp", "master_clock_in"},
        {"REFCLK", "tcuClkCtrl", "refClk_in"},
        {"SYSPLLCLK_IN", "tcuClkCtrl", "sysClk_in"},
        {"TCUINCLK", "tcuClkCtrl", "xClk_in"},
        {"TCUCLKSEL", "tcuClkCtrl", "clkSel"},
        {"TCUCLKEN", "tcuClkCtrl", "clkEnable"},
    };
    for (const auto& o : owned)
        b.bind(own(o[0]), end(o[1], o[2]));
    b.bind(end("tcuClkCtrl", "clk_out"), end("smmu", "clk_in"));
    b.bind(own("master_clock_in"), end("clock24MHz", "clk_in"));
    b.bind(end("clock24MHz", "clk_out"), end("dx140_uart_ap", "clk_in_ref"));
    b.bind(end("clock24MHz", "clk_out"), end("dx140_uart1_ap", "clk_in_ref"));
    b.bind(end("c0_clockWatcher", "freq_changed"), own("cluster_freq", 0));
    b.bind(end("c1_clockWatcher", "freq_changed"), own("cluster_freq", 1));
    b.bind(end("scp", "scp_freq"), own("scp_freq"));
    b.bind(end("mcp", "mcp_freq"), own("mcp_freq"));
    for (const char* counter : {"trusted_watchdog", "ap_refclk", "generic_watchdog", "cluster0", "cluster1", "mcp"})
        b.bind(end("scp", "cntvalueb"), end(counter, "cntvalueb"));
    auto perCore = [&](const char* scpPattern, const char* clusterPort) {
        for (uint32_t c = 0; c < 2; ++c) {
            std::string from = scpPattern;
            from.replace(from.find('%'), 1, std::to_string(c));
            for (int32_t i = 0; i < 8; ++i)
                b.bind(end("scp", from, i), end(cluster(c), clusterPort, i));
        }
    };
    perCore("c%_cfgte", "cfgte");
    perCore("c%_cfgend", "cfgend");
    // One cryptodisable element per cluster drives all sixteen of the cluster's.
    for (const auto& [first, last] : {std::pair<int32_t, int32_t>{0, 4}, {4, 8}, {8, 16}})
        for (uint32_t c = 0; c < 2; ++c)
            for (int32_t i = first; i < last; ++i)
                b.bind(end("scp", "cluster_cryptodisable", int32_t(c)), end(cluster(c), "cryptodisable", i));
    perCore("c%_vinithi", "vinithi");
    perCore("c%_aarch64_rvbar", "rvbaraddr");
    perCore("c%_cpuncorereset", "reset");
    perCore("c%_cpunporeset", "cpuporeset");
    b.bind(end("scp", "cluster_nl2reset", 0), end("cluster0", "sporeset"));
    b.bind(end("scp", "cluster_nl2reset", 1), end("cluster1", "sporeset"));
    b.bind(end("scp", "scp_ss_reset_out"), own("scp_ss_reset_out"));
    b.bind(end("mcp", "mcp_ss_reset_out"), own("mcp_ss_reset_out"));
    b.bind(end("scp", "scp_watchdog_reset"), end("mcp", "scp_ws1_reset_in"));
    b.bind(end("mcp", "mcp_watchdog_reset"), end("scp", "mcp_ws1_reset_in"));
    b.bind(end("scp", "scp_ss_reg_reset_out"), end("mcp", "scp_ss_reset_in"));
    b.bind(end("mcp", "mcp_ss_reg_reset_out"), end("scp", "mcp_ss_reset_in"));
    b.bind(end("trusted_watchdog", "WS1"), end("scp", "trusted_watchdog_reset"));
    b.bind(own("poreset"), end("scp", "poreset"));
    b.bind(own("poreset"), end("mcp", "poreset"));
    b.bind(end("scp", "gic_reset"), end("gic_distributor", "reset"));
    b.bind(own("poreset"), end("gic_distributor", "po_reset"));
    b.bind(end("scp", "smmu_reset"), end("smmu", "tcu_reset_in"));
    for (int32_t i = 0; i < 3; ++i)
        b.bind(end("scp", "smmu_reset"), end("smmu", "tbu_reset_in", i));
    for (uint32_t c = 0; c < 2; ++c) {
        b.bind(end("scp", "pchannel_cluster" + std::to_string(c)), end(cluster(c), "pchannel_cluster"));
        for (int32_t i = 0; i < 8; ++i)
            b.bind(end("scp", "pchannel_cl" + std::to_string(c) + "_core", i), end(cluster(c), "pchannel_core", i));
    }
    b.bind(end("mcp", "SCP2MCP_INTR_NS"), end("scp", "SCP2MCP_INTR_NS"));
    b.bind(end("mcp", "SCP2MCP_INTR_S"), end("scp", "SCP2MCP_INTR_S"));
    b.bind(end("scp", "scp2mcp_devud_m"), end("mcp", "scp2mcp_devud_s"));
    b.bind(end("scp", "scp_mhu_reset"), end("mcp", "scp_mhu_reset"));
    privateInterruptRange(b, 0, 91);
}

void interruptWiring(Builder& b) {
    b.share(Share::PrivateInterrupts);
    privateInterruptRange(b, 91, 288);
    redistributorRange(b, 0, 3);
    b.share(Share::Redistributors);
    redistributorRange(b, 3, 32);
    wakeRequests(b);
    b.share(Share::SharedInterrupts);
    for (const LineSource& source : sharedInterruptSources()) {
        b.bind(source.source, own("spi_lines", int32_t(source.line)));
        // The application UARTs are also interrupts of the system control processor.
        if (source.line == 63)
            b.bind(source.source, end("scp", "app_uart_irq"));
        if (source.line == 64)
            b.bind(source.source, end("scp", "app_uart1_irq"));
    }
    for (uint32_t n = 0; n < kSpiLines; ++n)
        b.bind(own("spi_lines", int32_t(n)), end("gic_distributor", "spi_in", int32_t(n)));
    for (const char* lock : {"pll_lock_irq", "pll_unlock_irq"})
        for (int32_t k = 0; k < 8; ++k)
            b.bind(own(lock, k), end("scp", lock, k));
    for (const char* lock : {"sys_pll_lock_irq", "sys_pll_unlock_irq", "memvar_pll_lock_irq", "memvar_pll_unlock_irq",
                             "int_pll_lock_irq", "int_pll_unlock_irq"})
        b.bind(own(lock), end("scp", lock));
    for (int32_t k = 0; k < 17; ++k)
        b.bind(own("pll_lock", k), end("scp", "pll_lock", k));
}

void controlProcessorEvents(Builder& b) {
    b.share(Share::TicksSmmuClockControls);
    b.bind(own("pll_lock", 0), end("mcp", "pll_lock"));
    for (const char* watchdog : {"generic_watchdog", "trusted_watchdog"})
        for (const char* stage : {"WS0", "WS1"})
            b.bind(end(watchdog, stage), end("scp", std::string(watchdog) + "_" + stage + "_irq"));
    for (const char* processor : {"scp", "mcp"})
        for (const char* irq : {"failed_access_irq", "combined_err_oflow_irq", "combined_ecc_err_irq"})
            for (int32_t n = 0; n < 2; ++n)
                b.bind(end("mem", irq, n), end(processor, "memvar_" + std::to_string(n) + "_" + irq));
    b.bind(end("dx140_uart_ap", "serial_out"), end("terminal_uart_ap", "serial"));
    b.bind(end("dx140_uart1_ap", "serial_out"), end("terminal_uart1_ap", "serial"));
    b.bind(end("c0_clockWatcher", "freq_changed"), end("scp", "clus_tem_freq_changed", 0));
    b.bind(end("c1_clockWatcher", "freq_changed"), end("scp", "clus_tem_freq_changed", 1));
    for (int32_t i = 0; i < 2; ++i)
        b.bind(end("scp", "clus_temperature", i), own("cluster_temperature", i));
    b.bind(end("scp", "mhu_ext_devud_m", 0), own("mhu_ext_devud_m", 0));
    b.bind(own("mhu_ext_devud_s", 0), end("scp", "mhu_ext_devud_s", 0));
    b.bind(end("scp", "mhu_intr_rcv_m", 0), own("mhu_intr_rcv_m", 0));
    b.bind(own("mhu_intr_rcv_s", 0), end("scp", "mhu_intr_rcv_s", 0));
    b.bind(own("c0_broadcastouter"), end("cluster0", "broadcastouter"));
    b.bind(own("c1_broadcastouter"), end("cluster1", "broadcastouter"));
    b.bind(own("c0_broadcastcachemaint"), end("cluster0", "broadcastcachemaint"));
    b.bind(own("c1_broadcastcachemaint"), end("cluster1", "broadcastcachemaint"));
}

std::vector<NetBinding> build() {
    std::vector<NetBinding> all;
    Builder b(all);
    // The order the builder's chunks run in; shares are split where the chunks interleave them.
    ticksAndLines(b);
    crossTriggerAndMesh(b);
    meshMemorySide(b);
    busPaths(b);
    smmuAndClockControls(b);
    coreClocks(b);
    clocksConfigurationResets(b);
    interruptWiring(b);
    controlProcessorEvents(b);
    return all;
}

} // namespace

const std::vector<PrivateInterrupt>& privateInterrupts() {
    static const std::vector<PrivateInterrupt> rows = {
        {"CNTPNSIRQ", 14}, {"CNTPSIRQ", 13}, {"CNTHVIRQ", 12}, {"CNTVIRQ", 11}, {"CNTHPIRQ", 10},
        {"vcpumntirq", 9}, {"ctidbgirq", 8}, {"pmuirq", 7},    {"commirq", 6},
    };
    return rows;
}

const std::vector<LineSource>& sharedInterruptSources() {
    // Frame 1 of the reference counter has the lower line.
    static const std::vector<LineSource> rows = {
        {"mem.combined_err_oflow_irq[0]", 1}, {"mem.failed_access_irq[0]", 2}, {"mem.combined_ecc_err_irq[0]", 3},
        {"mem.combined_err_oflow_irq[1]", 5}, {"mem.failed_access_irq[1]", 6}, {"mem.combined_ecc_err_irq[1]", 7},
        {"mcp.AP2MCP_INTR_NS", 35},           {"mcp.AP2MCP_INTR_S", 37},       {"trusted_watchdog.WS0", 54},
        {"ap_refclk.cntpsirq[1]", 59},        {"ap_refclk.cntpsirq[0]", 60},   {"generic_watchdog.WS0", 61},
        {"generic_watchdog.WS1", 62},         {"dx140_uart_ap.intr", 63},      {"dx140_uart1_ap.intr", 64},
        {"smmu.event_q_irpt_s", 225},         {"smmu.cmd_sync_irpt_s", 226},   {"smmu.global_irpt_s", 227},
        {"smmu.event_q_irpt_ns", 228},        {"smmu.cmd_sync_irpt_ns", 229},  {"smmu.global_irpt_ns", 230},
        {"scp.SCP_INTR_H[0]", 316},           {"scp.SCP_INTR_S[0]", 317},      {"scp.SCP_INTR_H[1]", 318},
        {"scp.SCP_INTR_S[1]", 319},           {"scp.gen_timers_intr[0]", 380}, {"scp.gen_timers_intr[1]", 381},
    };
    return rows;
}

uint64_t socketWindowBase(uint64_t sidNodeId) { return (sidNodeId & 0xF) << 42; }

const std::vector<NetBinding>& cssNetlist() {
    static const std::vector<NetBinding> all = build();
    return all;
}

} // namespace Tovo4_RD_Halvard_NMS::css
