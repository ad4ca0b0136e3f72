#include "components/counter/MemoryMappedGenericWatchdog.h"

#include "components/counter/WindowFilter.h"
#include "framework/component/Component.h"
#include "framework/devud/BusSlave.h"
#include "vuruvi/DoviParameterInfo.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using pv::Tx_Result;
using CI = proto::CounterInterface;
using D = proto::PVDevice;

constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
constexpr char kType[] = "MemoryMappedGenericWatchdog";
constexpr uint32_t kCtrl = 0x000, kOffsetLo = 0x008, kOffsetHi = 0x00C, kCompareLo = 0x010, kCompareHi = 0x014,
                   kIdent = 0xFCC;

Component__MemoryMappedGenericWatchdog& watchdog(zt::DescriptorComponent& c) {
    return static_cast<Component__MemoryMappedGenericWatchdog&>(c);
}

std::string hex(uint64_t value) {
    char text[20];
    std::snprintf(text, sizeof text, "%" PRIx64, value);
    return text;
}

uint32_t accessBytes(const pv::TransactionPayload& payload) {
    return payload.width_log2 < 0 ? 0 : 1u << payload.width_log2;
}

// 0 for 1 byte, 1 for 2, 2 for 4, 3 for 8.
int32_t sizeCode(const pv::TransactionPayload& payload) { return payload.width_log2; }

zt::ComponentFactory* busSlaveFactory() { return pv::createBusSlaveFactory(); }

const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = [](zt::DescriptorComponent& c) { watchdog(c).onInit(); };
    b.initPlacement = zt::Placement::AfterWalk;
    b.reset = [](zt::DescriptorComponent& c, int32_t) { watchdog(c).resetWatchdog(); };
    b.resetPlacement = zt::Placement::AfterWalk;
    return b;
}();

zt::ComponentDescriptor describe() {
    using zt::ParameterStorage;
    zt::ComponentDescriptor d;
    d.type = kType;
    d.description = "Vyx Generic Watchdog";
    PropertyValues properties{kType, d.description};
    properties.componentType = "Peripheral";
    d.properties = standardProperties(properties);
    d.parameters = {
        {"NONSECURE", vuruvi::DOVI_PARAM_BOOL, 0, kMin64, kMax64, "false", "Non-Secure", false, false, 0x10000098,
         ParameterStorage::Bool},
        {"product_id", vuruvi::DOVI_PARAM_INT, 0, kMin64, kMax64, "0x0", "Product Identifier", false, false,
         0x100000A6, ParameterStorage::U8},
        {"diagnostics", vuruvi::DOVI_PARAM_INT, 0, 0, 4, "0", "Diagnostics", false, false, 0x10000001,
         ParameterStorage::U32},
        {"arch_version", vuruvi::DOVI_PARAM_INT, 0, 0, 1, "0", "Architecture version. Available 0 and 1", false,
         false, 0x100000A7, ParameterStorage::U8},
    };
    d.ports = {{"ctl_devud_s", &zt::makePort<DEVud_93>},
               {"ref_devud_s", &zt::makePort<DEVud_93>},
               {"WS0", &zt::makePort<Signal_93>},
               {"WS1", &zt::makePort<Signal_93>},
               {"reset_in", &zt::makePort<Signal_93>},
               {"cntvalueb", &zt::makePort<CounterInterface_93>},
               {"ctl_device", &zt::makePort<PVDevice_93>, 0, true},
               {"ref_device", &zt::makePort<PVDevice_93>, 0, true}};
    d.children = {{"busctlbase", &busSlaveFactory, windowSettings(), windowFilter(kType, "busctlbase")},
                  {"busrefbase", &busSlaveFactory, windowSettings(), windowFilter(kType, "busrefbase")}};
    d.connections = {{"ctl_devud_s", "busctlbase.devud_s"},
                     {"busctlbase.device", "ctl_device"},
                     {"ref_devud_s", "busrefbase.devud_s"},
                     {"busrefbase.device", "ref_device"}};
    d.behaviours = &kBehaviours;
    return d;
}

