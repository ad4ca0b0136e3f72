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

const CompositeRow kPlatformUnit[] = {
    {"MMC",
     "timer:ClockTimerThread "},
    {"DX220_RTC",
     "busslave:pv::BusSlave timer:ClockTimerThread "},
    {"DX310_KMI",
     "clk_divider:zt::ClockDivider busslave:pv::BusSlave "},
    {"DX410_GPIO",
     "busslave:pv::BusSlave "},
    {"DX520_MCI",
     "busslave:pv::BusSlave "},
    {"PS2Keyboard",
     "ps2_clocktimer:ClockTimerThread "},
    {"PS2Mouse",
     "ps2_clocktimer:ClockTimerThread "},
    {"TestbedGPIOConnector", ""},
};

const CompositeRow kDebugWatchdogUnit[] = {
    {"Merrow_DebugUnit", ""},
    {"DummyAPB",
     "pvbusslave:pv::BusSlave "},
    {"Rided4_MCP", ""},
    {"DEVudExclusiveSquasher", ""},
};

const CompositeRow kScpPikUnit[] = {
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
    {"Zirid_AddrTran",
     "addr_translator:pv::DEVudMapper "},
    {"Tovo2_PowerStateGate",
     "filter:pv::DEVudMapper "},
    {"Tovo2_Privileged_to_Secure_Mapper",
     "filter:pv::DEVudMapper "},
    {"Tovo2_Timer",
     "counter:CounterModule clk_div:zt::ClockDivider "},
    {"Tovo4_PIK_Cluster",
     "busdecoder:pv::BusDecoder pvbusslave:pv::BusSlave "
     "ppu_core_wake_stall:PPUv1_Cluster_Wakerequest_Logic ppu_cluster:PPUv1 ppu_core0:PPUv1 "
     "ppu_core1:PPUv1 ppu_core2:PPUv1 ppu_core3:PPUv1 ppu_core4:PPUv1 ppu_core5:PPUv1 "
     "ppu_core6:PPUv1 ppu_core7:PPUv1 ppu_manager:pv::DEVudMapper "
     "ppuMultiThreadModeSwitch:PPUMultiThreadModeSwitch "},
    {"Tovo4_System_Time_Synchronization_Control",
     "pvbusslave:pv::BusSlave "},
    {"MSIRewriter",
     "mapper:pv::DEVudModifierx2 pvbusslave:pv::BusSlave pvbusmaster:pv::BusMaster "},
    {"OrGate", ""},
    {"PIK_Debug",
     "busdecoder:pv::BusDecoder pvbusslave:pv::BusSlave ppu_debug_top:PowerPolicyUnit "},
    {"PIK_MCP_Merrow",
     "busdecoder:pv::BusDecoder pvbusslave:pv::BusSlave ws1_timer:Tovo2_Timer "},
    {"DEVudSecureSquasher",
     "bus_modifier:pv::DEVudModifier "},
    {"PowerPolicyUnit",
     "pvbusslave:pv::BusSlave wake_request_delay_control:zt::AsyncSignal "},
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
    {"SwitchedClockControl",
     "clkDiv1:zt::ClockDivider clkDiv2:zt::ClockDivider clkSelect:ClockSelector "
     "clkGate:ClockGate "},
    {"Temperature", ""},
    {"WideOrGate", ""},
    {"WideOrGate_12x4", ""},
};

