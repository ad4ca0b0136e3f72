#include "platform/power/PikDebug.h"

#include "framework/component/Component.h"
#include "framework/debug/DoviBase.h"
#include "framework/devud/BusDecoder.h"
#include "framework/devud/BusSlave.h"
#include "platform/peripherals/DebugView.h"
#include "platform/power/DesignerIdentity.h"
#include "platform/power/PowerPolicyUnit.h"
#include "platform/power/PowerRegisterReports.h"
#include "vuruvi/Dovi.h"

#include <cstdio>
#include <iterator>
#include <limits>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using zt::registers::Row;
using Pik = Component__PIK_Debug;
using Kind = ParameterFilterEntry::Kind;

constexpr const char* kType = "PIK_Debug";
constexpr uint32_t kPikConfig = 0xFC0, kPartNumber = 0x0B8;
constexpr uint32_t kPikConfigValue = 0x00300001;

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

// What the block fixes on its power policy unit (written in this order), and the revision it
// passes on; the unit's filter hides each of them, with the unit's own definition.
struct UnitSetting {
    const char* parameter;
    const char* value; // null: bound to the block's ppu_revision
};
const UnitSetting kUnitSettings[] = {
    {"device_channels", "1"}, {"mem_ret", "0"},     {"logic_ret", "0"},          {"full_ret", "0"},
    {"mem_off", "0"},         {"func_ret", "0"},    {"dynamic_off", "0"},        {"dynamic_on", "0"},
    {"dynamic_warm_reset", "0"}, {"use_active_signal", "0"}, {"revision", nullptr},
};

ParameterFilterRow unitFilterRow() {
    ParameterFilterRow row{kType, "ppu_debug_top", {}};
    for (const UnitSetting& s : kUnitSettings) {
        for (const zt::ParameterRow& p : powerPolicyUnitParameters()) {
            if (std::string(p.name) != s.parameter)
                continue;
            const vuruvi::DoviParameterInfo_t definition{p.id,           p.name,        p.type,
                                                         p.description,  p.runTime,     p.minimum,
                                                         p.maximum,      p.defaultValue, p.defaultText};
            row.entries.push_back({s.parameter, s.value ? Kind::Fixed : Kind::Bound, definition,
                                   s.value ? s.value : "ppu_revision"});
        }
    }
    return row;
}

