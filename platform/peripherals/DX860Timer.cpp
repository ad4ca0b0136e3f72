#include "platform/peripherals/DX860Timer.h"

#include "framework/component/Banner.h"
#include "framework/devud/BusSlave.h"
#include "framework/timing/ClockDivider.h"
#include "platform/filters/FilterRows.h"
#include "platform/peripherals/DebugView.h"
#include "vuruvi/Dovi.h"

namespace Tovo4_RD_Halvard_NMS {

namespace {

using zt::registers::Row;
using Timer = Component__DX860_Timer;

constexpr const char* kType = "DX860_Timer";
constexpr uint64_t kPeriphId[] = {0x60, 0x68, 0x15, 0x00};
constexpr uint64_t kCorletId[] = {0x0D, 0xF0, 0x05, 0xB1};

Timer& timer(zt::DescriptorComponent& c) { return static_cast<Timer&>(c); }

const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.reset = [](zt::DescriptorComponent& c, int32_t) { timer(c).onReset(); };
    b.debugRegisters = [](zt::DescriptorComponent& c, zt::DebugRegisterTables& t) { timer(c).describeRegisters(t); };
    return b;
}();

zt::ComponentFactory* busSlaveFactory() { return pv::createBusSlaveFactory(); }

zt::ComponentDescriptor describe() {
    zt::ComponentDescriptor d;
    d.type = kType;
    d.description = "Vyx Dual-Timer Module(DX860)";
    PropertyValues properties{kType, d.description, "SystemIP"};
    properties.version = keepText(zt::versionText());
    d.properties = standardProperties(properties);
    d.ports = {{"irq_out0", &zt::makePort<Signal_93>},
               {"irq_out1", &zt::makePort<Signal_93>},
               {"clock", &zt::makePort<ClockSignal_93>},
               {"timer_en", &zt::makePort<ClockRateControl_93>, 2},
               {"devud", &zt::makePort<DEVud_93>},
               {"device", &zt::makePort<pv::Device>, 0, true}};
    d.children = {{"clk_div1", &zt::createClockDividerFactory, {}},
                  {"clk_div0", &zt::createClockDividerFactory, {}},
                  {"busslave", &busSlaveFactory, childFilterSettings(kType, "busslave"), childFilter(kType, "busslave")},
                  {"counter0", &CounterModule_ComponentFactoryClass_new, {}},
                  {"counter1", &CounterModule_ComponentFactoryClass_new, {}}};
    d.connections = {{"devud", "busslave.devud_s"},
                     {"busslave.device", "device"},
                     {"counter0.intr_out", "irq_out0"},
                     {"counter1.intr_out", "irq_out1"},
                     {"clock", "clk_div1.clk_in"},
                     {"clock", "clk_div0.clk_in"},
                     {"clk_div0.clk_out", "counter0.clk_in"},
                     {"clk_div1.clk_out", "counter1.clk_in"},
                     {"timer_en[0]", "clk_div0.rate"},
                     {"timer_en[1]", "clk_div1.rate"}};
    d.behaviours = &kBehaviours;
    d.errorOnlyWrites = true;
    return d;
}

const zt::ComponentDescriptor kDX860 = describe();

// Timer 2's registers are timer 1's plus 0x20: one row per register, a channel per timer.
constexpr uint32_t kTimers = 2, kTimerStride = 0x20;

constexpr uint32_t ro = vuruvi::DOVI_REG_READ_ONLY, rw = vuruvi::DOVI_REG_READ_WRITE,
                   wo = vuruvi::DOVI_REG_WRITE_ONLY;
const std::vector<DebugViewRow> kView = [] {
    const DebugViewRow perTimer[] = {
        {"Load", 0x00, "Load register", rw},
        {"Value", 0x04, "Current Value register", ro},
        {"Control", 0x08, "Control register", rw},
        {"IntClr", 0x0C, "Interrupt Clear register", wo},
        {"RIS", 0x10, "Raw Interrupt Status register", ro},
        {"MIS", 0x14, "Masked Interrupt Status register", ro},
        {"BGLoad", 0x18, "Background Load register", rw},
    };
    std::vector<DebugViewRow> view;
    for (uint32_t t = 0; t < kTimers; ++t)
        for (DebugViewRow row : perTimer) {
            row.name = keepText("Timer" + std::to_string(t + 1) + row.name);
            row.offset += t * kTimerStride;
            view.push_back(row);
        }
    return view;
}();

} // namespace

