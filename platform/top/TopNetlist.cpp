#include "platform/top/TopComponent.h"

namespace Tovo4_RD_Halvard_NMS {

namespace {

constexpr int32_t kOne = -1;  // not an array element
const char* const kTop = "";  // the top's own internal port

// In statement order; the source end first, as the signal or transaction flows.
const NetRow kNetlist[] = {
    // Clocks
    {"board", "S32KCLK", kOne, kOne, "soc", "S32KCLK", kOne},
    {"board", "REFCLK", kOne, kOne, "soc", "REFCLK", kOne},
    {"board", "master_clock", kOne, kOne, "soc", "master_clock_in", kOne},
    {"board", "master_clock", kOne, kOne, "css", "master_clock_in", kOne},
    {"soc", "REFCLK_OUT", kOne, kOne, "css", "REFCLK", kOne},
    {"soc", "S32KCLK_OUT", kOne, kOne, "css", "S32KCLK", kOne},
    {"board", "master_clock", kOne, kOne, "pci", "clk_in", kOne},
    // Board interrupts to the compute subsystem
    {"board", "interrupts", 79, 79, "css", "irqs", 79},
    {"board", "interrupts", 68, 70, "css", "irqs", 100},
    {"board", "interrupts", 164, 164, "css", "irqs", 196},
    {"board", "interrupts", 76, 76, "css", "irqs", 197},
    {"board", "interrupts", 77, 77, "css", "irqs", 103},
    {"board", "interrupts", 166, 166, "css", "irqs", 198},
    {"board", "interrupts", 160, 160, "css", "irqs", 199},
    {"board", "interrupts", 170, 170, "css", "irqs", 170},
    {"board", "interrupts", 104, 104, "css", "irqs", 104},
    {"board", "interrupts", 105, 105, "css", "irqs", 105},
    {"board", "interrupts", 172, 172, "css", "irqs", 172},
    {"board", "interrupts", 173, 173, "css", "irqs", 173},
    // Whole interrupt arrays
    {"soc", "interrupts", 0, 223, "css", "irqs", 0},
    {"pci", "interrupts", 0, 223, "css", "irqs", 0},
    // Buses
    {"soc", "daylen_devud_m", kOne, kOne, "css", "customer_coherent_ext_devud_s", kOne},
    {"soc", "dma_devud_m", kOne, kOne, "css", "customer_coherent_ext_devud_s", kOne},
    {"board", "virtio_m", kOne, kOne, "soc", "virtio_s", kOne},
    {"soc", "virtio_m", kOne, kOne, "css", "customer_coherent_ext_devud_s", kOne},
    {"soc", "scc_devud_m", kOne, kOne, "scc", "devud_s", kOne},
    {"soc", "scp_scc_devud_m", kOne, kOne, "scp_scc", "devud_s", kOne},
    {"soc", "mcp_scc_devud_m", kOne, kOne, "mcp_scc", "devud_s", kOne},
    {"css", "customer_ext_dfi_devud_m", 0, 3, "board", "devud_s", kOne},
    {"css", "customer_ext_devud_m0", kOne, kOne, "pci_logger", "devud_s", kOne},
    {"pci_logger", "devud_m", kOne, kOne, "pci", "devud_address_map_s", kOne},
    {"pci", "devud_address_map_m", kOne, kOne, "soc", "devud_s", kOne},
    {"pci", "devud_pci_dma_m", kOne, kOne, "css", "customer_coherent_ext_devud_s", kOne},
    {"pci", "smmu_tbu_devud_m", kOne, kOne, "css", "smmu_tbs_devud_s", kOne},
    {"css", "smmu_id_routed_m", kOne, kOne, "pci", "devud_id_routed_s", kOne},
    {"css", "identify", kOne, kOne, "soc", "identify", kOne},
    {"css", "customer_ext_devud_m1", kOne, kOne, "soc", "devud_s", kOne},
    {"soc", "devud_m", kOne, kOne, "board", "devud_s", kOne},
    {"css", "scp_customer_ext_devud_m", kOne, kOne, "soc", "scp_devud_s", kOne},
    {"css", "mcp_customer_ext_devud_m", kOne, kOne, "soc", "mcp_devud_s", kOne},
    // Visualisation: activity, input devices, display, clock
    {"css", "cluster0_ticks", 0, 15, "vis_dashboard", "cluster0_ticks", 0},
    {"css", "cluster1_ticks", 0, 15, "vis_dashboard", "cluster1_ticks", 0},
    {"css", "scp_ticks", kOne, kOne, "vis_dashboard", "scp_ticks", kOne},
    {"css", "mcp_ticks", kOne, kOne, "vis_dashboard", "mcp_ticks", kOne},
    {"vis_daylen", "keyboard", kOne, kOne, "board", "keyboard", kOne},
    {"vis_daylen", "mouse", kOne, kOne, "board", "mouse", kOne},
    {"vis_dashboard", "keyboard", kOne, kOne, "board", "keyboard", kOne},
    {"vis_dashboard", "mouse", kOne, kOne, "board", "mouse", kOne},
    {"soc", "daylen_display", 0, 0, kTop, "display_in", 0},
    {"soc", "daylen_display", 1, 1, kTop, "display_in", 1},
    {kTop, "display_out", kOne, kOne, "vis_daylen", "lcd", kOne},
    {"board", "clk50Hz", kOne, kOne, "vis_daylen", "clock_50Hz", kOne},
    {"board", "clk50Hz", kOne, kOne, "vis_dashboard", "clock_50Hz", kOne},
    // Visualisation: frequencies and temperatures; each core frequency feeds two dashboard inputs
    {"css", "cluster_freq", 0, 0, "vis_dashboard", "cluster_freq", 0},
    {"css", "cluster_freq", 1, 1, "vis_dashboard", "cluster_freq", 1},
    {"css", "scp_freq", kOne, kOne, "vis_dashboard", "scp_freq", kOne},
    {"css", "mcp_freq", kOne, kOne, "vis_dashboard", "mcp_freq", kOne},
    {"css", "c0_core_freq", 0, 3, "vis_dashboard", "c0_core_freq", 0, 2},
    {"css", "c1_core_freq", 0, 3, "vis_dashboard", "c1_core_freq", 0, 2},
    {"css", "c0_core_freq", 4, 7, "vis_dashboard", "c0_core_freq", 8, 2},
    {"css", "c1_core_freq", 4, 7, "vis_dashboard", "c1_core_freq", 8, 2},
    {"css", "cluster_temperature", 0, 11, "vis_dashboard", "sys_temperature", 0},
    // Power-on reset
    {"vis_dashboard", "poreset", kOne, kOne, kTop, "poreset_button_in", kOne},
    {kTop, "poreset_button_out", kOne, kOne, "resetOrGate", "input", 0},
    {"board", "watchdog_reset_out", kOne, kOne, "resetOrGate", "input", 1},
    {"css", "scp_ss_reset_out", kOne, kOne, "resetOrGate", "input", 2},
    {"css", "mcp_ss_reset_out", kOne, kOne, "resetOrGate", "input", 3},
    {"resetOrGate", "output", kOne, kOne, "board", "reset_in", kOne},
    {"resetOrGate", "output", kOne, kOne, "css", "poreset", kOne},
    // PLL control, PLL clocks and PLL interrupts
    {"scp_scc", "pllctrl", 0, 7, "soc", "pllctrl", 0},
    {"scp_scc", "sys_pllctrl", kOne, kOne, "soc", "sys_pllctrl", kOne},
    {"scp_scc", "memvar_pllctrl", kOne, kOne, "soc", "memvar_pllctrl", kOne},
    {"scp_scc", "int_pllctrl", kOne, kOne, "soc", "int_pllctrl", kOne},
    {"soc", "PLLCLK_OUT", 0, 7, "css", "PLLCLK", 0},
    {"soc", "SYSPLLCLK_OUT", kOne, kOne, "css", "SYSPLLCLK_IN", kOne},
    {"soc", "MEMVARPLLCLK_OUT", kOne, kOne, "css", "MEMVARPLLCLK_IN", kOne},
    {"soc", "INTPLLCLK_OUT", kOne, kOne, "css", "INTPLLCLK_IN", kOne},
    {"soc", "pll_lock_irq", 0, 7, "css", "pll_lock_irq", 0},
    {"soc", "pll_unlock_irq", 0, 7, "css", "pll_unlock_irq", 0},
    {"soc", "sys_pll_lock_irq", kOne, kOne, "css", "sys_pll_lock_irq", kOne},
    {"soc", "sys_pll_unlock_irq", kOne, kOne, "css", "sys_pll_unlock_irq", kOne},
    {"soc", "memvar_pll_lock_irq", kOne, kOne, "css", "memvar_pll_lock_irq", kOne},
    {"soc", "memvar_pll_unlock_irq", kOne, kOne, "css", "memvar_pll_unlock_irq", kOne},
    {"soc", "int_pll_lock_irq", kOne, kOne, "css", "int_pll_lock_irq", kOne},
    {"soc", "int_pll_unlock_irq", kOne, kOne, "css", "int_pll_unlock_irq", kOne},
    {"scp_scc", "pll_lock", 0, 16, "css", "pll_lock", 0},
    // Temperature and board GPIO
    {"css", "cluster_temperature", 0, 11, "scc", "cluster_temperature", 0},
    {"soc", "drive_gpio_pins", kOne, kOne, "board", "drive_gpio_pins", kOne},
};

} // namespace

const std::vector<NetRow>& topNetlist() {
    static const std::vector<NetRow> rows(std::begin(kNetlist), std::end(kNetlist));
    return rows;
}

} // namespace Tovo4_RD_Halvard_NMS
