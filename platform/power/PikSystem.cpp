#include "platform/power/PikSystem.h"

#include "components/ppu/PChannelListener.h"
#include "components/ppu/PPUv1.h"
#include "framework/component/Component.h"
#include "framework/debug/DoviBase.h"
#include "framework/devud/BusDecoder.h"
#include "framework/devud/BusSlave.h"
#include "platform/peripherals/DebugView.h"
#include "platform/power/DesignerIdentity.h"
#include "platform/power/PowerRegisterReports.h"
#include "vuruvi/Dovi.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using zt::registers::Row;
using Pik = Component__PIK_System_Pellix;
using Kind = ParameterFilterEntry::Kind;

constexpr const char* kType = "PIK_System_Pellix";
constexpr uint32_t kForceStatus = 0xA00, kForceSet = 0xA04, kForceClear = 0xA08, kResetDelay = 0xB0C,
                   kPikConfig = 0xFC0, kPartNumber = 0x0B8;
constexpr uint32_t kResetDelayValue = 24, kPikConfigValue = 0x00210005;
constexpr int64_t kLowest = std::numeric_limits<int64_t>::min(), kHighest = std::numeric_limits<int64_t>::max();

Pik& block(zt::DescriptorComponent& c) { return static_cast<Pik&>(c); }

const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = [](zt::DescriptorComponent& c) { block(c).onInit(); };
    b.reset = [](zt::DescriptorComponent& c, int32_t level) { block(c).onReset(level); };
    b.configure = [](zt::DescriptorComponent& c, const zt::Params&) { block(c).onConfigure(); };
    b.initPlacement = zt::Placement::OwnRoutine;
    b.resetPlacement = zt::Placement::OwnRoutine;
    b.debugRegisters = [](zt::DescriptorComponent& c, zt::DebugRegisterTables& t) { block(c).describeRegisters(t); };
    return b;
}();

// The units' parameters the block fixes (the logic's value, the SRAM's) or binds to its own
// ppu_revision, with the definitions their filters publish in their place.
struct UnitSetting {
    const char* name;
    uint32_t id;
    uint32_t type;
    int64_t minimum, maximum;
    const char* defaultText;
    const char* description;
    const char* logic; // null: bound to ppu_revision
    const char* sram;
};
constexpr uint32_t I = vuruvi::DOVI_PARAM_INT, B = vuruvi::DOVI_PARAM_BOOL, S = vuruvi::DOVI_PARAM_STRING;
const UnitSetting kUnitSettings[] = {
    {"device_channels", 0xE7, I, 0, 8, "0", "Number of device channels (0: P-Channel, 1-8: Q-Channels)", "0", "1"},
    {"mem_ret", 0xEE, I, 0, 2, "0",
     "Memory Retention (0: not supported, 1: static mode only, 2: both dynamic & static mode)", "0", "0"},
    {"logic_ret", 0xEC, I, 0, 2, "0",
     "Logic Retention (0: not supported, 1: static mode only, 2: both dynamic & static mode)", "0", "0"},
    {"full_ret", 0xEA, I, 0, 2, "0",
     "Full Retention (0: not supported, 1: static mode only, 2: both dynamic & static mode)", "0", "0"},
    {"mem_off", 0xED, I, 0, 2, "0", "Memory Off (0: not supported, 1: static mode only, 2: both dynamic & static mode)",
     "0", "0"},
    {"func_ret", 0xEB, I, 0, 2, "0",
     "Functional Retention (0: not supported, 1: static only, 2: both dynamic & static mode)", "0", "1"},
    {"dynamic_off", 0xCD, B, kLowest, kHighest, "false", "Dynamic Off", "0", "0"},
    {"dynamic_on", 0xE8, B, kLowest, kHighest, "false", "Dynamic On", "1", "1"},
    {"dynamic_warm_reset", 0xE9, B, kLowest, kHighest, "false", "Dynamic Warm Reset", "0", "0"},
    {"use_active_signal", 0xF0, B, kLowest, kHighest, "false", "Use device-active signal", "0", "0"},
    {"num_opmode_cfg", 0xEF, I, 0, 15, "0", "Number of operating modes", "4", "4"},
    {"revision", 0x46, S, kLowest, kHighest, "r1p1", "Revision", nullptr, nullptr},
};

ParameterFilterRow unitFilterRow(const char* child, bool sram) {
    ParameterFilterRow row{kType, child, {}};
    for (const UnitSetting& s : kUnitSettings) {
        const vuruvi::DoviParameterInfo_t definition{0x10000000 | s.id, s.name, s.type, s.description, 0,
                                                     s.minimum, s.maximum, 0, s.defaultText};
        const char* fixed = sram ? s.sram : s.logic;
        row.entries.push_back({s.name, fixed ? Kind::Fixed : Kind::Bound, definition, fixed ? fixed : "ppu_revision"});
    }
    return row;
}

