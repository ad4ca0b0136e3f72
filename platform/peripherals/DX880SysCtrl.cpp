#include "platform/peripherals/DX880SysCtrl.h"

#include "framework/component/Banner.h"
#include "framework/devud/BusSlave.h"
#include "framework/timing/ClockDivider.h"
#include "platform/filters/FilterRows.h"
#include "platform/peripherals/DebugView.h"
#include "vuruvi/Dovi.h"

#include <limits>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using zt::registers::Row;
using SysCtrl = Component__DX880_SysCtrl;

constexpr const char* kType = "DX880_SysCtrl";
constexpr uint32_t kControl = 0x000, kInterruptModeControl = 0x008, kInterruptModeStatus = 0x00C,
                   kCrystalControl = 0x010, kClockEnableStatus = 0x02C, kSystemId = 0xEE0;
constexpr uint32_t kTimerClocks = 4;
constexpr uint32_t kRemapClearBit = 1u << 8, kRemapStatusBit = 1u << 9, kModeStatusBits = 0x78;
constexpr uint64_t kPeriphId[] = {0x80, 0x68, 0x05, 0x00};
constexpr uint64_t kCorletId[] = {0x0D, 0xF0, 0x05, 0xB1};

SysCtrl& sysctrl(zt::DescriptorComponent& c) { return static_cast<SysCtrl&>(c); }

const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = [](zt::DescriptorComponent& c) { sysctrl(c).onInit(); };
    b.reset = [](zt::DescriptorComponent& c, int32_t) { sysctrl(c).onReset(); };
    b.resetPlacement = zt::Placement::AfterWalk;
    b.debugRegisters = [](zt::DescriptorComponent& c, zt::DebugRegisterTables& t) {
        sysctrl(c).describeRegisters(t);
    };
    return b;
}();

zt::ComponentFactory* busSlaveFactory() { return pv::createBusSlaveFactory(); }

constexpr int64_t kLowest = std::numeric_limits<int64_t>::min();
constexpr int64_t kHighest = std::numeric_limits<int64_t>::max();

zt::ComponentDescriptor describe() {
    zt::ComponentDescriptor d;
    d.type = kType;
    d.description = "Vyx System Controller(DX880). Only the timer clock selection, the remap signals and the "
                    "system identification are fully implemented.";
    PropertyValues properties{kType, d.description, "SystemIP"};
    properties.version = keepText(zt::versionText());
    d.properties = standardProperties(properties);
    d.parameters = {
        {"sysid", vuruvi::DOVI_PARAM_INT, 0, kLowest, kHighest, "0x00000000", "System Identification Register.", false,
         false, 0x1000004D, zt::ParameterStorage::U32},
        {"use_s8", vuruvi::DOVI_PARAM_BOOL, 0, kLowest, kHighest, "false", "Use Switch 8 (S1-S4)", false, false,
         0x1000004E, zt::ParameterStorage::Bool},
    };
    d.ports = {{"devud", &zt::makePort<DEVud_93>},
               {"clk_in", &zt::makePort<ClockSignal_93>},
               {"ref_clk_in", &zt::makePort<ClockSignal_93>},
               {"npor", &zt::makePort<Signal_93>},
               {"sys_id", &zt::makePort<ValueState_93>},
               {"sys_stat", &zt::makePort<ValueState_93>},
               {"wd_en", &zt::makePort<Signal_93>},
               {"sys_mode", &zt::makePort<ValueState_93>},
               {"remap_stat", &zt::makePort<StateSignal_93>},
               {"timer_clk_en", &zt::makePort<ClockRateControl_93>, kTimerClocks},
               {"remap_clear", &zt::makePort<StateSignal_93>},
               {"wd_clk_en", &zt::makePort<Signal_93>},
               {"hclkdivsel", &zt::makePort<ValueState_93>},
               {"sleep_mode", &zt::makePort<Signal_93>},
               {"pll_en", &zt::makePort<Signal_93>},
               {"device", &zt::makePort<pv::Device>, 0, true}};
    d.children = {{"busslave", &busSlaveFactory, childFilterSettings(kType, "busslave"), childFilter(kType, "busslave")},
                  {"clkdiv_clk0", &zt::createClockDividerFactory, {}},
                  {"clkdiv_clk1", &zt::createClockDividerFactory, {}},
                  {"clkdiv_clk2", &zt::createClockDividerFactory, {}},
                  {"clkdiv_clk3", &zt::createClockDividerFactory, {}}};
    d.connections = {{"devud", "busslave.devud_s"},
                     {"busslave.device", "device"},
                     {"ref_clk_in", "clkdiv_clk0.clk_in"},
                     {"ref_clk_in", "clkdiv_clk1.clk_in"},
                     {"ref_clk_in", "clkdiv_clk2.clk_in"},
                     {"ref_clk_in", "clkdiv_clk3.clk_in"}};
    d.behaviours = &kBehaviours;
    return d;
}

const zt::ComponentDescriptor kDX880 = describe();

