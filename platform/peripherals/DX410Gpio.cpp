#include "platform/peripherals/DX410Gpio.h"

#include "framework/component/Banner.h"
#include "framework/devud/BusSlave.h"
#include "platform/filters/FilterRows.h"
#include "platform/peripherals/DebugView.h"
#include "vuruvi/Dovi.h"

#include <cstdio>
#include <limits>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using zt::registers::Row;
using Gpio = Component__DX410_GPIO;

constexpr const char* kType = "DX410_GPIO";
constexpr uint32_t kDataEnd = 0x3FC, kDir = 0x400, kIS = 0x404, kIBE = 0x408, kIEV = 0x40C, kIE = 0x410,
                   kRIS = 0x414, kMIS = 0x418, kIC = 0x41C, kAFSEL = 0x420, kIdentification = 0xFE0;
constexpr uint64_t kPeriphId[] = {0x10, 0x64, 0x05, 0x00};
constexpr uint64_t kCorletId[] = {0x0D, 0xF0, 0x05, 0xB1};

Gpio& gpio(zt::DescriptorComponent& c) { return static_cast<Gpio&>(c); }

const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = [](zt::DescriptorComponent& c) { gpio(c).onInit(); };
    b.reset = [](zt::DescriptorComponent& c, int32_t) { gpio(c).onReset(); };
    b.initPlacement = zt::Placement::AfterWalk;
    b.resetPlacement = zt::Placement::AfterWalk;
    b.debugRegisters = [](zt::DescriptorComponent& c, zt::DebugRegisterTables& t) { gpio(c).describeRegisters(t); };
    return b;
}();

zt::ComponentFactory* busSlaveFactory() { return pv::createBusSlaveFactory(); }

zt::ComponentDescriptor describe() {
    zt::ComponentDescriptor d;
    d.type = kType;
    d.description = "Vyx Corlet General Purpose Input/Output(DX410)";
    PropertyValues properties{kType, d.description, "SystemIP"};
    properties.version = keepText(zt::versionText());
    d.properties = standardProperties(properties);
    d.parameters = {{"init_inputs", vuruvi::DOVI_PARAM_INT, 0, std::numeric_limits<int64_t>::min(),
                     std::numeric_limits<int64_t>::max(), "0x0", "Default input values [7:0]", false, false,
                     0x10000028, zt::ParameterStorage::U32}};
    d.ports = {{"GPIO_In", &zt::makePort<Value_93>},
               {"devud", &zt::makePort<DEVud_93>},
               {"GPIO_Out", &zt::makePort<Value_93>},
               {"GPIO_Intr", &zt::makePort<Signal_93>},
               {"GPIO_MIS", &zt::makePort<Value_93>},
               {"device", &zt::makePort<pv::Device>, 0, true}};
    d.children = {{"busslave", &busSlaveFactory, childFilterSettings(kType, "busslave"), childFilter(kType, "busslave")}};
    d.connections = {{"devud", "busslave.devud_s"}, {"busslave.device", "device"}};
    d.behaviours = &kBehaviours;
    return d;
}

const zt::ComponentDescriptor kDX410 = describe();

constexpr uint32_t ro = vuruvi::DOVI_REG_READ_ONLY, rw = vuruvi::DOVI_REG_READ_WRITE,
                   wo = vuruvi::DOVI_REG_WRITE_ONLY;