const ParameterFilterRow kSlaveFilterRow{
    kType,
    "pvbusslave",
    {{"size", Kind::Fixed,
      vuruvi::DoviParameterInfo_t{0x1000001D, "size", vuruvi::DOVI_PARAM_INT,
                                  "Addressable range of device (0 means 2^64)", 0, kLowest, kHighest, 0, "0"},
      "65536"}}};

std::vector<zt::ChildSetting> settingsOf(const ParameterFilterRow& row) {
    std::vector<zt::ChildSetting> settings;
    for (const ParameterFilterEntry& e : row.entries)
        settings.push_back(e.kind == Kind::Fixed ? zt::ChildSetting{e.name, e.source, nullptr}
                                                 : zt::ChildSetting{e.name, nullptr, e.source});
    return settings;
}

zt::ComponentFactory* busDecoderFactory() { return pv::createBusDecoderFactory(); }
zt::ComponentFactory* busSlaveFactory() { return pv::createBusSlaveFactory(); }
zt::ComponentFactory* unitFactory() { return new PPUv1NS::PPUv1ComponentFactory<PPUv1NS::PPUv1BaseRegisters>(); }
zt::ComponentFactory* listenerFactory() { return new PChannelListener_Component::PChannelListenerFactory(); }

zt::ComponentDescriptor describe() {
    static const ParameterFilterRow logicRow = unitFilterRow("ppu_sys_logic", false);
    static const ParameterFilterRow sramRow = unitFilterRow("ppu_sys_sram", true);
    static const ParameterFilter logicFilter(logicRow), sramFilter(sramRow), slaveFilter(kSlaveFilterRow);
    zt::ComponentDescriptor d;
    d.type = kType;
    d.description = "Pellix System Power Control";
    d.properties = standardProperties({kType, d.description, "Peripheral"});
    d.parameters = {
        {"diagnostics", vuruvi::DOVI_PARAM_INT, 0, 0, 4, "0", "Diagnostics", false, true, 0x10000001,
         zt::ParameterStorage::S32},
        {"ppu_revision", vuruvi::DOVI_PARAM_STRING, 0, kLowest, kHighest, "r1p1", "Revision", false, true, 0x100000CA,
         zt::ParameterStorage::String},
    };
    // Nothing inside is connected to the two extra reset inputs.
    d.ports = {{"reset_in", &zt::makePort<Signal_93>},
               {"j2_warm_reset", &zt::makePort<Signal_93>},
               {"trusted_watchdog_reset", &zt::makePort<Signal_93>},
               {"devud_s", &zt::makePort<DEVud_93>},
               {"sys_powerdown", &zt::makePort<Signal_93>},
               {"device", &zt::makePort<pv::Device>, 0, true}};
    d.children = {{"busdecoder", &busDecoderFactory, {}},
                  {"pvbusslave", &busSlaveFactory, settingsOf(kSlaveFilterRow), &slaveFilter},
                  {"ppu_sys_logic", &unitFactory, settingsOf(logicRow), &logicFilter},
                  {"ppu_sys_sram", &unitFactory, settingsOf(sramRow), &sramFilter},
                  {"syslogic_pchannel_listener", &listenerFactory, {}},
                  {"syssram_pchannel_listener", &listenerFactory, {}}};
    // The units' pages are mapped after the whole window, so they take precedence there.
    d.connections = {{"devud_s", "busdecoder.devud_s"},
                     {"busdecoder", "pvbusslave.devud_s", zt::ConnectionKind::Range, 0x0000, 0xFFFF},
                     {"pvbusslave.device", "device"},
                     {"busdecoder", "ppu_sys_logic.devud_s", zt::ConnectionKind::Range, 0x1000, 0x1FFF},
                     {"busdecoder", "ppu_sys_sram.devud_s", zt::ConnectionKind::Range, 0x5000, 0x5FFF},
                     {"ppu_sys_logic.powerdown", "sys_powerdown"},
                     {"ppu_sys_logic.devpactive", "syslogic_pchannel_listener.dev_pchannel_s"},
                     {"ppu_sys_sram.devpactive", "syssram_pchannel_listener.dev_pchannel_s"}};
    d.behaviours = &kBehaviours;
    return d;
}

const zt::ComponentDescriptor kDescriptor = describe();

const uint64_t kPid4To7[] = {power::pid4(4), 0, 0, 0};
const uint64_t kPid0To3[] = {kPartNumber & 0xFF, power::pid1(kPartNumber), power::pid2(), 0};
const uint64_t kCid[] = {0x0D, 0xF0, 0x05, 0xB1};

} // namespace

