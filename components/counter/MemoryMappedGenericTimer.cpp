#include "components/counter/MemoryMappedGenericTimer.h"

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
constexpr char kType[] = "MemoryMappedGenericTimer";
constexpr uint32_t kFrames = 8;

Component__MemoryMappedGenericTimer& timer(zt::DescriptorComponent& c) {
    return static_cast<Component__MemoryMappedGenericTimer&>(c);
}

std::string hex(uint64_t value) {
    char text[20];
    std::snprintf(text, sizeof text, "%" PRIx64, value);
    return text;
}

uint32_t accessBytes(const pv::TransactionPayload& payload) {
    return payload.width_log2 < 0 ? 0 : 1u << payload.width_log2;
}

bool nonSecure(const pv::Transaction& tx) { return tx.attributes && tx.attributes->has(pv::TransactionAttributes::kNonSecure); }

// A read returns the register cut to the access width from its least significant end; bytes
// past the register read as 0 (a gated access of any width answers 0).
Tx_Result answer(pv::ReadTransaction tx, uint64_t value) {
    const uint32_t bytes = accessBytes(*tx.payload);
    std::memset(tx.payload->data, 0, bytes);
    std::memcpy(tx.payload->data, &value, std::min<uint32_t>(bytes, sizeof value));
    return Tx_Result::OK;
}

uint64_t dataOf(const pv::WriteTransaction& tx) {
    uint64_t data = 0;
    std::memcpy(&data, tx.payload->data, std::min<uint32_t>(accessBytes(*tx.payload), 8));
    return data;
}

// Every child is a 4 KiB bus window with its size fixed by the timer: one filter row per
// child, the child's name the only difference.
const char* childName(uint32_t index) {
    static const char* const names[17] = {"busctlbase", "busbase0",  "busbase1",  "busbase2",  "busbase3",
                                          "busbase4",   "busbase5",  "busbase6",  "busbase7",  "busbase8",
                                          "busbase9",   "busbase10", "busbase11", "busbase12", "busbase13",
                                          "busbase14",  "busbase15"};
    return names[index];
}

zt::ComponentFactory* busSlaveFactory() { return pv::createBusSlaveFactory(); }

const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = [](zt::DescriptorComponent& c) { timer(c).onInit(); };
    b.initPlacement = zt::Placement::AfterWalk;
    b.reset = [](zt::DescriptorComponent& c, int32_t) { timer(c).resetFrames(); };
    b.resetPlacement = zt::Placement::AfterWalk;
    return b;
}();

