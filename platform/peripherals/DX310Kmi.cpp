#include "platform/peripherals/DX310Kmi.h"

#include "framework/component/Banner.h"
#include "framework/devud/BusSlave.h"
#include "framework/timing/ClockDivider.h"
#include "platform/filters/FilterRows.h"
#include "platform/peripherals/DebugView.h"
#include "vuruvi/Dovi.h"

namespace Tovo4_RD_Halvard_NMS {

namespace {

using zt::registers::Row;
using Kmi = Component__DX310_KMI;

constexpr const char* kType = "DX310_KMI";
constexpr uint32_t kData = 0x08;
constexpr uint64_t kPeriphId[] = {0x10, 0x63, 0x15, 0x00};
constexpr uint64_t kCorletId[] = {0x0D, 0xF0, 0x05, 0xB1};

// Bus states told to the device.
constexpr uint32_t kInhibit = 0, kHostRequest = 1, kIdle = 2;
// Status bits.
constexpr uint8_t kReceiveFull = 0x10, kTransmitBusy = 0x20, kTransmitEmpty = 0x40;
constexpr uint8_t kReceiveInterrupt = 0x01, kTransmitInterrupt = 0x02;

Kmi& kmi(zt::DescriptorComponent& c) { return static_cast<Kmi&>(c); }

const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = [](zt::DescriptorComponent& c) { kmi(c).onInit(); };
    b.reset = [](zt::DescriptorComponent& c, int32_t) { kmi(c).onReset(); };
    b.initPlacement = zt::Placement::AfterWalk;
    b.resetPlacement = zt::Placement::AfterWalk;
    b.debugRegisters = [](zt::DescriptorComponent& c, zt::DebugRegisterTables& t) { kmi(c).describeRegisters(t); };
    return b;
}();

zt::ComponentFactory* busSlaveFactory() { return pv::createBusSlaveFactory(); }

zt::ComponentDescriptor describe() {
    zt::ComponentDescriptor d;
    d.type = kType;
    d.description = "Vyx Corlet PS2 Keyboard/Mouse Interface(DX310)";
    PropertyValues properties{kType, d.description, "SystemIP"};
    properties.version = keepText(zt::versionText());
    d.properties = standardProperties(properties);
    d.ports = {{"devud", &zt::makePort<DEVud_93>},
               {"intr", &zt::makePort<Signal_93>},
               {"clock", &zt::makePort<ClockSignal_93>},
               {"ps2device", &zt::makePort<PS2Data_93>},
               {"device", &zt::makePort<pv::Device>, 0, true},
               {"clk_rate", &zt::makePort<ClockRateControl_93>, 0, true}};
    d.children = {{"clk_divider", &zt::createClockDividerFactory, {}},
                  {"busslave", &busSlaveFactory, childFilterSettings(kType, "busslave"), childFilter(kType, "busslave")}};
    d.connections = {{"devud", "busslave.devud_s"},
                     {"busslave.device", "device"},
                     {"clock", "clk_divider.clk_in"},
                     {"clk_rate", "clk_divider.rate"}};
    d.behaviours = &kBehaviours;
    return d;
}

const zt::ComponentDescriptor kDX310 = describe();

constexpr uint32_t ro = vuruvi::DOVI_REG_READ_ONLY, rw = vuruvi::DOVI_REG_READ_WRITE;
const std::vector<DebugViewRow> kView = {
    {"KMICR", 0x00, "Control", rw},           {"KMISTAT", 0x04, "Status", ro},
    {"KMIDATA", kData, "Data", rw},           {"KMICLKDIV", 0x0C, "Clock divisor", rw},
    {"KMIIR", 0x10, "Interrupt status", ro},  {"KMIPeriphID0", 0xFE0, "Peripheral id 0", ro},
    {"KMIPeriphID1", 0xFE4, "Peripheral id 1", ro}, {"KMIPeriphID2", 0xFE8, "Peripheral id 2", ro},
    {"KMIPeriphID3", 0xFEC, "Peripheral id 3", ro}, {"KMICorletID0", 0xFF0, "Corlet id 0", ro},
    {"KMICorletID1", 0xFF4, "Corlet id 1", ro}, {"KMICorletID2", 0xFF8, "Corlet id 2", ro},
    {"KMICorletID3", 0xFFC, "Corlet id 3", ro},
};

} // namespace