// The clocks keep their values in the clock bank; the identification words are constants.
#define CLOCK(offset, name) Row<Pik>(offset, name).onRead(&Pik::readClock).onWrite(&Pik::writeClock)
const Row<Pik> Pik::kRegisters[26] = {
    CLOCK(0x800, "PPUCLK_CTRL"),
    CLOCK(0x804, "PPUCLK_DIV1"),
    CLOCK(0x820, "TESSALCLK_CTRL"),
    CLOCK(0x824, "TESSALCLK_DIV1"),
    CLOCK(0x830, "TCU%uCLK_CTRL").channels(4, 8, 1),
    CLOCK(0x834, "TCU%uCLK_DIV1").channels(4, 8, 1),
    CLOCK(0x850, "GICCLK_CTRL"),
    CLOCK(0x854, "GICCLK_DIV1"),
    CLOCK(0x860, "PCLKSCP_CTRL"),
    CLOCK(0x864, "PCLKSCP_DIV1"),
    CLOCK(0x870, "SYSPERCLK_CTRL"),
    CLOCK(0x874, "SYSPERCLK_DIV1"),
    CLOCK(0x880, "MEMVARCLK_CTRL"),
    CLOCK(0x884, "MEMVARCLK_DIV1"),
    CLOCK(0x890, "SYSPCLKDBG_CTRL"),
    CLOCK(0x894, "SYSPCLKDBG_DIV1"),
    CLOCK(0x8A0, "UARTCLK_CTRL"),
    CLOCK(0x8A4, "UARTCLK_DIV1"),
    Row<Pik>(kForceStatus, "CLKFORCE_STATUS").onRead(&Pik::readClock).onWrite(&Pik::ignoreWrite),
    Row<Pik>(kForceSet, "CLKFORCE_SET").raz().onWrite(&Pik::writeClock),
    Row<Pik>(kForceClear, "CLKFORCE_CLR").raz().onWrite(&Pik::writeClock),
    Row<Pik>(kResetDelay, "SYSTOP_RST_DLY").mask(0x1F),
    Row<Pik>(kPikConfig, "PIK_CONFIG").mask(0),
    Row<Pik>(0xFD0, "PID%u").channels(4, 4, 4).ro().resets(kPid4To7),
    Row<Pik>(0xFE0, "PID%u").channels(4, 4).ro().resets(kPid0To3),
    Row<Pik>(0xFF0, "CID%u").channels(4, 4).ro().resets(kCid),
};
#undef CLOCK

namespace {

// The debugger's view: every register of the map in map order.
const std::vector<DebugViewRow> kView = [] {
    std::vector<DebugViewRow> rows;
    for (const power::ClockMember& m : power::clockMembers(power::ClockBlock::System))
        rows.push_back({m.name, m.offset, "", vuruvi::DOVI_REG_READ_WRITE});
    std::sort(rows.begin(), rows.end(), [](const DebugViewRow& a, const DebugViewRow& b) { return a.offset < b.offset; });
    const std::pair<const char*, uint32_t> others[] = {
        {"CLKFORCE_STATUS", kForceStatus}, {"CLKFORCE_SET", kForceSet}, {"CLKFORCE_CLR", kForceClear},
        {"SYSTOP_RST_DLY", kResetDelay},   {"PIK_CONFIG", kPikConfig},  {"PID4", 0xFD0},
        {"PID5", 0xFD4},                   {"PID6", 0xFD8},             {"PID7", 0xFDC},
        {"PID0", 0xFE0},                   {"PID1", 0xFE4},             {"PID2", 0xFE8},
        {"PID3", 0xFEC},                   {"CID0", 0xFF0},             {"CID1", 0xFF4},
        {"CID2", 0xFF8},                   {"CID3", 0xFFC},
    };
    for (const auto& [name, offset] : others)
        rows.push_back({name, offset, "", vuruvi::DOVI_REG_READ_WRITE});
    return rows;
}();

} // namespace

Pik::Component__PIK_System_Pellix(const std::string& instanceName, zt::SimulationContext* context,
                                  const zt::Params& params)
    : PikBlock(kDescriptor, instanceName, context, params, power::ClockBlock::System, kRegisters, false, kView) {}

Pik::~Component__PIK_System_Pellix() = default;

void Pik::resetValues() {
    registers_.at(kResetDelay) = kResetDelayValue;
    registers_.at(kPikConfig) = kPikConfigValue;
}

// Released, the reset lets the system logic power up again.
void Pik::released() {
    auto& powerdown = portAs<Signal_93>(*this, "sys_powerdown")[proto::Signal::setValue];
    if (powerdown.isBound())
        powerdown(zt::Signal::Clear);
}

zt::ComponentFactory* PIK_System_Pellix_ComponentFactoryClass_new() { return newGeneratedFactory<Pik, kDescriptor>(); }

} // namespace Tovo4_RD_Halvard_NMS
