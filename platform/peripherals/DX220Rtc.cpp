#include "platform/peripherals/DX220Rtc.h"

#include "framework/component/Banner.h"
#include "framework/devud/BusSlave.h"
#include "platform/ClockTimerThread.h"
#include "platform/filters/FilterRows.h"
#include "platform/peripherals/DebugView.h"
#include "vuruvi/Dovi.h"

#include <chrono>
#include <limits>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using zt::registers::Row;
using Rtc = Component__DX220_RTC;

constexpr const char* kType = "DX220_RTC";
constexpr uint64_t kPeriphId[] = {0x20, 0x62, 0x05, 0x00};
constexpr uint64_t kCorletId[] = {0x0D, 0xF0, 0x05, 0xB1};
constexpr int64_t kLowest = std::numeric_limits<int64_t>::min();
constexpr int64_t kHighest = std::numeric_limits<int64_t>::max();

Rtc& rtc(zt::DescriptorComponent& c) { return static_cast<Rtc&>(c); }

// Both run after the children's: the timer is cancelled once its child is reset.
const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = [](zt::DescriptorComponent& c) { rtc(c).onInit(); };
    b.reset = [](zt::DescriptorComponent& c, int32_t) { rtc(c).onReset(); };
    b.initPlacement = zt::Placement::AfterWalk;
    b.resetPlacement = zt::Placement::AfterWalk;
    b.debugRegisters = [](zt::DescriptorComponent& c, zt::DebugRegisterTables& t) { rtc(c).describeRegisters(t); };
    return b;
}();

zt::ComponentFactory* busSlaveFactory() { return pv::createBusSlaveFactory(); }

zt::ComponentDescriptor describe() {
    zt::ComponentDescriptor d;
    d.type = kType;
    d.description = "Vyx Corlet Real Time Clock(DX220)";
    PropertyValues properties{kType, d.description, "SystemIP"};
    properties.version = keepText(zt::versionText());
    d.properties = standardProperties(properties);
    d.parameters = {{"RTCDR_reset_value", vuruvi::DOVI_PARAM_INT, 0, kLowest, kHighest, "0", "Reset value for RTCDR",
                     false, false, 0x10000049, zt::ParameterStorage::U32},
                    {"RTCDR_use_current_time", vuruvi::DOVI_PARAM_BOOL, 1, kLowest, kHighest, "1",
                     "Use current Unix/POSIX time for reset value for RTCDR. If true RTCDR_reset_value is ignored",
                     false, false, 0x1000004a, zt::ParameterStorage::Bool}};
    d.ports = {{"intr", &zt::makePort<Signal_93>},
               {"clock", &zt::makePort<ClockSignal_93>},
               {"devud", &zt::makePort<DEVud_93>},
               {"device", &zt::makePort<pv::Device>, 0, true},
               {"timer_callback", &zt::makePort<TimerCallback_93>, 0, true},
               {"timer_control", &zt::makePort<TimerControl_93>, 0, true}};
    d.children = {{"busslave", &busSlaveFactory, childFilterSettings(kType, "busslave"), childFilter(kType, "busslave")},
                  {"timer", &ClockTimerThread_ComponentFactoryClass_new, {}}};
    d.connections = {{"clock", "timer.clk_in"},
                     {"timer.timer_callback", "timer_callback"},
                     {"devud", "busslave.devud_s"},
                     {"busslave.device", "device"},
                     {"timer_control", "timer.timer_control"}};
    d.behaviours = &kBehaviours;
    return d;
}

const zt::ComponentDescriptor kDX220 = describe();

constexpr uint32_t ro = vuruvi::DOVI_REG_READ_ONLY, rw = vuruvi::DOVI_REG_READ_WRITE;
// The interrupt clear and the identification bytes stay out of the debugger's list.
const std::vector<DebugViewRow> kView = {
    {"RTCDR", 0x000, "Data Register", ro},          {"RTCMR", 0x004, "Match Register", rw},
    {"RTCLR", 0x008, "Load Register", rw},          {"RTCCR", 0x00C, "Control Register", rw},
    {"RTCIMSC", 0x010, "Interrupt Mask", rw},       {"RTCRIS", 0x014, "Raw interrupt status", ro},
    {"RTCMIS", 0x018, "Masked interrupt status", ro},
};

} // namespace