zt::ComponentDescriptor describe() {
    using zt::ParameterStorage;
    zt::ComponentDescriptor d;
    d.type = kType;
    d.description = "Vyx Generic Timer";
    PropertyValues properties{kType, d.description};
    properties.componentType = "Peripheral";
    d.properties = standardProperties(properties);
    d.parameters = {
        {"diagnostics", vuruvi::DOVI_PARAM_INT, 0, 0, 4, "0", "Diagnostics", false, false, 0x10000001,
         ParameterStorage::U32},
        {"num_timers", vuruvi::DOVI_PARAM_INT, 1, 1, 8, "1", "Number of timer frames", false, false, 0x1000009A,
         ParameterStorage::U32},
        {"frame_security", vuruvi::DOVI_PARAM_STRING, 0, kMin64, kMax64, "",
         "Hard-wired/configurable security for frames (N/S/X, one character per timer frame)", false, false,
         0x10000099, ParameterStorage::String},
        {"cntel0acr_implemented", vuruvi::DOVI_PARAM_INT, 0, 0, 255, "0",
         "A bit-field of 8 bits, where bit {n} enables CNTEL0ACR for timer frame {n}", false, false, 0x1000009D,
         ParameterStorage::U8},
        {"bypass_ctlbase", vuruvi::DOVI_PARAM_BOOL, 0, kMin64, kMax64, "false",
         "Bypass CNTBase Access Control. Enable if only timer frame feature is required without CNTBase access "
         "control",
         false, false, 0x1000009E, ParameterStorage::Bool},
    };
    d.ports = {{"devud_ctlbase_s", &zt::makePort<DEVud_93>},
               {"devud_el0base_s", &zt::makePort<DEVud_93>, kFrames},
               {"devud_base_s", &zt::makePort<DEVud_93>, kFrames},
               {"cntpsirq", &zt::makePort<Signal_93>, kFrames},
               {"timer_reset", &zt::makePort<Signal_93>},
               {"cntvalueb", &zt::makePort<CounterInterface_93>},
               {"ctl_device", &zt::makePort<PVDevice_93>, 0, true}};
    for (uint32_t n = 0; n < kFrames; ++n)
        d.ports.push_back({keepText("base_device" + std::to_string(n)), &zt::makePort<PVDevice_93>, 0, true});
    for (uint32_t n = 0; n < kFrames; ++n)
        d.ports.push_back({keepText("el0_device" + std::to_string(n)), &zt::makePort<PVDevice_93>, 0, true});
    for (uint32_t i = 0; i < 17; ++i)
        d.children.push_back({childName(i), &busSlaveFactory, windowSettings(), windowFilter(kType, childName(i))});
    d.connections.push_back({"devud_ctlbase_s", "busctlbase.devud_s"});
    d.connections.push_back({"busctlbase.device", "ctl_device"});
    for (uint32_t n = 0; n < kFrames; ++n) {
        const std::string full = childName(1 + n);
        const std::string el0 = childName(1 + kFrames + n);
        d.connections.push_back({keepText("devud_base_s[" + std::to_string(n) + "]"), keepText(full + ".devud_s")});
        d.connections.push_back({keepText(full + ".device"), keepText("base_device" + std::to_string(n))});
        d.connections.push_back({keepText("devud_el0base_s[" + std::to_string(n) + "]"), keepText(el0 + ".devud_s")});
        d.connections.push_back({keepText(el0 + ".device"), keepText("el0_device" + std::to_string(n))});
    }
    d.behaviours = &kBehaviours;
    return d;
}

const zt::ComponentDescriptor kMemoryMappedGenericTimer = describe();

} // namespace

FrameSecurity parseFrameSecurity(const std::string& text, uint32_t frames) {
    FrameSecurity s;
    if (text.empty()) {
        s.writable = frames >= 32 ? ~0u : (1u << frames) - 1;
        return s;
    }
    // One bit per frame in a 32-bit mask.
    const size_t end = std::min<size_t>({text.size(), frames, 32});
    for (size_t n = 0; n < end; ++n) {
        switch (text[n]) {
        case 'N': s.forced |= 1u << n; break;
        case 'S': break;
        case 'X': s.writable |= 1u << n; break;
        default:
            if (!s.bad)
                s.bad = text[n];
        }
    }
    return s;
}

// --- Construction ---

Component__MemoryMappedGenericTimer::Component__MemoryMappedGenericTimer(const std::string& instanceName,
                                                                         zt::SimulationContext* context,
                                                                         const zt::Params& params)
    : zt::DescriptorComponent(kMemoryMappedGenericTimer, instanceName.c_str(), context, params),
      diagnostics_(static_cast<uint32_t>(intParameter("diagnostics"))) {
    const std::string full = getHierarchicalName();
    const size_t dot = full.find('.');
    path_ = dot == std::string::npos ? full : full.substr(dot + 1);

    auto& control = *static_cast<PVDevice_93*>(internalPort("ctl_device"));
    control[D::read].bind<&Component__MemoryMappedGenericTimer::controlRead>(this);
    control[D::write].bind<&Component__MemoryMappedGenericTimer::controlWrite>(this);
    control[D::debugRead].bind<&Component__MemoryMappedGenericTimer::controlRead>(this);
    control[D::debugWrite].bind<&Component__MemoryMappedGenericTimer::controlWrite>(this);
    bindFrame<0, false>();
    bindFrame<1, false>();
    bindFrame<2, false>();
    bindFrame<3, false>();
    bindFrame<4, false>();
    bindFrame<5, false>();
    bindFrame<6, false>();
    bindFrame<7, false>();
    bindFrame<0, true>();
    bindFrame<1, true>();
    bindFrame<2, true>();
    bindFrame<3, true>();
    bindFrame<4, true>();
    bindFrame<5, true>();
    bindFrame<6, true>();
    bindFrame<7, true>();

    for (uint32_t n = 0; n < kFrames; ++n)
        irq_[n] = static_cast<Signal_93*>(lookupPort("cntpsirq[" + std::to_string(n) + "]"));
    counter_ = &portAs<CounterInterface_93>(*this, "cntvalueb");
    auto& counter = *counter_;
    counter[CI::signalUpdate].bind<&Component__MemoryMappedGenericTimer::signalUpdate>(this);
    counter[CI::setEnabled].bind<&Component__MemoryMappedGenericTimer::setEnabled>(this);
    counter[CI::eventUpdate].bind<&Component__MemoryMappedGenericTimer::eventUpdate>(this);
    portAs<Signal_93>(*this, "timer_reset")[proto::Signal::setValue]
        .bind<&Component__MemoryMappedGenericTimer::onTimerReset>(this);
}