// GPIODATA is shown at its all-lines address.
const std::vector<DebugViewRow> kView = {
    {"GPIODATA", kDataEnd, "Data (all bits)", rw},
    {"GPIODIR", kDir, "Direction", rw},
    {"GPIOIS", kIS, "Interrupt Sense", rw},
    {"GPIOIBE", kIBE, "Interrupt Both Edges", rw},
    {"GPIOIEV", kIEV, "Interrupt Event", rw},
    {"GPIOIE", kIE, "Interrupt Mask", rw},
    {"GPIORIS", kRIS, "Raw Interrupt Status", ro},
    {"GPIOMIS", kMIS, "Masked Interrupt Status", ro},
    {"GPIOIC", kIC, "Interrupt Clear", wo},
    {"GPIOAFSEL", kAFSEL, "Mode Control Select", rw},
    {"GPIOPeriphID0", 0xFE0, "Peripheral ID bits 7:0", ro, 8},
    {"GPIOPeriphID1", 0xFE4, "Peripheral ID bits 8:15", ro, 8},
    {"GPIOPeriphID2", 0xFE8, "Peripheral ID bits 23:16", ro, 8},
    {"GPIOPeriphID3", 0xFEC, "Peripheral ID bits 31:24", ro, 8},
    {"GPIOCorletID0", 0xFF0, "Corlet ID bits 7:0", ro, 8},
    {"GPIOCorletID1", 0xFF4, "Corlet ID bits 8:15", ro, 8},
    {"GPIOCorletID2", 0xFF8, "Corlet ID bits 23:16", ro, 8},
    {"GPIOCorletID3", 0xFFC, "Corlet ID bits 31:24", ro, 8},
};

} // namespace

// Every register keeps bits 7:0 only. GPIOIC reads 0 but keeps what was written: the interrupt
// logic uses it.
const Row<Gpio> Gpio::kRegisters[12] = {
    Row<Gpio>(0x000, "GPIODATA%u").channels(256, 4).hidden().onRead(&Gpio::readData).onWrite(&Gpio::writeData),
    Row<Gpio>(kDir, "GPIODIR").mask(0xFF),
    Row<Gpio>(kIS, "GPIOIS").mask(0xFF).onWrite(&Gpio::writeEvaluated),
    Row<Gpio>(kIBE, "GPIOIBE").mask(0xFF).onWrite(&Gpio::writeEvaluated),
    Row<Gpio>(kIEV, "GPIOIEV").mask(0xFF).onWrite(&Gpio::writeEvaluated),
    Row<Gpio>(kIE, "GPIOIE").mask(0xFF).onWrite(&Gpio::writeEvaluated),
    Row<Gpio>(kRIS, "GPIORIS").ro(),
    Row<Gpio>(kMIS, "GPIOMIS").ro(),
    Row<Gpio>(kIC, "GPIOIC").mask(0xFF).raz().onWrite(&Gpio::writeEvaluated),
    Row<Gpio>(kAFSEL, "GPIOAFSEL").mask(0xFF),
    Row<Gpio>(0xFE0, "GPIOPeriphID%u").channels(4, 4).ro().resets(kPeriphId).hidden(),
    Row<Gpio>(0xFF0, "GPIOCorletID%u").channels(4, 4).ro().resets(kCorletId).hidden(),
};

Component__DX410_GPIO::Component__DX410_GPIO(const std::string& instanceName, zt::SimulationContext* context,
                                             const zt::Params& params)
    : zt::DescriptorComponent(kDX410, instanceName.c_str(), context, params),
      registers_(*this, kRegisters, {getHierarchicalName()}),
      access_(zt::registers::DeviceRegisters::of<Gpio, &Gpio::readRegister, &Gpio::writeRegister>(*this),
              {zt::registers::kBytes1 | zt::registers::kBytes2 | zt::registers::kBytes4,
               zt::registers::kBytes1 | zt::registers::kBytes2 | zt::registers::kBytes4}),
      delegates_(zt::registers::DeviceRegisters::of<Gpio, &Gpio::readRegister, &Gpio::writeRegister>(*this)) {
    registers_.reset();
    auto& device = *static_cast<pv::Device*>(internalPort("device"));
    device.read.bind(this, [](void* self, pv::ReadTransaction tx) { return static_cast<Gpio*>(self)->access_.read(tx); });
    // Narrow writes are served, but only at a multiple of 4.
    device.write.bind(this, [](void* self, pv::WriteTransaction tx) {
        if (tx.address & 3)
            return pv::Tx_Result::SLVERR;
        return static_cast<Gpio*>(self)->access_.write(tx);
    });
    zt::registers::forwardDebugAccesses(device);
    portAs<Value_93>(*this, "GPIO_In")[proto::Value::setValue].bind<&Gpio::inputChanged>(this);
}