// Writes to the read-only rows are dropped silently, as at any offset the map leaves out.
const Row<Rtc> Rtc::kRegisters[10] = {
    Row<Rtc>(0x000, "RTCDR").ro().onRead(&Rtc::readCounter),
    Row<Rtc>(0x004, "RTCMR").onRead(&Rtc::readMatch).onWrite(&Rtc::writeMatch),
    Row<Rtc>(0x008, "RTCLR").onRead(&Rtc::readLoad).onWrite(&Rtc::writeLoad),
    Row<Rtc>(0x00C, "RTCCR").onRead(&Rtc::readControl).onWrite(&Rtc::writeControl),
    Row<Rtc>(0x010, "RTCIMSC").onRead(&Rtc::readMask).onWrite(&Rtc::writeMask),
    Row<Rtc>(0x014, "RTCRIS").ro().onRead(&Rtc::readRaw),
    Row<Rtc>(0x018, "RTCMIS").ro().onRead(&Rtc::readMasked),
    Row<Rtc>(0x01C, "RTCICR").raz().onWrite(&Rtc::writeInterruptClear),
    Row<Rtc>(0xFE0, "RTCPeriphID%u").channels(4, 4).ro().resets(kPeriphId).hidden(),
    Row<Rtc>(0xFF0, "RTCCorletID%u").channels(4, 4).ro().resets(kCorletId).hidden(),
};

Component__DX220_RTC::Component__DX220_RTC(const std::string& instanceName, zt::SimulationContext* context,
                                           const zt::Params& params)
    : zt::DescriptorComponent(kDX220, instanceName.c_str(), context, params),
      registers_(*this, kRegisters, {getHierarchicalName()}),
      access_(zt::registers::DeviceRegisters::of<Rtc, &Rtc::readRegister, &Rtc::writeRegister>(*this)),
      delegates_(zt::registers::DeviceRegisters::of<Rtc, &Rtc::readRegister, &Rtc::writeRegister>(*this)) {
    registers_.reset();
    access_.serve(*static_cast<pv::Device*>(internalPort("device")));
    static_cast<TimerCallback_93&>(*internalPort("timer_callback"))[proto::TimerCallback::signal].bind<&Rtc::tick>(
        this);
}

Component__DX220_RTC::~Component__DX220_RTC() = default;

TimerControl_93& Component__DX220_RTC::timer() { return *static_cast<TimerControl_93*>(internalPort("timer_control")); }

uint32_t Component__DX220_RTC::readRegister(uint32_t offset) {
    uint64_t value = 0;
    registers_.guardedRead(offset, 2, value, false);
    return static_cast<uint32_t>(value);
}

void Component__DX220_RTC::writeRegister(uint32_t offset, uint32_t value) {
    registers_.guardedWrite(offset, 2, value, false);
}

void Component__DX220_RTC::writeLoad(const RegisterAccess& a) {
    load_ = static_cast<uint32_t>(a.value);
    counter_ = load_;
}

// Once started the counter cannot be stopped, nor started a second time.
void Component__DX220_RTC::writeControl(const RegisterAccess& a) {
    if (!(a.value & 1) || started_)
        return;
    started_ = 1;
    timer()[proto::TimerControl::set](1);
}

void Component__DX220_RTC::writeMask(const RegisterAccess& a) {
    mask_ = a.value & 1;
    masked_ = raw_ & mask_;
    drive(masked_);
}

void Component__DX220_RTC::writeInterruptClear(const RegisterAccess& a) {
    if (!(a.value & 1))
        return;
    raw_ = 0;
    masked_ = 0;
    drive(false);
}

// The match is tested after the increment only: a match equal to the count when it is written
// raises nothing until the counter comes round to it again.
uint32_t Component__DX220_RTC::tick() {
    ++counter_;
    if (counter_ == match_) {
        raw_ = 1;
        masked_ = mask_;
        drive(mask_);
    }
    return 1;
}

void Component__DX220_RTC::drive(bool asserted) {
    auto& setValue = portAs<Signal_93>(*this, "intr")[proto::Signal::setValue];
    if (setValue.isBound())
        setValue(asserted ? zt::Signal::Set : zt::Signal::Clear);
}

// The host clock is read here only, so the count drifts from host time as simulated time does.
void Component__DX220_RTC::load() {
    if (boolParameter("RTCDR_use_current_time")) {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        counter_ = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
    } else {
        counter_ = static_cast<uint32_t>(intParameter("RTCDR_reset_value"));
    }
    match_ = load_ = started_ = mask_ = raw_ = masked_ = 0;
}

void Component__DX220_RTC::onReset() {
    load();
    timer()[proto::TimerControl::cancel]();
    masked_ = mask_ & raw_;
    drive(masked_);
}

void Component__DX220_RTC::describeRegisters(zt::DebugRegisterTables& tables) {
    describeDebugView(tables, kView, delegates_);
}

zt::ComponentFactory* DX220_RTC_ComponentFactoryClass_new() { return newGeneratedFactory<Rtc, kDX220>(); }

} // namespace Tovo4_RD_Halvard_NMS
