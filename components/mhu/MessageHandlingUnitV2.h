#pragma once
// The message-handling unit: a sender frame and a receiver frame, each a register file on its
// own 64 KiB bus window, joined by per-channel set and clear links and the access handshake.

#include "framework/component/ComponentFactory.h"
#include "framework/component/StandardPorts.h"
#include "framework/component/TraceField.h"
#include "framework/debug/DoviBase.h"
#include "framework/devud/BusSlave.h"
#include "framework/registers/RegisterFile.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace MHUv2NS {

using zt::registers::RegisterAccess;
using zt::registers::Refusal;
using zt::registers::Row;

constexpr uint32_t kMaxChannels = 124;

// What a frame reads of the unit's parameters: NUM_CH read once, default 1, clamped to 1-124.
struct FrameConfig {
    uint32_t channels = 1;
    uint32_t minorRevision = 0;
    uint32_t productId = 0;
    static FrameConfig from(const zt::Params& params);
};

// The seven traces of a frame's bus side; the unit prefixes their names per frame.
struct FrameTraces {
    explicit FrameTraces(const std::string& prefix);
    void publish(zt::ZTComponentTrace& trace);

    trace_source_t<void(uint64_t, uint32_t, const char*)> read;
    trace_source_t<void(uint64_t, uint32_t, uint32_t, const char*)> write;
    trace_source_t<void(uint64_t, const char*)> readWriteOnly;
    trace_source_t<void(uint64_t, uint32_t, const char*)> writeReadOnly;
    trace_source_t<void(uint64_t)> readReserved;
    trace_source_t<void(uint64_t, uint32_t)> writeReserved;
    trace_source_t<void(uint64_t)> aborted;
};

class mhuv2_rec_register_handler;

// The bus side both frames share: the window's slave, the register file's reports and traces.
class FrameBase {
public:
    FrameBase(zt::Component& unit, const char* prefix, const FrameConfig& config);
    virtual ~FrameBase();

    pv::Bus& busPort() { return slave_->devud_s; }
    FrameTraces& traces() { return traces_; }
    virtual zt::registers::RegisterFileBase& registers() = 0;
    // Every interrupt output of a frame: channel lines and the combined one.
    std::array<zt::Signal, kMaxChannels> channelIrq;
    zt::Signal combinedIrq;
    zt::Signal reset;

protected:
    // Called by the frame once its register file exists.
    void serve();
    // A line has a listener when its call reaches a behaviour beyond the port's own default.
    static bool listened(zt::Signal& line) {
        const zt::BehaviourList* list = line.setValue.getActiveBehaviours();
        return list && !list->empty();
    }
    static void drive(zt::Signal& line, zt::Signal::State state) {
        if (listened(line))
            line.setValue(state);
    }
    static void setBit(uint64_t& word, uint32_t bit, bool on) {
        word = on ? word | (uint64_t(1) << bit) : word & ~(uint64_t(1) << bit);
    }
    // The identification registers common to both frames.
    void writeIdentification();
    // With the combined interrupt enabled, shows `pending` in its status bit and drives the
    // combined line when that changes.
    void showCombinedInterrupt(bool pending);

    zt::Component& unit_;
    FrameConfig config_;
    std::string slaveName_;
    pv::BusSlave* slave_ = nullptr; // owned
    pv::Device device_;
    FrameTraces traces_;
    bool combinedAsserted_ = false;
};

// The sender's frame: sets doorbell bits, holds the access handshake and the sender's interrupts.
class mhuv2_snd_register_handler : public FrameBase {
    enum class Access : uint8_t { Normal, Reserved, Aborted };

    bool channelGate(const RegisterAccess& a, Refusal& kind);
    bool revisionGate(const RegisterAccess& a, Refusal& kind);
    void writeChSet(const RegisterAccess& a);
    void writeChIntClr(const RegisterAccess& a);
    void writeRespCfg(const RegisterAccess& a);
    void writeAccessRequest(const RegisterAccess& a);
    void writeIntAccessClr(const RegisterAccess& a);

public:
    static constexpr uint64_t kComponentId[4] = {0x0D, 0xF0, 0x05, 0xB1};
    using R = Row<mhuv2_snd_register_handler>;
    static constexpr R kRegisters[] = {
        R(0x00, "ch_st").ro().channels(kMaxChannels, 0x20).gate(&mhuv2_snd_register_handler::channelGate),
        R(0x0C, "ch_set").wo().channels(kMaxChannels, 0x20).gate(&mhuv2_snd_register_handler::channelGate)
            .onWrite(&mhuv2_snd_register_handler::writeChSet),
        R(0x10, "ch_int_st").ro().mask(0x1).channels(kMaxChannels, 0x20)
            .gate(&mhuv2_snd_register_handler::revisionGate),
        R(0x14, "ch_int_clr").wo().channels(kMaxChannels, 0x20).gate(&mhuv2_snd_register_handler::revisionGate)
            .onWrite(&mhuv2_snd_register_handler::writeChIntClr),
        R(0x18, "ch_int_en").mask(0x1).channels(kMaxChannels, 0x20).gate(&mhuv2_snd_register_handler::revisionGate),
        R(0xF80, "mhu_cfg").ro().mask(0xFF),
        R(0xF84, "resp_cfg").mask(0x1).onWrite(&mhuv2_snd_register_handler::writeRespCfg),
        R(0xF88, "access_request").mask(0x1).onWrite(&mhuv2_snd_register_handler::writeAccessRequest),
        R(0xF8C, "access_ready").ro().mask(0x1),
        R(0xF90, "int_access_stat").ro().mask(0x7),
        R(0xF94, "int_access_clr").wo().mask(0x3).onWrite(&mhuv2_snd_register_handler::writeIntAccessClr),
        R(0xF98, "int_access_en").mask(0x7).reset(0x4),
        R(0xFA0, "chcomb_int_st").ro().channels(4, 4).gate(&mhuv2_snd_register_handler::revisionGate),
        R(0xFC8, "iidr").ro(),
        R(0xFCC, "aidr").ro().mask(0xFF),
        R(0xFD0, "periph_id_4").ro().mask(0xFF),
        R(0xFE0, "periph_id_%u").ro().mask(0xFF).channels(4, 4),
        R(0xFF0, "component_id_%u").ro().mask(0xFF).channels(4, 4).resets(kComponentId),
    };