const CompositeRow kSocUnit[] = {
    {"Merrow_MCP_SCC",
     "pvbusslave:pv::BusSlave "},
    {"Merrow_SoC_SCC",
     "pvbusslave:pv::BusSlave "},
    {"ZeveDoriduviVORIRUZ",
     "pvbusdecoder:pv::BusDecoder tbu0_pre_smmu_logger:pv::DEVudLogger "
     "smmulogger:pv::DEVudLogger pci_smmuv3_msirewriter:MSIRewriter pci_smmuv3:SMMUv3_FOR_PCIE "
     "pcie_rc:pcie::PCIeRootComplex_t dx630x4:DX630x4 "},
    {"Zirid1_PLLControl",
     "clkdiv:zt::ClockDivider "},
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
    {"PIK_System_Pellix",
     "busdecoder:pv::BusDecoder pvbusslave:pv::BusSlave "
     "ppu_sys_logic:PPUv1NS::PPUv1<PPUv1NS::PPUv1BaseRegisters> "
     "ppu_sys_sram:PPUv1NS::PPUv1<PPUv1NS::PPUv1BaseRegisters> "
     "syslogic_pchannel_listener:PChannelListener_Component::PChannelListener "
     "syssram_pchannel_listener:PChannelListener_Component::PChannelListener "},
    {"Pellix_SCP_SCC",
     "pvbusslave:pv::BusSlave "},
    {"SMMUv3_FOR_PCIE",
     "mmu:MMU "},
};

