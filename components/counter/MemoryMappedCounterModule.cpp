#include "components/counter/MemoryMappedCounterModule.h"

#include "framework/component/BaseCheckpoint.h"
#include "framework/component/Banner.h"
#include "framework/component/DebugAdaptorTargetInfo.h"
#include "framework/component/JSONValue.h"
#include "framework/timing/RealtimeClockTimer.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

using pv::Tx_Result;
using trace_source_details::source_decl;

constexpr uint32_t kScaleOne = 0x01000000;
enum TimerRole : size_t { kCount = 0, kSignal = 1, kEvent = 2 };
const char* const kSimSuffix[3] = {".timer", ".signalTimer", ".eventTimer"};
const char* const kRealSuffix[3] = {".timer_realtime", ".signalTimer_realtime", ".eventTimer_realtime"};

const source_decl kUnknownTrace{"ArchMsg.Warning.UnknownBehaviour",
                                "Behaviour is architecturally UNKNOWN.\nDISPLAY UNKNOWN behaviour triggered due to "
                                "%{REASON}",
                                {{"REASON", "The reason for the UNKNOWN behaviour"}}};

// The parameters in id order, as the factory publishes them and the debug view shows them.
struct ParameterRow {
    const char* name;
    bool isBool;
    int64_t defaultValue;
    const char* description;
};
const ParameterRow kParameters[] = {
    {"non_arch_start_at_default", true, 0,
     "Firmware is expected to enable the timer at boot time. However, turning this parameter on is a model-specific "
     "way of enabling the counter module out of reset."},
    {"base_frequency", false, 100000000, "Reset value for CNTFID0, base frequency in Hz"},
    {"use_real_time", true, 0,
     "**Deprecated, this parameter will be removed in future versions** Update the Generic Timer counter at a "
     "real-time base frequency instead of simulator time"},
    {"non_arch_fixed_frequency", false, 0, "If set, ignore CNTFID0 and instead use this frequency in Hz"},
    {"cntcidr0123_C", false, 0, "Values to be returned for control-frame CIDR registers"},
    {"cntpidr0123_C", false, 0, "Values to be returned for control-frame PIDR registers 0-3"},
    {"cntpidr4567_C", false, 0, "Values to be returned for control-frame PIDR registers 4-7"},
    {"cntcidr0123_R", false, 0, "Values to be returned for read-frame CIDR registers"},
    {"cntpidr0123_R", false, 0, "Values to be returned for read-frame PIDR registers 0-3"},
    {"cntpidr4567_R", false, 0, "Values to be returned for read-frame PIDR registers 4-7"},
    {"readonly_is_WI", true, 0, "Ignore (rather than failing) on writes to read-frame"},
    {"diagnostics", false, 0, "Diagnostics"},
    {"has_counter_scaling", true, 0, "Implements Vyxv8.4 generic counter scaling (FEAT_CNTSC)."},
};

class TargetInfo : public BasicTargetInfo {
protected:
    void describe() override {
        setTarget("MemoryMappedCounterModule", "Memory Mapped Counter Module for Generic Timers", "");
        for (const ParameterRow& row : kParameters) {
            if (row.isBool)
                addBoolParameter(row.name, row.defaultValue != 0, false, row.description);
            else
                addIntParameter(row.name, 0, row.name == std::string("diagnostics") ? 4 : 0xFFFFFFFF,
                                row.defaultValue, false, row.description);
        }
    }
};

TargetInfo& targetInfo() {
    static TargetInfo info;
    return info;
}

uint32_t accessBytes(const pv::TransactionPayload& payload) {
    return payload.width_log2 < 0 ? 0 : 1u << payload.width_log2;
}

// The byte of an identification register: the first-numbered register in bits 31:24.
uint64_t idByte(uint32_t word, uint32_t index) { return (word >> (24 - 8 * index)) & 0xFF; }

} // namespace

// --- Parameters ---