Component__MemoryMappedGenericTimer::~Component__MemoryMappedGenericTimer() = default;

template <uint32_t N, bool El0>
void Component__MemoryMappedGenericTimer::bindFrame() {
    auto& port = *static_cast<PVDevice_93*>(internalPort((El0 ? "el0_device" : "base_device") + std::to_string(N)));
    port[D::read].bind<&Component__MemoryMappedGenericTimer::frameRead<N, El0>>(this);
    port[D::write].bind<&Component__MemoryMappedGenericTimer::frameWrite<N, El0>>(this);
    port[D::debugRead].bind<&Component__MemoryMappedGenericTimer::frameRead<N, El0>>(this);
    port[D::debugWrite].bind<&Component__MemoryMappedGenericTimer::frameWrite<N, El0>>(this);
}

template <uint32_t N, bool El0>
Tx_Result Component__MemoryMappedGenericTimer::frameRead(pv::ReadTransaction tx) {
    return readFrame(N, El0, tx);
}

template <uint32_t N, bool El0>
Tx_Result Component__MemoryMappedGenericTimer::frameWrite(pv::WriteTransaction tx) {
    return writeFrame(N, El0, tx);
}

// --- Ports ---

bool Component__MemoryMappedGenericTimer::irqConnected(uint32_t n) {
    return irq(n)[proto::Signal::setValue].reachesBehaviour();
}

void Component__MemoryMappedGenericTimer::drive(uint32_t n, zt::Signal::State state) {
    if (irqConnected(n))
        irq(n)[proto::Signal::setValue](state);
}

uint64_t Component__MemoryMappedGenericTimer::count() {
    auto& getCount = (*counter_)[CI::getCounterValue];
    return getCount.reachesBehaviour() ? getCount() : 0;
}

void Component__MemoryMappedGenericTimer::requestSignal(uint64_t at) {
    auto& request = (*counter_)[CI::requestSignalUpdate];
    if (request.reachesBehaviour())
        request(at);
}

// --- Life cycle ---

void Component__MemoryMappedGenericTimer::onInit() {
    for (Frame& f : frame_)
        f.asserted = false;
    const std::string& security = stringParameter("frame_security");
    const auto frames = static_cast<uint32_t>(intParameter("num_timers"));
    if (!security.empty() && security.size() != frames)
        report(-2, path() + ": frame_security parameter specified, but the value doesn't define N/S/X security for "
                            "precisely " + std::to_string(frames) + " frames\n");
    resetFrames();
}

void Component__MemoryMappedGenericTimer::resetFrames() {
    diagnostics_ = static_cast<uint32_t>(intParameter("diagnostics"));
    frames_ = static_cast<uint32_t>(std::min<int64_t>(std::max<int64_t>(intParameter("num_timers"), 1), kFrames));
    bypass_ = boolParameter("bypass_ctlbase");
    el0Implemented_ = static_cast<uint32_t>(intParameter("cntel0acr_implemented")) & 0xFF;
    cntfrq_ = 0;
    cntnsar_ = 0;
    cnttidr_ = 0;
    for (uint32_t n = 0; n < kFrames; ++n) {
        if (n < frames_)
            cnttidr_ = (cnttidr_ << 4) | 1;
        cntacr_[n] = 0;
        cntel0acr_[n] = 0;
        Frame& f = frame_[n];
        f.compare = 0;
        f.autoCompare = 0;
        f.autoReload = 0;
        f.enable = false;
        f.autoMode = false;
        if (f.asserted)
            drive(n, zt::Signal::Clear);
        f.status = false;
        f.asserted = false;
        f.imask = false;
    }
    const std::string& security = stringParameter("frame_security");
    const FrameSecurity parsed = parseFrameSecurity(security, frames_);
    if (parsed.bad)
        report(-2, path() + ": unexpected character '" + std::string(1, parsed.bad) + "' in frame_security string " +
                       security + "\n");
    forcedMask_ = parsed.forced;
    writableMask_ = parsed.writable;
    cntnsar_ = forcedMask_;
    names_ = {{0x00, "CNTPCT_L"}, {0x04, "CNTPCT_H"}, {0x08, "CNTVCT_L"}, {0x0C, "CNTVCT_H"}};
}

