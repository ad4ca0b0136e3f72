#include "platform/peripherals/DX140Uart.h"

#include "framework/component/BaseCheckpoint.h"
#include "framework/component/ComponentFactory.h"
#include "framework/corvan/DebugDescriptions.h"
#include "framework/devud/BusSlave.h"
#include "framework/timing/ClockDivider.h"
#include "platform/ClockTimerThread.h"
#include "platform/filters/FilterRows.h"
#include "platform/peripherals/UartEngineServices.h"
#include "vuruvi/Dovi.h"

#include <cinttypes>
#include <limits>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using zt::registers::Row;
using Uart = Component__DX140_Uart;

constexpr char kType[] = "DX140_Uart";
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
// Lines longer than this keep only their start: the trace and the commands see at most 259
// characters, and the trace toggling sees this much.
constexpr size_t kLineCap = 4096;
constexpr size_t kTracedLine = 256;

// Flag, interrupt and modem-line bits.
constexpr uint32_t
    kFrCts = 0x01, kFrDsr = 0x02, kFrDcd = 0x04, kFrBusy = 0x08, kFrRxEmpty = 0x10, kFrTxFull = 0x20,
    kFrRxFull = 0x40, kFrTxEmpty = 0x80,
    kIrqCts = 0x002, kIrqRx = 0x010, kIrqTx = 0x020, kIrqRxTimeout = 0x040, kIrqOverrun = 0x400,
    kLineCts = 0x02, kLineDsr = 0x04, kLineDcd = 0x08, kLineRts = 0x20,
    kCrEnable = 0x001, kCrTxEnable = 0x100, kCrRxEnable = 0x200, kCrRts = 0x800, kCrRtsEn = 0x4000,
    kCrCtsEn = 0x8000,
    kNoCharacter = 0x1000, kOverrunBit = 0x800;

const struct Revision {
    const char* name;
    uint32_t depth;
    uint32_t periphId2;
    bool sbsa;
} kRevisions[] = {
    {"r1p3", 16, 0x25, false},
    {"r1p4", 16, 0x25, false},
    {"r1p5", 32, 0x35, false},
    // Nothing fixes the identification of this variant; it reads as the r1p5 it derives from.
    {"sbsa", 32, 0x35, true},
};

const trace_source_details::source_decl kCharacterIn{
    "dx140_character_in",
    "A character was received.",
    {{"tick", "The count of ticks from simulation start that the UART has received."},
     {"char", "The character received."},
     {"fifo_overflow", "If true, then the character was lost as the fifo was full."}}};
const trace_source_details::source_decl kCharacterOut{
    "dx140_character_out",
    "A character was written to the UART to output.",
    {{"tick", "The count of ticks from simulation start that the UART has received."},
     {"char", "The output character."},
     {"fifo_overflow", "If true, then the character was lost as the fifo was full."}}};
const trace_source_details::source_decl kLineOut{
    "dx140_line_buffered_out",
    "The buffered output of character_out.  The buffer is flushed when any control character is received.  The "
    "control characters do not form part of the buffer.  The buffer's size is limited to 255 characters and "
    "truncation is indicated by an appended '...'",
    {{"tick", "The count of ticks from simulation start that the UART has received at the point at which it "
              "receives the control character that flushes the buffer."},
     {"buffer", "The line buffer.", {}, 260}}};

// Instance paths in messages start below the top component.
std::string pathBelowTop(const std::string& name) {
    const size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

Uart& uart(zt::DescriptorComponent& c) { return static_cast<Uart&>(c); }

const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = [](zt::DescriptorComponent& c) { uart(c).onInit(); };
    b.reset = [](zt::DescriptorComponent& c, int32_t) { uart(c).onReset(); };
    b.disconnect = [](zt::DescriptorComponent& c) { uart(c).onDisconnect(); };
    b.terminate = [](zt::DescriptorComponent& c) { uart(c).onTerminate(); };
    b.initPlacement = zt::Placement::BeforeWalk;
    // The timer and divider are reset before the UART arms them.
    b.resetPlacement = zt::Placement::AfterWalk;
    b.disconnectPlacement = zt::Placement::BeforeWalk;
    b.terminatePlacement = zt::Placement::BeforeWalk;
    b.debugRegisters = [](zt::DescriptorComponent& c, zt::DebugRegisterTables& t) { uart(c).describeRegisters(t); };
    return b;
}();

zt::ComponentFactory* busSlaveFactory() { return pv::createBusSlaveFactory(); }