MemoryMappedCounterModule::Parameters MemoryMappedCounterModule::Parameters::from(const zt::Params& params) {
    zt::Params map = params;
    Parameters p;
    auto number = [&](const char* name, uint32_t& target) { map[name].get(target); };
    auto flag = [&](const char* name, bool& target) { map[name].get(target); };
    flag("non_arch_start_at_default", p.startAtDefault);
    number("base_frequency", p.baseFrequency);
    flag("use_real_time", p.useRealTime);
    number("non_arch_fixed_frequency", p.fixedFrequency);
    number("cntcidr0123_C", p.cidrControl);
    number("cntpidr0123_C", p.pidr0123Control);
    number("cntpidr4567_C", p.pidr4567Control);
    number("cntcidr0123_R", p.cidrRead);
    number("cntpidr0123_R", p.pidr0123Read);
    number("cntpidr4567_R", p.pidr4567Read);
    flag("readonly_is_WI", p.readOnlyIsWI);
    number("diagnostics", p.diagnostics);
    p.diagnostics = std::min<uint32_t>(p.diagnostics, 4);
    flag("has_counter_scaling", p.hasScaling);
    return p;
}

// --- Checkpoint ---

class MemoryMappedCounterModule::Checkpoint : public cp::BaseCheckpoint {
public:
    Checkpoint(MemoryMappedCounterModule& m, vuruvi::CAInterface* owner) : cp::BaseCheckpoint(owner), m_(m) {}
    void serialize(cp::StreamInterface*, bool) override { m_.serialize(openStream("root")); }
    std::string getTargetName() override { return "MemoryMappedCounterModule"; }

private:
    MemoryMappedCounterModule& m_;
};

// --- Construction ---

MemoryMappedCounterModule::MemoryMappedCounterModule(const std::string& instanceName, zt::SimulationContext* context,
                                                     const zt::Params& params)
    : zt::ComponentWithSchedulerAccess(instanceName, context),
      p_(Parameters::from(params)),
      traceUnknown_(kUnknownTrace) {
    cntid_ = p_.hasScaling ? 1 : 0;
    const std::string name = getInstanceName();
    for (size_t i = 0; i < 3; ++i) {
        auto sim = std::make_unique<zt::ClockTimer64>(name + kSimSuffix[i], context);
        simControl_[i].connect(sim->findPort("timer_control"));
        simCallback_[i].connect(sim->findPort("timer_callback"));
        simClock_[i].connect(sim->findPort("clk_in"));
        simTimerControl_[i].connect(sim->findPort("$control"));
        addSubcomponent(std::move(sim));
    }
    for (size_t i = 0; i < 3; ++i) {
        auto real = std::make_unique<RealtimeClockTimer>(name + kRealSuffix[i], context);
        realControl_[i].connect(real->findPort("timer_control"));
        realCallback_[i].connect(real->findPort("timer_callback"));
        realFrequency_[i].connect(real->findPort("set_frequency"));
        addSubcomponent(std::move(real));
    }
    auto& control = p_.useRealTime ? realControl_ : simControl_;
    auto& callback = p_.useRealTime ? realCallback_ : simCallback_;
    countTimer_ = &control[kCount];
    signals_.timer = &control[kSignal];
    events_.timer = &control[kEvent];
    signals_.notify = &cntvalueb_[glue::proto::CounterInterface::signalUpdate];
    events_.notify = &cntvalueb_[glue::proto::CounterInterface::eventUpdate];
    callback[kCount].signal.bind<&MemoryMappedCounterModule::countTimerExpired>(this);
    callback[kSignal].signal.bind(this, [](void* self) {
        auto& m = *static_cast<MemoryMappedCounterModule*>(self);
        return m.expire(m.signals_);
    });
    callback[kEvent].signal.bind(this, [](void* self) {
        auto& m = *static_cast<MemoryMappedCounterModule*>(self);
        return m.expire(m.events_);
    });

    using C = glue::proto::CounterInterface;
    cntvalueb_[C::getCounterValue].bind<&MemoryMappedCounterModule::getCounterValue>(this);
    cntvalueb_[C::requestSignalUpdate].bind<&MemoryMappedCounterModule::requestSignalUpdate>(this);
    cntvalueb_[C::requestEventUpdate].bind<&MemoryMappedCounterModule::requestEventUpdate>(this);
    clkIn_.setClock.bind<&MemoryMappedCounterModule::onClock>(this);
    counterReset_.setValue.bind<&MemoryMappedCounterModule::onCounterReset>(this);

    controlFrame_.init(context, 0, name + ":devud_control_s", 0x1000, &controlDevice_, this, false, nullptr);
    readFrame_.init(context, 0, name + ":devud_read_s", 0x1000, &readDevice_, this, false, nullptr);
    publishPort("devud_control_s", controlFrame_);
    publishPort("devud_read_s", readFrame_);
    publishPort("clk_in", clkIn_);
    publishPort("cntvalueb", cntvalueb_);
    publishPort("counter_reset", counterReset_);

    controlPort().init.bind<&MemoryMappedCounterModule::init>(this);
    controlPort().reset.bind(this, [](void* self, int32_t) { static_cast<MemoryMappedCounterModule*>(self)->reset(); });
    controlPort().terminate.bind<&MemoryMappedCounterModule::terminate>(this);
    controlPort().populateDoviMap.bind<&Component::populateDoviMap>(this);
    buildDebugView(params);
}