    mhuv2_snd_register_handler(zt::Component& unit, const FrameConfig& config);
    zt::registers::RegisterFileBase& registers() override { return registers_; }
    void link(mhuv2_rec_register_handler& receiver) { receiver_ = &receiver; }

    // The receiver's side of the links.
    void onChannelCleared(uint32_t channel, uint32_t value);
    void onAccessReady(zt::Signal::State state);

private:
    void onReset(zt::Signal::State state);
    void updateCombinedInterrupt();
    void updateChannelAccess();

    zt::registers::RegisterFile<mhuv2_snd_register_handler> registers_;
    mhuv2_rec_register_handler* receiver_ = nullptr;
    Access access_ = Access::Reserved;
    std::array<bool, kMaxChannels> channelPending_{};
    bool nr2rPending_ = false;
    bool r2nrPending_ = false;
};

// The receiver's frame: sees, masks and clears the doorbell bits; always grants access at once.
class mhuv2_rec_register_handler : public FrameBase {
    bool revisionGate(const RegisterAccess& a, Refusal& kind);
    void writeChClr(const RegisterAccess& a);
    void writeMaskSet(const RegisterAccess& a);
    void writeMaskClr(const RegisterAccess& a);

public:
    using R = Row<mhuv2_rec_register_handler>;
    static constexpr R kRegisters[] = {
        R(0x00, "ch_st").ro().channels(kMaxChannels, 0x20),
        R(0x04, "ch_st_msk").ro().channels(kMaxChannels, 0x20),
        R(0x08, "ch_clr").wo().channels(kMaxChannels, 0x20).onWrite(&mhuv2_rec_register_handler::writeChClr),
        R(0x10, "ch_msk_st").ro().channels(kMaxChannels, 0x20),
        R(0x14, "ch_msk_set").wo().channels(kMaxChannels, 0x20).onWrite(&mhuv2_rec_register_handler::writeMaskSet),
        R(0x18, "ch_msk_clr").wo().channels(kMaxChannels, 0x20).onWrite(&mhuv2_rec_register_handler::writeMaskClr),
        R(0xF80, "mhu_cfg").ro().mask(0xFF),
        R(0xF90, "int_stat").ro().mask(0x4).gate(&mhuv2_rec_register_handler::revisionGate),
        R(0xF94, "int_clr").ro().mask(0).gate(&mhuv2_rec_register_handler::revisionGate),
        R(0xF98, "int_en").mask(0x4).reset(0x4).gate(&mhuv2_rec_register_handler::revisionGate),
        R(0xFA0, "chcomb_int_st").ro().channels(4, 4).gate(&mhuv2_rec_register_handler::revisionGate),
        R(0xFC8, "iidr").ro(),
        R(0xFCC, "aidr").ro().mask(0xFF),
        R(0xFD0, "periph_id_4").ro().mask(0xFF),
        R(0xFE0, "periph_id_%u").ro().mask(0xFF).channels(4, 4),
        R(0xFF0, "component_id_%u").ro().mask(0xFF).channels(4, 4)
            .resets(mhuv2_snd_register_handler::kComponentId),
    };

    mhuv2_rec_register_handler(zt::Component& unit, const FrameConfig& config);
    zt::registers::RegisterFileBase& registers() override { return registers_; }
    void link(mhuv2_snd_register_handler& sender) { sender_ = &sender; }

    // The sender's side of the links.
    void onChannelSet(uint32_t channel, uint32_t value);
    void onAccessRequest(zt::Signal::State state);

private:
    void onReset(zt::Signal::State state);
    void resetChannels();
    void updateCombinedInterrupt();

    zt::registers::RegisterFile<mhuv2_rec_register_handler> registers_;
    mhuv2_snd_register_handler* sender_ = nullptr;
    std::array<bool, kMaxChannels> channelPending_{};
    bool readyGiven_ = false;
    zt::Signal::State requestState_ = zt::Signal::Clear;
};

// Parameters NUM_CH (1-124, default 1), minor_revision (0 or 1) and product_id (0-4095).
class MessageHandlingUnitV2 : public zt::ComponentWithSchedulerAccess {
public:
    MessageHandlingUnitV2(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~MessageHandlingUnitV2() override;

    mhuv2_snd_register_handler& sender() { return *sender_; }
    mhuv2_rec_register_handler& receiver() { return *receiver_; }
    zt::DoviBase& dovi() { return *dovi_; }
    uint32_t channelCount() const { return config_.channels; }

private:
    FrameConfig config_;
    std::unique_ptr<zt::DoviBase> dovi_;
    std::unique_ptr<mhuv2_snd_register_handler> sender_;
    std::unique_ptr<mhuv2_rec_register_handler> receiver_;
    // Published, carried by no frame.
    zt::Signal intAccessR2nr_;
    zt::Signal intAccessNr2r_;
    zt::Signal wakerequest_;
    zt::PChannel qchannel_;
};

class MHUv2ComponentFactory : public zt::QZComponentFactory {
public:
    zt::ComponentBase* instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                   const zt::Params& params) override;

protected:
    void buildTargetInfos() override;
};

} // namespace MHUv2NS

zt::ComponentFactory* createMHUv2ComponentFactory();
