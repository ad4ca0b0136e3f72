#include "platform/socperiph/NonVolatileCounter.h"

#include "framework/component/BaseCheckpoint.h"
#include "framework/debug/DoviBase.h"
#include "framework/devud/BusSlave.h"
#include "platform/filters/FilterRows.h"
#include "platform/peripherals/DebugView.h"
#include "vuruvi/Dovi.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using Counter = Component__NonVolatileCounter;

constexpr const char* kType = "NonVolatileCounter";
constexpr IdentificationBytes kIdentification{0x04, {0xA9, 0xB0, 0x0B, 0x00}};
constexpr uint32_t kVlOffset = 0x000, kNonVlOffset = 0x004;
constexpr uint32_t kVlBound = 32, kNonVlBound = 224;

Counter& counter(zt::DescriptorComponent& c) { return static_cast<Counter&>(c); }

const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = [](zt::DescriptorComponent& c) { counter(c).onInit(); };
    b.terminate = [](zt::DescriptorComponent& c) { counter(c).onTerminate(); };
    b.debugRegisters = [](zt::DescriptorComponent& c, zt::DebugRegisterTables& t) { counter(c).describeRegisters(t); };
    return b;
}();

zt::ComponentFactory* busSlaveFactory() { return pv::createBusSlaveFactory(); }

zt::ComponentDescriptor describe() {
    using vuruvi::DOVI_PARAM_BOOL;
    using vuruvi::DOVI_PARAM_INT;
    using vuruvi::DOVI_PARAM_STRING;
    using zt::ParameterStorage;
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min(), kMax = std::numeric_limits<int64_t>::max();
    zt::ComponentDescriptor d;
    d.type = kType;
    d.description = "Trusted Non-Volatile Counter unit";
    d.properties = standardProperties({kType, d.description, "Peripheral"});
    d.parameters = {
        {"diagnostics", DOVI_PARAM_INT, 0, 0, 4, "0", "Diagnostics", false, true, 0x10000001, ParameterStorage::U32},
        {"rst_vl_fw_cnt", DOVI_PARAM_INT, 0, 0, 255, "0", "Value of VL_FW_CNT at reset", false, false, 0x100001B2,
         ParameterStorage::U32},
        {"rst_non_vl_fw_cnt", DOVI_PARAM_INT, 0, 0, 255, "0", "Value of NON_VL_FW_CNT at reset", false, false,
         0x100001B1, ParameterStorage::U32},
        {"version", DOVI_PARAM_STRING, 0, kMin, kMax, "r0",
         "Version of the model functionality. Valid values are r0 and r1.", false, false, 0x10000008,
         ParameterStorage::String},
        {"secure", DOVI_PARAM_BOOL, 1, kMin, kMax, "1", "Instantiate model as Secure (1) or NS (0)", false, false,
         0x100001C3, ParameterStorage::Bool},
    };
    d.ports = {{"devud_s", &zt::makePort<DEVud_93>}, {"device", &zt::makePort<pv::Device>, 0, true}};
    d.children = {{"pvbusslave", &busSlaveFactory, childFilterSettings(kType, "pvbusslave"),
                   childFilter(kType, "pvbusslave")}};
    d.connections = {{"devud_s", "pvbusslave.devud_s"}, {"pvbusslave.device", "device"}};
    d.behaviours = &kBehaviours;
    return d;
}

const zt::ComponentDescriptor kNonVolatileCounter = describe();

const std::vector<DebugViewRow> kView = {
    {"VL_FW_CNT", kVlOffset, "", vuruvi::DOVI_REG_READ_WRITE},
    {"NON_VL_FW_CNT", kNonVlOffset, "", vuruvi::DOVI_REG_READ_WRITE},
};

zt::registers::BusSlaveAccessRule accessRule(bool secure) {
    zt::registers::BusSlaveAccessRule rule;
    rule.nonSecure = secure ? zt::registers::NonSecureAccess::Refused : zt::registers::NonSecureAccess::Served;
    return rule;
}

// A write raises the counter to the written value, at most to the bound, and never lowers it:
// a start value above the bound stays where it is.
uint32_t advanced(uint32_t current, uint32_t value, uint32_t bound) { return std::max(current, std::min(value, bound)); }

} // namespace