MemoryMappedCounterModule::~MemoryMappedCounterModule() {
    unregisterDoviInterface("");
    checkpoint_.reset();
}

void MemoryMappedCounterModule::onClock(zt::v1_scheduler::FrequencySource* source) {
    for (zt::ClockSignal& clock : simClock_)
        clock.setClock(source);
}

// --- Count ---

uint64_t MemoryMappedCounterModule::rawCount() {
    if (!running())
        return saved_;
    if (cache_ != 0)
        return cache_;
    const uint64_t left = countTimer_->remaining();
    const uint64_t r = p_.useRealTime ? realTimeBase_ + (realTimePeriod_ - std::min(left, realTimePeriod_)) : ~left;
    if (p_.hasScaling && (cntcr_ & 4) && scale_ != kScaleOne)
        return static_cast<uint64_t>((static_cast<unsigned __int128>(r) * scale_) >> 24);
    return r;
}

uint64_t MemoryMappedCounterModule::countValue() {
    if (!running())
        return saved_;
    return std::max(rawCount(), lowWatermark_);
}

uint64_t MemoryMappedCounterModule::getCounterValue() {
    CountScope scope(*this);
    return countValue();
}

// --- Requests ---

void MemoryMappedCounterModule::notify(Requests& r) {
    if (r.notify->reachesBehaviour())
        (*r.notify)();
}

void MemoryMappedCounterModule::requestSignalUpdate(uint64_t at) {
    CountScope scope(*this);
    if (p_.diagnostics != 0)
        std::printf("%s: cntvalueb_requestSignalUpdate(at=0x%" PRIx64 "),PhysicalCount 0x%" PRIx64 "\n",
                    getInstanceName().c_str(), at, countValue());
    request(signals_, at);
}

void MemoryMappedCounterModule::requestEventUpdate(uint64_t at) {
    CountScope scope(*this);
    request(events_, at);
}

void MemoryMappedCounterModule::request(Requests& r, uint64_t at) {
    const uint64_t now = countValue();
    if (at <= now) {
        notify(r);
        return;
    }
    if (r.timer->isSet())
        r.timer->cancel();
    r.points.push(at);
    bool reached = false;
    while (!r.points.empty() && r.points.top() <= now) {
        r.points.pop();
        reached = true;
    }
    if (reached)
        notify(r);
    arm(r);
}

// The delay is in timer ticks although targets are counts; the low watermark makes the count
// reach the target whenever the notification comes.
void MemoryMappedCounterModule::arm(Requests& r) {
    if (!running() || r.inCallback || r.points.empty())
        return;
    const uint64_t raw = rawCount();
    const uint64_t next = r.points.top();
    r.timer->set(next > raw ? next - raw : 0);
}

uint64_t MemoryMappedCounterModule::expire(Requests& r) {
    CountScope scope(*this);
    r.inCallback = true;
    if (!r.points.empty()) {
        lowWatermark_ = std::max(lowWatermark_, r.points.top());
        r.points.pop();
    }
    notify(r);
    const uint64_t now = countValue();
    while (!r.points.empty() && r.points.top() <= now)
        r.points.pop();
    uint64_t next = 0;
    if (!r.points.empty()) {
        const uint64_t raw = rawCount();
        // A target still ahead is never dropped: 0 would stop the timer.
        next = r.points.top() > raw ? r.points.top() - raw : 1;
    }
    r.inCallback = false;
    return next;
}

