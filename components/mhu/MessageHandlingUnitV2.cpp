#include "components/mhu/MessageHandlingUnitV2.h"

#include "framework/component/Banner.h"
#include "framework/component/DebugAdaptorTargetInfo.h"
#include "framework/trace/ComponentTrace.h"

#include <algorithm>
#include <mutex>

namespace MHUv2NS {

namespace {

using trace_source_details::field_decl;
using trace_source_details::source_decl;
using zt::registers::Report;
using zt::registers::ReportPolicy;
using zt::registers::Sink;

// Fixed identity of the unit, used while product_id is 0.
constexpr uint32_t kPartNumber = 0xE10;
constexpr uint32_t kDesignerCode = 0x5E;  // 7 bits
constexpr uint32_t kContinuationCode = 0x7;
constexpr uint32_t kImplementer = (kContinuationCode << 8) | kDesignerCode;

constexpr uint32_t kWindowSize = 0x10000;
constexpr uint32_t kChannelStride = 0x20;
constexpr uint32_t kChcombIntSt = 0xFA0;

const char* const kOffsetText = "Offset of address within the MHU.";
const field_decl kOffset{"OFFSET", kOffsetText};
const field_decl kValueWritten{"VALUE", "Value written."};
const field_decl kNameRead{"REG_NAME", "Name of the register being read.", {}, 0x28};
const field_decl kNameWritten{"REG_NAME", "Name of the register being written.", {}, 0x28};

const source_decl kReadTrace{"MemoryMapped_Read",
                             "Trace read from a memory-mapped register.",
                             {kOffset, {"VALUE", "Value returned."}, kNameRead}};
const source_decl kWriteTrace{
    "MemoryMapped_Write",
    "Trace write to a memory-mapped register.",
    {kOffset,
     kValueWritten,
     {"UPDATED_VALUE", "New value read back from the register; for write-only registers this will be equal to VALUE."},
     kNameWritten}};
const source_decl kReadWriteOnlyTrace{"ArchMsg.Warning.MemoryMapped_ReadWriteOnlyReg",
                                      "DISPLAY Write-only register %{REG_NAME} attempting to be read.",
                                      {kOffset, kNameRead}};
const source_decl kWriteReadOnlyTrace{
    "ArchMsg.Warning.MemoryMapped_WriteReadOnlyReg",
    "DISPLAY Read-only register %{REG_NAME} attempting to be written with value %{VALUE}.",
    {kOffset, kValueWritten, kNameWritten}};
const source_decl kReadReservedTrace{"ArchMsg.Warning.MemoryMapped_ReadReserved",
                                     "DISPLAY Reserved location attempting to be read.",
                                     {kOffset}};
const source_decl kWriteReservedTrace{"ArchMsg.Warning.MemoryMapped_WriteReserved",
                                      "DISPLAY Reserved location attempting to be written with value %{VALUE}.",
                                      {kOffset, kValueWritten}};
const source_decl kAbortedTrace{
    "ArchMsg.Warning.MemoryMapped_AccessAborted",
    "DISPLAY The receiver is asleep: access to the message registers is blocked (address %{OFFSET}).",
    {kOffset}};

// Reserved and unmapped locations read 0 and drop writes with a warning; blocked channel
// registers abort with one.
const ReportPolicy& frameReports() {
    static const ReportPolicy policy = [] {
        ReportPolicy p;
        const Report reserved{"MHUv2 {path} : register is Reserved", -1, Sink::ComponentMessage,
                              zt::registers::kWarning};
        const Report aborted{"MHUv2 {path} : access to register is Aborted", -1, Sink::ComponentMessage,
                             zt::registers::kWarning};
        for (Refusal kind : {Refusal::Reserved, Refusal::Unimplemented}) {
            p.refusedReads[uint32_t(kind)] = reserved;
            p.refusedWrites[uint32_t(kind)] = reserved;
        }
        p.refusedReads[uint32_t(Refusal::Aborted)] = aborted;
        p.refusedWrites[uint32_t(Refusal::Aborted)] = aborted;
        return p;
    }();
    return policy;
}

zt::registers::BlockSettings frameSettings(uint32_t viewIdBase) {
    zt::registers::BlockSettings settings;
    settings.path = "RegisterInterface";
    settings.policy = zt::registers::kBytesHalvesWordsUnmerged;
    settings.reports = &frameReports();
    settings.viewIdBase = viewIdBase;
    return settings;
}

uint32_t channelBase(uint32_t channel) { return channel * kChannelStride; }

} // namespace

FrameConfig FrameConfig::from(const zt::Params& params) {
    auto get = [&](const char* name, uint64_t fallback) {
        return params.contains(name) ? zt::paramTextToU64(params.getValue(name)) : fallback;
    };
    FrameConfig c;
    c.channels = static_cast<uint32_t>(std::clamp<uint64_t>(get("NUM_CH", 1), 1, kMaxChannels));
    c.minorRevision = static_cast<uint32_t>(get("minor_revision", 0));
    c.productId = static_cast<uint32_t>(get("product_id", 0) & 0xFFF);
    return c;
}

FrameTraces::FrameTraces(const std::string& prefix)
    : read(kReadTrace),
      write(kWriteTrace),
      readWriteOnly(kReadWriteOnlyTrace),
      writeReadOnly(kWriteReadOnlyTrace),
      readReserved(kReadReservedTrace),
      writeReserved(kWriteReservedTrace),
      aborted(kAbortedTrace) {
    const std::pair<zt::EventSourceBase*, const source_decl*> named[] = {
        {&read, &kReadTrace},
        {&write, &kWriteTrace},
        {&readWriteOnly, &kReadWriteOnlyTrace},
        {&writeReadOnly, &kWriteReadOnlyTrace},
        {&readReserved, &kReadReservedTrace},
        {&writeReserved, &kWriteReservedTrace},
        {&aborted, &kAbortedTrace}};
    for (const auto& [source, decl] : named)
        source->setName(prefix + decl->name);
}

void FrameTraces::publish(zt::ZTComponentTrace& trace) {
    auto one = [&](auto& source) {
        source.define();
        trace.registerEventSource(&source);
    };
    one(read);
    one(write);
    one(readWriteOnly);
    one(writeReadOnly);
    one(readReserved);
    one(writeReserved);
    one(aborted);
}

// --- FrameBase ---

FrameBase::FrameBase(zt::Component& unit, const char* prefix, const FrameConfig& config)
    : unit_(unit), config_(config), slaveName_(std::string(prefix) == "SEND_" ? "bus_slave_snd" : "bus_slave_rec"),
      traces_(prefix) {}

FrameBase::~FrameBase() {
    if (slave_)
        slave_->device.disconnectPeer(device_);
    delete slave_;
}

void FrameBase::serve() {
    zt::registers::RegisterFileBase& file = registers();
    for (uint32_t row : {0x00u, 0x04u, 0x08u, 0x0Cu, 0x10u, 0x14u, 0x18u})
        file.setChannelCount(row, config_.channels);
    file.setMessageSink([this](uint32_t severity, const std::string& text) {
        unit_.printMessage(text, static_cast<int32_t>(severity));
    });
    file.setRefusalObserver([this](const zt::registers::RefusalRecord& r) {
        const uint32_t value = static_cast<uint32_t>(r.value);
        switch (r.kind) {
        case Refusal::Aborted:
            if (traces_.aborted.isEnabled())
                traces_.aborted.fire(r.offset);
            break;
        case Refusal::WrongDirection:
            if (r.isRead && traces_.readWriteOnly.isEnabled())
                traces_.readWriteOnly.fire(r.offset, r.name);
            else if (!r.isRead && traces_.writeReadOnly.isEnabled())
                traces_.writeReadOnly.fire(r.offset, value << (8 * (r.offset & 3)), r.name);
            break;
        default:
            if (r.isRead && traces_.readReserved.isEnabled())
                traces_.readReserved.fire(r.offset);
            else if (!r.isRead && traces_.writeReserved.isEnabled())
                traces_.writeReserved.fire(r.offset, value);
            break;
        }
    });
    file.setAccessObserver([this](const zt::registers::AccessRecord& r) {
        if (r.view)
            return;
        if (r.isRead && traces_.read.isEnabled())
            traces_.read.fire(r.offset, static_cast<uint32_t>(r.value), r.name);
        else if (!r.isRead && traces_.write.isEnabled())
            traces_.write.fire(r.offset, static_cast<uint32_t>(r.value), static_cast<uint32_t>(r.after), r.name);
    });
    file.at(0xF80) = config_.channels;
    writeIdentification();

    slave_ = pv::createBusSlave(unit_.makeChildName(slaveName_),
                                unit_.getSimulationContext(), kWindowSize, 3);
    slave_->control.setAccess(0, kWindowSize, pv::ACCESSTYPE_RW, pv::ACCESSMODE_DEVICE);
    zt::registers::serveDevicePort(device_, file);
    slave_->device.connect(device_);
}

void FrameBase::writeIdentification() {
    zt::registers::RegisterFileBase& file = registers();
    const uint32_t id = config_.productId;
    const uint32_t part = id != 0 ? id : kPartNumber;
    file.at(0xFC8) = (uint64_t(id) << 20) | (1u << 16) | ((config_.minorRevision & 0xF) << 12) | kImplementer;
    file.at(0xFCC) = 0x10 | (config_.minorRevision & 0xF);
    file.at(0xFD0) = kContinuationCode & 0xF;
    file.at(0xFE0) = part & 0xFF;
    file.at(0xFE4) = ((part >> 8) & 0xF) | ((kDesignerCode & 0xF) << 4);
    file.at(0xFE8) = ((kDesignerCode >> 4) & 0x7) | 0x8;
    file.at(0xFEC) = 0;
}

void FrameBase::showCombinedInterrupt(bool pending) {
    zt::registers::RegisterFileBase& file = registers();
    if ((file.value(0xF98) & 4) == 0)
        return;
    setBit(file.at(0xF90), 2, pending);
    if (pending != combinedAsserted_ && listened(combinedIrq)) {
        combinedIrq.setValue(pending ? zt::Signal::Set : zt::Signal::Clear);
        combinedAsserted_ = pending;
    }
}

// --- Sender frame ---

mhuv2_snd_register_handler::mhuv2_snd_register_handler(zt::Component& unit, const FrameConfig& config)
    : FrameBase(unit, "SEND_", config), registers_(*this, kRegisters, frameSettings(0)) {
    reset.setValue.bind<&mhuv2_snd_register_handler::onReset>(this);
    serve();
}

bool mhuv2_snd_register_handler::channelGate(const RegisterAccess& a, Refusal& kind) {
    if (a.view || access_ == Access::Normal)
        return false;
    kind = access_ == Access::Aborted ? Refusal::Aborted : Refusal::Reserved;
    return true;
}

bool mhuv2_snd_register_handler::revisionGate(const RegisterAccess& a, Refusal& kind) {
    if (a.view || config_.minorRevision != 0)
        return false;
    kind = Refusal::Reserved;
    return true;
}

void mhuv2_snd_register_handler::writeChSet(const RegisterAccess& a) {
    if (a.view)
        return;
    const uint32_t n = a.channel;
    const uint32_t v = static_cast<uint32_t>(a.value);
    registers_.at(channelBase(n)) |= v;
    if (receiver_)
        receiver_->onChannelSet(n, v);
}

void mhuv2_snd_register_handler::writeChIntClr(const RegisterAccess& a) {
    if (a.view)
        return;
    const uint32_t n = a.channel;
    registers_.at(channelBase(n) + 0x10) &= ~a.value;
    setBit(registers_.at(kChcombIntSt + 4 * (n / 32)), n % 32, false);
    channelPending_[n] = false;
    drive(channelIrq[n], zt::Signal::Clear);
    updateCombinedInterrupt();
}

void mhuv2_snd_register_handler::writeRespCfg(const RegisterAccess&) { updateChannelAccess(); }

void mhuv2_snd_register_handler::writeAccessRequest(const RegisterAccess& a) {
    if (a.value & 1) {
        if (receiver_)
            receiver_->onAccessRequest(zt::Signal::Set);
        return;
    }
    if (receiver_)
        receiver_->onAccessRequest(zt::Signal::Clear);
    if (config_.minorRevision != 0) {
        nr2rPending_ = false;
        updateCombinedInterrupt();
    }
}

// Every bit written as 1 clears its interrupt.
void mhuv2_snd_register_handler::writeIntAccessClr(const RegisterAccess& a) {
    const uint64_t v = a.value & 3;
    registers_.at(0xF90) &= ~v;
    if (v & 1)
        nr2rPending_ = false;
    if (v & 2)
        r2nrPending_ = false;
    if (config_.minorRevision != 0)
        updateCombinedInterrupt();
}

void mhuv2_snd_register_handler::onAccessReady(zt::Signal::State state) {
    uint64_t& stat = registers_.at(0xF90);
    const uint64_t enable = registers_.value(0xF98);
    if (state == zt::Signal::Set) {
        registers_.at(0xF8C) = 1;
        if (enable & 1) {
            stat |= 1;
            nr2rPending_ = true;
        }
    } else {
        registers_.at(0xF88) &= ~uint64_t(1);
        registers_.at(0xF8C) = 0;
        if (enable & 2) {
            stat |= 2;
            r2nrPending_ = true;
        }
    }
    if (config_.minorRevision != 0)
        updateCombinedInterrupt();
    updateChannelAccess();
}

void mhuv2_snd_register_handler::updateChannelAccess() {
    if ((registers_.value(0xF8C) & 1) && (registers_.value(0xF88) & 1))
        access_ = Access::Normal;
    else
        access_ = (registers_.value(0xF84) & 1) ? Access::Aborted : Access::Reserved;
}

void mhuv2_snd_register_handler::onChannelCleared(uint32_t n, uint32_t value) {
    registers_.at(channelBase(n)) &= ~uint64_t(value);
    if (config_.minorRevision == 0 || (registers_.value(channelBase(n) + 0x18) & 1) == 0)
        return;
    drive(channelIrq[n], zt::Signal::Set);
    registers_.at(channelBase(n) + 0x10) = 1;
    setBit(registers_.at(kChcombIntSt + 4 * (n / 32)), n % 32, true);
    channelPending_[n] = true;
    updateCombinedInterrupt();
}

void mhuv2_snd_register_handler::updateCombinedInterrupt() {
    const bool pending = nr2rPending_ || r2nrPending_ ||
                         std::any_of(channelPending_.begin(), channelPending_.begin() + config_.channels,
                                     [](bool p) { return p; });
    showCombinedInterrupt(pending);
}

// Only the request and the channel words; the receiver is not told.
void mhuv2_snd_register_handler::onReset(zt::Signal::State state) {
    if (state != zt::Signal::Set)
        return;
    registers_.at(0xF88) &= ~uint64_t(1);
    for (uint32_t n = 0; n < config_.channels; ++n) {
        registers_.at(channelBase(n)) = 0;
        channelPending_[n] = false;
    }
    nr2rPending_ = false;
    r2nrPending_ = false;
}

// --- Receiver frame ---

mhuv2_rec_register_handler::mhuv2_rec_register_handler(zt::Component& unit, const FrameConfig& config)
    : FrameBase(unit, "RECV_", config), registers_(*this, kRegisters, frameSettings(kWindowSize)) {
    reset.setValue.bind<&mhuv2_rec_register_handler::onReset>(this);
    serve();
}

bool mhuv2_rec_register_handler::revisionGate(const RegisterAccess& a, Refusal& kind) {
    if (a.view || config_.minorRevision != 0)
        return false;
    kind = Refusal::Reserved;
    return true;
}

void mhuv2_rec_register_handler::onChannelSet(uint32_t n, uint32_t value) {
    const uint32_t base = channelBase(n);
    registers_.at(base) |= value;
    const uint64_t unmasked = value & ~registers_.value(base + 0x10);
    registers_.at(base + 0x04) = unmasked;
    // A channel nobody listens to never becomes pending.
    if (unmasked != 0 && listened(channelIrq[n])) {
        channelIrq[n].setValue(zt::Signal::Set);
        channelPending_[n] = true;
    }
    if (config_.minorRevision != 0)
        setBit(registers_.at(kChcombIntSt + 4 * (n / 32)), n % 32, true);
    updateCombinedInterrupt();
}

// The line falls on every clear, even while bits remain set.
void mhuv2_rec_register_handler::writeChClr(const RegisterAccess& a) {
    if (a.view)
        return;
    const uint32_t n = a.channel;
    const uint32_t base = channelBase(n);
    const uint64_t v = a.value;
    registers_.at(base) &= ~v;
    registers_.at(base + 0x04) = registers_.value(base) & ~v;
    drive(channelIrq[n], zt::Signal::Clear);
    channelPending_[n] = false;
    updateCombinedInterrupt();
    if (sender_)
        sender_->onChannelCleared(n, static_cast<uint32_t>(v));
    if (config_.minorRevision != 0)
        setBit(registers_.at(kChcombIntSt + 4 * (n / 32)), n % 32, false);
}

void mhuv2_rec_register_handler::writeMaskSet(const RegisterAccess& a) {
    if (!a.view)
        registers_.at(channelBase(a.channel) + 0x10) |= a.value;
}

void mhuv2_rec_register_handler::writeMaskClr(const RegisterAccess& a) {
    if (!a.view)
        registers_.at(channelBase(a.channel) + 0x10) &= ~a.value;
}

void mhuv2_rec_register_handler::updateCombinedInterrupt() {
    const bool pending = std::any_of(channelPending_.begin(), channelPending_.begin() + config_.channels,
                                     [](bool p) { return p; });
    if (config_.minorRevision == 0) {
        drive(combinedIrq, pending ? zt::Signal::Set : zt::Signal::Clear);
        return;
    }
    showCombinedInterrupt(pending);
}

void mhuv2_rec_register_handler::onAccessRequest(zt::Signal::State state) {
    requestState_ = state;
    if (sender_)
        sender_->onAccessReady(state);
    readyGiven_ = state == zt::Signal::Set;
}

void mhuv2_rec_register_handler::resetChannels() {
    for (uint32_t n = 0; n < config_.channels; ++n) {
        const uint32_t base = channelBase(n);
        registers_.at(base) = 0;
        registers_.at(base + 0x04) = 0;
        registers_.at(base + 0x10) = 0;
        channelPending_[n] = false;
    }
    updateCombinedInterrupt();
}

// Withdraws the access it had given; the request is answered again only when renewed.
void mhuv2_rec_register_handler::onReset(zt::Signal::State state) {
    if (state != zt::Signal::Set)
        return;
    resetChannels();
    if (readyGiven_ && requestState_ == zt::Signal::Set && sender_)
        sender_->onAccessReady(zt::Signal::Clear);
    readyGiven_ = false;
}

// --- The unit ---

MessageHandlingUnitV2::MessageHandlingUnitV2(const std::string& instanceName, zt::SimulationContext* context,
                                             const zt::Params& params)
    : zt::ComponentWithSchedulerAccess(instanceName, context), config_(FrameConfig::from(params)) {
    sender_ = std::make_unique<mhuv2_snd_register_handler>(*this, config_);
    receiver_ = std::make_unique<mhuv2_rec_register_handler>(*this, config_);
    sender_->link(*receiver_);
    receiver_->link(*sender_);

    publishPort("reset_snd", sender_->reset);
    publishPort("devud_s_snd", sender_->busPort());
    publishPort("int_access_r2nr", intAccessR2nr_);
    publishPort("int_access_nr2r", intAccessNr2r_);
    publishPort("devud_s_rec", receiver_->busPort());
    publishPort("reset_rec", receiver_->reset);
    publishPort("wakerequest", wakerequest_);
    publishPort("mhu_combined_irq", receiver_->combinedIrq);
    publishPort("snd_combined_irq", sender_->combinedIrq);
    publishPort("qchannel_mhu_pwr", qchannel_);
    for (uint32_t n = 0; n < kMaxChannels; ++n)
        publishPortArrayElement("mhu_irq", n, receiver_->channelIrq[n]);
    for (uint32_t n = 0; n < kMaxChannels; ++n)
        publishPortArrayElement("mhu_snd_irq", n, sender_->channelIrq[n]);

    dovi_ = std::make_unique<zt::DoviBase>(getInstanceName(), context ? context->getSimulationEngine() : nullptr);
    dovi_->setTargetName("MessageHandlingUnitV2");
    dovi_->setTargetVersion(zt::versionText().c_str());
    sender_->registers().addRegisterView(*dovi_, nullptr);
    receiver_->registers().addRegisterView(*dovi_, nullptr);
    dovi_->markSetupComplete();
    registerDoviInterface("", dovi_->ObtainInterface("vuruvi.Dovi2", 0, nullptr));
    sender_->traces().publish(dovi_->componentTrace());
    receiver_->traces().publish(dovi_->componentTrace());
    controlPort().populateDoviMap.bind<&Component::populateDoviMap>(this);
}

MessageHandlingUnitV2::~MessageHandlingUnitV2() {
    unregisterDoviInterface("");
    dovi_.reset();
}

// --- Factory ---

namespace {

class MHUv2TargetInfo : public BasicTargetInfo {
protected:
    void describe() override {
        setTarget("MessageHandlingUnitV2", "Vyx Message Handling Unit v2", "");
        addIntParameter("NUM_CH", 1, kMaxChannels, 1, false, "Number of device channels");
        addIntParameter("minor_revision", 0, 1, 0, false, "MHUv2 minor revision, 0 for v2.0, 1 for v2.1");
        addIntParameter("product_id", 0, 4095, 0, false, "MHUv2 Product ID, MHU Part Number");
    }
};

} // namespace

zt::ComponentBase* MHUv2ComponentFactory::instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                                      const zt::Params& params) {
    return new MessageHandlingUnitV2(instanceName, context, params);
}

void MHUv2ComponentFactory::buildTargetInfos() {
    static MHUv2TargetInfo info;
    static std::once_flag built;
    static const TargetEntry* entry = nullptr;
    std::call_once(built, [] { entry = &info.getTargetInfo(); });
    addTargetInfo(*entry, "");
}

} // namespace MHUv2NS

zt::ComponentFactory* createMHUv2ComponentFactory() { return new MHUv2NS::MHUv2ComponentFactory(); }