constexpr uint32_t ro = vuruvi::DOVI_REG_READ_ONLY, rw = vuruvi::DOVI_REG_READ_WRITE,
                   wo = vuruvi::DOVI_REG_WRITE_ONLY;
const std::vector<DebugViewRow> kView = {
    {"SCCTRL", 0x000, "System Control (RW)", rw},
    {"SCSYSSTAT", 0x004, "System Status (RW)", rw},
    {"SCIMCTRL", 0x008, "Interrupt Mode Control (RW)", rw, 8},
    {"SCIMSTAT", 0x00C, "Interrupt Mode Status (RW)", rw, 8},
    {"SCXTALCTRL", 0x010, "Crystal Control (RW)", rw},
    {"SCPLLCTRL", 0x014, "PLL Control (RW)", rw},
    {"SCPLLFCTRL", 0x018, "PLL Frequency Control (RW)", rw},
    {"SCPERCTRL0", 0x01C, "Peripheral Control (RW)", rw},
    {"SCPERCTRL1", 0x020, "Peripheral Control (RW)", rw},
    {"SCPEREN", 0x024, "Peripheral Clock Enable (WO)", wo},
    {"SCPERDIS", 0x028, "Peripheral Clock Disable (WO)", wo},
    {"SCPERCLKEN", 0x02C, "Peripheral Clock Enable Status (RO)", ro},
    {"SCPERSTAT", 0x030, "Peripheral Clock Status (RO)", ro},
    {"SCSysID0", 0xEE0, "System Identification 0 (RO)", ro, 8},
    {"SCSysID1", 0xEE4, "System Identification 1 (RO)", ro, 8},
    {"SCSysID2", 0xEE8, "System Identification 2 (RO)", ro, 8},
    {"SCSysID3", 0xEEC, "System Identification 3 (RO)", ro, 8},
    {"SCITCR", 0xF00, "Integration Test Control (RW)", rw, 8},
    {"SCITIR0", 0xF04, "Integration Test Input 0 (RW)", rw, 16},
    {"SCITIR1", 0xF08, "Integration Test Input 1 (RW)", rw},
    {"SCITOR", 0xF0C, "Integration Test Output (RW)", rw, 16},
    {"SCCNTCTRL", 0xF10, "Counter Test Control (RW)", rw, 8},
    {"SCCNTDATA", 0xF14, "Counter Data (RW)", rw},
    {"SCCNTSTEP", 0xF18, "Counter Step (WO)", wo},
    {"SCPeriphID0", 0xFE0, "Peripheral Identification 0(RO)", ro, 8},
    {"SCPeriphID1", 0xFE4, "Peripheral Identification 1(RO)", ro, 8},
    {"SCPeriphID2", 0xFE8, "Peripheral Identification 2(RO)", ro, 8},
    {"SCPeriphID3", 0xFEC, "Peripheral Identification 3(RO)", ro, 8},
    {"SCCorletID0", 0xFF0, "Corlet Identification 0(RO)", ro, 8},
    {"SCCorletID1", 0xFF4, "Corlet Identification 1(RO)", ro, 8},
    {"SCCorletID2", 0xFF8, "Corlet Identification 2(RO)", ro, 8},
    {"SCCorletID3", 0xFFC, "Corlet Identification 3(RO)", ro, 8},
};

} // namespace

// The integration and counter test registers have no function: they read 0 and ignore writes
// like any offset the table does not name.
const Row<SysCtrl> SysCtrl::kRegisters[16] = {
    Row<SysCtrl>(kControl, "SCCTRL").onWrite(&SysCtrl::writeControl),
    Row<SysCtrl>(0x004, "SCSYSSTAT"),
    Row<SysCtrl>(kInterruptModeControl, "SCIMCTRL"),
    Row<SysCtrl>(kInterruptModeStatus, "SCIMSTAT").onWrite(&SysCtrl::writeInterruptModeStatus),
    Row<SysCtrl>(kCrystalControl, "SCXTALCTRL"),
    Row<SysCtrl>(0x014, "SCPLLCTRL"),
    Row<SysCtrl>(0x018, "SCPLLFCTRL"),
    Row<SysCtrl>(0x01C, "SCPERCTRL0"),
    Row<SysCtrl>(0x020, "SCPERCTRL1"),
    Row<SysCtrl>(0x024, "SCPEREN").ro().raz(),
    Row<SysCtrl>(0x028, "SCPERDIS").ro().raz(),
    Row<SysCtrl>(kClockEnableStatus, "SCPERCLKEN").ro().reset(0xFFFFFFFF),
    Row<SysCtrl>(0x030, "SCPERSTAT").ro(),
    Row<SysCtrl>(kSystemId, "SCSysID%u").channels(4, 4).onWrite(&SysCtrl::writeSystemId),
    Row<SysCtrl>(0xFE0, "SCPeriphID%u").channels(4, 4).ro().resets(kPeriphId),
    Row<SysCtrl>(0xFF0, "SCCorletID%u").channels(4, 4).ro().resets(kCorletId),
};