zt::ComponentDescriptor describe() {
    using vuruvi::DOVI_PARAM_BOOL;
    using vuruvi::DOVI_PARAM_INT;
    using vuruvi::DOVI_PARAM_STRING;
    using zt::ParameterStorage;
    zt::ComponentDescriptor d;
    d.type = kType;
    d.description = "Vyx Corlet UART(DX140)";
    d.properties = standardProperties({d.type, d.description, "SystemIP"});
    d.parameters = {
        {"clock_rate", DOVI_PARAM_INT, 14745600, kMin64, kMax64, "14745600", "Clock rate for DX140.", false, true,
         0x1000003A, ParameterStorage::U32},
        {"baud_rate", DOVI_PARAM_INT, 38400, kMin64, kMax64, "38400", "Baud rate.", false, true, 0x1000003B,
         ParameterStorage::U32},
        {"uart_enable", DOVI_PARAM_BOOL, 0, kMin64, kMax64, "false",
         "Enable uart when the system starts up. (clock_rate and baud_rate are only valid when this option is "
         "enabled.)",
         false, false, 0x1000003C, ParameterStorage::Bool},
        {"untimed_fifos", DOVI_PARAM_BOOL, 1, kMin64, kMax64, "true",
         "Ignore the clock rate and transmit/receive serial data immediately", false, false, 0x1000003D,
         ParameterStorage::Bool},
        {"out_file", DOVI_PARAM_STRING, 0, kMin64, kMax64, "",
         "Output file to hold data written by the UART (use '-' to send all output to stdout)", false, false,
         0x1000003E, ParameterStorage::String},
        {"in_file", DOVI_PARAM_STRING, 0, kMin64, kMax64, "", "Input file for data to be read by the UART", false,
         false, 0x1000003F, ParameterStorage::String},
        {"unbuffered_output", DOVI_PARAM_BOOL, 0, kMin64, kMax64, "false", "Unbuffered output", false, false,
         0x10000040, ParameterStorage::Bool},
        {"in_file_escape_sequence", DOVI_PARAM_STRING, 0, kMin64, kMax64, "##", "Input file escape sequence", false,
         false, 0x10000041, ParameterStorage::String},
        {"shutdown_on_eot", DOVI_PARAM_BOOL, 0, kMin64, kMax64, "false",
         "Shutdown simulation when a EOT (ASCII 4) char is transmitted (useful for regression tests when "
         "semihosting is not available)",
         false, false, 0x10000042, ParameterStorage::Bool},
        {"shutdown_tag", DOVI_PARAM_STRING, 0, kMin64, kMax64, "", "Shutdown simulation when a string is transmitted",
         true, false, 0x10000043, ParameterStorage::String},
        {"halt", DOVI_PARAM_BOOL, 0, kMin64, kMax64, "false",
         "Halt instead of shutdown for shutdown_on_eot and shutdown_tag", true, false, 0x10000044,
         ParameterStorage::Bool},
        {"enable_dc4", DOVI_PARAM_BOOL, 1, kMin64, kMax64, "true",
         "Enable DC4 commands (try echo -e \"help\\024\" in a Linux shell in a serial console)", true, false,
         0x10000045, ParameterStorage::Bool},
        {"revision", DOVI_PARAM_STRING, 0, kMin64, kMax64, "r1p4", "Revision to simulate", false, false, 0x10000046,
         ParameterStorage::String},
        {"flow_ctrl_mask_en", DOVI_PARAM_BOOL, 0, kMin64, kMax64, "false",
         "Enable hardware flow control workaround which forcefully disables CTSen and RTSen bits in UARTCR register",
         false, false, 0x10000047, ParameterStorage::Bool},
        {"toggle_zub", DOVI_PARAM_STRING, 0, kMin64, kMax64, "",
         "Start/stop token for any ToggleZub source. Argument uses the JSON format:\n[{ \"start\": \"START-TOKEN\", "
         "\"stop\": \"STOP-TOKEN\" }]\nwhere 'START-TOKEN/END-TOKEN' are the corresponding start/stop tokens for "
         "toggling the trace plugins. Note that '\\n' will be ignored if at start or end of the token. \nFor "
         "additional information, use 'help' as the value of this parameter.",
         false, false, 0x10000048, ParameterStorage::String},
    };
    d.ports = {
        {"devud", &zt::makePort<DEVud_93>},
        {"serial_out", &zt::makePort<SerialData_93>},
        {"clk_in_ref", &zt::makePort<ClockSignal_93>},
        {"intr", &zt::makePort<Signal_93>},
        {"device", &zt::makePort<pv::Device>, 0, true},
        {"timer_callback", &zt::makePort<TimerCallback_93>, 0, true},
        {"timer_control", &zt::makePort<TimerControl_93>, 0, true},
        {"rate", &zt::makePort<ClockRateControl_93>, 0, true},
    };
    d.children = {{"busslave", &busSlaveFactory, childFilterSettings(kType, "busslave"),
                   childFilter(kType, "busslave")},
                  {"clk_divider", &zt::createClockDividerFactory, {}},
                  {"timer", &ClockTimerThread_ComponentFactoryClass_new, {}}};
    d.connections = {{"clk_in_ref", "clk_divider.clk_in"},
                     {"clk_divider.clk_out", "timer.clk_in"},
                     {"timer.timer_callback", "timer_callback"},
                     {"devud", "busslave.devud_s"},
                     {"busslave.device", "device"},
                     {"rate", "clk_divider.rate"},
                     {"timer_control", "timer.timer_control"}};
    d.behaviours = &kBehaviours;
    return d;
}