class Component__NonVolatileCounter::Checkpoint : public cp::BaseCheckpoint {
public:
    Checkpoint(vuruvi::CAInterface* owner, Counter& counter) : cp::BaseCheckpoint(owner), counter_(counter) {}
    void serialize(cp::StreamInterface*, bool) override { counter_.serializeCounters(openStream("root")); }

private:
    Counter& counter_;
};

Component__NonVolatileCounter::Component__NonVolatileCounter(const std::string& instanceName,
                                                             zt::SimulationContext* context, const zt::Params& params)
    : zt::DescriptorComponent(kNonVolatileCounter, instanceName.c_str(), context, params),
      messages_(*this),
      access_(zt::registers::DeviceRegisters::of<Counter, &Counter::readRegister, &Counter::writeRegister>(*this),
              accessRule(boolParameter("secure"))),
      delegates_(zt::registers::DeviceRegisters::of<Counter, &Counter::readRegister, &Counter::writeRegister>(*this)) {
    messages_.setDiagnostics(intParameter("diagnostics"));
    access_.serve(*static_cast<pv::Device*>(internalPort("device")));
}

Component__NonVolatileCounter::~Component__NonVolatileCounter() = default;

uint32_t Component__NonVolatileCounter::readRegister(uint32_t offset) {
    messages_.traceRead(offset);
    uint32_t value = 0;
    if (offset == kVlOffset)
        return vlCount_;
    if (offset == kNonVlOffset)
        return nonVlCount_;
    if (kIdentification.read(offset, value))
        return value;
    messages_.invalidRead(offset);
    return 0;
}

void Component__NonVolatileCounter::writeRegister(uint32_t offset, uint32_t value) {
    messages_.traceWrite(offset, value);
    if (!supportIncrement_) {
        messages_.ignoredWrite(offset, value);
        return;
    }
    if (offset == kVlOffset)
        vlCount_ = advanced(vlCount_, value, kVlBound);
    else if (offset == kNonVlOffset)
        nonVlCount_ = advanced(nonVlCount_, value, kNonVlBound);
}

void Component__NonVolatileCounter::onInit() {
    if (!checkpoint_) {
        checkpoint_ = std::make_unique<Checkpoint>(dovi, *this);
        if (dovi)
            dovi->interfaceRegistry().RegisterInterface("CheckpointInterface0", 0, checkpoint_.get());
    }
    messages_.setDiagnostics(intParameter("diagnostics"));
    const std::string& version = stringParameter("version");
    supportIncrement_ = version == "r1";
    if (!supportIncrement_ && version != "r0")
        messagef(zt::kSeverityWarning,
                 "%s: parameter 'version' has not been initialised to a valid argument. Valid version arguments "
                 "include r0 and r1. Version %s supplied. Will default to r0.\n",
                 messages_.path().c_str(), version.c_str());
    vlCount_ = static_cast<uint32_t>(intParameter("rst_vl_fw_cnt"));
    nonVlCount_ = static_cast<uint32_t>(intParameter("rst_non_vl_fw_cnt"));
}

void Component__NonVolatileCounter::onTerminate() {
    if (checkpoint_ && dovi)
        dovi->interfaceRegistry().UnregisterInterface("CheckpointInterface0");
    checkpoint_.reset();
}

void Component__NonVolatileCounter::serializeCounters(cp::SerializationInterface* s) {
    s->start_object("registers");
    s->field("support_increment", &supportIncrement_);
    s->field("vl_fw_cnt", &vlCount_);
    s->field("non_vl_fw_cnt", &nonVlCount_);
    s->end_object("registers");
}

void Component__NonVolatileCounter::describeRegisters(zt::DebugRegisterTables& tables) {
    describeDebugView(tables, kView, delegates_);
}

zt::ComponentFactory* NonVolatileCounter_ComponentFactoryClass_new() {
    return newGeneratedFactory<Component__NonVolatileCounter, kNonVolatileCounter>();
}

} // namespace Tovo4_RD_Halvard_NMS
