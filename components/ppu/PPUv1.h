#pragma once
// The power policy unit of one power domain: software writes a power and an operating-mode
// policy, devices say which modes they need, and the unit agrees each change with its device
// over the "devpactive" P-channel, reports it and drives the domain's control outputs.

#include "components/ppu/PowerPolicyUnitBase.h"
#include "framework/timing/AsyncSignal.h"

#include <array>
#include <memory>

namespace PPUv1NS {

using zt::registers::RegisterAccess;
using zt::registers::Row;

enum ppu_transition_status_enum_t : uint32_t {
    TRANS_START, TRANS_PEND, TRANS_RESUME, TRANS_ACCEPT, TRANS_DENY, TRANS_UNSUPPORTED, TRANS_IGNORED
};
enum ppu_pactive_port_status_enum_t : uint32_t { RECEIVE_SIG, SEND_SIG, RECEIVE_WAKEUP_SIG };
enum ppu_offlock_status_enum_t : uint32_t { LOCK_ENABLE, LOCK_DISABLE, LOCK_DISABLE_ONETIME, LOCK_ACTIVE };

// The register set of the first architecture revision.
struct PPUv1BaseRegisters {
    static constexpr uint32_t PWPR = 0x000, PMER = 0x004, PWSR = 0x008, DISR = 0x010, MISR = 0x014, STSR = 0x018,
                              UNLK = 0x01C, PWCR = 0x020, PTCR = 0x024, IMR = 0x030, AIMR = 0x034, ISR = 0x038,
                              AISR = 0x03C, IESR = 0x040, OPSR = 0x044, IDR0 = 0xFB0, IDR1 = 0xFB4, IIDR = 0xFC8,
                              AIDR = 0xFCC;
};

template <class Registers>
class PPUv1 : public PPUBaseNS::PowerPolicyUnitBase {
    void writePWPR(const RegisterAccess& a);
    void writeUNLK(const RegisterAccess& a);
    void writeISR(const RegisterAccess& a);
    void writeAISR(const RegisterAccess& a);
    void writeIESR(const RegisterAccess& a);

public:
    using R = Row<PPUv1>;
    static constexpr uint64_t kCidr[4] = {0x0D, 0xF0, 0x05, 0xB1};
    static constexpr R kRegisters[] = {
        R(0x000, "PPU_PWPR").mask(0x010F110F).onWrite(&PPUv1::writePWPR),
        R(0x004, "PPU_PMER").mask(0x1),
        R(0x008, "PPU_PWSR").ro(),
        R(0x010, "PPU_DISR").ro(),
        R(0x014, "PPU_MISR").ro(),
        R(0x018, "PPU_STSR").ro(),
        R(0x01C, "PPU_UNLK").mask(0x1).onWrite(&PPUv1::writeUNLK),
        R(0x020, "PPU_PWCR").mask(0xFF07FFFF),
        R(0x024, "PPU_PTCR").mask(0x3),
        R(0x030, "PPU_IMR").mask(0x3F),
        R(0x034, "PPU_AIMR").mask(0x1F),
        R(0x038, "PPU_ISR").w1c().mask(0xFF07FFBF).onWrite(&PPUv1::writeISR),
        R(0x03C, "PPU_AISR").w1c().mask(0x1B).onWrite(&PPUv1::writeAISR),
        R(0x040, "PPU_IESR").mask(0x003FFFFF).onWrite(&PPUv1::writeIESR),
        R(0x044, "PPU_OPSR").mask(0xFFFF),
        R(0x050, "PPU_FUNRR").mask(0xFF),
        R(0x054, "PPU_FULRR").mask(0xFF),
        R(0x058, "PPU_MEMRR").mask(0xFF),
        R(0x160, "PPU_EDTR0"),
        R(0x164, "PPU_EDTR1").mask(0xFFFF),
        R(0x170, "PPU_DCDR0").mask(0xFFFFFF),
        R(0x174, "PPU_DCDR1").mask(0xFFFF),
        R(0xFB0, "PPU_IDR0").ro(),
        R(0xFB4, "PPU_IDR1").ro(),
        R(0xFC8, "PPU_IIDR").ro(),
        R(0xFCC, "PPU_AIDR").ro(),
        R(0xFD0, "PPU_PIDR_%u").ro().channels(4, 4, 4),
        R(0xFE0, "PPU_PIDR_%u").ro().channels(4, 4),
        R(0xFF0, "PPU_CIDR_%u").ro().channels(4, 4).resets(kCidr),
    };

    static constexpr const char* kTargetName = "PPUv1";
    static constexpr const char* kDescription = "Vyx Power Policy Unit (PPU) architectural model";
    static void describeParameters(PPUBaseNS::PowerTargetInfo& info);