const CompositeRow kDisplaySecurityUnit[] = {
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
    {"DX220_RTC",
      "intr:Signal clock:ClockSignal devud:DEVud "},
    {"DX310_KMI",
      "devud:DEVud intr:Signal clock:ClockSignal ps2device:PS2Data "},
    {"DX410_GPIO",
      "GPIO_In:Value devud:DEVud GPIO_Out:Value GPIO_Intr:Signal GPIO_MIS:Value "},
    {"DX520_MCI",
      "MCIINTR:Signal[2] mmc_m:MMC_Protocol devud:DEVud "},
    {"MMC",
      "mmc:MMC_Protocol card_present:StateSignal clk_in:ClockSignal "},
    {"PS2Keyboard",
      "clk_in:ClockSignal ps2:PS2Data keyboard:KeyboardStatus "},
    {"PS2Mouse",
      "clk_in:ClockSignal ps2:PS2Data mouse:MouseStatus "},
    {"RD_Halvard_CSS",
      "master_clock_in:ClockSignal S32KCLK:ClockSignal REFCLK:ClockSignal PLLCLK:ClockSignal[8] "
      "SYSPLLCLK_IN:ClockSignal MEMVARPLLCLK_IN:ClockSignal INTPLLCLK_IN:ClockSignal "
      "TCUINCLK:ClockSignal TCUCLKSEL:Value TCUCLKEN:Signal irqs:Signal[224] "
      "cluster_temperature:ValueState[12] smmu_tbs_devud_s:DEVud smmu_id_routed_m:DEVud "
      "identify:SMMUv3XandelIdentifyProtocol poreset:Signal pll_lock_irq:Signal[8] "
      "pll_unlock_irq:Signal[8] sys_pll_lock_irq:Signal sys_pll_unlock_irq:Signal "
      "memvar_pll_lock_irq:Signal memvar_pll_unlock_irq:Signal int_pll_lock_irq:Signal "
      "int_pll_unlock_irq:Signal pll_lock:Value[17] customer_coherent_ext_devud_s:DEVud "
      "customer_ext_dfi_devud_m:DEVud[4] customer_ext_devud_m0:DEVud customer_ext_devud_m1:DEVud "
      "scp_customer_ext_devud_m:DEVud mcp_customer_ext_devud_m:DEVud "
      "cluster0_ticks:InstructionCount[16] cluster1_ticks:InstructionCount[16] "
      "scp_ticks:InstructionCount mcp_ticks:InstructionCount cluster_freq:ValueState[2] "
      "scp_freq:ValueState mcp_freq:ValueState c0_core_freq:ValueState[8] c1_core_freq:ValueState[8] "
      "scp_ss_reset_out:Signal mcp_ss_reset_out:Signal ccix_devud_cfg_m:DEVud ccix_devud_m:DEVud "
      "ccix_devud_s:DEVud ccix_event_downstream_link_signal:Signal "
      "ccix_event_upstream_link_signal:Signal leds:ValueState user_switches:ValueState "
      "systop_reset_out:Signal mhu_ext_devud_m:DEVud[1] "},
    {"TestbedGPIOConnector",
      "from_gpio0:Value from_gpio1:Value "},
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
    {"WideOrGate",
      "input:Signal[8] output:Signal "},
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
    {"HostBridge",
      "eth:VirtualEthernet state:ValueStatePort64 "},
    {"VirtioBlockDevice",
      "devud:DEVud virtio_m:DEVud intr:Signal "},
    {"VirtioNetMMIO",
      "devud:DEVud virtio_m:DEVud intr:Signal "},
    {"VirtioEntropyMMIO",
      "devud:DEVud virtio_m:DEVud intr:Signal "},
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
    {"Zirid_AddrTran",
     "diagnostics=0x10000001:u32 chip_id=0x100000AD:u8 chip_addr_len=0x100000BB:u8 "
     "base_addr=0x100000AB:u32 block_size_in_bytes=0x100000AC:u32 "
     "lattix_config_base_addr=0x100000BC:u64 lattix_base_addr_from_mscp=0x100000BD:u32 "
     "lattix_reg_size_in_bytes=0x100000BE:u32 "},
    {"Tovo2_PowerStateGate",
     "diagnostics=0x10000001:u32 gate_behaviour=0x100000C3:u32 "},
    {"Tovo2_Privileged_to_Secure_Mapper",
     "diagnostics=0x10000001:u32 "},
    {"Tovo2_Timer",
     "diagnostics=0x10000001:u32 timer_interval=0x100000BF:u32 "},
    {"Tovo4_PIK_Cluster",
     "mt_mode=0x10000059:b diagnostics=0x10000001:u32 num_cores=0x1000005A:u32 "
     "power_on=0x100000DD:u32 clksel=0x100000DE:u32 clkdiv=0x100000DF:u32 "
     "core_func_ret=0x100000CC:u32 dynamic_off=0x100000CD:b cap_sync=0x100000E0:u8 "
     "cap_clussync=0x100000E1:b RevD_support=0x100000CB:b pid2_reset_value=0x100000E2:u32 "
     "enable_core_wakeup_stall=0x100000E3:b ppu_revision=0x100000CA:s "},
    {"Tovo4_System_Time_Synchronization_Control",
     "diagnostics=0x10000001:u32 "},
    {"MSIRewriter",
     "ITS0-base=0x10000015:u64 GITS_TRANSLATE64R_OFFSET=0x10000014:u64 log=0x100000C1:u32 "
     "enable_rewriting=0x100000C2:b label=0x10000097:u32 "},
    {"PIK_Debug",
     "diagnostics=0x10000001:u32 ppu_revision=0x100000CA:s "},
    {"PIK_MCP_Merrow",
     "diagnostics=0x10000001:u32 pik_version=0x100000AA:u32 "},
    {"DEVudSecureSquasher",
     "enable=0x100000C0:b diagnostics=0x10000001:u32 "},
    {"PowerPolicyUnit",
     "is_core_ppu=0x100000F1:b timer_polling_interval=0x100000F2:u32 "
     "device_channels=0x100000E7:u32 default_power_state_on=0x100000E6:b func_ret=0x100000EB:u32 "
     "mem_off=0x100000ED:u32 full_ret=0x100000EA:u32 mem_ret=0x100000EE:u32 "
     "dynamic_off=0x100000CD:b dynamic_on=0x100000E8:b logic_ret=0x100000EC:u32 "
     "dynamic_warm_reset=0x100000E9:b use_active_signal=0x100000F0:b diagnostics=0x10000001:u32 "
     "revision=0x10000046:s "},
    {"Pellix_MemoryElement",
     "memory_controllers=0x1000009B:u32 passthrough_debug_access=0x1000009C:b "},
    {"Temperature",
     "core_coefficient=0x10000057:u32 num_cores=0x1000005A:u32 diagnostics=0x10000001:u32 "},
    {"WideOrGate",
     "diagnostics=0x10000001:u32 "},
    {"WideOrGate_12x4",
     "num_cores=0x1000005A:u32 diagnostics=0x10000001:u32 max_cores_per_cluster=0x100000D5:u32 "},
    {"MMC",
     "diagnostics=0x1000002F:s32 p_mmc_file=0x10000030:s p_prodName=0x10000031:s "
     "p_prodRev=0x10000032:s32 p_manid=0x10000033:s32 p_OEMid=0x10000034:s32 "
     "p_sernum=0x10000035:s32 p_fast_access=0x10000036:b force_sector_addressing=0x10000037:b "
     "card_type=0x10000038:s p_max_block_count=0x10000039:u32 "},
    {"RD_Halvard_CSS",
     "diagnostics=0x10000001:u32 num_clusters=0x10000002:u32 CPU_affinities=0x10000004:s "
     "l2cachesize_config=0x10000005:u32 cache_state_modelled=0x10000050:b "
     "monitor_clocks=0x10000051:b trustedSRAM_config=0x10000052:u32 sid_node_id=0x10000053:u32 "
     "lattix_revision=0x10000054:s lattix_config_base=0x10000055:u64 GIC_IIDR=0x10000056:u32 "},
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
    {"PIK_System_Pellix",
     "diagnostics=0x10000001:u32 ppu_revision=0x100000CA:s "},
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
const std::pair<const char*, zt::ParameterRow> kFullRows[] = {
    {"DX220_RTC", {"RTCDR_reset_value", vuruvi::DOVI_PARAM_INT, 0, kLowest, kHighest, "0", "Reset value for RTCDR",
                   false, false, 0x10000049}},
    {"DX220_RTC", {"RTCDR_use_current_time", vuruvi::DOVI_PARAM_BOOL, 1, kLowest, kHighest, "1",
                   "Use current Unix/POSIX time for reset value for RTCDR. If true RTCDR_reset_value is ignored",
                   false, false, 0x1000004a}},
    {"DX410_GPIO", {"init_inputs", vuruvi::DOVI_PARAM_INT, 0, kLowest, kHighest, "0x0", "Default input values [7:0]",
                    false, false, 0x10000028}},
    {"DX520_MCI", {"dx520_fifo_depth", vuruvi::DOVI_PARAM_INT, 16, 16, 512, "16", "DX520 FIFO Depth", false, true,
                   0x1000004b}},
    {"TestbedGPIOConnector", {"diagnostics", vuruvi::DOVI_PARAM_INT, 0, 0, 4, "0", "Diagnostic level", false, false,
                              0x10000001}},
    {"TestbedGPIOConnector",
     {"active", vuruvi::DOVI_PARAM_BOOL, 1, kLowest, kHighest, "true",
      "Actually stop the simulator when testbench running in it reports results over GPIO", false, false,
      0x1000004f}},
};

const char kPs2Description[] =
    "Interface component, which takes the keypress/release signals from the Visualisation component and translates "
    "them into clocked PS2Data signals which can be routed to a DX310_KMI component.";

const TargetDescription kDescriptions[] = {
    {"DX220_RTC", true, "SystemIP", "Vyx Corlet Real Time Clock(DX220)"},
    {"DX310_KMI", true, "SystemIP", "Vyx Corlet PS2 Keyboard/Mouse Interface(DX310)"},
    {"DX410_GPIO", true, "SystemIP", "Vyx Corlet General Purpose Input/Output(DX410)"},
    {"DX520_MCI", true, "SystemIP", "Vyx Corlet Multimedia Card Interface (DX520)"},
    {"PS2Keyboard", true, "Peripheral", kPs2Description},
    {"PS2Mouse", true, "Peripheral", kPs2Description},
    {"TestbedGPIOConnector", false, "", "Tool for receiving GPIO signals and reporting test success/failure"},
};

template <size_t N>
Unit unit(const char* name, const CompositeRow (&rows)[N]) {
    return {name, rows, N};
}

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