uint64_t MemoryMappedCounterModule::countTimerExpired() {
    lowWatermark_ = 0;
    if (p_.useRealTime) {
        realTimeBase_ += realTimePeriod_;
        return realTimePeriod_;
    }
    return ~uint64_t(0);
}

// About 2^52 ns of host time, where the timer's double deadline still resolves nanoseconds.
uint64_t MemoryMappedCounterModule::realTimePeriod() const {
    const double hz = realTimeFrequency_ != 0 ? realTimeFrequency_ : 100000000.0;
    return std::max<uint64_t>(1, static_cast<uint64_t>(4503599627370496.0 * hz / 1e9));
}

// The count timer runs for the complement of the stored count, so its remaining ticks give the
// count; in host time it runs in periods from the stored count instead.
void MemoryMappedCounterModule::startCounting() {
    if (p_.useRealTime) {
        realTimeBase_ = saved_;
        realTimePeriod_ = realTimePeriod();
        countTimer_->set(realTimePeriod_);
    } else {
        countTimer_->set(~saved_);
    }
}

void MemoryMappedCounterModule::setClients(bool enabled) {
    auto& setEnabled = cntvalueb_[glue::proto::CounterInterface::setEnabled];
    if (setEnabled.reachesBehaviour())
        setEnabled(enabled);
}

// --- Registers ---

void MemoryMappedCounterModule::writeControl(uint32_t value) {
    const uint32_t previous = cntcr_;
    cntcr_ = p_.hasScaling ? value : value & ~uint32_t(4);
    if (cntcr_ & 0x100)
        cntsr_ |= 0x100;
    if (cntcr_ & 4) {
        if (previous & 1)
            raiseUnknown("changing CNTCR.SCEN while CNTCR.EN is set");
        scale_ = cntscr_;
    } else {
        scale_ = kScaleOne;
    }
    if (cntcr_ & 1) {
        setClients(true);
        if (!running()) {
            startCounting();
            saved_ = 0;
            arm(signals_);
            arm(events_);
        }
        enabled_ = true;
    } else {
        setClients(false);
        if (running()) {
            saved_ = countValue();
            countTimer_->cancel();
        }
        if (signals_.timer->isSet())
            signals_.timer->cancel();
        if (events_.timer->isSet())
            events_.timer->cancel();
        enabled_ = false;
    }
}

void MemoryMappedCounterModule::setRealTimeFrequency(uint32_t frequency) {
    const uint32_t rate = p_.fixedFrequency != 0 ? p_.fixedFrequency : frequency;
    realTimeFrequency_ = rate;
    for (size_t role : {kCount, kEvent, kSignal})
        realFrequency_[role].setValue(rate);
}

bool MemoryMappedCounterModule::writeRegister(uint32_t offset, uint32_t value) {
    switch (offset) {
    case 0x000:
        writeControl(value);
        return true;
    case 0x008:
    case 0x00C:
        if (enabled_) {
            raiseUnknown("a write to CNTCV_LO when counter is enabled");
            return false;
        }
        lowWatermark_ = 0;
        if (offset == 0x008)
            saved_ = (saved_ & ~uint64_t(0xFFFFFFFF)) | value;
        else
            saved_ = (saved_ & 0xFFFFFFFF) | (uint64_t(value) << 32);
        return true;
    case 0x010:
        if (enabled_) {
            raiseUnknown("a write to CNTSCR when counter is enabled");
            return false;
        }
        cntscr_ = value;
        return true;
    case 0x020:
        cntfid0_ = value;
        setRealTimeFrequency(value);
        return true;
    default:
        return false;
    }
}

void MemoryMappedCounterModule::writeWholeCount(uint64_t value) {
    if (enabled_) {
        raiseUnknown("a write to CNTCV when counter is enabled");
        return;
    }
    saved_ = value;
    lowWatermark_ = 0;
}