const ParameterFilterRow kSlaveFilterRow{
    kType,
    "pvbusslave",
    {{"size", Kind::Fixed,
      vuruvi::DoviParameterInfo_t{0x1000001D, "size", vuruvi::DOVI_PARAM_INT,
                                  "Addressable range of device (0 means 2^64)", 0,
                                  std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), 0, "0"},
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

zt::ComponentDescriptor describe() {
    static const ParameterFilterRow unitRow = unitFilterRow();
    static const ParameterFilter unitFilter(unitRow);
    static const ParameterFilter slaveFilter(kSlaveFilterRow);
    zt::ComponentDescriptor d;
    d.type = kType;
    d.description = "Tovo Debug Power Integration Kit";
    d.properties = standardProperties({kType, d.description, "Peripheral"});
    d.parameters = {
        {"diagnostics", vuruvi::DOVI_PARAM_INT, 0, 0, 4, "0", "Diagnostics", false, false, 0x10000001,
         zt::ParameterStorage::U32},
        {"ppu_revision", vuruvi::DOVI_PARAM_STRING, 0, std::numeric_limits<int64_t>::min(),
         std::numeric_limits<int64_t>::max(), "r0p0", "Revision", false, true, 0x100000CA,
         zt::ParameterStorage::String},
    };
    d.ports = {{"reset_in", &zt::makePort<Signal_93>},
               {"devud_s", &zt::makePort<DEVud_93>},
               {"device", &zt::makePort<pv::Device>, 0, true}};
    d.children = {{"busdecoder", &busDecoderFactory, {}},
                  {"pvbusslave", &busSlaveFactory, settingsOf(kSlaveFilterRow), &slaveFilter},
                  {"ppu_debug_top", &PowerPolicyUnit_ComponentFactoryClass_new, settingsOf(unitRow), &unitFilter}};
    // The unit's page is mapped after the whole window, so it takes precedence there.
    d.connections = {{"devud_s", "busdecoder.devud_s"},
                     {"busdecoder", "pvbusslave.devud_s", zt::ConnectionKind::Range, 0x0000, 0xFFFF},
                     {"pvbusslave.device", "device"},
                     {"busdecoder", "ppu_debug_top.devud_s", zt::ConnectionKind::Range, 0x1000, 0x1FFF}};
    d.behaviours = &kBehaviours;
    return d;
}

const zt::ComponentDescriptor kDescriptor = describe();

} // namespace

// Every register is a slot; the reset writes the identification values. The clock registers
// keep their values in the clock bank.
const Row<Pik> Pik::kRegisters[14] = {
    Row<Pik>(0x000, "DEBUG_CTRL").mask(0x7),
    Row<Pik>(0x004, "DEBUG_STATUS").ro(),
    Row<Pik>(0x010, "APP_DAP_TARGET_ID").ro(),
    Row<Pik>(0x014, "SCP_DAP_TARGET_ID").ro(),
    Row<Pik>(0x018, "DAP_INSTANCE_ID").ro(),
    Row<Pik>(0x810, "TRACECLK_CTRL").onRead(&Pik::readClock).onWrite(&Pik::writeClock),
    Row<Pik>(0x814, "TRACECLK_DIV1").onRead(&Pik::readClock).onWrite(&Pik::writeClock),
    Row<Pik>(0x820, "PCLKDBG_CTRL").onRead(&Pik::readClock).onWrite(&Pik::writeClock),
    Row<Pik>(0x830, "ATCLKDBG_CTRL").onRead(&Pik::readClock).onWrite(&Pik::writeClock),
    Row<Pik>(0x834, "ATCLKDBG_DIV1").onRead(&Pik::readClock).onWrite(&Pik::writeClock),
    Row<Pik>(kPikConfig, "PIK_CONFIG").ro(),
    Row<Pik>(0xFD0, "PID%u").channels(4, 4, 4).ro(),
    Row<Pik>(0xFE0, "PID%u").channels(4, 4).ro(),
    Row<Pik>(0xFF0, "ID%u").channels(4, 4).ro(),
};

namespace {

const std::vector<DebugViewRow> kView = [] {
    const char* names[] = {"DEBUG_CTRL",    "DEBUG_STATUS",  "APP_DAP_TARGET_ID", "SCP_DAP_TARGET_ID",
                           "DAP_INSTANCE_ID", "TRACECLK_CTRL", "TRACECLK_DIV1",   "PCLKDBG_CTRL",
                           "ATCLKDBG_CTRL", "ATCLKDBG_DIV1", "PIK_CONFIG",        "PID4",
                           "PID5",          "PID6",          "PID7",              "PID0",
                           "PID1",          "PID2",          "PID3",              "ID0",
                           "ID1",           "ID2",           "ID3"};
    const uint32_t offsets[] = {0x000, 0x004, 0x010, 0x014, 0x018, 0x810, 0x814, 0x820, 0x830, 0x834, 0xFC0, 0xFD0,
                                0xFD4, 0xFD8, 0xFDC, 0xFE0, 0xFE4, 0xFE8, 0xFEC, 0xFF0, 0xFF4, 0xFF8, 0xFFC};
    std::vector<DebugViewRow> rows;
    for (size_t i = 0; i < std::size(names); ++i)
        rows.push_back({names[i], offsets[i], "", vuruvi::DOVI_REG_READ_WRITE});
    return rows;
}();

// The identification words the reset writes, from 0xFD0 on (PID4 to PID7, PID0 to PID3, ID0 to ID3).
const uint32_t kIdentification[] = {power::pid4(4), 0, 0, 0, kPartNumber & 0xFF, power::pid1(kPartNumber),
                                    power::pid2(), 0, 0x0D, 0xF0, 0x05, 0xB1};

} // namespace

Pik::Component__PIK_Debug(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params)
    : PikBlock(kDescriptor, instanceName, context, params, power::ClockBlock::Debug, kRegisters, true, kView) {}

Pik::~Component__PIK_Debug() = default;

void Pik::resetValues() {
    for (uint32_t offset : {0x000u, 0x004u, 0x010u, 0x014u, 0x018u})
        registers_.at(offset) = 0;
    registers_.at(kPikConfig) = kPikConfigValue;
    for (size_t i = 0; i < std::size(kIdentification); ++i)
        registers_.at(0xFD0 + 4 * static_cast<uint32_t>(i)) = kIdentification[i];
}

// Releasing the reset does nothing more: the unit's reset_in is not connected.
void Pik::released() {}

zt::ComponentFactory* PIK_Debug_ComponentFactoryClass_new() { return newGeneratedFactory<Pik, kDescriptor>(); }

} // namespace Tovo4_RD_Halvard_NMS