void Component__MemoryMappedGenericTimer::onTimerReset(zt::Signal::State state) {
    if (state == zt::Signal::Set)
        resetFrames();
}

// --- Control frame ---

uint64_t Component__MemoryMappedGenericTimer::controlRegister(uint32_t offset, bool ns) const {
    switch (offset) {
    case 0x000: return ns ? 0 : cntfrq_;
    case 0x004: return ns ? 0 : cntnsar_;
    case 0x008: return cnttidr_;
    case 0xFD0: return 0x04;
    case 0xFE0: return 0xA0;
    case 0xFE4: return 0xD0;
    case 0xFE8: return 0x0A;
    case 0xFEC: return 0x00;
    case 0xFF0: return 0x0D;
    case 0xFF4: return 0xF0;
    case 0xFF8: return 0x05;
    case 0xFFC: return 0xB1;
    default: break;
    }
    if (offset >= 0x040 && offset < 0x060) {
        const uint32_t n = (offset - 0x040) / 4;
        if (n >= frames_ || (ns && !(cntnsar_ >> n & 1)))
            return 0;
        return cntacr_[n];
    }
    return 0;
}

void Component__MemoryMappedGenericTimer::writeControlRegister(uint32_t offset, uint32_t data, bool ns) {
    switch (offset) {
    case 0x000:
        if (ns)
            warn(path() + ": attempt to write CNTFRQ from non-secure mode\n");
        else
            cntfrq_ = data;
        return;
    case 0x004:
        if (ns)
            warn(path() + ": attempt to write CNTNSAR from non-secure mode\n");
        else
            cntnsar_ = (data & writableMask_) | forcedMask_;
        return;
    case 0x008: warn(path() + ": Attempt to write read-only register CNTTIDR\n"); return;
    default: break;
    }
    if (offset >= 0x040 && offset < 0x060) {
        const uint32_t n = (offset - 0x040) / 4;
        if (n < frames_)
            cntacr_[n] = data & 0x3F;
    }
}

Tx_Result Component__MemoryMappedGenericTimer::controlRead(pv::ReadTransaction tx) {
    const uint32_t bytes = accessBytes(*tx.payload);
    const uint32_t offset = static_cast<uint32_t>(tx.address & 0xFFF);
    const bool ns = nonSecure(tx);
    if (diagnostics_ == 4)
        std::printf("%s: CNTCTLBase %u-byte %s read at offset 0x%x\n", path().c_str(), bytes,
                    ns ? "Non-Secure" : "Secure", offset);
    if (bytes == 0 || bytes > 8 || offset % bytes != 0) {
        if (diagnostics_ >= 1)
            std::printf("==> generating Abort\n");
        return Tx_Result::SLVERR;
    }
    return answer(tx, controlRegister(offset & ~3u, ns));
}

Tx_Result Component__MemoryMappedGenericTimer::controlWrite(pv::WriteTransaction tx) {
    const uint32_t bytes = accessBytes(*tx.payload);
    const uint32_t offset = static_cast<uint32_t>(tx.address & 0xFFF);
    const bool ns = nonSecure(tx);
    const uint64_t data = dataOf(tx);
    if (diagnostics_ == 4)
        std::printf("%s: CNTCTLBase %u-byte %s write of 0x%s at offset 0x%x\n", path().c_str(), bytes,
                    ns ? "Non-Secure" : "Secure", hex(data).c_str(), offset);
    if (bytes != 4 || (offset & 3) != 0) {
        if (diagnostics_ == 4)
            std::printf("==> generating Abort\n");
        return Tx_Result::SLVERR;
    }
    writeControlRegister(offset, static_cast<uint32_t>(data), ns);
    return Tx_Result::OK;
}