const zt::ComponentDescriptor kUart = describe();

} // namespace

std::vector<uint32_t> UartFifo::contents() const {
    std::vector<uint32_t> out;
    for (uint32_t i = 0, at = readIndex_; i < count_; ++i, at = at + 1 == entries_.size() ? 0 : at + 1)
        out.push_back(entries_[at]);
    return out;
}

class Component__DX140_Uart::Checkpoint : public cp::BaseCheckpoint {
public:
    Checkpoint(vuruvi::CAInterface* owner, Component__DX140_Uart& uart) : cp::BaseCheckpoint(owner), uart_(uart) {}
    void serialize(cp::StreamInterface*, bool) override { uart_.serializeRecord(openStream("root")); }

private:
    Component__DX140_Uart& uart_;
};

// Writes act at their exact offsets only, with the data of their width; the identification
// bytes sit at the top of the window.
const Row<Uart> Uart::kRegisters[20] = {
    Row<Uart>(0x000, "UARTDR").describe("Data read or written").onRead(&Uart::readData).onWrite(&Uart::writeData),
    Row<Uart>(0x004, "UARTRSR")
        .describe("Receive status(RO)/Error clear(WO)")
        .onRead(&Uart::readStatus)
        .onWrite(&Uart::clearErrors),
    Row<Uart>(0x018, "UARTFR").describe("Flag(RO)").ro().onRead(&Uart::readFlags),
    Row<Uart>(0x024, "UARTIBRD").describe("Integer baud rate divisor").onRead(&Uart::readIbrd).onWrite(&Uart::writeIbrd),
    Row<Uart>(0x028, "UARTFBRD")
        .describe("Fractional baud rate divisor")
        .onRead(&Uart::readFbrd)
        .onWrite(&Uart::writeFbrd),
    Row<Uart>(0x02C, "UARTLCR_H")
        .describe("Line control, high byte")
        .onRead(&Uart::readLineControl)
        .onWrite(&Uart::writeLineControl),
    Row<Uart>(0x030, "UARTCR").describe("Control").onRead(&Uart::readControl).onWrite(&Uart::writeControl),
    Row<Uart>(0x034, "UARTIFLS")
        .describe("Interrupt FIFO level select")
        .onRead(&Uart::readFifoLevels)
        .onWrite(&Uart::writeFifoLevels),
    Row<Uart>(0x038, "UARTIMSC").describe("Interrupt mask set/clear").onRead(&Uart::readMask).onWrite(&Uart::writeMask),
    Row<Uart>(0x03C, "UARTRIS").describe("Raw interrupt status(RO)").ro().onRead(&Uart::readRaw),
    Row<Uart>(0x040, "UARTMIS").describe("Masked interrupt status(RO)").ro().onRead(&Uart::readMasked),
    Row<Uart>(0x044, "UARTICR").describe("Interrupt clear(WO)").raz().onWrite(&Uart::clearInterrupts),
    Row<Uart>(0xFE0, "UARTPeriphID[0]").describe("Peripheral Identification Registers").ro().bits(8).reset(0x40),
    Row<Uart>(0xFE4, "UARTPeriphID[1]").describe("Peripheral Identification Registers").ro().bits(8).reset(0x61),
    Row<Uart>(0xFE8, "UARTPeriphID[2]")
        .describe("Peripheral Identification Registers")
        .ro()
        .bits(8)
        .onRead(&Uart::readPeriphId2),
    Row<Uart>(0xFEC, "UARTPeriphID[3]").describe("Peripheral Identification Registers").ro().bits(8).reset(0x00),
    Row<Uart>(0xFF0, "UARTCellID[0]").describe("Corlet Identification Registers").ro().bits(8).reset(0x0D),
    Row<Uart>(0xFF4, "UARTCellID[1]").describe("Corlet Identification Registers").ro().bits(8).reset(0xF0),
    Row<Uart>(0xFF8, "UARTCellID[2]").describe("Corlet Identification Registers").ro().bits(8).reset(0x05),
    Row<Uart>(0xFFC, "UARTCellID[3]").describe("Corlet Identification Registers").ro().bits(8).reset(0xB1),
};