bool MemoryMappedCounterModule::readIdentification(uint32_t offset, uint32_t pidr4567, uint32_t pidr0123,
                                                   uint32_t cidr, uint64_t& value) {
    if (offset < 0xFD0 || offset > 0xFFC)
        return false;
    const uint32_t index = (offset & 0xF) / 4;
    switch (offset & 0xFF0) {
    case 0xFD0: value = idByte(pidr4567, index); return true;
    case 0xFE0: value = idByte(pidr0123, index); return true;
    case 0xFF0: value = idByte(cidr, index); return true;
    default: return false;
    }
}

bool MemoryMappedCounterModule::readControlRegister(uint32_t offset, uint64_t& value) {
    switch (offset) {
    case 0x000: value = cntcr_; return true;
    case 0x004: value = cntsr_; return true;
    case 0x008: value = countValue(); return true;
    case 0x00C: value = countValue() >> 32; return true;
    case 0x010: value = cntscr_; return true;
    case 0x01C: value = cntid_; return true;
    case 0x020: value = cntfid0_; return true;
    default: return readIdentification(offset, p_.pidr4567Control, p_.pidr0123Control, p_.cidrControl, value);
    }
}

bool MemoryMappedCounterModule::readReadRegister(uint32_t offset, uint64_t& value) {
    switch (offset) {
    case 0x000: value = countValue(); return true;
    case 0x004: value = countValue() >> 32; return true;
    default: return readIdentification(offset, p_.pidr4567Read, p_.pidr0123Read, p_.cidrRead, value);
    }
}

// A 4-byte read returns bits 31:0 of the holder, narrower ones the bytes at the address's
// offset within its word, an 8-byte read the whole holder.
Tx_Result MemoryMappedCounterModule::returnBytes(pv::ReadTransaction tx, uint64_t holder) {
    const uint32_t bytes = accessBytes(*tx.payload);
    uint64_t value = holder;
    if (bytes < 4)
        value = holder >> (8 * (tx.address & 3));
    else if (bytes == 4)
        value = holder & 0xFFFFFFFF;
    std::memcpy(tx.payload->data, &value, bytes);
    return Tx_Result::OK;
}

Tx_Result MemoryMappedCounterModule::ControlInterface::read(int32_t, pv::ReadTransaction tx) {
    const uint32_t bytes = accessBytes(*tx.payload);
    // Wider accesses have no register to answer them.
    if (bytes == 0 || bytes > 8 || tx.address % bytes != 0)
        return Tx_Result::SLVERR;
    CountScope scope(m_);
    uint64_t holder = 0;
    m_.readControlRegister(static_cast<uint32_t>(tx.address & 0xFFC), holder);
    return returnBytes(tx, holder);
}

Tx_Result MemoryMappedCounterModule::ControlInterface::write(int32_t, pv::WriteTransaction tx) {
    const uint32_t bytes = accessBytes(*tx.payload);
    const uint32_t offset = static_cast<uint32_t>(tx.address & 0xFFF);
    CountScope scope(m_);
    if (bytes == 8 && offset == 0x008) {
        uint64_t value = 0;
        std::memcpy(&value, tx.payload->data, 8);
        m_.writeWholeCount(value);
        return Tx_Result::OK;
    }
    if (bytes != 4 || (offset & 3) != 0)
        return Tx_Result::SLVERR;
    uint32_t value = 0;
    std::memcpy(&value, tx.payload->data, 4);
    m_.writeRegister(offset, value);
    return Tx_Result::OK;
}

Tx_Result MemoryMappedCounterModule::ReadInterface::read(int32_t, pv::ReadTransaction tx) {
    const uint32_t bytes = accessBytes(*tx.payload);
    if (bytes == 0 || bytes > 8)
        return Tx_Result::SLVERR;
    CountScope scope(m_);
    uint64_t holder = 0;
    m_.readReadRegister(static_cast<uint32_t>(tx.address & 0xFFC), holder);
    return returnBytes(tx, holder);
}

Tx_Result MemoryMappedCounterModule::ReadInterface::write(int32_t, pv::WriteTransaction) {
    return m_.p_.readOnlyIsWI ? Tx_Result::OK : Tx_Result::SLVERR;
}

// --- Control behaviours ---