// --- Timer frames ---

bool Component__MemoryMappedGenericTimer::el0Allows(uint32_t offset, bool write, uint32_t control) {
    const uint32_t o = offset & 0xFF;
    if (o <= 0x07)
        return control & 1;
    if (o <= 0x0F)
        return control >> 1 & 1;
    if (o <= 0x13)
        return !write && (control & 3) != 0;
    if (o <= 0x17)
        return false;
    if (o >= 0x20 && o <= 0x2F)
        return control >> 9 & 1;
    if (o >= 0x30 && o <= 0x3F)
        return control >> 8 & 1;
    return true;
}

bool Component__MemoryMappedGenericTimer::frameRegister(uint32_t n, uint32_t offset, bool wide, uint64_t& value,
                                                        int& permit) {
    const Frame& f = frame_[n];
    permit = -1;
    switch (offset) {
    case 0x00:
    case 0x08:
        permit = offset == 0x00 ? 0 : 1;
        value = permitted(n, permit) ? (wide ? count() : count() & 0xFFFFFFFF) : 0;
        return true;
    case 0x04:
    case 0x0C:
        permit = offset == 0x04 ? 0 : 1;
        value = permitted(n, permit) ? count() >> 32 : 0;
        return true;
    case 0x10: permit = 2; value = cntfrq_; return true;
    case 0x14: value = (el0Implemented_ >> n & 1) ? cntel0acr_[n] : 0; return true;
    case 0x20: permit = 5; value = wide ? f.compare : f.compare & 0xFFFFFFFF; return true;
    case 0x24: permit = 5; value = f.compare >> 32; return true;
    case 0x28: {
        permit = 5;
        if (!permitted(n, permit))
            return true;
        const uint64_t tval = f.compare - count();
        value = wide ? static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(tval))) : tval & 0xFFFFFFFF;
        return true;
    }
    case 0x2C: permit = 5; value = uint64_t(f.enable) | uint64_t(f.imask) << 1 | uint64_t(f.status) << 2; return true;
    case 0x30:
    case 0x34:
    case 0x3C: value = 0; return true;
    case 0x40: permit = 5; value = wide ? f.autoCompare : f.autoCompare & 0xFFFFFFFF; return true;
    case 0x44: permit = 5; value = f.autoCompare >> 32; return true;
    case 0x48: permit = 5; value = f.autoReload; return true;
    case 0x4C: value = f.autoMode; return true;
    case 0x50: value = 1; return true;
    case 0xFD0: value = 0x04; return true;
    case 0xFE0: value = 0xA2; return true;
    case 0xFE4: value = 0xD0; return true;
    case 0xFE8: value = 0x0A; return true;
    case 0xFEC: value = 0x00; return true;
    case 0xFF0: value = 0x0D; return true;
    case 0xFF4: value = 0xF0; return true;
    case 0xFF8: value = 0x05; return true;
    case 0xFFC: value = 0xB1; return true;
    default: return false;
    }
}

Tx_Result Component__MemoryMappedGenericTimer::readFrame(uint32_t n, bool el0, pv::ReadTransaction tx) {
    const uint32_t bytes = accessBytes(*tx.payload);
    const uint32_t offset = static_cast<uint32_t>(tx.address & 0xFFF);
    if (diagnostics_ == 4)
        std::printf("%s: CNTBase%u %u-byte read at offset 0x%x\n", path().c_str(), n, bytes, offset);
    if (!bypass_ && !(cntnsar_ >> n & 1) && nonSecure(tx))
        return answer(tx, 0);
    if (bytes == 0 || bytes > 8 || offset % bytes != 0) {
        if (diagnostics_ == 4)
            std::printf("==> generating Abort\n");
        return Tx_Result::SLVERR;
    }
    if (el0 && !el0Allows(offset, false, cntel0acr_[n]))
        return answer(tx, 0);
    uint64_t value = 0;
    int permit = -1;
    if (!frameRegister(n, offset & ~3u, bytes == 8, value, permit)) {
        if (diagnostics_ >= 1)
            warn(path() + ": CNTBase" + std::to_string(n) + " access(read) error: invalid address 0x" + hex(offset) +
                 "\n");
        return answer(tx, 0);
    }
    if (!permitted(n, permit)) {
        if ((offset & ~3u) == 0x2C && diagnostics_ >= 1)
            std::printf("%s: CNTBase%u.cntpctl read blocked by cntacr%u\n", path().c_str(), n, n);
        return answer(tx, 0);
    }
    return answer(tx, value);
}