Component__DX410_GPIO::~Component__DX410_GPIO() = default;

uint32_t Component__DX410_GPIO::readRegister(uint32_t offset) {
    uint64_t value = 0;
    registers_.guardedRead(offset, 2, value, false);
    return static_cast<uint32_t>(value);
}

// Writes the map refuses are reported on standard output and still complete.
void Component__DX410_GPIO::writeRegister(uint32_t offset, uint32_t value) {
    if (offset >= kIdentification && offset < 0x1000) {
        std::printf("%s Write to read only register 0x%x.\n", getName().c_str(), offset);
        return;
    }
    if (offset > kAFSEL || offset == kRIS || offset == kMIS) {
        std::printf("%s Write register: Invalid address 0x%x\n", getName().c_str(), offset);
        return;
    }
    registers_.guardedWrite(offset, 2, value, false);
}

// An output line reads back its latch, an input line its level; lines outside the address's
// mask read 0.
uint64_t Component__DX410_GPIO::readData(const RegisterAccess& a) {
    const uint32_t mask = a.channel & 0xFF;
    const uint32_t direction = reg(kDir);
    return mask & ((inputs_ & ~direction) | (data_ & direction));
}

// Every data write sends the outputs, changed or not.
void Component__DX410_GPIO::writeData(const RegisterAccess& a) {
    const uint32_t mask = a.channel & 0xFF;
    data_ = ((static_cast<uint32_t>(a.written) & mask) | (data_ & ~mask)) & 0xFF;
    auto& out = portAs<Value_93>(*this, "GPIO_Out")[proto::Value::setValue];
    if (out.isBound())
        out(reg(kDir) & data_);
}

void Component__DX410_GPIO::inputChanged(uint32_t value) {
    inputs_ = newInputs_ = value & 0xFF;
    updateInterrupt();
}

// Nothing is latched: an edge shows in the raw status until the next update finds no change.
void Component__DX410_GPIO::updateInterrupt() {
    const uint32_t sense = reg(kIS), both = reg(kIBE), event = reg(kIEV), ignore = reg(kIC);
    const uint32_t level = sense & ~(newInputs_ ^ event);
    const uint32_t anyEdge = ~sense & both & (oldInputs_ ^ newInputs_);
    const uint32_t rising = ~oldInputs_ & newInputs_ & event, falling = oldInputs_ & ~newInputs_ & ~event;
    const uint32_t singleEdge = ~sense & ~both & ~ignore & (rising | falling);
    const uint32_t raw = (level | anyEdge | singleEdge) & 0xFF;
    const uint32_t masked = raw & reg(kIE);
    registers_.at(kRIS) = raw;
    registers_.at(kMIS) = masked;
    auto& mis = portAs<Value_93>(*this, "GPIO_MIS")[proto::Value::setValue];
    if (mis.isBound())
        mis(masked);
    auto& intr = portAs<Signal_93>(*this, "GPIO_Intr")[proto::Signal::setValue];
    if (intr.isBound())
        intr(masked ? zt::Signal::Set : zt::Signal::Clear);
    oldInputs_ = newInputs_;
}

void Component__DX410_GPIO::onInit() {
    registers_.reset();
    data_ = 0;
    newInputs_ = oldInputs_ = 0;
    inputs_ = static_cast<uint32_t>(intParameter("init_inputs")) & 0xFF;
}

// The inputs survive; nothing is sent, so the outputs keep their last values.
void Component__DX410_GPIO::onReset() {
    registers_.reset();
    data_ = 0;
    oldInputs_ = 0;
}

void Component__DX410_GPIO::describeRegisters(zt::DebugRegisterTables& tables) {
    describeDebugView(tables, kView, delegates_);
}

zt::ComponentFactory* DX410_GPIO_ComponentFactoryClass_new() { return newGeneratedFactory<Gpio, kDX410>(); }

} // namespace Tovo4_RD_Halvard_NMS