void MemoryMappedCounterModule::onCounterReset(zt::Signal::State state) {
    if (state == zt::Signal::Set)
        reset();
}

void MemoryMappedCounterModule::reset() {
    cntfid0_ = p_.baseFrequency;
    saved_ = 0;
    lowWatermark_ = 0;
    cntsr_ = 0;
    setRealTimeFrequency(p_.baseFrequency);
    writeControl(0);
    // Stopping stored the running count; a reset starts again from 0.
    saved_ = 0;
    lowWatermark_ = 0;
    if (p_.startAtDefault)
        writeControl(0x101);
    cache_ = 0;
    scale_ = kScaleOne;
}

// --- Checkpoint ---

void MemoryMappedCounterModule::serializeQueue(cp::SerializationInterface* s, const char* name, Queue& q) {
    uint64_t count = q.size();
    s->start_array(name, &count);
    if (s->isSaving()) {
        std::vector<uint64_t> entries;
        while (!q.empty()) {
            entries.push_back(q.top());
            q.pop();
        }
        for (uint64_t& entry : entries)
            s->field(nullptr, &entry);
        for (uint64_t entry : entries)
            q.push(entry);
    } else {
        q = Queue();
        for (uint64_t i = 0; i < count; ++i) {
            uint64_t entry = 0;
            s->field(nullptr, &entry);
            q.push(entry);
        }
    }
    s->end_array(name);
}

void MemoryMappedCounterModule::serialize(cp::SerializationInterface* s) {
    s->start_object("registers");
    s->field("cntcr", &cntcr_);
    s->field("cntsr", &cntsr_);
    s->field("cntfid0", &cntfid0_);
    if (!s->isSaving())
        enabled_ = (cntcr_ & 1) != 0;
    // The scale register and the scale in use, so a scaled counter goes on counting scaled; a
    // checkpoint that lacks them restores 1.0.
    if (s->isSaving()) {
        s->field("cntscr", &cntscr_);
        s->field("scale", &scale_);
    } else {
        try {
            s->field("cntscr", &cntscr_);
            s->field("scale", &scale_);
        } catch (const zt::JSONValue::SerializationException&) {
            scale_ = kScaleOne;
        }
    }
    s->end_object("registers");
    s->start_object("internal");
    s->field("savedcountvalue", &saved_);
    s->field("lowwatermark", &lowWatermark_);
    const char* const timerNames[3] = {"timer", "signal_timer", "event_timer"};
    for (size_t i = 0; i < 3; ++i)
        simTimerControl_[i].serializeState(timerNames[i], s);
    serializeQueue(s, "signalcbpoints", signals_.points);
    serializeQueue(s, "eventcbpoints", events_.points);
    s->end_object("internal");
}

// --- Debug view ---

// Registers addressed by their frame offset; an access the register file refuses fails, where
// the bus would only ignore it.
class MemoryMappedCounterModule::Dovi : public qz::DoviInterface {
public:
    Dovi(MemoryMappedCounterModule& m) : qz::DoviInterface(m.getInstanceName(), m.getSimulationContext()), m_(m) {}