Tx_Result Component__MemoryMappedGenericTimer::writeFrame(uint32_t n, bool el0, pv::WriteTransaction tx) {
    const uint32_t bytes = accessBytes(*tx.payload);
    const uint32_t offset = static_cast<uint32_t>(tx.address & 0xFFF);
    const uint64_t data = dataOf(tx);
    if (diagnostics_ == 4)
        std::printf("%s: CNTBase%u %u-byte write of 0x%s at offset 0x%x\n", path().c_str(), n, bytes,
                    hex(data).c_str(), offset);
    if (!bypass_ && !(cntnsar_ >> n & 1) && nonSecure(tx))
        return Tx_Result::OK;
    if ((bytes != 4 && bytes != 8) || offset % bytes != 0) {
        if (diagnostics_ == 4)
            std::printf("==> generating Abort\n");
        return Tx_Result::SLVERR;
    }
    if (el0 && !el0Allows(offset, true, cntel0acr_[n]))
        return Tx_Result::OK;
    writeFrameRegister(n, offset, bytes, data);
    return Tx_Result::OK;
}

void Component__MemoryMappedGenericTimer::writeFrameRegister(uint32_t n, uint32_t offset, uint32_t bytes,
                                                             uint64_t data) {
    Frame& f = frame_[n];
    const std::string frame = path() + ": CNTBase" + std::to_string(n);
    auto readOnly = [&](const std::string& name) {
        warn(frame + " access(write) error: register 0x" + hex(offset) + " (" + name + ") is read-only\n");
    };
    const auto low = static_cast<uint32_t>(data);
    switch (offset) {
    case 0x00:
    case 0x04:
    case 0x08:
    case 0x0C: readOnly(names_.count(offset) ? names_[offset] : ""); return;
    case 0x10:
        if (!(cntacr_[n] >> 2 & 1))
            readOnly("CNTFRQ");
        return;
    case 0x14:
        if (el0Implemented_ >> n & 1)
            cntel0acr_[n] = low & 0x303;
        return;
    case 0x40:
    case 0x44: readOnly(""); return;
    default: break;
    }
    const bool timerRegister = offset == 0x20 || offset == 0x24 || offset == 0x28 || offset == 0x2C || offset == 0x48 ||
                               offset == 0x4C;
    if (!timerRegister) {
        warn(frame + " access(write) error: invalid address 0x" + hex(offset) + "\n");
        return;
    }
    if (!permitted(n, 5)) {
        if (offset == 0x2C && diagnostics_ >= 1)
            std::printf("%s.cntpctl write blocked by cntacr%u\n", frame.c_str(), n);
        return;
    }
    switch (offset) {
    case 0x20:
        f.compare = (f.compare & ~uint64_t(0xFFFFFFFF)) | low;
        if (bytes == 8)
            f.compare = data;
        compareUpdate(n, f.compare);
        return;
    case 0x24:
        f.compare = (f.compare & 0xFFFFFFFF) | uint64_t(low) << 32;
        compareUpdate(n, f.compare);
        return;
    case 0x28:
        f.compare = count() + static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(low)));
        compareUpdate(n, f.compare);
        return;
    case 0x2C: writeCtl(n, low); return;
    case 0x48: f.autoReload = low; return;
    case 0x4C: writeAutoCtl(n, low); return;
    default: return;
    }
}

// --- Compare and interrupt ---

void Component__MemoryMappedGenericTimer::compareUpdate(uint32_t n, uint64_t value) {
    Frame& f = frame_[n];
    std::string line;
    if (diagnostics_ >= 1)
        line = path() + ": CNTBase" + std::to_string(n) + ": compare value updated to 0x" + hex(value);
    f.status = false;
    if (f.asserted) {
        drive(n, zt::Signal::Clear);
        f.asserted = false;
        line += ", IRQ cleared";
    }
    if (diagnostics_ >= 1)
        std::printf("%s\n", line.c_str());
    // Last: the counter module may call signalUpdate before it returns.
    requestSignal(value);
}