const zt::ComponentDescriptor kMemoryMappedGenericWatchdog = describe();

} // namespace

Component__MemoryMappedGenericWatchdog::Component__MemoryMappedGenericWatchdog(const std::string& instanceName,
                                                                               zt::SimulationContext* context,
                                                                               const zt::Params& params)
    : zt::DescriptorComponent(kMemoryMappedGenericWatchdog, instanceName.c_str(), context, params) {
    diagnostics_ = static_cast<uint32_t>(intParameter("diagnostics"));
    archVersion_ = static_cast<uint32_t>(intParameter("arch_version")) & 0xFF;
    productId_ = static_cast<uint32_t>(intParameter("product_id")) & 0xFF;
    auto& control = *static_cast<PVDevice_93*>(internalPort("ctl_device"));
    control[D::read].bind<&Component__MemoryMappedGenericWatchdog::read<false>>(this);
    control[D::write].bind<&Component__MemoryMappedGenericWatchdog::write<false>>(this);
    control[D::debugRead].bind<&Component__MemoryMappedGenericWatchdog::read<false>>(this);
    control[D::debugWrite].bind<&Component__MemoryMappedGenericWatchdog::write<false>>(this);
    auto& refreshPort = *static_cast<PVDevice_93*>(internalPort("ref_device"));
    refreshPort[D::read].bind<&Component__MemoryMappedGenericWatchdog::read<true>>(this);
    refreshPort[D::write].bind<&Component__MemoryMappedGenericWatchdog::write<true>>(this);
    refreshPort[D::debugRead].bind<&Component__MemoryMappedGenericWatchdog::read<true>>(this);
    refreshPort[D::debugWrite].bind<&Component__MemoryMappedGenericWatchdog::write<true>>(this);
    counter_ = &portAs<CounterInterface_93>(*this, "cntvalueb");
    (*counter_)[CI::signalUpdate].bind<&Component__MemoryMappedGenericWatchdog::signalUpdate>(this);
    (*counter_)[CI::setEnabled].bind<&Component__MemoryMappedGenericWatchdog::setEnabled>(this);
    (*counter_)[CI::eventUpdate].bind<&Component__MemoryMappedGenericWatchdog::eventUpdate>(this);
    portAs<Signal_93>(*this, "reset_in")[proto::Signal::setValue]
        .bind<&Component__MemoryMappedGenericWatchdog::onResetIn>(this);
}

Component__MemoryMappedGenericWatchdog::~Component__MemoryMappedGenericWatchdog() = default;

// --- Life cycle ---

void Component__MemoryMappedGenericWatchdog::onInit() {
    secure_ = !boolParameter("NONSECURE");
    if (diagnostics_ != 0)
        report(1, getName() + ": device is configured " + (secure_ ? "Secure" : "Non-Secure"));
}

void Component__MemoryMappedGenericWatchdog::resetWatchdog() {
    ctrl_ = 0;
    offsetLo_ = 0;
    offsetHi_ = 0;
    compareLo_ = 0;
    compareHi_ = 0;
    drive("WS0", zt::Signal::Clear);
    drive("WS1", zt::Signal::Clear);
}

void Component__MemoryMappedGenericWatchdog::onResetIn(zt::Signal::State state) {
    if (state == zt::Signal::Set)
        resetWatchdog();
}

// --- Ports ---

uint64_t Component__MemoryMappedGenericWatchdog::count() {
    auto& getCount = (*counter_)[CI::getCounterValue];
    return getCount.reachesBehaviour() ? getCount() : 0;
}

void Component__MemoryMappedGenericWatchdog::request(uint64_t at) {
    auto& requestSignal = (*counter_)[CI::requestSignalUpdate];
    if (requestSignal.reachesBehaviour())
        requestSignal(at);
}

// Outputs are driven only where something listens.
void Component__MemoryMappedGenericWatchdog::drive(const char* port, zt::Signal::State state) {
    auto& line = portAs<Signal_93>(*this, port)[proto::Signal::setValue];
    if (line.reachesBehaviour())
        line(state);
}