Component__DX140_Uart::Component__DX140_Uart(const std::string& instanceName, zt::SimulationContext* context,
                                             const zt::Params& params)
    : zt::DescriptorComponent(kUart, instanceName.c_str(), context, params),
      path_(pathBelowTop(getHierarchicalName())),
      registers_(*this, kRegisters, {path_, zt::registers::kAnyWidthExact}),
      delegates_(zt::registers::DeviceRegisters::of<Uart, &Uart::readRegister, &Uart::writeRegister>(*this)),
      console_(*this),
      characterIn_(kCharacterIn),
      characterOut_(kCharacterOut),
      lineOut_(kLineOut),
      line_(portAs<SerialData_93>(*this, "serial_out")),
      intr_(portAs<Signal_93>(*this, "intr")),
      // The texts live in the parameter slots for the component's life; writes replace them in place.
      shutdownTag_(stringParameter("shutdown_tag")),
      escape_(stringParameter("in_file_escape_sequence")) {
    // The debugger reads the last value moved through the data register; its FIFO is not touched.
    delegates_.doNotConsume(0x000, [](void* self) { return static_cast<Uart*>(self)->lastDr_; });
    zt::registers::serveDevicePort(*static_cast<pv::Device*>(internalPort("device")), registers_);
    static_cast<TimerCallback_93&>(*internalPort("timer_callback"))[proto::TimerCallback::signal]
        .bind<&Uart::expired>(this);
    characterIn_.define();
    characterOut_.define();
    lineOut_.define();
}

Component__DX140_Uart::~Component__DX140_Uart() {
    if (out_ && !outIsStdout_)
        std::fclose(out_);
}

uint32_t Component__DX140_Uart::readRegister(uint32_t offset) {
    uint64_t value = 0;
    registers_.guardedRead(offset, 2, value, false);
    return static_cast<uint32_t>(value);
}

void Component__DX140_Uart::writeRegister(uint32_t offset, uint32_t value) {
    registers_.guardedWrite(offset, 2, value, false);
}

UartConsoleServices& Component__DX140_Uart::services() {
    if (injected_)
        return *injected_;
    // The adaptor and the Ostrel instance are made at configure; a new one replaces the services.
    if (!engineServices_ || servedDovi_ != dovi || servedOstrel_ != ostrelInstance.get()) {
        servedDovi_ = dovi;
        servedOstrel_ = ostrelInstance.get();
        engineServices_ = std::make_unique<UartEngineServices>(dovi, ostrelInstance.get());
    }
    return *engineServices_;
}

// --- Lines to the peer and the interrupt ---

uint8_t Component__DX140_Uart::signalsGet() {
    auto& get = line_[proto::SerialData::signalsGet];
    // Nothing on the line holds the UART back.
    return get.isBound() ? get() : uint8_t(kLineCts | kLineDsr | kLineDcd);
}

void Component__DX140_Uart::driveRts(bool ready) {
    const uint8_t lines = signalsGet();
    rts_ = ready;
    auto& set = line_[proto::SerialData::signalsSet];
    if (set.isBound())
        set(ready ? uint8_t(lines | kLineRts) : uint8_t(lines & ~kLineRts));
}

void Component__DX140_Uart::serial(uint8_t byte) {
    auto& transmit = line_[proto::SerialData::dataTransmit];
    if (transmit.isBound())
        transmit(byte);
}

void Component__DX140_Uart::updateInterrupt() {
    const bool asserted = (irq_ & irqMask_) != 0;
    if (asserted == irqState_)
        return;
    irqState_ = asserted;
    auto& setValue = intr_[proto::Signal::setValue];
    if (setValue.isBound())
        setValue(asserted ? zt::Signal::Set : zt::Signal::Clear);
}

// --- Character clock ---

void Component__DX140_Uart::setTimer(uint32_t ticks) {
    auto& set = static_cast<TimerControl_93&>(*internalPort("timer_control"))[proto::TimerControl::set];
    if (set.isBound())
        set(ticks);
}

void Component__DX140_Uart::cancelTimer() {
    auto& cancel = static_cast<TimerControl_93&>(*internalPort("timer_control"))[proto::TimerControl::cancel];
    if (cancel.isBound())
        cancel();
}

// One tick of the divided clock per bit time.
void Component__DX140_Uart::applyBaudRate() {
    if (ibrd_ == 0) {
        cancelTimer();
        return;
    }
    auto& set = static_cast<ClockRateControl_93&>(*internalPort("rate"))[proto::ClockRateControl::set];
    if (set.isBound())
        set(64, ((uint32_t(ibrd_) << 6) | (fbrd_ & 0x3F)) << 4);
    if (enabled_)
        setTimer(wordLen_ + stopBits_ + 1u);
}

// In 64 bits: a baud rate of 0, or one whose sixteen-fold does not fit in 32 bits, has no
// divisor; the UART then starts without one instead of faulting.
void Component__DX140_Uart::computeDivisors() {
    const bool on = boolParameter("uart_enable") || sbsa_;
    ibrd_ = 0;
    fbrd_ = 0;
    cr_ = on ? 0x301 : 0x300;
    if (!on)
        return;
    const uint64_t clock = static_cast<uint32_t>(intParameter("clock_rate"));
    const uint64_t baud = static_cast<uint32_t>(intParameter("baud_rate"));
    const uint64_t sixteen = 16 * baud;
    if (baud == 0 || sixteen > 0xFFFFFFFFu) {
        messagef(zt::kSeverityWarning,
                 "%s: baud_rate %" PRIu64 " gives no baud rate divisor; UARTIBRD and UARTFBRD start at 0\n",
                 path_.c_str(), baud);
        return;
    }
    const uint64_t fraction = ((clock % sixteen) * 8) / baud;
    ibrd_ = static_cast<uint16_t>(clock / sixteen);
    fbrd_ = static_cast<uint8_t>((fraction >> 1) + (fraction & 1));
}

