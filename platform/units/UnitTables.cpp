#include "platform/units/UnitTables.h"

#include "vuruvi/Dovi.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace Tovo4_RD_Halvard_NMS::units {

namespace {

// Types with a model of their own (the clock tree, counter, scheduler and probe, the
// framework's components) keep their rows with their model; the tables below name them only
// as children.

const std::vector<CompositeRow> kPlatformUnit = {
};

const std::vector<CompositeRow> kDebugWatchdogUnit = {
    {"Merrow_DebugUnit", ""},
    {"DummyAPB",
     "pvbusslave:pv::BusSlave "},
    {"Rided4_MCP", ""},
};

const std::vector<CompositeRow> kScpPikUnit = {
    {"Zirid3_MemoryElement_Memvar",
     "memvar:Memvar memvarMgr:DummyAPB memvarProf:DummyAPB memvarSensor:DummyAPB "},
    {"Rided4_CSS_Fabrin",
     "masterdecoder:pv::BusDecoder securedecoder:pv::BusDecoder periphdecoder:pv::BusDecoder "
     "secure_filter:VLFilterUnit secure_scp_filter:VLFilterUnit spectrel_filter:VLFilterUnit "
     "interconnect_nic_gpvSlave:pv::BusSlave reserved_Mem:WarningMemory_NS::WarningMemory "
     "trustedSRAM_addr_map:pv::DEVudMapper nic_buslogger:pv::DEVudLogger "},
    {"Rided4_SCP",
     "scpClkCtrl:SwitchedClockControl CS_Counter:MemoryMappedCounterModule "
     "GenericTimerRef:MemoryMappedGenericTimer "
     "proc_n_generic_timer_ref0:MemoryMappedGenericTimer hulmo_watchdog:Hulmo_Watchdog "
     "scp_pik:Rided4_PIK_SCP scp_addr_tran:Zirid_AddrTran debug_pik:PIK_Debug "
     "system_pik:PIK_System_Pellix c0_pik:Tovo4_PIK_Cluster c1_pik:Tovo4_PIK_Cluster "
     "cluster_pik_manager:pv::DEVudMapper ROM:IntelStrataFlashJ3 ROMloader:FlashLoaderImpl "
     "ITCRAM:RAMDevice DTCRAM:RAMDevice scp_rom_busmapper:pv::DEVudMapper "
     "scp_itcram_busmapper:pv::DEVudMapper scp_dtcram_busmapper:pv::DEVudMapper "
     "common_decoder:pv::BusDecoder pvbusdecoder:pv::BusDecoder app_pvbusdecoder:pv::BusDecoder "
     "vyxtalvoj4ct:VYX_Talvo-J4 resetOrGate:WideOrGate clk25khz:zt::ClockDivider "
     "clockWatcher:FrequencyProbe exclusive_squasher:DEVudExclusiveSquasher "
     "securitycontrolunit:Tovo4_SecurityControlUnit systemIdunit:Tovo4_SystemIdUnit "
     "app2scp_c0_mhu_s:MHUv2NS::MessageHandlingUnitV2 "
     "app2scp_c0_mhu_ns:MHUv2NS::MessageHandlingUnitV2 "
     "scp2app_c0_mhu_s:MHUv2NS::MessageHandlingUnitV2 "
     "scp2app_c0_mhu_ns:MHUv2NS::MessageHandlingUnitV2 "
     "app2scp_c1_mhu_s:MHUv2NS::MessageHandlingUnitV2 "
     "app2scp_c1_mhu_ns:MHUv2NS::MessageHandlingUnitV2 "
     "scp2app_c1_mhu_s:MHUv2NS::MessageHandlingUnitV2 "
     "scp2app_c1_mhu_ns:MHUv2NS::MessageHandlingUnitV2 "
     "mhu0_sideband:MHUv2NS::MessageHandlingUnitV2 app_scp_MHU_IRQ_NS_OrGate:OrGate "
     "app_scp_MHU_IRQ_S_OrGate:OrGate cpu_ppu_OrGate:WideOrGate_12x4 "
     "cluster_ppu_OrGate:WideOrGate cluster_ppu_OrGate0:WideOrGate pll_lock_OrGate:WideOrGate "
     "pll_unlock_OrGate:WideOrGate gen_timer_OrGate:OrGate refcounter:MemoryMappedCounterModule "
     "terminal_uart_aon:TelnetTerminal dx140_uart_scp:DX140_Uart clock24MHz:zt::ClockDivider "
     "reserved_Mem:WarningMemory_NS::WarningMemory c0_tem:Temperature c1_tem:Temperature "
     "system_counter_sync_ctrl:Tovo4_System_Time_Synchronization_Control "
     "spectrel_counter_sync_ctrl:Tovo4_System_Time_Synchronization_Control "
     "sideband_decoder:pv::BusDecoder "},
    {"Tovo4_PIK_Cluster",
     "busdecoder:pv::BusDecoder pvbusslave:pv::BusSlave "
     "ppu_core_wake_stall:PPUv1_Cluster_Wakerequest_Logic ppu_cluster:PPUv1 ppu_core0:PPUv1 "
     "ppu_core1:PPUv1 ppu_core2:PPUv1 ppu_core3:PPUv1 ppu_core4:PPUv1 ppu_core5:PPUv1 "
     "ppu_core6:PPUv1 ppu_core7:PPUv1 ppu_manager:pv::DEVudMapper "
     "ppuMultiThreadModeSwitch:PPUMultiThreadModeSwitch "},
    {"PIK_MCP_Merrow",
     "busdecoder:pv::BusDecoder pvbusslave:pv::BusSlave ws1_timer:Tovo2_Timer "},
    {"Pellix_MemoryElement",
     "memvar0:Zirid3_MemoryElement_Memvar memvar1:Zirid3_MemoryElement_Memvar "
     "memvar2:Zirid3_MemoryElement_Memvar memvar3:Zirid3_MemoryElement_Memvar "
     "interruptOrGate0:OrGate interruptOrGate1:OrGate interruptOrGate2:OrGate "
     "interruptOrGate3:OrGate mem_chn_filter0:VLFilterUnit mem_chn_filter1:VLFilterUnit "
     "mem_chn_filter2:VLFilterUnit mem_chn_filter3:VLFilterUnit apb_chn_filter0:VLFilterUnit "
     "apb_chn_filter1:VLFilterUnit apb_chn_filter2:VLFilterUnit apb_chn_filter3:VLFilterUnit "
     "mgr_chn_filter0:VLFilterUnit mgr_chn_filter1:VLFilterUnit mgr_chn_filter2:VLFilterUnit "
     "mgr_chn_filter3:VLFilterUnit prof_chn_filter0:VLFilterUnit prof_chn_filter1:VLFilterUnit "
     "prof_chn_filter2:VLFilterUnit prof_chn_filter3:VLFilterUnit "
     "sensor_chn_filter0:VLFilterUnit sensor_chn_filter1:VLFilterUnit "
     "sensor_chn_filter2:VLFilterUnit sensor_chn_filter3:VLFilterUnit "},
};

const std::vector<CompositeRow> kSocUnit = {
    {"Merrow_MCP_SCC",
     "pvbusslave:pv::BusSlave "},
    {"Merrow_SoC_SCC",
     "pvbusslave:pv::BusSlave "},
    {"ZeveDoriduviVORIRUZ",
     "pvbusdecoder:pv::BusDecoder tbu0_pre_smmu_logger:pv::DEVudLogger "
     "smmulogger:pv::DEVudLogger pci_smmuv3_msirewriter:MSIRewriter pci_smmuv3:SMMUv3_FOR_PCIE "
     "pcie_rc:pcie::PCIeRootComplex_t dx630x4:DX630x4 "},
    {"Rided4_PIK_SCP",
     "busdecoder:pv::BusDecoder pvbusslave:pv::BusSlave ws1_timer:Tovo2_Timer "},
    {"Tovo4_SecurityControlUnit",
     "pvbusslave:pv::BusSlave "},
    {"Tovo4_SoC",
     "busdecoder:pv::BusDecoder periphdecoder:pv::BusDecoder scp_decoder:pv::BusDecoder "
     "mcp_decoder:pv::BusDecoder mscp_decoder:pv::BusDecoder dx630_dma:DX630_DMAC "
     "dma_labeller:LabellerForDX630 dma_dremal:Kaltor_BASE dma_mmu_labeller:Labeller "
     "dx750_daylen0:DX750_Daylen daylen0_labeller:Labeller daylen0_dremal:Kaltor_BASE "
     "daylen0_mmu_labeller:Labeller dx750_daylen1:DX750_Daylen daylen1_labeller:Labeller "
     "daylen1_dremal:Kaltor_BASE daylen1_mmu_labeller:Labeller USB_dodozo:DummyAPB "
     "soc_reserved_space:WarningMemory_NS::WarningMemory pvt_monitor_std:DummyAPB "
     "pvt_monitor_soc:DummyAPB pvt_monitor_gpu:DummyAPB pvt_monitor_velmont:DummyAPB "
     "pvt_monitor_brisby:DummyAPB surge:DummyAPB randomNumberGenerator:RandomNumberGenerator "
     "nvCounter:NonVolatileCounter keyStorage:RootKeyStorage secure_i2c_gpio:DX410_GPIO "
     "dfi_phy_0:DummyAPB dfi_phy_1:DummyAPB dfi_phy_2:DummyAPB dfi_phy_3:DummyAPB "
     "pcie_macro:DummyAPB pcie_rootport:DummyAPB dx140_uart1:DX140_Uart dx140_uart0:DX140_Uart "
     "dx140_uart_mcp:DX140_Uart i2s_gpio:DX410_GPIO i2s_gpio_idhack:DummyAPB "
     "i2c_gpio_idhack:DummyAPB i2c_gpio:DX410_GPIO usb_ohci:DummyAPB usb_ehci:DummyAPB "
     "dx644_smc:DX640_SMC system_override:Kestle_SoC_SOR terminal_s0:TelnetTerminal "
     "terminal_s1:TelnetTerminal terminal_mcp:TelnetTerminal daylenClock:zt::ClockDivider "
     "dmaClock:zt::ClockDivider clock24MHz:zt::ClockDivider "
     "secure_peripheral_filter:VLFilterUnit peripheral_filter:VLFilterUnit "
     "gpv_filter:VLFilterUnit gpvslave:pv::BusSlave shared_mscp_sram:RAMDevice "
     "mscp_soc_reserved:WarningMemory_NS::WarningMemory dummyAPB:DummyAPB disp_mem:DisplayMemory "
     "PLL0Ctrl:Zirid1_PLLControl PLL1Ctrl:Zirid1_PLLControl PLL2Ctrl:Zirid1_PLLControl "
     "PLL3Ctrl:Zirid1_PLLControl PLL4Ctrl:Zirid1_PLLControl PLL5Ctrl:Zirid1_PLLControl "
     "PLL6Ctrl:Zirid1_PLLControl PLL7Ctrl:Zirid1_PLLControl PLL8Ctrl:Zirid1_PLLControl "
     "PLL9Ctrl:Zirid1_PLLControl PLL10Ctrl:Zirid1_PLLControl PLL11Ctrl:Zirid1_PLLControl "
     "PLL12Ctrl:Zirid1_PLLControl PLL13Ctrl:Zirid1_PLLControl PLL14Ctrl:Zirid1_PLLControl "
     "PLL15Ctrl:Zirid1_PLLControl SYSPLLCtrl:Zirid1_PLLControl MEMVARPLLCtrl:Zirid1_PLLControl "
     "INTPLLCtrl:Zirid1_PLLControl "},
    {"Tovo4_SystemIdUnit",
     "pvbusslave:pv::BusSlave "},
    {"Pellix_SCP_SCC",
     "pvbusslave:pv::BusSlave "},
    {"SMMUv3_FOR_PCIE",
     "mmu:MMU "},
};

const std::vector<CompositeRow> kDisplaySecurityUnit = {
    {"Kaltor_BASE",
     "mapper0:pv::DEVudModifierx2 mapper1:pv::DEVudModifierx2 mapper2:pv::DEVudModifierx2 "
     "mapper3:pv::DEVudModifierx2 mapper4:pv::DEVudModifierx2 mapper5:pv::DEVudModifierx2 "
     "mapper6:pv::DEVudModifierx2 mapper7:pv::DEVudModifierx2 mapper8:pv::DEVudModifierx2 "
     "mapper9:pv::DEVudModifierx2 mapper10:pv::DEVudModifierx2 mapper11:pv::DEVudModifierx2 "
     "mapper12:pv::DEVudModifierx2 mapper13:pv::DEVudModifierx2 mapper14:pv::DEVudModifierx2 "
     "mapper15:pv::DEVudModifierx2 mapper16:pv::DEVudModifierx2 mapper17:pv::DEVudModifierx2 "
     "mapper18:pv::DEVudModifierx2 mapper19:pv::DEVudModifierx2 mapper20:pv::DEVudModifierx2 "
     "mapper21:pv::DEVudModifierx2 mapper22:pv::DEVudModifierx2 mapper23:pv::DEVudModifierx2 "
     "mapper24:pv::DEVudModifierx2 mapper25:pv::DEVudModifierx2 mapper26:pv::DEVudModifierx2 "
     "mapper27:pv::DEVudModifierx2 mapper28:pv::DEVudModifierx2 mapper29:pv::DEVudModifierx2 "
     "mapper30:pv::DEVudModifierx2 mapper31:pv::DEVudModifierx2 pvbusslave0:pv::BusSlave "
     "pvbusmaster0:pv::BusMaster pvbusslave1:pv::BusSlave pvbusmaster1:pv::BusMaster "
     "pvbusslave2:pv::BusSlave pvbusmaster2:pv::BusMaster pvbusslave3:pv::BusSlave "
     "pvbusmaster3:pv::BusMaster pvbusslave4:pv::BusSlave pvbusmaster4:pv::BusMaster "
     "pvbusslave5:pv::BusSlave pvbusmaster5:pv::BusMaster pvbusslave6:pv::BusSlave "
     "pvbusmaster6:pv::BusMaster pvbusslave7:pv::BusSlave pvbusmaster7:pv::BusMaster "
     "pvbusslave8:pv::BusSlave pvbusmaster8:pv::BusMaster pvbusslave9:pv::BusSlave "
     "pvbusmaster9:pv::BusMaster pvbusslave10:pv::BusSlave pvbusmaster10:pv::BusMaster "
     "pvbusslave11:pv::BusSlave pvbusmaster11:pv::BusMaster pvbusslave12:pv::BusSlave "
     "pvbusmaster12:pv::BusMaster pvbusslave13:pv::BusSlave pvbusmaster13:pv::BusMaster "
     "pvbusslave14:pv::BusSlave pvbusmaster14:pv::BusMaster pvbusslave15:pv::BusSlave "
     "pvbusmaster15:pv::BusMaster pvbusslave16:pv::BusSlave pvbusmaster16:pv::BusMaster "
     "pvbusslave17:pv::BusSlave pvbusmaster17:pv::BusMaster pvbusslave18:pv::BusSlave "
     "pvbusmaster18:pv::BusMaster pvbusslave19:pv::BusSlave pvbusmaster19:pv::BusMaster "
     "pvbusslave20:pv::BusSlave pvbusmaster20:pv::BusMaster pvbusslave21:pv::BusSlave "
     "pvbusmaster21:pv::BusMaster pvbusslave22:pv::BusSlave pvbusmaster22:pv::BusMaster "
     "pvbusslave23:pv::BusSlave pvbusmaster23:pv::BusMaster pvbusslave24:pv::BusSlave "
     "pvbusmaster24:pv::BusMaster pvbusslave25:pv::BusSlave pvbusmaster25:pv::BusMaster "
     "pvbusslave26:pv::BusSlave pvbusmaster26:pv::BusMaster pvbusslave27:pv::BusSlave "
     "pvbusmaster27:pv::BusMaster pvbusslave28:pv::BusSlave pvbusmaster28:pv::BusMaster "
     "pvbusslave29:pv::BusSlave pvbusmaster29:pv::BusMaster pvbusslave30:pv::BusSlave "
     "pvbusmaster30:pv::BusMaster pvbusslave31:pv::BusSlave pvbusmaster31:pv::BusMaster "
     "ptw_dvm_receiver:pv::DEVudMapper devud_control_s_slv:pv::BusSlave ptw_master:pv::BusMaster "
     "devud_master:pv::BusMaster "},
    {"DX640_SMC",
     "apb_slave:pv::BusSlave addr_remapper:VLSwitch nand_remap_slave:pv::BusSlave "
     "master_if0_0:pv::BusMaster master_if0_1:pv::BusMaster master_if0_2:pv::BusMaster "
     "master_if0_3:pv::BusMaster master_if1_0:pv::BusMaster master_if1_1:pv::BusMaster "
     "master_if1_2:pv::BusMaster master_if1_3:pv::BusMaster "
     "exclusive_monitor0_0:pv::DEVudExclusiveMonitor "
     "exclusive_monitor0_1:pv::DEVudExclusiveMonitor "
     "exclusive_monitor0_2:pv::DEVudExclusiveMonitor "
     "exclusive_monitor0_3:pv::DEVudExclusiveMonitor "
     "exclusive_monitor1_0:pv::DEVudExclusiveMonitor "
     "exclusive_monitor1_1:pv::DEVudExclusiveMonitor "
     "exclusive_monitor1_2:pv::DEVudExclusiveMonitor "
     "exclusive_monitor1_3:pv::DEVudExclusiveMonitor "},
    {"DX750_Daylen",
     "busslave:pv::BusSlave busmaster:pv::BusMaster timer:ClockTimerThread "},
};

const PortTable kPortTables[] = {
    {"Tovo4_SoC",
      "master_clock_in:ClockSignal S32KCLK:ClockSignal REFCLK:ClockSignal "
      "pllctrl:ClockRateControl[16] sys_pllctrl:ClockRateControl memvar_pllctrl:ClockRateControl "
      "int_pllctrl:ClockRateControl devud_s:DEVud scp_devud_s:DEVud mcp_devud_s:DEVud "
      "virtio_s:DEVud identify:SMMUv3XandelIdentifyProtocol S32KCLK_OUT:ClockSignal "
      "REFCLK_OUT:ClockSignal SYSPLLCLK_OUT:ClockSignal MEMVARPLLCLK_OUT:ClockSignal "
      "INTPLLCLK_OUT:ClockSignal PLLCLK_OUT:ClockSignal[16] interrupts:Signal[224] "
      "pll_lock_irq:Signal[16] pll_unlock_irq:Signal[16] sys_pll_lock_irq:Signal "
      "sys_pll_unlock_irq:Signal memvar_pll_lock_irq:Signal memvar_pll_unlock_irq:Signal "
      "int_pll_lock_irq:Signal int_pll_unlock_irq:Signal devud_m:DEVud dma_devud_m:DEVud "
      "daylen_devud_m:DEVud virtio_m:DEVud scc_devud_m:DEVud scp_scc_devud_m:DEVud "
      "mcp_scc_devud_m:DEVud daylen_display:LCD[2] drive_gpio_pins:Value UARTCLK_OUT:ClockSignal "
      "dummy_id_routed:DEVud "},
    {"Merrow_SoC_SCC",
      "devud_s:DEVud cluster_temperature:ValueState[16] "},
    {"Pellix_SCP_SCC",
      "devud_s:DEVud pllctrl:ClockRateControl[8] sys_pllctrl:ClockRateControl "
      "memvar_pllctrl:ClockRateControl int_pllctrl:ClockRateControl pll_lock:Value[17] "},
    {"Merrow_MCP_SCC",
      "devud_s:DEVud "},
    {"Visualisation_sdl2",
      "lcd:LCD clock_50Hz:ClockSignal keyboard:KeyboardStatus mouse:MouseStatus poreset:Signal "
      "cluster0_ticks:InstructionCount[16] cluster1_ticks:InstructionCount[16] "
      "cluster2_ticks:InstructionCount[16] cluster3_ticks:InstructionCount[16] "
      "cluster4_ticks:InstructionCount[16] cluster5_ticks:InstructionCount[16] "
      "cluster6_ticks:InstructionCount[16] cluster7_ticks:InstructionCount[16] "
      "cluster8_ticks:InstructionCount[16] cluster9_ticks:InstructionCount[16] "
      "cluster10_ticks:InstructionCount[16] cluster11_ticks:InstructionCount[16] "
      "cluster12_ticks:InstructionCount[16] cluster13_ticks:InstructionCount[16] "
      "cluster14_ticks:InstructionCount[16] cluster15_ticks:InstructionCount[16] "
      "scp_ticks:InstructionCount mcp_ticks:InstructionCount cluster_freq:ValueState[16] "
      "scp_freq:ValueState mcp_freq:ValueState sys_temperature:ValueState[16] "
      "c0_core_freq:ValueState[16] c1_core_freq:ValueState[16] c2_core_freq:ValueState[16] "
      "c3_core_freq:ValueState[16] c4_core_freq:ValueState[16] c5_core_freq:ValueState[16] "
      "c6_core_freq:ValueState[16] c7_core_freq:ValueState[16] c8_core_freq:ValueState[16] "
      "c9_core_freq:ValueState[16] c10_core_freq:ValueState[16] c11_core_freq:ValueState[16] "
      "c12_core_freq:ValueState[16] c13_core_freq:ValueState[16] c14_core_freq:ValueState[16] "
      "c15_core_freq:ValueState[16] lcd_layout:LCDLayoutInfo touch_screen:MouseStatus "},
    {"ZeveDoriduviVORIRUZ",
      "clk_in:ClockSignal interrupts:Signal[224] devud_address_map_s:DEVud "
      "devud_address_map_m:DEVud devud_pci_dma_m:DEVud smmu_tbu_devud_m:DEVud "
      "devud_id_routed_s:DEVud system_reset:Signal "},
    // The board's children from other subsystems.
    {"FlashLoader",
      "flash_device0:FlashLoaderPort flash_device1:FlashLoaderPort flash_device2:FlashLoaderPort "
      "flash_device3:FlashLoaderPort "},
    {"SMSC_91C111",
      "devud:DEVud clock:ClockSignal intr:Signal eth:VirtualEthernet state:ValueStatePort64 "},
    {"VirtioBlockDevice",
      "devud:DEVud virtio_m:DEVud intr:Signal "},
    {"VirtioNetMMIO",
      "devud:DEVud virtio_m:DEVud intr:Signal "},
    {"VirtioEntropyMMIO",
      "devud:DEVud virtio_m:DEVud intr:Signal "},
    // The compute subsystem's mesh and SMMU, until their models exist.
    {"Lattix",
      "devud_s_rni:DEVud[96] devud_s_rnf:DEVud[64] rnf_sci_s:DEVud[64] devud_m_snf:DEVud[16] "
      "devud_m_hni:DEVud[8] devud_m_cml_cfg:DEVud devud_m_cml:DEVud devud_s_cml:DEVud "
      "event_downstream_link_signal:Signal[6] event_upstream_link_signal:Signal[6] event_clusters:Signal "},
    {"Sivrek",
      "prog_devud_s:DEVud identify:SMMUv3XandelIdentifyProtocol tbm_devud_m:DEVud[62] "
      "tbs_devud_s:DEVud[62] devud_id_routed_m:DEVud[62] qtw_devud_m:DEVud clk_in:ClockSignal "
      "tcu_reset_in:Signal tbu_reset_in:Signal[62] event_q_irpt_s:Signal cmd_sync_irpt_s:Signal "
      "global_irpt_s:Signal event_q_irpt_ns:Signal cmd_sync_irpt_ns:Signal global_irpt_ns:Signal "},    // The compute subsystem's children that have no model yet, with the ports it binds.
    {"Rided4_SCP",
      "scp_ticks:InstructionCount refclk_in:ClockSignal clk32k_in:ClockSignal sysclk_in:ClockSignal "
      "master_clock_in:ClockSignal devud_m_ext:DEVud scp_soc_expansion_devud_m:DEVud sys_peri_devud_s:DEVud "
      "scp2mcp_devud_m:DEVud devud_m_memvar_apb:DEVud[4] devud_m_memvar_prof:DEVud[4] "
      "devud_m_memvar_mgr:DEVud[4] devud_m_memvar_sensor:DEVud[4] mhu_ext_devud_m:DEVud[1] "
      "mhu_ext_devud_s:DEVud[1] mhu_intr_rcv_m:Signal[1] mhu_intr_rcv_s:Signal[1] "
      "CLUSTER_CLKDIV:ClockRateControl[2] CLUSTER_CLKSEL:Value[2] CLUSTER_CLKEN:Signal[2] "
      "CLUSTER0_CORE_CLKDIV:ClockRateControl[8] CLUSTER1_CORE_CLKDIV:ClockRateControl[8] "
      "CLUSTER0_CORE_CLKSEL:Value[8] CLUSTER1_CORE_CLKSEL:Value[8] CLUSTER0_CORE_CLKEN:Signal[8] "
      "CLUSTER1_CORE_CLKEN:Signal[8] scp_freq:ValueState clus_tem_freq_changed:ValueState[2] "
      "clus_temperature:ValueState[2] cntvalueb:CounterInterface c0_cfgte:Signal[8] c1_cfgte:Signal[8] "
      "c0_cfgend:Signal[8] c1_cfgend:Signal[8] cluster_cryptodisable:Signal[2] c0_vinithi:Signal[8] "
      "c1_vinithi:Signal[8] c0_aarch64_rvbar:Value_64[8] c1_aarch64_rvbar:Value_64[8] "
      "c0_cpuncorereset:Signal[8] c1_cpuncorereset:Signal[8] c0_cpunporeset:Signal[8] "
      "c1_cpunporeset:Signal[8] cluster_nl2reset:Signal[2] pchannel_cluster0:PChannel "
      "pchannel_cl0_core:PChannel[8] pchannel_cluster1:PChannel pchannel_cl1_core:PChannel[8] "
      "c0_wakerequest:Signal[16] c1_wakerequest:Signal[16] SCP_INTR_H:Signal[2] SCP_INTR_S:Signal[2] "
      "gen_timers_intr:Signal[2] pll_lock_irq:Signal[8] pll_unlock_irq:Signal[8] pll_lock:Value[17] "
      "set_mcp_secure:Signal sys_powerdown:Signal scp_ss_reset_out:Signal scp_watchdog_reset:Signal "
      "mcp_ws1_reset_in:Signal scp_ss_reg_reset_out:Signal mcp_ss_reset_in:Signal "
      "trusted_watchdog_reset:Signal poreset:Signal gic_reset:Signal smmu_reset:Signal "
      "SCP2MCP_INTR_NS:Signal SCP2MCP_INTR_S:Signal scp_mhu_reset:Signal app_uart_irq:Signal "
      "app_uart1_irq:Signal sys_pll_lock_irq:Signal sys_pll_unlock_irq:Signal memvar_pll_lock_irq:Signal "
      "memvar_pll_unlock_irq:Signal int_pll_lock_irq:Signal int_pll_unlock_irq:Signal "
      "generic_watchdog_WS0_irq:Signal generic_watchdog_WS1_irq:Signal trusted_watchdog_WS0_irq:Signal "
      "trusted_watchdog_WS1_irq:Signal memvar_0_failed_access_irq:Signal memvar_1_failed_access_irq:Signal "
      "memvar_0_combined_err_oflow_irq:Signal memvar_1_combined_err_oflow_irq:Signal "
      "memvar_0_combined_ecc_err_irq:Signal memvar_1_combined_ecc_err_irq:Signal "},
    {"Rided4_MCP",
      "mcp_ticks:InstructionCount refclk_in:ClockSignal sysclk_in:ClockSignal master_clock_in:ClockSignal "
      "devud_m_ext:DEVud mcp_soc_expansion_devud_m:DEVud sys_peri_devud_s:DEVud scp2mcp_devud_s:DEVud "
      "mcp_freq:ValueState cntvalueb:CounterInterface pll_lock:Value mcp_ss_reset_out:Signal "
      "scp_ws1_reset_in:Signal mcp_watchdog_reset:Signal scp_ss_reset_in:Signal mcp_ss_reg_reset_out:Signal "
      "poreset:Signal SCP2MCP_INTR_NS:Signal SCP2MCP_INTR_S:Signal scp_mhu_reset:Signal "
      "AP2MCP_INTR_NS:Signal AP2MCP_INTR_S:Signal memvar_0_failed_access_irq:Signal "
      "memvar_1_failed_access_irq:Signal memvar_0_combined_err_oflow_irq:Signal "
      "memvar_1_combined_err_oflow_irq:Signal memvar_0_combined_ecc_err_irq:Signal "
      "memvar_1_combined_ecc_err_irq:Signal "},
    {"Pellix_MemoryElement",
      "memory_channel_devud_s:DEVud[4] memory_channel_devud_m:DEVud[4] apb_devud_s:DEVud[4] "
      "prof_devud_s:DEVud[4] mgr_devud_s:DEVud[4] sensor_devud_s:DEVud[4] combined_err_oflow_irq:Signal[4] "
      "failed_access_irq:Signal[4] combined_ecc_err_irq:Signal[4] "},
    {"Rided4_CSS_Fabrin",
      "tessal_cacheable_devud_s:DEVud tessal_devud_s:DEVud secure_sram_devud_m:DEVud rom_devud_m:DEVud "
      "sram_devud_m:DEVud secure_rom_devud_m:DEVud generic_watchdog_ctl_devud_m:DEVud "
      "generic_watchdog_ref_devud_m:DEVud secure_watchdog_ctl_devud_m:DEVud "
      "secure_watchdog_ref_devud_m:DEVud ap_refclk_cntctl_devud_m:DEVud ap_refclk_cntbase0_devud_m:DEVud "
      "ap_refclk_cntbase1_devud_m:DEVud ap_uart_devud_m:DEVud ap_uart1_devud_m:DEVud "
      "shared_scp_devud_m:DEVud shared_mcp_devud_m:DEVud gic_devud_m:DEVud eaxim_devud_m:DEVud "
      "eacelm_devud_m:DEVud smmu_devud_m:DEVud debug_regions_devud_m:DEVud "
      "secure_memvar_apb_devud_m:DEVud[4] memvar_prof_devud_m:DEVud[4] memvar_mgr_devud_m:DEVud[4] "
      "memvar_sensor_devud_m:DEVud[4] "},
    {"VLFilterUnit",
      "devud_s:DEVud devud_m:DEVud control:VLFilterControl "},
    {"Tovo2_PowerStateGate",
      "devud_s:DEVud devud_m:DEVud powerdown:Signal "},
    {"Tovo2_Privileged_to_Secure_Mapper",
      "devud_s:DEVud devud_m:DEVud enable:Signal "},
    {"MemoryMappedGenericWatchdog",
      "ctl_devud_s:DEVud ref_devud_s:DEVud cntvalueb:CounterInterface WS0:Signal WS1:Signal "},
    {"MSIRewriter",
      "devud_s:DEVud devud_m:DEVud "},
    {"Merrow_DebugUnit",
      "devud_s:DEVud "},
    {"SwitchedClockControl",
      "refClk_in:ClockSignal sysClk_in:ClockSignal xClk_in:ClockSignal clkSel:Value clkEnable:Signal "
      "clk_out:ClockSignal "},
};

const ParameterTable kParameterTables[] = {
    {"Zirid3_MemoryElement_Memvar",
     "passthrough_debug_access=0x1000009C:b "},
    {"Rided4_CSS_Fabrin",
     "diagnostics=0x10000001:u32 disable_security=0x10000006:b trustedSRAM_config=0x10000052:u32 "
     "revision=0x10000046:s "},
    {"Rided4_SCP",
     "monitor_clocks=0x10000051:b diagnostics=0x10000001:u32 css_version=0x10000058:u32 "
     "num_clusters=0x10000002:u32 num_cores=0x1000005A:u32 core_coefficient=0x10000057:u32 "
     "mt_mode=0x10000059:b scp_rom_size=0x100000C4:u32 scp_ram_size=0x100000C5:u32 "
     "sid_node_id=0x10000053:u32 "},
    {"Tovo4_PIK_Cluster",
     "mt_mode=0x10000059:b diagnostics=0x10000001:u32 num_cores=0x1000005A:u32 "
     "power_on=0x100000DD:u32 clksel=0x100000DE:u32 clkdiv=0x100000DF:u32 "
     "core_func_ret=0x100000CC:u32 dynamic_off=0x100000CD:b cap_sync=0x100000E0:u8 "
     "cap_clussync=0x100000E1:b RevD_support=0x100000CB:b pid2_reset_value=0x100000E2:u32 "
     "enable_core_wakeup_stall=0x100000E3:b ppu_revision=0x100000CA:s "},
    {"PIK_MCP_Merrow",
     "diagnostics=0x10000001:u32 pik_version=0x100000AA:u32 "},
    {"Pellix_MemoryElement",
     "memory_controllers=0x1000009B:u32 passthrough_debug_access=0x1000009C:b "},
    {"DummyAPB",
     "periph_framesize=0x1000009F:s32 periphid_24=0x100000A0:s fail=0x100000A1:b "
     "failmsg=0x100000A2:s periphid_generic=0x100000A3:s ram_generic=0x100000A4:s "
     "warn_once=0x100000A5:b "},
    {"Rided4_MCP",
     "diagnostics=0x10000001:u32 monitor_clocks=0x10000051:b sid_node_id=0x10000053:u32 "
     "mcp_rom_size=0x100000A8:u32 mcp_ram_size=0x100000A9:u32 "},
    {"ZeveDoriduviVORIRUZ",
     "GITS_TRANSLATE64R_OFFSET=0x10000014:u64 ITS0-base=0x10000015:u64 cfg_end=0x10000016:u64 "
     "cfg_start=0x10000017:u64 enable_device_id_checks=0x10000018:b mem0_end=0x10000019:u64 "
     "mem0_start=0x1000001A:u64 mem1_end=0x1000001B:u64 mem1_start=0x1000001C:u64 "
     "ur_rao_wi=0x10000105:b hierarchy_file_name=0x10000106:s "},
    {"Rided4_PIK_SCP",
     "diagnostics=0x10000001:u32 ppu_revision=0x100000CA:s "},
    {"Tovo4_SecurityControlUnit",
     "css_version=0x10000058:u32 chip_id=0x100000AD:u32 has_icc=0x100000CE:b "
     "has_swdhod=0x100000CF:b multi_chip_mode=0x100000F3:b "},
    {"Tovo4_SoC",
     "diagnostics=0x10000001:u32 disable_security=0x10000006:b model_version=0x10000007:u32 "
     "daylen_freq=0x100001A0:u32 nic_revision=0x1000019F:s "},
    {"Tovo4_SystemIdUnit",
     "node_id=0x100000D0:u32 platform_type=0x100000D1:u8 system_cfg=0x100000D2:u32 "
     "system_id=0x100000D3:u32 multi_chip_mode=0x100000F3:b soc_id=0x100000F4:u32 "},
    {"SMMUv3_FOR_PCIE",
     "enable_device_id_checks=0x10000018:b mmu.SMMU_IDR1=0x10000158:u32 "
     "mmu.smmu_msi_device_id=0x10000159:u32 "},
    {"DX750_Daylen",
     "diagnostics=0x10000001:u32 "},
    {"Merrow_SoC_SCC",
     "version=0x10000008:u32 num_clusters=0x10000002:u32 "},
    {"DX640_SMC",
     "PERIPH_ID_0=0x100001B6:u32 REMAP=0x100001C4:u32 IF0_MEM_TYPE_PARAMETER=0x100001C5:u32 "
     "IF1_MEM_TYPE_PARAMETER=0x100001C6:u32 IF0_CHIP0=0x100001C7:b IF0_CHIP1=0x100001C8:b "
     "IF0_CHIP2=0x100001C9:b IF0_CHIP3=0x100001CA:b IF1_CHIP0=0x100001CB:b "
     "IF1_CHIP1=0x100001CC:b IF1_CHIP2=0x100001CD:b IF1_CHIP3=0x100001CE:b "
     "IF0_CHIP0_BASE=0x100001CF:u32 IF0_CHIP1_BASE=0x100001D0:u32 IF0_CHIP2_BASE=0x100001D1:u32 "
     "IF0_CHIP3_BASE=0x100001D2:u32 IF1_CHIP0_BASE=0x100001D3:u32 IF1_CHIP1_BASE=0x100001D4:u32 "
     "IF1_CHIP2_BASE=0x100001D5:u32 IF1_CHIP3_BASE=0x100001D6:u32 IF0_CHIP0_SIZE=0x100001D7:u32 "
     "IF0_CHIP1_SIZE=0x100001D8:u32 IF0_CHIP2_SIZE=0x100001D9:u32 IF0_CHIP3_SIZE=0x100001DA:u32 "
     "IF1_CHIP0_SIZE=0x100001DB:u32 IF1_CHIP1_SIZE=0x100001DC:u32 IF1_CHIP2_SIZE=0x100001DD:u32 "
     "IF1_CHIP3_SIZE=0x100001DE:u32 revision=0x10000046:s "},
    {"Kaltor_BASE",
     "number_of_contexts=0x100001A8:u32 number_of_smrs=0x100001A9:u32 "
     "percent_tlbstatus_commits=0x100001AA:u32 tlb_depth=0x100001AF:u32 "
     "PRIVATE_PARAMETER_seed=0x100001B8:u32 PRIVATE_PARAMETER_validation_mode=0x100001B9:u32 "
     "prefetch_only_requests=0x100001BA:u32 cfg_cttw=0x100001A6:b "
     "dump_unpredictablity_in_user_flags=0x100001A7:b ptw_has_separate_port=0x100001AD:b "
     "supports_nested_translations=0x100001AE:b use_ssd_determination_table=0x100001B0:b "
     "PRIVATE_PARAMETER_personality=0x100001A4:s always_secure_ssd_indices=0x100001A5:s "
     "programmable_non_secure_by_default_ssd_indices=0x100001AB:s "
     "programmable_secure_by_default_ssd_indices=0x100001AC:s version=0x10000008:s "},
};

constexpr int64_t kLowest = std::numeric_limits<int64_t>::min();
constexpr int64_t kHighest = std::numeric_limits<int64_t>::max();

// The rows the metadata gives in full.
const std::vector<std::pair<const char*, zt::ParameterRow>> kFullRows = {
};

const std::vector<TargetDescription> kDescriptions = {
};

// A table may be empty once every type of it is real.
Unit unit(const char* name, const std::vector<CompositeRow>& rows) { return {name, rows.data(), rows.size()}; }

} // namespace