    void add(const std::string& name, bool readFrame, uint32_t offset, const std::string& description,
             bool readOnly) {
        addRegister(name, static_cast<int32_t>(offset), 32, description, readOnly ? 1 : 0, 0);
        rows_.push_back({readFrame, offset, readOnly});
    }
    vuruvi::DoviReturn_t RegisterRead(uint32_t id, uint64_t* value, bool) override {
        if (id >= rows_.size() || !value)
            return vuruvi::DOVI_STATUS_IllegalArgument;
        const Row& row = rows_[id];
        uint64_t holder = 0;
        const bool known = row.readFrame ? m_.readReadRegister(row.offset, holder)
                                         : m_.readControlRegister(row.offset, holder);
        if (!known)
            return vuruvi::DOVI_STATUS_GeneralError;
        *value = holder & 0xFFFFFFFF;
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t RegisterWrite(uint32_t id, uint64_t* value, bool) override {
        if (id >= rows_.size() || !value)
            return vuruvi::DOVI_STATUS_IllegalArgument;
        const Row& row = rows_[id];
        if (row.readOnly)
            return vuruvi::DOVI_STATUS_PermissionDenied;
        return m_.writeRegister(row.offset, static_cast<uint32_t>(*value)) ? vuruvi::DOVI_STATUS_OK
                                                                           : vuruvi::DOVI_STATUS_GeneralError;
    }

private:
    struct Row {
        bool readFrame;
        uint32_t offset;
        bool readOnly;
    };
    MemoryMappedCounterModule& m_;
    std::vector<Row> rows_;
};

qz::DoviInterface& MemoryMappedCounterModule::dovi() { return *dovi_; }

void MemoryMappedCounterModule::buildDebugView(const zt::Params& params) {
    dovi_ = std::make_unique<Dovi>(*this);
    dovi_->setTargetName("MemoryMappedCounterModule");
    dovi_->setTargetVersion(zt::versionText().c_str());
    std::map<std::string, std::string> values(params.begin(), params.end());
    TargetInfo& info = targetInfo();
    const auto& entry = info.getTargetInfo();
    dovi_->setupParameters(info.getParameterInfos(), entry.parameterCount, values);

    struct Reg {
        const char* name;
        uint32_t offset;
        const char* description;
        bool readOnly;
    };
    const Reg control[] = {
        {"CNTCR", 0, "Counter Control Register", false},
        {"CNTCV_LO", 8, "Count Value register, lower 32 bits", false},
        {"CNTCV_HI", 12, "Count Value register, higher 32 bits", false},
        {"CNTSCR", 16, "Counter Scale Register", false},
        {"CNTID", 28, "Counter Identification Register", true},
        {"CNTFID0", 32, "Counter Frequency ID", false},
    };
    auto ids = [&](bool readFrame) {
        for (uint32_t n = 0; n < 12; ++n)
            dovi_->add("CounterID" + std::to_string(n), readFrame, 4048 + 4 * n,
                       "Counter ID registers " + std::to_string(n), true);
    };
    dovi_->beginRegisterGroup("CNTControlBase", {}, {}, false);
    for (const Reg& r : control)
        dovi_->add(r.name, false, r.offset, r.description, r.readOnly);
    ids(false);
    dovi_->beginRegisterGroup("CNTReadBase", {}, {}, false);
    dovi_->add("CNTCV_LO", true, 0, "Count Value register, lower 32 bits", true);
    dovi_->add("CNTCV_HI", true, 4, "Count Value register, higher 32 bits", true);
    ids(true);
    dovi_->markSetupComplete();
    traceUnknown_.define();
    dovi_->componentTrace().registerEventSource(&traceUnknown_);
    registerDoviInterface("", dovi_->ObtainInterface("vuruvi.Dovi2", 0, nullptr));
}

void MemoryMappedCounterModule::init() {
    signals_.inCallback = false;
    events_.inCallback = false;
    saved_ = 0;
    lowWatermark_ = 0;
    if (checkpoint_)
        dovi_->interfaceRegistry().UnregisterInterface("CheckpointInterface0");
    checkpoint_ = std::make_unique<Checkpoint>(*this, dovi_.get());
    dovi_->interfaceRegistry().RegisterInterface("CheckpointInterface0", 0, checkpoint_.get());
}

void MemoryMappedCounterModule::terminate() {
    if (checkpoint_)
        dovi_->interfaceRegistry().UnregisterInterface("CheckpointInterface0");
    checkpoint_.reset();
}

// --- Factory ---

zt::ComponentBase* MemoryMappedCounterModuleComponentFactory::instantiate(const std::string& instanceName,
                                                                         zt::SimulationContext* context,
                                                                         const zt::Params& params) {
    return new MemoryMappedCounterModule(instanceName, context, params);
}

void MemoryMappedCounterModuleComponentFactory::buildTargetInfos() {
    static std::once_flag built;
    static const TargetEntry* entry = nullptr;
    std::call_once(built, [] { entry = &targetInfo().getTargetInfo(); });
    addTargetInfo(*entry, "");
}

zt::ComponentFactory* MemoryMappedCounterModule_ComponentFactoryClass_new() {
    return new MemoryMappedCounterModuleComponentFactory();
}