const Row<Kmi> Kmi::kRegisters[7] = {
    Row<Kmi>(0x00, "KMICR").onRead(&Kmi::readControl).onWrite(&Kmi::writeControl),
    Row<Kmi>(0x04, "KMISTAT").ro().onRead(&Kmi::readStatus),
    Row<Kmi>(kData, "KMIDATA").onRead(&Kmi::readData).onWrite(&Kmi::writeData),
    Row<Kmi>(0x0C, "KMICLKDIV").onRead(&Kmi::readClockDivisor).onWrite(&Kmi::writeClockDivisor),
    Row<Kmi>(0x10, "KMIIR").ro().onRead(&Kmi::readInterrupts),
    Row<Kmi>(0xFE0, "KMIPeriphID%u").channels(4, 4).ro().resets(kPeriphId),
    Row<Kmi>(0xFF0, "KMICorletID%u").channels(4, 4).ro().resets(kCorletId),
};

Component__DX310_KMI::Component__DX310_KMI(const std::string& instanceName, zt::SimulationContext* context,
                                           const zt::Params& params)
    : zt::DescriptorComponent(kDX310, instanceName.c_str(), context, params),
      registers_(*this, kRegisters, {getHierarchicalName()}),
      access_(zt::registers::DeviceRegisters::of<Kmi, &Kmi::readRegister, &Kmi::writeRegister>(*this),
              {zt::registers::kBytes1 | zt::registers::kBytes2 | zt::registers::kBytes4,
               zt::registers::kBytes1 | zt::registers::kBytes2 | zt::registers::kBytes4}),
      delegates_(zt::registers::DeviceRegisters::of<Kmi, &Kmi::readRegister, &Kmi::writeRegister>(*this)) {
    registers_.reset();
    delegates_.doNotConsume(kData, [](void* self) -> uint32_t { return static_cast<Kmi*>(self)->rxData_; });
    auto& device = *static_cast<pv::Device*>(internalPort("device"));
    device.read.bind(this, [](void* self, pv::ReadTransaction tx) { return static_cast<Kmi*>(self)->access_.read(tx); });
    // Narrow writes are served, but only at a multiple of 4.
    device.write.bind(this, [](void* self, pv::WriteTransaction tx) {
        if (tx.address & 3)
            return pv::Tx_Result::SLVERR;
        return static_cast<Kmi*>(self)->access_.write(tx);
    });
    device.debugRead.bind(this, [](void* self, pv::ReadTransaction tx) {
        Kmi& k = *static_cast<Kmi*>(self);
        k.debugAccess_ = true;
        const pv::Tx_Result result = k.access_.read(tx);
        k.debugAccess_ = false;
        return result;
    });
    device.debugWrite.bind(this, [](void* self, pv::WriteTransaction tx) {
        if (tx.address & 3)
            return pv::Tx_Result::SLVERR;
        return static_cast<Kmi*>(self)->access_.write(tx);
    });
    auto& ps2 = portAs<PS2Data_93>(*this, "ps2device");
    ps2[proto::PS2Data::getData].bind<&Kmi::deviceTakes>(this);
    ps2[proto::PS2Data::putData].bind<&Kmi::deviceDelivers>(this);
}

Component__DX310_KMI::~Component__DX310_KMI() = default;

uint32_t Component__DX310_KMI::readRegister(uint32_t offset) {
    uint64_t value = 0;
    registers_.guardedRead(offset, 2, value, false);
    return static_cast<uint32_t>(value);
}

// Only the low byte of a write counts.
void Component__DX310_KMI::writeRegister(uint32_t offset, uint32_t value) {
    registers_.guardedWrite(offset, 2, value & 0xFF, false);
}

// Bits 0 and 1 are the lines as KMICR leaves them; bit 2 the odd parity of the received byte.
uint64_t Component__DX310_KMI::readStatus(const RegisterAccess&) {
    uint8_t ones = 0;
    for (uint8_t b = rxData_; b; b &= b - 1)
        ++ones;
    const uint8_t parity = (ones & 1) ? 0 : 0x04;
    status_ = static_cast<uint8_t>((status_ & 0xF8) | parity | (control_ & 1 ? 0 : 0x02) | (control_ & 2 ? 0 : 0x01));
    return status_;
}