    PPUv1(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~PPUv1() override;

    uint32_t reg(uint32_t offset) { return uint32_t(file_.value(offset)); }
    zt::EventSourceBase& transitionTrace() { return transitionStatus_; }
    zt::EventSourceBase& keyRegistersTrace() { return keyRegisters_; }

protected:
    void wakeRequestChanged(zt::Signal::State state) override;
    void standbyWfiChanged(zt::Signal::State) override {}
    void afterRegisterReset() override;
    bool opModesSupported() override { return ((file_.value(Registers::IDR0) >> 4) & 0xF) != 0; }
    zt::registers::RegisterFileBase& registers() override { return file_; }

private:
    uint64_t& r(uint32_t offset) { return file_.at(offset); }
    uint32_t field(uint32_t offset, uint32_t shift, uint32_t mask) { return uint32_t(file_.value(offset) >> shift) & mask; }
    void setField(uint32_t offset, uint32_t shift, uint32_t mask, uint32_t value) {
        uint64_t& word = r(offset);
        word = (word & ~(uint64_t(mask) << shift)) | (uint64_t(value & mask) << shift);
    }
    uint32_t pwrStatus() { return field(Registers::PWSR, 0, 0xF); }
    uint32_t opStatus() { return field(Registers::PWSR, 16, 0xF); }
    uint32_t pwrPolicy() { return field(Registers::PWPR, 0, 0xF); }
    uint32_t opPolicy() { return field(Registers::PWPR, 16, 0xF); }
    bool lockStatus() { return field(Registers::PWSR, 12, 1) != 0; }
    // Sets a status bit unless its mask bit is set; true when set.
    bool raise(uint32_t statusOffset, uint32_t bit, uint32_t maskOffset, uint32_t maskBit);
    bool setStatus(uint32_t offset, uint32_t bit) {
        setField(offset, bit, 1, 1);
        return true;
    }
    void raiseIrq() { drive(irq_, zt::Signal::Set); }
    static void drive(zt::Signal& line, zt::Signal::State state) {
        if (PPUBaseNS::listened(line.setValue))
            line.setValue(state);
    }
    void lowerIrqIfClear();
    void setLock();
    void clearLock(ppu_offlock_status_enum_t why);

    void computeCapabilities();
    void doPWPRWrite(uint32_t value, uint32_t previous);
    void applyDynamicEnables();
    bool noDeviceActiveAbovePolicy();
    void evaluatePolicy();
    uint32_t requestTransition(uint32_t target, uint32_t opTarget);
    bool dynamicTransition(uint32_t target, uint32_t opTarget);
    bool raiseAcceptInterrupts(uint32_t cur, uint32_t curOp, uint32_t target, uint32_t opTarget);
    bool raiseDenyInterrupts(uint32_t cur, uint32_t curOp, uint32_t target, uint32_t opTarget);
    void driveDeviceOutputs();
    uint32_t dynamicOpTarget();
    uint32_t dynamicPowerTarget(uint32_t vector);
    bool lockAfter(uint32_t cur, uint32_t target);
    bool lockOnDeny(uint32_t cur, uint32_t target);

    void pactiveChanged(uint32_t vector);
    void handle_pactive(uint32_t vector);
    void resetInChanged(zt::Signal::State state);
    void notifyStatusChange();
    void delayedWakeCheck();
    void delayedWakeRequest();
    void sendPpuHwStat();
    void fireKeyRegisters(const char* source);

    zt::registers::RegisterFile<PPUv1> file_;

    // Parameters.
    bool defaultOpDynEn_ = false, defaultPwrDynEn_ = false, lockSupport_ = false, revDSupport_ = true;
    bool isCorePpu_ = false;
    uint32_t defaultOpPolicy_ = 0, opActiveCfg_ = 0, numOpmodeCfg_ = 0;

    // State machine.
    bool pwrDynActive_ = false, opDynActive_ = false, transitionPending_ = false;
    bool lockEnabled_ = false, lockWasActive_ = false;
    std::array<bool, 11> staticSupported_{}, dynamicSupported_{};
    uint32_t devActive_ = 1, devActivePrevious_ = 1, pactiveInput_ = 1, wakeContribution_ = 1, wakeState_ = 2;
    bool delayedWakePending_ = false;
    // No power mode: the first status is always sent.
    static constexpr uint32_t kNoHwStat = 0xFFFFFFFF;
    uint32_t lastHwStat_ = kNoHwStat;

    // Ports.
    zt::PChannel devpactive_;
    zt::Signal resetIn_;
    std::array<zt::Signal, 7> deviceOutputs_;

    // Trace sources, in construction order.
    trace_source_t<void(uint32_t, uint32_t)> wakerequestFailed_;
    trace_source_t<void(uint32_t)> transitionStatus_;
    trace_source_t<void(uint32_t, uint32_t)> pactivePortStatus_;
    trace_source_t<void(uint32_t)> lockStatus_;
    trace_source_t<void(const char*)> receiveWakerequest_;
    trace_source_t<void(const char*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)> keyRegisters_;

    // Deferred work.
    std::unique_ptr<zt::AsyncSignal> delayedWake_;
    std::unique_ptr<zt::AsyncSignal> notifyHwStat_;
    zt::AsyncCallback delayedWakeCallback_, hwStatCallback_;
    zt::AsyncControl delayedWakeRaise_, hwStatRaise_;
};

template <class Registers>
using PPUv1ComponentFactory = PPUBaseNS::PowerComponentFactory<PPUv1<Registers>>;

extern template class PPUv1<PPUv1BaseRegisters>;

} // namespace PPUv1NS