// --- FIFOs ---

void Component__DX140_Uart::flushFifos() {
    rx_.flush();
    tx_.flush();
    fr_ = uint16_t((fr_ & ~(kFrRxFull | kFrTxFull | kFrBusy)) | kFrTxEmpty | kFrRxEmpty);
    driveRts(true);
    irq_ &= ~(kIrqRxTimeout | kIrqRx);
    updateInterrupt();
}

void Component__DX140_Uart::setFifoEnable(bool enable) {
    if (enable == fifoEnabled_)
        return;
    flushFifos();
    rx_.setCapacity(enable ? fifoDepth_ : 1);
    tx_.setCapacity(enable ? fifoDepth_ : 1);
    fifoEnabled_ = enable;
}

// --- Registers ---

uint64_t Component__DX140_Uart::readData(const RegisterAccess&) {
    uint32_t value = 0;
    if (!rx_.empty()) {
        value = rx_.pop() & 0xFFFF;
        rsr_ = static_cast<uint16_t>(value);
        fr_ &= ~kFrRxFull;
        if (rx_.empty()) {
            irq_ &= ~kIrqRxTimeout;
            fr_ |= kFrRxEmpty;
            updateInterrupt();
        }
        if (!fifoEnabled_ || rx_.count() < rxLevel_) {
            irq_ &= ~kIrqRx;
            updateInterrupt();
            if (cr_ & kCrRtsEn)
                driveRts(true);
        }
    }
    lastDr_ = value;
    if (untimed_)
        characterStep();
    return value;
}

uint64_t Component__DX140_Uart::readStatus(const RegisterAccess&) { return ((rsr_ >> 8) & 0xF7) | (overrun_ >> 8); }

uint64_t Component__DX140_Uart::readControl(const RegisterAccess&) {
    return sbsa_ ? 0 : (cr_ | (rts_ ? kCrRts : 0));
}

void Component__DX140_Uart::writeData(const RegisterAccess& a) {
    const uint32_t v = static_cast<uint32_t>(a.written);
    lastDr_ = v;
    const bool lost = tx_.full();
    if (!lost) {
        tx_.push(v);
        fr_ = uint16_t((fr_ & ~kFrTxEmpty) | kFrBusy);
        if (!fifoEnabled_ || tx_.count() > txLevel_) {
            irq_ &= ~kIrqTx;
            updateInterrupt();
        }
        if (tx_.full())
            fr_ |= kFrTxFull;
    }
    if (characterOut_.isActive())
        characterOut_.fire(ticks_, uint8_t(v), lost);
    lineInput(uint8_t(v));
    if (untimed_)
        characterStep();
}

void Component__DX140_Uart::clearErrors(const RegisterAccess&) {
    rsr_ = 0;
    overrun_ = 0;
}

void Component__DX140_Uart::writeIbrd(const RegisterAccess& a) {
    if (sbsa_)
        return;
    ibrd_ = static_cast<uint16_t>(a.written);
    applyBaudRate();
}

void Component__DX140_Uart::writeFbrd(const RegisterAccess& a) {
    if (sbsa_)
        return;
    fbrd_ = static_cast<uint8_t>(a.written);
    applyBaudRate();
}

void Component__DX140_Uart::writeLineControl(const RegisterAccess& a) {
    if (sbsa_)
        return;
    const uint32_t v = static_cast<uint32_t>(a.written);
    lcrH_ = static_cast<uint8_t>(v);
    wordLen_ = static_cast<uint8_t>(((v >> 5) & 3) + 5);
    stopBits_ = (v & 0x08) ? 2 : 1;
    applyBaudRate();
    setFifoEnable((v & 0x10) != 0);
}

// With RTSen set RTS drops at once; the receive path raises it again as the FIFO drains.
void Component__DX140_Uart::writeControl(const RegisterAccess& a) {
    if (sbsa_)
        return;
    uint16_t v = static_cast<uint16_t>(a.written);
    if (flowMask_)
        v &= ~(kCrCtsEn | kCrRtsEn);
    cr_ = v;
    rxEnabled_ = (v & kCrRxEnable) != 0;
    txEnabled_ = (v & kCrTxEnable) != 0;
    const bool enable = (v & kCrEnable) != 0;
    if (enabled_ && !enable)
        cancelTimer();
    else if (!enabled_ && enable)
        setTimer(wordLen_ + stopBits_ + 1u);
    enabled_ = enable;
    driveRts((v & kCrRtsEn) == 0);
}

void Component__DX140_Uart::writeFifoLevels(const RegisterAccess& a) {
    if (sbsa_)
        return;
    const uint32_t v = static_cast<uint32_t>(a.written);
    ifls_ = static_cast<uint16_t>(v);
    rxLevel_ = triggerLevels_[(v >> 3) & 7];
    txLevel_ = triggerLevels_[v & 7];
}