const Row<Timer> Timer::kRegisters[9] = {
    Row<Timer>(0x00, "Timer%uLoad").channels(kTimers, kTimerStride, 1).onRead(&Timer::readLoad).onWrite(&Timer::writeLoad),
    Row<Timer>(0x04, "Timer%uValue").channels(kTimers, kTimerStride, 1).ro().onRead(&Timer::readValue),
    Row<Timer>(0x08, "Timer%uControl")
        .channels(kTimers, kTimerStride, 1)
        .onRead(&Timer::readControl)
        .onWrite(&Timer::writeControl),
    Row<Timer>(0x0C, "Timer%uIntClr")
        .channels(kTimers, kTimerStride, 1)
        .onRead(&Timer::readIntClr)
        .onWrite(&Timer::writeIntClr),
    Row<Timer>(0x10, "Timer%uRIS").channels(kTimers, kTimerStride, 1).ro().onRead(&Timer::readRaw),
    Row<Timer>(0x14, "Timer%uMIS").channels(kTimers, kTimerStride, 1).ro().onRead(&Timer::readMasked),
    Row<Timer>(0x18, "Timer%uBGLoad")
        .channels(kTimers, kTimerStride, 1)
        .onRead(&Timer::readLoad)
        .onWrite(&Timer::writeBackgroundLoad),
    Row<Timer>(0xFE0, "TimerPeriphID%u").channels(4, 4).ro().resets(kPeriphId).hidden(),
    Row<Timer>(0xFF0, "TimerCorletID%u").channels(4, 4).ro().resets(kCorletId).hidden(),
};

Component__DX860_Timer::Component__DX860_Timer(const std::string& instanceName, zt::SimulationContext* context,
                                               const zt::Params& params)
    : zt::DescriptorComponent(kDX860, instanceName.c_str(), context, params),
      registers_(*this, kRegisters, {getHierarchicalName()}),
      access_(zt::registers::DeviceRegisters::of<Timer, &Timer::readRegister, &Timer::writeRegister>(*this)),
      delegates_(zt::registers::DeviceRegisters::of<Timer, &Timer::readRegister, &Timer::writeRegister>(*this)) {
    registers_.reset();
    access_.serve(*static_cast<pv::Device*>(internalPort("device")));
}

Component__DX860_Timer::~Component__DX860_Timer() = default;

Component__CounterModule* Component__DX860_Timer::counter(uint32_t channel) const {
    return dynamic_cast<Component__CounterModule*>(child(channel == 0 ? "counter0" : "counter1"));
}

uint32_t Component__DX860_Timer::readRegister(uint32_t offset) {
    uint64_t value = 0;
    registers_.guardedRead(offset, 2, value, false);
    return static_cast<uint32_t>(value);
}

void Component__DX860_Timer::writeRegister(uint32_t offset, uint32_t value) {
    registers_.guardedWrite(offset, 2, value, false);
}

uint64_t Component__DX860_Timer::readLoad(const RegisterAccess& a) {
    Component__CounterModule* c = counter(a.channel);
    return c ? c->load : 0;
}

void Component__DX860_Timer::writeLoad(const RegisterAccess& a) {
    if (Component__CounterModule* c = counter(a.channel))
        c->setLoad(static_cast<uint32_t>(a.value));
}

uint64_t Component__DX860_Timer::readValue(const RegisterAccess& a) {
    Component__CounterModule* c = counter(a.channel);
    return c ? static_cast<uint32_t>(c->currentValue()) : 0;
}

uint64_t Component__DX860_Timer::readControl(const RegisterAccess& a) {
    Component__CounterModule* c = counter(a.channel);
    return c ? c->control() : 0;
}

void Component__DX860_Timer::writeControl(const RegisterAccess& a) {
    if (Component__CounterModule* c = counter(a.channel))
        c->setControl(static_cast<uint32_t>(a.value));
}

void Component__DX860_Timer::writeIntClr(const RegisterAccess& a) {
    if (Component__CounterModule* c = counter(a.channel))
        c->clearInterrupt();
}

uint64_t Component__DX860_Timer::readRaw(const RegisterAccess& a) {
    Component__CounterModule* c = counter(a.channel);
    return c && c->interruptPending ? 1 : 0;
}

uint64_t Component__DX860_Timer::readMasked(const RegisterAccess& a) {
    Component__CounterModule* c = counter(a.channel);
    return c && c->interruptPending && c->interruptEnabled ? 1 : 0;
}

void Component__DX860_Timer::writeBackgroundLoad(const RegisterAccess& a) {
    if (Component__CounterModule* c = counter(a.channel))
        c->setBackgroundLoad(static_cast<uint32_t>(a.value));
}

void Component__DX860_Timer::describeRegisters(zt::DebugRegisterTables& tables) {
    describeDebugView(tables, kView, delegates_);
}

zt::ComponentFactory* DX860_Timer_ComponentFactoryClass_new() {
    return newGeneratedFactory<Component__DX860_Timer, kDX860>();
}

} // namespace Tovo4_RD_Halvard_NMS