void Component__MemoryMappedGenericWatchdog::setCompare(uint64_t value) {
    compareLo_ = static_cast<uint32_t>(value);
    compareHi_ = static_cast<uint32_t>(value >> 32);
}

// --- Stages ---

void Component__MemoryMappedGenericWatchdog::refresh() {
    ctrl_ &= ~uint32_t(6);
    drive("WS0", zt::Signal::Clear);
    drive("WS1", zt::Signal::Clear);
    setCompare(count() + offset());
    // Last: the counter module may call signalUpdate before it returns.
    request(compare());
}

void Component__MemoryMappedGenericWatchdog::disable() {
    ctrl_ &= ~uint32_t(6);
    drive("WS0", zt::Signal::Clear);
    drive("WS1", zt::Signal::Clear);
}

void Component__MemoryMappedGenericWatchdog::signalUpdate() {
    if (diagnostics_ != 0)
        warn(std::string(": CounterInterface::signalUpdate() invoked: watchdog is ") +
             (enabled() ? "enabled" : "disabled"));
    if (!enabled() || count() < compare())
        return;
    if (!(ctrl_ & 2)) {
        drive("WS0", zt::Signal::Set);
        ctrl_ |= 2;
        setCompare(count() + offset());
        request(compare());
    } else {
        drive("WS1", zt::Signal::Set);
        ctrl_ |= 4;
    }
}

void Component__MemoryMappedGenericWatchdog::setEnabled(bool enabled) {
    if (diagnostics_ != 0)
        warn(": CounterInterface::setEnabled(" + std::to_string(enabled ? 1 : 0) + ") has been invoked");
}

void Component__MemoryMappedGenericWatchdog::eventUpdate() {
    if (diagnostics_ != 0)
        warn(std::string(": CounterInterface::eventUpdate() unexpectedly invoked: watchdog is ") +
             (enabled() ? "enabled" : "disabled"));
}

// --- Registers ---

bool Component__MemoryMappedGenericWatchdog::identification(uint32_t offset, uint32_t pidr0, uint64_t& value) const {
    switch (offset) {
    case kIdent: value = productId_ << 24 | archVersion_ << 16 | 0x42D; return true;
    case 0xFD0: value = 0x04; return true;
    case 0xFE0: value = pidr0; return true;
    case 0xFE4: value = 0xD0; return true;
    case 0xFE8: value = 0x2A; return true;
    case 0xFEC: value = 0x00; return true;
    case 0xFF0: value = 0x0D; return true;
    case 0xFF4: value = 0xF0; return true;
    case 0xFF8: value = 0x05; return true;
    case 0xFFC: value = 0xB1; return true;
    default: return false;
    }
}

uint64_t Component__MemoryMappedGenericWatchdog::controlRegister(uint32_t offset, bool wide) {
    uint64_t value = 0;
    switch (offset) {
    case kCtrl: return ctrl_;
    case kOffsetLo: return offsetLo_;
    case kOffsetHi:
        if (archVersion_ == 1)
            return offsetHi_;
        warn(" : Address 0x" + hex(offset) + " is reserved in architecture version " + std::to_string(archVersion_));
        return 0;
    // An 8-byte read of the compare value returns both of its words.
    case kCompareLo: return wide ? compare() : compareLo_;
    case kCompareHi: return compareHi_;
    default:
        if (identification(offset, 0xB1, value))
            return value;
        warn(": Control Frame access(read) error: Invalid address 0x" + hex(offset));
        return 0;
    }
}

uint64_t Component__MemoryMappedGenericWatchdog::refreshRegister(uint32_t offset) {
    uint64_t value = 0;
    if (offset == 0x000)
        return 0;
    if (identification(offset, 0xB0, value))
        return value;
    warn(": Refresh Frame access(read) error: Invalid address 0x" + hex(offset));
    return 0;
}