void Component__DX140_Uart::writeMask(const RegisterAccess& a) {
    irqMask_ = static_cast<uint32_t>(a.written);
    updateInterrupt();
}

void Component__DX140_Uart::clearInterrupts(const RegisterAccess& a) {
    irq_ &= ~static_cast<uint32_t>(a.written);
    updateInterrupt();
}

// --- The character step ---

uint32_t Component__DX140_Uart::expired() {
    ++ticks_;
    return characterStep();
}

// At most one character each way.
uint32_t Component__DX140_Uart::characterStep() {
    if (!enabled_)
        return 0;
    const uint8_t lines = signalsGet();
    fr_ = uint16_t((fr_ & ~(kFrDsr | kFrDcd)) | ((lines & kLineDsr) ? kFrDsr : 0) | ((lines & kLineDcd) ? kFrDcd : 0));
    if (rxEnabled_ && rts_) {
        uint32_t c = kNoCharacter;
        if (fifoEnabled_ && !rx_.full() && input_.readable()) {
            const int32_t b = input_.next(escape_);
            if (b != UartInputScript::kNothing) {
                c = static_cast<uint32_t>(b);
                fr_ |= kFrCts | kFrDsr | kFrDcd;
            }
        } else {
            auto& receive = line_[proto::SerialData::dataReceive];
            if (receive.isBound())
                c = receive();
        }
        if (c & kNoCharacter) {
            if (!(fr_ & kFrRxEmpty)) {
                irq_ |= kIrqRxTimeout;
                updateInterrupt();
            }
        } else {
            if (!rx_.full()) {
                if (characterIn_.isActive())
                    characterIn_.fire(ticks_, uint8_t(c), false);
                rx_.push((fifoOverrun_ | c) & 0xFFFF);
                fr_ &= ~kFrRxEmpty;
                fifoOverrun_ = 0;
                if (!fifoEnabled_ || rx_.count() == rxLevel_) {
                    irq_ |= kIrqRx;
                    updateInterrupt();
                    if (cr_ & kCrRtsEn)
                        driveRts(false);
                }
                if (rx_.full())
                    fr_ |= kFrRxFull;
            } else {
                if (characterIn_.isActive())
                    characterIn_.fire(ticks_, uint8_t(c), true);
                fifoOverrun_ = kOverrunBit;
                if (!overrun_) {
                    irq_ |= kIrqOverrun;
                    overrun_ = kOverrunBit;
                    updateInterrupt();
                }
            }
            if (untimed_)
                irq_ |= kIrqRxTimeout;
        }
    }
    if (txEnabled_ && !tx_.empty()) {
        if (lines & kLineCts) {
            const uint8_t ch = uint8_t(tx_.peek());
            serial(ch);
            transmitted(ch);
            tx_.pop();
            fr_ &= ~kFrTxFull;
            if (!(fr_ & kFrCts)) {
                fr_ |= kFrCts;
                irq_ |= kIrqCts;
                updateInterrupt();
            }
            if (tx_.empty())
                fr_ = uint16_t((fr_ & ~kFrBusy) | kFrTxEmpty);
            if (!fifoEnabled_ || tx_.count() == txLevel_ || untimed_) {
                irq_ |= kIrqTx;
                updateInterrupt();
            }
        } else if (fr_ & kFrCts) {
            fr_ &= ~kFrCts;
            irq_ |= kIrqCts;
            updateInterrupt();
        }
    }
    return wordLen_ + stopBits_ + 1u;
}

// --- Host side of a sent character ---

void Component__DX140_Uart::transmitted(uint8_t byte) {
    if (out_) {
        if (byte == 0)
            std::fputs("<NUL>", out_);
        else
            std::fputc(byte, out_);
        if (boolParameter("unbuffered_output"))
            std::fflush(out_);
    }
    // EOT and a tag that complete on the same byte end the run once.
    bool end = byte == 0x04 && boolParameter("shutdown_on_eot");
    const std::string& tag = shutdownTag_;
    if (!tag.empty()) {
        if (tag != tag_.text())
            tag_.setText(tag);
        end = tag_.feed(byte) || end;
    }
    if (end)
        endSimulation();
    input_.transmitted(byte);
}

void Component__DX140_Uart::endSimulation() {
    if (out_)
        std::fflush(out_);
    if (boolParameter("halt"))
        services().requestStop();
    else
        services().requestShutdown();
}

// Printable characters and TAB build the line; any other control character ends it.
void Component__DX140_Uart::lineInput(uint8_t byte) {
    if (byte >= 0x20 || byte == 0x09) {
        if (lineBuffer_.size() < kLineCap)
            lineBuffer_.push_back(static_cast<char>(byte));
        return;
    }
    if (lineBuffer_.empty())
        return;
    toggle_.onLine(lineBuffer_);
    if (lineBuffer_.size() >= kTracedLine) {
        lineBuffer_.resize(kTracedLine);
        lineBuffer_ += "...";
    }
    if (lineOut_.isActive())
        lineOut_.fire(ticks_, lineBuffer_.c_str());
    if (byte == 0x14 && boolParameter("enable_dc4")) {
        console_.setServices(&services());
        console_.run(lineBuffer_);
    }
    lineBuffer_.clear();
}