const std::vector<Unit>& units() {
    static const std::vector<Unit> all{
        unit("platform", kPlatformUnit),   unit("debug and watchdog", kDebugWatchdogUnit),
        unit("SCP and PIK", kScpPikUnit),  unit("SoC", kSocUnit),
        unit("display, security and visualisation", kDisplaySecurityUnit),
    };
    return all;
}

const std::vector<PortTable>& portTables() {
    static const std::vector<PortTable> all(std::begin(kPortTables), std::end(kPortTables));
    return all;
}

const std::vector<ParameterTable>& parameterTables() {
    static const std::vector<ParameterTable> all(std::begin(kParameterTables), std::end(kParameterTables));
    return all;
}

const std::vector<std::pair<const char*, zt::ParameterRow>>& fullParameterRows() {
    static const std::vector<std::pair<const char*, zt::ParameterRow>> all(std::begin(kFullRows),
                                                                           std::end(kFullRows));
    return all;
}

const std::vector<TargetDescription>& targetDescriptions() {
    static const std::vector<TargetDescription> all(std::begin(kDescriptions), std::end(kDescriptions));
    return all;
}

const CompositeRow* findComposite(const char* type) {
    for (const Unit& u : units())
        for (size_t i = 0; i < u.count; ++i)
            if (std::strcmp(u.rows[i].type, type) == 0)
                return &u.rows[i];
    return nullptr;
}

} // namespace Tovo4_RD_Halvard_NMS::units