// Reading the byte frees the receive register, so the device may send its next one. A byte
// software wrote meanwhile keeps the host request standing: telling the device "idle" here
// would leave that byte untaken for ever.
uint64_t Component__DX310_KMI::readData(const RegisterAccess&) {
    if (!debugAccess_ && (status_ & kReceiveFull)) {
        raw_ &= ~kReceiveInterrupt;
        status_ &= ~kReceiveFull;
        updateInterrupt();
        sendBusState(status_ & kTransmitEmpty ? kIdle : kHostRequest);
    }
    return rxData_;
}

// A byte written before the device took the last one replaces it.
void Component__DX310_KMI::writeData(const RegisterAccess& a) {
    raw_ &= ~kTransmitInterrupt;
    txData_ = static_cast<uint8_t>(a.value);
    status_ = static_cast<uint8_t>((status_ & ~kTransmitEmpty) | kTransmitBusy);
    updateInterrupt();
    sendBusState(kHostRequest);
}

// The divider follows the divisor when it is read, not when it is written; its output drives
// nothing, so PS/2 timing stays the device's own.
uint64_t Component__DX310_KMI::readClockDivisor(const RegisterAccess&) {
    setDividerRatio();
    return clockDivisor_;
}

void Component__DX310_KMI::setDividerRatio() {
    auto& set = static_cast<ClockRateControl_93*>(internalPort("clk_rate"))->operator[](proto::ClockRateControl::set);
    if (set.isBound())
        set(1, clockDivisor_ + 1u);
}

// Forced lines first; then a byte waiting for the device; then whether a byte can be taken.
uint32_t Component__DX310_KMI::lineState() const {
    if (control_ & 0x02)
        return kHostRequest;
    if (control_ & 0x01)
        return kInhibit;
    if (!(status_ & kTransmitEmpty))
        return kHostRequest;
    return status_ & kReceiveFull ? kInhibit : kIdle;
}

void Component__DX310_KMI::setControl(uint8_t value) {
    control_ = value;
    sendBusState(lineState());
    mask_ = static_cast<uint8_t>((value & 0x08 ? kTransmitInterrupt : 0) | (value & 0x10 ? kReceiveInterrupt : 0));
    updateInterrupt();
}

uint8_t Component__DX310_KMI::deviceTakes() {
    if (status_ & kTransmitBusy) {
        raw_ |= kTransmitInterrupt;
        status_ = static_cast<uint8_t>((status_ & ~kTransmitBusy) | kTransmitEmpty);
        updateInterrupt();
    }
    // With a received byte still unread the device must wait: its answer would be lost.
    sendBusState(status_ & kReceiveFull ? kInhibit : kIdle);
    return txData_;
}

// A byte arriving while the receive register is full is lost; the inhibit state that follows
// every byte keeps an obedient device from sending one.
void Component__DX310_KMI::deviceDelivers(uint8_t byte) {
    if (!(status_ & kReceiveFull)) {
        raw_ |= kReceiveInterrupt;
        status_ |= kReceiveFull;
        rxData_ = byte;
        updateInterrupt();
    }
    sendBusState(kInhibit);
}

void Component__DX310_KMI::sendBusState(uint32_t state) {
    auto& set = portAs<PS2Data_93>(*this, "ps2device")[proto::PS2Data::setClockData];
    if (set.isBound())
        set(static_cast<ps2clockdata_state>(state));
}

// intr is driven on a change of level only.
void Component__DX310_KMI::updateInterrupt() {
    const bool level = (raw_ & mask_) != 0;
    if (level == level_)
        return;
    level_ = level;
    auto& setValue = portAs<Signal_93>(*this, "intr")[proto::Signal::setValue];
    if (setValue.isBound())
        setValue(level ? zt::Signal::Set : zt::Signal::Clear);
}

void Component__DX310_KMI::onInit() {
    status_ = 0;
    clockDivisor_ = 0;
    level_ = false;
}

void Component__DX310_KMI::onReset() {
    status_ = kTransmitEmpty;
    rxData_ = txData_ = 0;
    raw_ = kTransmitInterrupt;
    clockDivisor_ = 0;
    mask_ = 0;
    setControl(0);
    setDividerRatio();
}

void Component__DX310_KMI::describeRegisters(zt::DebugRegisterTables& tables) {
    describeDebugView(tables, kView, delegates_);
}

zt::ComponentFactory* DX310_KMI_ComponentFactoryClass_new() { return newGeneratedFactory<Kmi, kDX310>(); }

} // namespace Tovo4_RD_Halvard_NMS
