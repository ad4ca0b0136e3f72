#include "platform/socperiph/KestleSocSor.h"

#include "framework/devud/BusMapper.h"
#include "framework/devud/BusSlave.h"
#include "platform/filters/FilterRows.h"
#include "platform/peripherals/DebugView.h"
#include "vuruvi/Dovi.h"

#include <cstdio>
#include <limits>
#include <vector>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using Sor = Component__Kestle_SoC_SOR;

constexpr const char* kType = "Kestle_SoC_SOR";
constexpr IdentificationBytes kIdentification{0x04, {0xAB, 0xB0, 0x0B, 0x00}};
constexpr uint32_t kSecDaylen = 0x000, kGpr0 = 0x004, kGpr1 = 0x008;

Sor& sor(zt::DescriptorComponent& c) { return static_cast<Sor&>(c); }

const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.reset = [](zt::DescriptorComponent& c, int32_t) { sor(c).resetRegisters(); };
    b.debugRegisters = [](zt::DescriptorComponent& c, zt::DebugRegisterTables& t) { sor(c).describeRegisters(t); };
    return b;
}();

zt::ComponentFactory* busSlaveFactory() { return pv::createBusSlaveFactory(); }
zt::ComponentFactory* mapperFactory() { return pv::createDEVudMapperFactory(); }

zt::ComponentDescriptor describe() {
    using vuruvi::DOVI_PARAM_INT;
    using zt::ParameterStorage;
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min(), kMax = std::numeric_limits<int64_t>::max();
    zt::ComponentDescriptor d;
    d.type = kType;
    d.description = "System Override Registers unit";
    d.properties = standardProperties({kType, d.description, "Peripheral"});
    d.parameters = {
        {"diagnostics", DOVI_PARAM_INT, 0, 0, 4, "0", "Diagnostics", false, true, 0x10000001, ParameterStorage::U32},
        {"gpr0", DOVI_PARAM_INT, 0, kMin, kMax, "0", "General Purpose Register 0", false, true, 0x10000174,
         ParameterStorage::S64},
        {"gpr1", DOVI_PARAM_INT, 0, kMin, kMax, "0", "General Purpose Register 1", false, true, 0x10000175,
         ParameterStorage::S64},
    };
    d.ports = {{"devud_s", &zt::makePort<DEVud_93>},
               {"daylen0_devud_s", &zt::makePort<DEVud_93>},
               {"daylen1_devud_s", &zt::makePort<DEVud_93>},
               {"daylen_devud_m", &zt::makePort<DEVud_93>},
               {"device", &zt::makePort<pv::Device>, 0, true},
               {"mapper_control0", &zt::makePort<DEVudMapperControl_93>, 0, true},
               {"mapper_control1", &zt::makePort<DEVudMapperControl_93>, 0, true}};
    d.children = {{"pvbusslave", &busSlaveFactory, childFilterSettings(kType, "pvbusslave"),
                   childFilter(kType, "pvbusslave")},
                  {"daylen0_override", &mapperFactory, {}},
                  {"daylen1_override", &mapperFactory, {}}};
    d.connections = {{"devud_s", "pvbusslave.devud_s"},
                     {"pvbusslave.device", "device"},
                     {"daylen0_devud_s", "daylen0_override.devud_s"},
                     {"daylen0_override.control", "mapper_control0"},
                     {"daylen0_override.devud_m[0]", "daylen_devud_m"},
                     {"daylen1_devud_s", "daylen1_override.devud_s"},
                     {"daylen1_override.control", "mapper_control1"},
                     {"daylen1_override.devud_m[0]", "daylen_devud_m"}};
    d.behaviours = &kBehaviours;
    return d;
}

const zt::ComponentDescriptor kSor = describe();

constexpr uint32_t ro = vuruvi::DOVI_REG_READ_ONLY, rw = vuruvi::DOVI_REG_READ_WRITE;
const std::vector<DebugViewRow> kView = {
    {"SEC_DAYLEN", kSecDaylen, "", rw}, {"GPR_0", kGpr0, "", rw},   {"GPR_1", kGpr1, "", rw},
    {"PID4", 0xFD0, "", ro},            {"PID0", 0xFE0, "", ro},    {"PID1", 0xFE4, "", ro},
    {"PID2", 0xFE8, "", ro},            {"PID3", 0xFEC, "", ro},    {"COMPID0", 0xFF0, "", ro},
    {"COMPID1", 0xFF4, "", ro},         {"COMPID2", 0xFF8, "", ro}, {"COMPID3", 0xFFC, "", ro},
};

} // namespace