void Component__MemoryMappedGenericWatchdog::writeControl(uint32_t offset, uint32_t bytes, uint64_t data) {
    const auto low = static_cast<uint32_t>(data);
    switch (offset) {
    case kCtrl:
        ctrl_ = low;
        if (low & 1)
            refresh();
        else
            disable();
        return;
    case kOffsetLo:
        offsetLo_ = low;
        refresh();
        return;
    case kOffsetHi:
        if (archVersion_ != 1) {
            warn(" : Address 0x" + hex(offset) + " is reserved in architecture version " +
                 std::to_string(archVersion_));
            return;
        }
        offsetHi_ = low & 0xFFFF;
        refresh();
        return;
    case kCompareLo:
        compareLo_ = low;
        if (bytes == 8)
            compareHi_ = static_cast<uint32_t>(data >> 32);
        if (enabled())
            request(compare());
        return;
    case kCompareHi:
        compareHi_ = low;
        if (enabled())
            request(compare());
        return;
    default: return;
    }
}

bool Component__MemoryMappedGenericWatchdog::admit(bool refreshFrame, bool isWrite, const pv::Transaction& tx,
                                                   uint64_t data, Tx_Result& status) {
    const uint32_t bytes = accessBytes(*tx.payload);
    const auto offset = static_cast<uint32_t>(tx.address & 0xFFF);
    if (diagnostics_ != 0) {
        std::string text = std::string(refreshFrame ? ": Refresh Frame" : ": Control Frame") +
                           (isWrite ? " write" : " read") + " at offset 0x" + hex(offset) +
                           ", width=" + std::to_string(sizeCode(*tx.payload));
        if (isWrite)
            text += ", data=0x" + hex(data);
        warn(text);
    }
    status = Tx_Result::OK;
    if (secure_ && tx.attributes && tx.attributes->has(pv::TransactionAttributes::kNonSecure))
        return false;
    bool served;
    if (!isWrite)
        served = (bytes == 1 || bytes == 2 || bytes == 4 || bytes == 8) && offset % bytes == 0;
    else if (refreshFrame)
        served = bytes == 4 && offset % 4 == 0;
    else
        served = (bytes == 4 || bytes == 8) && offset % bytes == 0;
    if (!served) {
        if (diagnostics_ != 0)
            report(0, "==> generating Abort");
        status = Tx_Result::SLVERR;
    }
    return served;
}

template <bool Refresh>
Tx_Result Component__MemoryMappedGenericWatchdog::read(pv::ReadTransaction tx) {
    Tx_Result status;
    if (!admit(Refresh, false, tx, 0, status)) {
        if (status == Tx_Result::OK)
            std::memset(tx.payload->data, 0, accessBytes(*tx.payload));
        return status;
    }
    const auto offset = static_cast<uint32_t>(tx.address & 0xFFC);
    const bool wide = accessBytes(*tx.payload) == 8;
    const uint64_t value = Refresh ? refreshRegister(offset) : controlRegister(offset, wide);
    if (wide)
        return tx.setReturnData64(value);
    return tx.setReturnData32(static_cast<uint32_t>(value));
}

template <bool Refresh>
Tx_Result Component__MemoryMappedGenericWatchdog::write(pv::WriteTransaction tx) {
    uint64_t data = 0;
    std::memcpy(&data, tx.payload->data, std::min<uint32_t>(accessBytes(*tx.payload), 8));
    Tx_Result status;
    if (!admit(Refresh, true, tx, data, status))
        return status;
    const auto offset = static_cast<uint32_t>(tx.address & 0xFFF);
    if (!Refresh) {
        writeControl(offset, accessBytes(*tx.payload), data);
    } else if (offset == 0x000) {
        refresh();
    } else {
        warn(": Refresh Frame access(write) error: invalid address 0x" + hex(offset));
    }
    return Tx_Result::OK;
}

zt::ComponentFactory* MemoryMappedGenericWatchdog_ComponentFactoryClass_new() {
    return newGeneratedFactory<Component__MemoryMappedGenericWatchdog, kMemoryMappedGenericWatchdog>();
}

} // namespace Tovo4_RD_Halvard_NMS