// --- Life cycle ---

void Component__DX140_Uart::onInit() {
    closeFiles();
    input_.restart();
    console_.outputMode = UartConsole::kDefaultOutput;
    const std::string& revision = stringParameter("revision");
    const Revision* chosen = nullptr;
    for (const Revision& r : kRevisions)
        if (revision == r.name)
            chosen = &r;
    if (!chosen) {
        messagef(zt::kSeverityFatal, "%s: revision '%s' not supported. Revision must be one of %s\n", path_.c_str(),
                 revision.c_str(), "r1p3, r1p4, r1p5 or sbsa");
        chosen = &kRevisions[2];
    }
    if (dovi && !tracesRegistered_) {
        for (zt::EventSourceBase* source : {static_cast<zt::EventSourceBase*>(&characterIn_),
                                            static_cast<zt::EventSourceBase*>(&characterOut_),
                                            static_cast<zt::EventSourceBase*>(&lineOut_)})
            dovi->componentTrace().registerEventSource(source);
        tracesRegistered_ = true;
    }
    if (!checkpoint_) {
        checkpoint_ = std::make_unique<Checkpoint>(dovi, *this);
        if (dovi)
            dovi->interfaceRegistry().RegisterInterface("CheckpointInterface0", 0, checkpoint_.get());
    }
    fifoDepth_ = chosen->depth;
    periphId2_ = chosen->periphId2;
    sbsa_ = chosen->sbsa;
    rx_.allocate(fifoDepth_);
    tx_.allocate(fifoDepth_);
}

void Component__DX140_Uart::onReset() {
    untimed_ = boolParameter("untimed_fifos");
    flowMask_ = boolParameter("flow_ctrl_mask_en");
    const uint32_t d = fifoDepth_;
    const uint32_t levels[8] = {d / 8, d / 4, d / 2, 3 * d / 4, 7 * d / 8, 7 * d / 8, 7 * d / 8, 7 * d / 8};
    std::copy(std::begin(levels), std::end(levels), std::begin(triggerLevels_));
    irq_ = 0;
    irqMask_ = 0;
    lcrH_ = 0;
    fr_ = kFrCts | kFrRxEmpty | kFrTxEmpty;
    computeDivisors();
    ifls_ = 0x12;
    rsr_ = 0;
    wordLen_ = 8;
    stopBits_ = 1;
    rxLevel_ = txLevel_ = d / 2;
    fifoEnabled_ = false;
    rx_.setCapacity(1);
    tx_.setCapacity(1);
    if (sbsa_) {
        setFifoEnable(true);
        lcrH_ = 0x70;
    }
    overrun_ = 0;
    fifoOverrun_ = 0;
    enabled_ = (cr_ & kCrEnable) != 0;
    txEnabled_ = (cr_ & kCrTxEnable) != 0;
    rxEnabled_ = (cr_ & kCrRxEnable) != 0;
    rts_ = true;
    irqState_ = false;
    applyBaudRate();

    closeFiles();
    openFiles();
    tag_.setText(shutdownTag_);
    configureToggle();
    console_.setServices(&services());
    console_.restartTiming();
}

void Component__DX140_Uart::onDisconnect() { cancelTimer(); }

void Component__DX140_Uart::onTerminate() {
    closeFiles();
    if (checkpoint_ && dovi)
        dovi->interfaceRegistry().UnregisterInterface("CheckpointInterface0");
    checkpoint_.reset();
}

void Component__DX140_Uart::openFiles() {
    const std::string& out = stringParameter("out_file");
    if (out == "-") {
        out_ = stdout;
        outIsStdout_ = true;
    } else if (!out.empty()) {
        out_ = std::fopen(out.c_str(), "wb");
        if (!out_)
            messagef(zt::kSeverityError, "%s: could not open output file <%s> for writing\n", path_.c_str(),
                     out.c_str());
    }
    const std::string& in = stringParameter("in_file");
    if (!in.empty()) {
        FILE* file = std::fopen(in.c_str(), "rb");
        if (!file)
            messagef(zt::kSeverityError, "%s: could not open input file <%s> for reading\n", path_.c_str(),
                     in.c_str());
        input_.open(file);
    }
}

void Component__DX140_Uart::closeFiles() {
    if (out_ && !outIsStdout_)
        std::fclose(out_);
    else if (out_)
        std::fflush(out_);
    out_ = nullptr;
    outIsStdout_ = false;
    input_.close();
}

