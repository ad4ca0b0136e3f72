#include "platform/board/Board.h"

#include "framework/corvan/ComponentTypes.h"
#include "framework/corvan/DescriptorFactory.h"
#include "platform/GeneratedComponent.h"
#include "platform/board/BoardFilters.h"
#include "platform/board/KestleSysregs.h"
#include "platform/units/UnitTypes.h"
#include "vuruvi/Dovi.h"

#include <cstdint>
#include <mutex>

namespace Tovo4_RD_Halvard_NMS {

namespace {

constexpr const char* kBoard = "Tovo3_Board";

// Creation order: every walk, the debug map and the published targets follow it.
const struct {
    const char* name;
    const char* type;
} kChildren[] = {
    {"busdecoder", "pv::BusDecoder"},
    {"flash0", "IntelStrataFlashJ3"},
    {"flashloader0", "FlashLoader"},
    {"flash1", "IntelStrataFlashJ3"},
    {"flashloader1", "FlashLoader"},
    {"flash2", "IntelStrataFlashJ3"},
    {"flashloader2", "FlashLoader"},
    {"dram", "RAMDevice"},
    {"psram", "RAMDevice"},
    {"clock", "zt::MasterClock"},
    {"clockRef", "zt::ClockDivider"},
    {"clock32k", "zt::ClockDivider"},
    {"clock1MHz", "zt::ClockDivider"},
    {"clock24MHz", "zt::ClockDivider"},
    {"clock100Hz", "zt::ClockDivider"},
    {"clock50Hz", "zt::ClockDivider"},
    {"gpio1", "DX410_GPIO"},
    {"gpio0", "DX410_GPIO"},
    {"i2c_gpio", "DX410_GPIO"},
    {"dvi_gpio", "DX410_GPIO"},
    {"dx310_kmi0", "DX310_KMI"},
    {"dx310_kmi1", "DX310_KMI"},
    {"dx880_sysctrl", "DX880_SysCtrl"},
    {"ps2mouse", "PS2Mouse"},
    {"ps2keyboard", "PS2Keyboard"},
    {"dx140_uart0", "DX140_Uart"},
    {"dx140_uart1", "DX140_Uart"},
    {"dx220_rtc", "DX220_RTC"},
    {"dx520_mci", "DX520_MCI"},
    {"dx860_timer", "DX860_Timer"},
    {"dx870_watchdog", "DX870_Watchdog"},
    {"mmc", "MMC"},
    {"smsc_91c111", "SMSC_91C111"},
    {"hostbridge", "HostBridge"},
    {"terminal_0", "TelnetTerminal"},
    {"terminal_1", "TelnetTerminal"},
    {"kestle_sysregs", "Kestle_sysregs"},
    {"virtioblockdevice", "VirtioBlockDevice"},
    {"virtio_net", "VirtioNetMMIO"},
    {"virtio_rng", "VirtioEntropyMMIO"},
    {"tbgp", "TestbedGPIOConnector"},
    {"reserved_IOFPGA", "WarningMemory_NS::WarningMemory"},
};

constexpr zt::ConnectionKind kRange = zt::ConnectionKind::Range;

// The builder's statements in their order: decoder windows (a later window wins where two
// overlap) interleaved with the port-to-port statements.
const zt::ConnectionRow kStatements[] = {
    {"devud_s", "busdecoder.devud_s"},
    {"busdecoder", "flash0.devud", kRange, 0x08000000, 0x0BFFFFFF},
    {"busdecoder", "flash1.devud", kRange, 0x0C000000, 0x0FFFFFFF},
    {"busdecoder", "psram.devud", kRange, 0x14000000, 0x17FFFFFF},
    {"busdecoder", "smsc_91c111.devud", kRange, 0x18000000, 0x1BFFFFFF},
    {"busdecoder", "reserved_IOFPGA.devud", kRange, 0x1C000000, 0x1EFFFFFF},
    {"busdecoder", "kestle_sysregs.devud", kRange, 0x1C010000, 0x1C01FFFF},
    {"busdecoder", "dx880_sysctrl.devud", kRange, 0x1C020000, 0x1C02FFFF},
    {"busdecoder", "dx520_mci.devud", kRange, 0x1C050000, 0x1C05FFFF},
    {"busdecoder", "dx310_kmi0.devud", kRange, 0x1C060000, 0x1C06FFFF},
    {"busdecoder", "dx310_kmi1.devud", kRange, 0x1C070000, 0x1C07FFFF},
    {"busdecoder", "dx140_uart0.devud", kRange, 0x1C090000, 0x1C09FFFF},
    {"busdecoder", "dx140_uart1.devud", kRange, 0x1C0A0000, 0x1C0AFFFF},
    {"busdecoder", "dx870_watchdog.devud_s", kRange, 0x1C0F0000, 0x1C0FFFFF},
    {"busdecoder", "dx860_timer.devud", kRange, 0x1C110000, 0x1C11FFFF},
    {"busdecoder", "virtioblockdevice.devud", kRange, 0x1C130000, 0x1C13FFFF},
    {"busdecoder", "virtio_rng.devud", kRange, 0x1C140000, 0x1C14FFFF},
    {"busdecoder", "virtio_net.devud", kRange, 0x1C150000, 0x1C15FFFF},
    {"busdecoder", "dvi_gpio.devud", kRange, 0x1C160000, 0x1C16FFFF},
    {"busdecoder", "dx220_rtc.devud", kRange, 0x1C170000, 0x1C17FFFF},
    {"busdecoder", "gpio0.devud", kRange, 0x1C1D0000, 0x1C1DFFFF},
    {"busdecoder", "gpio1.devud", kRange, 0x1C1E0000, 0x1C1EFFFF},
    {"virtioblockdevice.virtio_m", "virtio_m"},
    {"virtio_rng.virtio_m", "virtio_m"},
    {"virtio_net.virtio_m", "virtio_m"},
    {"busdecoder", "dram.devud", kRange, 0x80000000, 0xFFFFFFFF},
    {"busdecoder", "dram.devud", kRange, 0x8080000000, 0x81FFFFFFFF, 0x80000000},
    {"busdecoder", "flash2.devud", kRange, 0x10000000, 0x13FFFFFF},
    {"flashloader0.flash_device0", "flash0.flashloader"},
    {"flashloader1.flash_device0", "flash1.flashloader"},
    {"flashloader2.flash_device0", "flash2.flashloader"},
    {"dx520_mci.mmc_m", "mmc.mmc"},
    {"ps2keyboard.ps2", "dx310_kmi0.ps2device"},
    {"ps2mouse.ps2", "dx310_kmi1.ps2device"},
    {"dx140_uart0.serial_out", "terminal_0.serial"},
    {"dx140_uart1.serial_out", "terminal_1.serial"},
    {"smsc_91c111.eth", "hostbridge.eth"},
    {"smsc_91c111.state", "hostbridge.state"},
    {"dx880_sysctrl.timer_clk_en[0]", "dx860_timer.timer_en[0]"},
    {"dx880_sysctrl.timer_clk_en[1]", "dx860_timer.timer_en[1]"},
    {"clock.clk_out", "master_clock"},
    {"clock.clk_out", "clockRef.clk_in"},
    {"clock.clk_out", "clock32k.clk_in"},
    {"clock.clk_out", "dx220_rtc.clock"},
    {"clock.clk_out", "clock1MHz.clk_in"},
    {"clock.clk_out", "clock24MHz.clk_in"},
    {"clock.clk_out", "clock100Hz.clk_in"},
    {"clock.clk_out", "clock50Hz.clk_in"},
    {"clock24MHz.clk_out", "dx140_uart0.clk_in_ref"},
    {"clock24MHz.clk_out", "dx140_uart1.clk_in_ref"},
    {"clock24MHz.clk_out", "ps2keyboard.clk_in"},
    {"clock24MHz.clk_out", "ps2mouse.clk_in"},
    {"clock24MHz.clk_out", "mmc.clk_in"},
    {"clock24MHz.clk_out", "smsc_91c111.clock"},
    {"clock24MHz.clk_out", "kestle_sysregs.clock_24Mhz"},
    {"clock100Hz.clk_out", "kestle_sysregs.clock_100Hz"},
    {"clockRef.clk_out", "REFCLK"},
    {"clock32k.clk_out", "S32KCLK"},
    {"clock1MHz.clk_out", "dx860_timer.clock"},
    {"clock1MHz.clk_out", "dx870_watchdog.clk_in"},
    {"reset_in", "dx870_watchdog.reset_in"},
    {"dx220_rtc.intr", "interrupts[68]"},
    {"dx140_uart0.intr", "interrupts[69]"},
    {"dx140_uart1.intr", "interrupts[70]"},
    {"dx520_mci.MCIINTR[0]", "interrupts[73]"},
    {"dx520_mci.MCIINTR[1]", "interrupts[74]"},
    {"dx310_kmi0.intr", "interrupts[76]"},
    {"dx310_kmi1.intr", "interrupts[77]"},
    {"smsc_91c111.intr", "interrupts[79]"},
    {"gpio0.GPIO_Intr", "interrupts[104]"},
    {"gpio1.GPIO_Intr", "interrupts[105]"},
    {"i2c_gpio.GPIO_Intr", "interrupts[106]"},
    {"kestle_sysregs.ethernet_irq", "interrupts[160]"},
    {"kestle_sysregs.usb_irq", "interrupts[161]"},
    {"kestle_sysregs.rtcc_irq", "interrupts[163]"},
    {"dx870_watchdog.irq_out", "interrupts[164]"},
    {"dx860_timer.irq_out0", "interrupts[166]"},
    {"dx860_timer.irq_out1", "interrupts[166]"},
    {"kestle_sysregs.tile1_irq", "interrupts[168]"},
    {"kestle_sysregs.pb_irq", "interrupts[169]"},
    {"virtioblockdevice.intr", "interrupts[170]"},
    {"virtio_net.intr", "interrupts[172]"},
    {"virtio_rng.intr", "interrupts[173]"},
    {"dx870_watchdog.reset_out", "watchdog_reset_out"},
    {"mmc.card_present", "kestle_sysregs.mmc_presence"},
    {"keyboard", "ps2keyboard.keyboard"},
    {"mouse", "ps2mouse.mouse"},
    {"clock50Hz.clk_out", "clk50Hz"},
    {"gpio0.GPIO_Out", "tbgp.from_gpio0"},
    {"gpio1.GPIO_Out", "tbgp.from_gpio1"},
    {"drive_gpio_pins", "gpio0.GPIO_In"},
    {"daylen_display[0]", "daylen_passthrough[0]"},
    {"daylen_display[1]", "daylen_passthrough[1]"},
};

zt::ComponentDescriptor describe() {
    zt::ComponentDescriptor d;
    d.type = kBoard;
    d.description = "Tovo3 testbench board";
    d.properties = standardProperties({kBoard, d.description, "System"});
    d.parameters = {
        {"platform_name", vuruvi::DOVI_PARAM_STRING, 0, INT64_MIN, INT64_MAX, "", "Platform name", false, true,
         0x10000009},
        {"ref_clk_frequency", vuruvi::DOVI_PARAM_INT, 50000000, 25000000, 1000000000, "50000000",
         "Reference clock frequency in Hz: default 50MHz", false, false, 0x1000000A, zt::ParameterStorage::U32},
    };
    d.ports = {
        {"reset_in", &zt::makePort<Signal_93>},
        {"devud_s", &zt::makePort<DEVud_93>},
        {"daylen_display", &zt::makePort<LCD_93>, 2},
        {"drive_gpio_pins", &zt::makePort<Value_93>},
        {"daylen_passthrough", &zt::makePort<LCD_93>, 2},
        {"master_clock", &zt::makePort<ClockSignal_93>},
        {"S32KCLK", &zt::makePort<ClockSignal_93>},
        {"REFCLK", &zt::makePort<ClockSignal_93>},
        {"base_clock", &zt::makePort<ClockSignal_93>},
        {"interrupts", &zt::makePort<Signal_93>, 224},
        {"watchdog_reset_out", &zt::makePort<Signal_93>},
        {"keyboard", &zt::makePort<KeyboardStatus_93>},
        {"mouse", &zt::makePort<MouseStatus_93>},
        {"leds", &zt::makePort<ValueState_93>},
        {"lcd", &zt::makePort<LCD_93>},
        {"clk50Hz", &zt::makePort<ClockSignal_93>},
        {"user_switches", &zt::makePort<ValueState_93>},
        {"virtio_m", &zt::makePort<DEVud_93>},
    };
    for (const auto& child : kChildren)
        d.children.push_back(
            {child.name, nullptr, boardChildSettings(child.name), boardChildFilter(child.name), child.type});
    d.connections.assign(std::begin(kStatements), std::end(kStatements));
    return d;
}

} // namespace

const zt::ComponentDescriptor& boardDescriptor() {
    static const zt::ComponentDescriptor descriptor = describe();
    return descriptor;
}

zt::ComponentFactory* Tovo3_Board_ComponentFactoryClass_new() {
    return new zt::DescriptorComponentFactory(boardDescriptor());
}

void registerBoardTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        units::registerUnitTypes();
        zt::registerComponentType(kBoard, &Tovo3_Board_ComponentFactoryClass_new);
        zt::registerComponentType("Kestle_sysregs", &Kestle_sysregs_ComponentFactoryClass_new);
    });
}

} // namespace Tovo4_RD_Halvard_NMS