Component__DX880_SysCtrl::Component__DX880_SysCtrl(const std::string& instanceName, zt::SimulationContext* context,
                                                   const zt::Params& params)
    : zt::DescriptorComponent(kDX880, instanceName.c_str(), context, params),
      registers_(*this, kRegisters, {getHierarchicalName()}),
      access_(zt::registers::DeviceRegisters::of<SysCtrl, &SysCtrl::readRegister, &SysCtrl::writeRegister>(*this)),
      delegates_(zt::registers::DeviceRegisters::of<SysCtrl, &SysCtrl::readRegister, &SysCtrl::writeRegister>(*this)) {
    registers_.reset();
    registers_.at(kControl) = 0;
    access_.serve(*static_cast<pv::Device*>(internalPort("device")));
    auto& remap = portAs<StateSignal_93>(*this, "remap_stat");
    remap[proto::StateSignal::setValue].bind<&SysCtrl::setRemapStatus>(this);
    remap[proto::StateSignal::getValue].bind<&SysCtrl::remapStatus>(this);
}

Component__DX880_SysCtrl::~Component__DX880_SysCtrl() = default;

uint32_t Component__DX880_SysCtrl::readRegister(uint32_t offset) {
    uint64_t value = 0;
    registers_.guardedRead(offset, 2, value, false);
    return static_cast<uint32_t>(value);
}

void Component__DX880_SysCtrl::writeRegister(uint32_t offset, uint32_t value) {
    registers_.guardedWrite(offset, 2, value, false);
}

void Component__DX880_SysCtrl::writeInterruptModeStatus(const RegisterAccess& a) {
    registers_.at(kInterruptModeStatus) = a.value != 0 ? 1 : 0;
}

// Identification bits can be set by software but never cleared.
void Component__DX880_SysCtrl::writeSystemId(const RegisterAccess& a) {
    registers_.at(a.offset) = a.previous | (a.written & 0xFF);
}

void Component__DX880_SysCtrl::applyControl() {
    uint64_t& control = registers_.at(kControl);
    for (uint32_t k = kTimerClocks; k-- > 0;) {
        auto* port = static_cast<ClockRateControl_93*>(lookupPortElement("timer_clk_en", int32_t(k)));
        if (!port || !(*port)[proto::ClockRateControl::set].isBound())
            continue;
        if ((control >> (16 + 2 * k)) & 1)
            (*port)[proto::ClockRateControl::set](1, 1);
        else if ((control >> (15 + 2 * k)) & 1)
            (*port)[proto::ClockRateControl::set](1, 35);
        else
            (*port)[proto::ClockRateControl::set](32768, referenceFrequency_);
    }
    if (control & kRemapClearBit) {
        driveRemapClear(zt::Signal::Set);
        control &= ~uint64_t(kRemapStatusBit);
    } else {
        control |= kRemapStatusBit;
    }
    if (control & kModeStatusBits)
        control |= modeStatusBits_;
}

void Component__DX880_SysCtrl::driveRemapClear(zt::Signal::State state) {
    auto& setValue = portAs<StateSignal_93>(*this, "remap_clear")[proto::StateSignal::setValue];
    if (setValue.isBound())
        setValue(state);
}

void Component__DX880_SysCtrl::setRemapStatus(zt::Signal::State state) {
    if (state == zt::Signal::Set && heldRemapStatus_ != 0)
        heldRemapStatus_ = 0;
}

zt::Signal::State Component__DX880_SysCtrl::remapStatus() {
    return heldRemapStatus_ == 0 ? zt::Signal::Clear : zt::Signal::Set;
}

void Component__DX880_SysCtrl::onInit() {
    for (uint32_t offset = kCrystalControl; offset <= 0x020; offset += 4)
        registers_.at(offset) = 0;
    registers_.at(kInterruptModeStatus) = 0;
    heldRemapStatus_ = 1;
    modeStatusBits_ = 0x20;
    referenceFrequency_ = 35000000;
}

// Runs after the children's reset; the status, crystal, PLL and peripheral control registers
// keep their values over it.
void Component__DX880_SysCtrl::onReset() {
    registers_.at(kControl) = 0x9;
    registers_.at(kInterruptModeControl) = 0;
    registers_.at(kClockEnableStatus) = 0xFFFFFFFF;
    const uint32_t sysid = static_cast<uint32_t>(intParameter("sysid"));
    for (uint32_t i = 0; i < 4; ++i) {
        registers_.at(kSystemId + 4 * i) = (sysid >> (8 * i)) & 0xFF;
        registers_.at(0xFE0 + 4 * i) = kPeriphId[i];
        registers_.at(0xFF0 + 4 * i) = kCorletId[i];
    }
    if (boolParameter("use_s8"))
        driveRemapClear(zt::Signal::Clear);
    referenceFrequency_ = 35000000;
    applyControl();
}

void Component__DX880_SysCtrl::describeRegisters(zt::DebugRegisterTables& tables) {
    describeDebugView(tables, kView, delegates_);
}

zt::ComponentFactory* DX880_SysCtrl_ComponentFactoryClass_new() {
    return newGeneratedFactory<Component__DX880_SysCtrl, kDX880>();
}

} // namespace Tovo4_RD_Halvard_NMS