Component__Kestle_SoC_SOR::Component__Kestle_SoC_SOR(const std::string& instanceName, zt::SimulationContext* context,
                                                     const zt::Params& params)
    : zt::DescriptorComponent(kSor, instanceName.c_str(), context, params),
      messages_(*this),
      access_(zt::registers::DeviceRegisters::of<Sor, &Sor::readRegister, &Sor::writeRegister>(*this)),
      delegates_(zt::registers::DeviceRegisters::of<Sor, &Sor::readRegister, &Sor::writeRegister>(*this)) {
    messages_.setDiagnostics(intParameter("diagnostics"));
    resetRegisters();
    access_.serve(*static_cast<pv::Device*>(internalPort("device")));
    (*static_cast<DEVudMapperControl_93*>(internalPort("mapper_control0")))[proto::DEVudMapperControl::remap].bind(
        this, [](void* self, pv::RemapRequest& r) { return static_cast<Sor*>(self)->remapDaylen(0, r); });
    (*static_cast<DEVudMapperControl_93*>(internalPort("mapper_control1")))[proto::DEVudMapperControl::remap].bind(
        this, [](void* self, pv::RemapRequest& r) { return static_cast<Sor*>(self)->remapDaylen(1, r); });
}

Component__Kestle_SoC_SOR::~Component__Kestle_SoC_SOR() = default;

// A reset clears SEC_DAYLEN: the decisions taken under the old value go with it.
void Component__Kestle_SoC_SOR::resetRegisters() {
    secDaylen_ = 0;
    gpr_[0] = static_cast<uint32_t>(intParameter("gpr0"));
    gpr_[1] = static_cast<uint32_t>(intParameter("gpr1"));
    revoke();
}

void Component__Kestle_SoC_SOR::revoke() { decisions_.revokeDecisions(); }

uint32_t Component__Kestle_SoC_SOR::readRegister(uint32_t offset) {
    const std::string& path = messages_.path();
    if (messages_.diagnostics() != 0)
        messagef(zt::kSeverityInfo, "%s: read from %x\n", path.c_str(), offset);
    uint32_t value = 0;
    switch (offset) {
    case kSecDaylen: return secDaylen_;
    case kGpr0: return gpr_[0];
    case kGpr1: return gpr_[1];
    default: break;
    }
    if (kIdentification.read(offset, value))
        return value;
    messagef(zt::kSeverityInfo, "%s: read from invalid address %03x: RAZ \n", path.c_str(), offset);
    return 0;
}

void Component__Kestle_SoC_SOR::writeRegister(uint32_t offset, uint32_t value) {
    const std::string& path = messages_.path();
    if (messages_.diagnostics() != 0)
        messagef(zt::kSeverityInfo, "%s: write of %x to %x\n", path.c_str(), value, offset);
    switch (offset) {
    case kSecDaylen:
        secDaylen_ = value;
        revoke();
        return;
    case kGpr0: gpr_[0] = value; return;
    case kGpr1: gpr_[1] = value; return;
    default: messagef(zt::kSeverityWarning, "%s: write of %x to %x ignored\n", path.c_str(), value, offset);
    }
}

uint32_t Component__Kestle_SoC_SOR::remapDaylen(uint32_t index, pv::RemapRequest& request) {
    request.addDecisionGroup(&decisions_);
    const bool force = (secDaylen_ >> index) & 1;
    if (force) {
        pv::TransactionAttributes& a = request.liveAttributes ? *request.liveAttributes : request.attributes;
        a.attributes &= ~pv::TransactionAttributes::kNonSecure;
    }
    if (messages_.diagnostics() != 0) {
        std::printf("Soc_SOR DAYLEN%u Security Override: %s\n", index,
                    force ? "bit set --> force to Secure" : "bit clear --> do nothing");
        std::fflush(stdout);
    }
    return 0;
}

void Component__Kestle_SoC_SOR::describeRegisters(zt::DebugRegisterTables& tables) {
    describeDebugView(tables, kView, delegates_);
}

zt::ComponentFactory* Kestle_SoC_SOR_ComponentFactoryClass_new() {
    return newGeneratedFactory<Component__Kestle_SoC_SOR, kSor>();
}

} // namespace Tovo4_RD_Halvard_NMS