void Component__DX140_Uart::configureToggle() {
    const std::string& config = stringParameter("toggle_zub");
    const std::string full = getHierarchicalName();
    if (config == "help") {
        message(full + "\n" + ToggleInterface::help() + "\n\n" + "Shutting simulation down as parameter " + full +
                    ".toggle_zub == help\n\n",
                zt::kSeverityInfo);
        services().requestShutdown();
        return;
    }
    if (config.empty())
        return;
    zt::ComponentRegistry* registry = nullptr;
    if (simulationContext)
        if (vuruvi::CAInterface* global = simulationContext->getGlobalInterface())
            registry = static_cast<zt::ComponentRegistry*>(global->ObtainInterface("zt.ComponentRegistry", 0, nullptr));
    const auto [warnings, errors] = toggle_.configure(config, registry);
    if (!warnings.empty())
        message(full + ".toggle_zub:\n" + warnings, zt::kSeverityWarning);
    if (!errors.empty())
        message(full + ".toggle_zub:\n" + errors + "\n\n" + "While errors exist the parameter " + full +
                    ".toggle_zub will be ignored.",
                zt::kSeverityError);
}

// --- Debug view and checkpoint ---

void Component__DX140_Uart::describeRegisters(zt::DebugRegisterTables& tables) {
    for (const auto& row : kRegisters) {
        zt::DoviRegisterDescription description;
        description.name = row.name;
        description.groups = "Default";
        description.id = row.offset;
        description.description = row.description;
        description.bitsWide = row.width;
        description.attribute = row.kind == zt::registers::Kind::ReadOnly ? vuruvi::DOVI_REG_READ_ONLY
                                                                          : vuruvi::DOVI_REG_READ_WRITE;
        tables.registers.push_back({description, true});
        tables.delegates.push_back(delegates_.delegates());
    }
}

void Component__DX140_Uart::serializeRecord(cp::SerializationInterface* s) {
    const bool saving = s->isSaving();
    auto flag = [&](const char* name, bool& value) {
        uint8_t v = value ? 1 : 0;
        s->field(name, &v);
        value = v != 0;
    };
    auto fifo = [&](const char* name, UartFifo& f) {
        std::vector<uint32_t> entries = saving ? f.contents() : std::vector<uint32_t>();
        uint64_t count = entries.size();
        s->start_array(name, &count);
        if (!saving)
            entries.assign(count, 0);
        for (uint32_t& e : entries)
            s->field(nullptr, &e);
        s->end_array(name);
        if (saving)
            return;
        f.flush();
        // A record holding more than the FIFO can take keeps what fits, oldest first.
        for (uint32_t e : entries)
            if (f.count() < fifoDepth_)
                f.push(e);
    };
    s->start_object("registers");
    s->field("lcr_h", &lcrH_);
    s->field("irq", &irq_);
    s->field("irq_mask", &irqMask_);
    s->field("fr", &fr_);
    s->field("ibrd", &ibrd_);
    s->field("fbrd", &fbrd_);
    s->field("ifls", &ifls_);
    s->field("cr", &cr_);
    s->field("rsr", &rsr_);
    s->end_object("registers");
    s->start_object("internal");
    s->field("word_len", &wordLen_);
    s->field("stop_bits", &stopBits_);
    s->field("rx_intlevel", &rxLevel_);
    s->field("tx_intlevel", &txLevel_);
    flag("fifo_enabled", fifoEnabled_);
    flag("enabled", enabled_);
    // These two keys hold each other's flag in every record ever written.
    flag("tx_enabled", rxEnabled_);
    flag("rx_enabled", txEnabled_);
    s->field("overrun", &overrun_);
    s->field("fifo_overrun", &fifoOverrun_);
    s->field("rts", &rts_);
    fifo("in", rx_);
    fifo("out", tx_);
    s->field("last_dr", &lastDr_);
    s->start_object("timer");
    auto& control = static_cast<TimerControl_93&>(*internalPort("timer_control"));
    bool armed = saving && control[proto::TimerControl::isSet].isBound() && control[proto::TimerControl::isSet]();
    uint32_t remaining = saving && armed ? control[proto::TimerControl::remaining]() : 0;
    s->field("set", &armed);
    s->field("remaining", &remaining);
    s->end_object("timer");
    s->end_object("internal");
    s->start_object("trace");
    s->field("ticks", &ticks_);
    s->field("line_buffer", &lineBuffer_);
    uint32_t tagIndex = tag_.index();
    s->field("tag_index", &tagIndex);
    s->end_object("trace");
    if (saving)
        return;
    const uint32_t capacity = fifoEnabled_ ? fifoDepth_ : 1;
    rx_.setCapacity(capacity);
    tx_.setCapacity(capacity);
    if (lineBuffer_.size() > kLineCap)
        lineBuffer_.resize(kLineCap);
    tag_.setText(shutdownTag_);
    tag_.setIndex(tagIndex);
    if (armed && remaining)
        setTimer(remaining);
    else
        cancelTimer();
}

zt::ComponentFactory* DX140_Uart_ComponentFactoryClass_new() { return newGeneratedFactory<Uart, kUart>(); }

} // namespace Tovo4_RD_Halvard_NMS