void Component__MemoryMappedGenericTimer::writeCtl(uint32_t n, uint32_t data) {
    Frame& f = frame_[n];
    f.imask = (data >> 1) & 1;
    f.enable = data & 1;
    if (diagnostics_ >= 1)
        std::printf("%s: CNTBase%u timer is %s, %s\n", path().c_str(), n, f.enable ? "enabled" : "disabled",
                    f.imask ? "masked" : "unmasked");
    if ((!f.enable || f.imask) && f.asserted) {
        drive(n, zt::Signal::Clear);
        f.asserted = false;
        if (diagnostics_ >= 1)
            std::printf("%s: CNTBase%u IRQ cleared\n", path().c_str(), n);
    }
    if (f.enable && !f.imask && !f.asserted && f.status) {
        drive(n, zt::Signal::Set);
        f.asserted = true;
        if (diagnostics_ >= 1)
            std::printf("%s: CNTBase%u IRQ set: imask cleared and uncovered it\n", path().c_str(), n);
    }
    // Drivers write the compare value first and enable afterwards: a compare already passed
    // must show at once, not wait for a notification that may never come.
    if (f.enable && n < frames_)
        checkFrame(n, count());
}

void Component__MemoryMappedGenericTimer::writeAutoCtl(uint32_t n, uint32_t data) {
    Frame& f = frame_[n];
    if (!(data & 2) && f.asserted && f.autoMode) {
        drive(n, zt::Signal::Clear);
        f.asserted = false;
        if (diagnostics_ >= 1)
            std::printf("%s: CNTBase%u auto-increment mode IRQ cleared\n", path().c_str(), n);
    }
    f.autoMode = data & 1;
    if (f.autoMode && f.enable) {
        f.autoCompare = count() + f.autoReload;
        compareUpdate(n, f.autoCompare);
    }
}

void Component__MemoryMappedGenericTimer::checkFrame(uint32_t n, uint64_t now) {
    Frame& f = frame_[n];
    if (!f.enable)
        return;
    const uint64_t compare = f.autoMode ? f.autoCompare : f.compare;
    if (diagnostics_ >= 3)
        std::printf("==> CNTBase%u compare value 0x%s\n", n, hex(compare).c_str());
    if (now < compare || f.asserted || !irqConnected(n))
        return;
    if (diagnostics_ >= 1)
        std::printf("%s: CNTBase%u timer firing\n", path().c_str(), n);
    f.status = true;
    if (!f.imask) {
        drive(n, zt::Signal::Set);
        f.asserted = true;
        if (diagnostics_ == 4)
            std::printf("%s: CNTBase%u interrupt fired\n", path().c_str(), n);
    } else if (diagnostics_ == 4) {
        std::printf("%s: CNTBase%u interrupt not fired, because IMASK bit in CNTP_CTL is set\n", path().c_str(), n);
    }
}

void Component__MemoryMappedGenericTimer::signalUpdate() {
    const uint64_t now = count();
    if (diagnostics_ >= 2)
        std::printf("%s: CounterInterface::signalUpdate: counter value 0x%s\n", path().c_str(), hex(now).c_str());
    for (uint32_t n = 0; n < frames_; ++n)
        checkFrame(n, now);
}

void Component__MemoryMappedGenericTimer::setEnabled(bool enabled) {
    if (diagnostics_ == 4)
        std::printf("%s: CounterInterface::setEnabled(%d) has been invoked\n", path().c_str(), enabled ? 1 : 0);
}

void Component__MemoryMappedGenericTimer::eventUpdate() {
    if (diagnostics_ >= 2)
        std::printf("%s: CounterInterface::eventUpdate called unexpectedly\n", path().c_str());
}

zt::ComponentFactory* MemoryMappedGenericTimer_ComponentFactoryClass_new() {
    return newGeneratedFactory<Component__MemoryMappedGenericTimer, kMemoryMappedGenericTimer>();
}

} // namespace Tovo4_RD_Halvard_NMS
