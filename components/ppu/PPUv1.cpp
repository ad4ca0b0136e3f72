#include "components/ppu/PPUv1.h"

#include <algorithm>

namespace PPUv1NS {

namespace {

using trace_source_details::source_decl;
using zt::pchannel::DBG_RECOV;
using zt::pchannel::MEM_RET;
using zt::pchannel::MEM_RET_EMU;
using zt::pchannel::OFF;
using zt::pchannel::OFF_EMU;
using zt::pchannel::ON;
using zt::pchannel::WARM_RST;

constexpr uint32_t kPartNumber = 0xE11;
constexpr uint32_t kDesignerCode = 0x5E;
constexpr uint32_t kContinuationCode = 0x7;
constexpr uint32_t kImplementer = (kContinuationCode << 8) | kDesignerCode;

// The device control outputs per power mode, in the order clk_en, emu_clk_en, poresetn,
// warm_resetn, ret_resetn, isolaten, emu_isolaten ('S' Set, 'C' Clear; 'P' follows
// DBG_RECOV_PORST_EN).
constexpr const char* kDeviceOutputs[11] = {
    "CCCCCCC", // OFF
    "CSSCCCS", // OFF_EMU
    "CCCCCCC", // MEM_RET
    "CSSCCCS", // MEM_RET_EMU
    "CCSCSCC", // LOGIC_RET
    "CCSCSCC", // FULL_RET
    "SSSSSSS", // MEM_OFF
    "SSSSSSS", // FUNC_RET
    "SSSSSSS", // ON
    "SSSCCSS", // WARM_RST
    "SSPCCSS", // DBG_RECOV
};
// Published in this order; the table's columns map onto it.
constexpr const char* kOutputNames[7] = {"dev_clk_en_out",     "dev_emu_clk_en_out", "dev_poresetn_out",
                                         "dev_ret_resetn_out", "dev_warm_resetn_out", "dev_isolaten_out",
                                         "dev_emu_isolaten_out"};
constexpr uint32_t kColumnOfOutput[7] = {0, 1, 2, 4, 3, 5, 6};

const source_decl kWakerequestFailed{"wakerequest_failed",
                                     "The wakerequest failed and PPU_ISR is %{PPU_ISR}, PPU_IESR is %{PPU_IESR}.",
                                     {{"PPU_ISR", "The value of PPU_ISR when wakerequest is failed"},
                                      {"PPU_IESR", "The value of PPU_IESR when wakerequest is failed"}}};
const source_decl kTransitionStatus{"transition_status",
                                    "The current PPU transition status is %{STATUS}.",
                                    {{"STATUS",
                                      "The status of PPU transition",
                                      {{0, "TRANS_START"},
                                       {1, "TRANS_PEND"},
                                       {2, "TRANS_RESUME"},
                                       {3, "TRANS_ACCEPT"},
                                       {4, "TRANS_DENY"},
                                       {5, "TRANS_UNSUPPORTED"},
                                       {6, "TRANS_IGNORED"}}}}};
const source_decl kPactivePortStatus{
    "pactive_port_status",
    "Detected PACTIVE port signal change %{PORT_STATUS} with value %{SIG_VALUE:x}.",
    {{"PORT_STATUS", "The status of PPU PACTIVE port", {{0, "RECEIVE_SIG"}, {1, "SEND_SIG"}, {2, "RECEIVE_WAKEUP_SIG"}}},
     {"SIG_VALUE", "The value of PACTIVE signal"}}};
const source_decl kLockStatus{
    "lock_status",
    "The current PPU OFF lock status is %{STATUS}.",
    {{"STATUS",
      "The status of PPU OFF lock",
      {{0, "LOCK_ENABLE"}, {1, "LOCK_DISABLE"}, {2, "LOCK_DISABLE_ONETIME"}, {3, "LOCK_ACTIVE"}}}}};
const source_decl kReceiveWakerequest{"receive_wakerequest",
                                      "trace the wakerequest event",
                                      {{"Wakerequest", "PPU is receiving Wakerequest", {}, 60}}};
const source_decl kKeyRegisters{"key_registers_value_when_power_state_change",
                                "trace the key register value when power state may change",
                                {{"Source", "", {}, 30},
                                 {"PPU_PWSR", ""},
                                 {"PPU_PWPR", ""},
                                 {"PPU_IESR", ""},
                                 {"PPU_ISR", ""},
                                 {"PPU_DISR", ""}}};

bool emulationExit(uint32_t cur, uint32_t target) {
    return (cur == OFF_EMU && target == OFF) || (cur == MEM_RET_EMU && target == MEM_RET);
}

} // namespace

template <class Registers>
void PPUv1<Registers>::describeParameters(PPUBaseNS::PowerTargetInfo& info) {
    const char* const modeText = "(0: not supported, 1: static mode only, 2: both dynamic & static mode)";
    auto mode = [&](const char* name, const char* what) {
        info.intParameter(name, 0, 2, 0, (std::string(what) + " " + modeText).c_str());
    };
    info.boolParameter("is_core_ppu", false,
                       "PPU is core_ppu type which means wake_request would wait till PPU is OFF/OFF_EMU");
    info.intParameter("device_channels", 0, 8, 0, "Number of device channels (0: P-Channel, 1-8: Q-Channels)");
    info.boolParameter("default_power_state_on", false, "Default power state ON");
    info.boolParameter("default_pwr_dyn_en", false, "Whether to enable dynamic power mode transition by default");
    mode("func_ret", "Functional Retention");
    mode("mem_off", "Memory Off");
    mode("full_ret", "Full Retention");
    mode("mem_ret", "Memory Retention");
    mode("off_emu", "Emulated Off");
    mode("dbg_recov", "Debug Recovery Reset");
    mode("mem_ret_emu", "Emulated Memory Retention");
    info.boolParameter("dynamic_off", false, "Dynamic Off");
    info.boolParameter("dynamic_on", false, "Dynamic On");
    info.intParameter("logic_ret", 0, 2, 0, "Logic Retention (0: not supported, 1: static, 2: dynamic)");
    info.boolParameter("dynamic_warm_reset", false, "Dynamic Warm Reset");
    info.boolParameter("use_active_signal", false, "Use device-active signal");
    info.boolParameter("default_op_dyn_en", false, "Whether to enable operating mode dynamic transition by default");
    info.intParameter("default_op_policy", 0, 15, 0, "Default operating policy");
    info.intParameter("op_active_cfg", 0, 1, 0,
                      "Operating mode active configuration (0: Ladder use model, 1: Independent user model)");
    info.intParameter("num_opmode_cfg", 0, 15, 0, "Number of operating modes");
    info.boolParameter("lock_support", true, "Whether to support OFF lock feature");
    info.boolParameter("RevD_support", true, "Whether to support Rev D locked IRQ");
    info.stringParameter("revision", "r1p1", "Revision");
}

template <class Registers>
PPUv1<Registers>::PPUv1(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params)
    : PPUBaseNS::PowerPolicyUnitBase(instanceName, context, params),
      file_(*this, kRegisters, windowSettings(getInstanceName())),
      wakerequestFailed_(kWakerequestFailed),
      transitionStatus_(kTransitionStatus),
      pactivePortStatus_(kPactivePortStatus),
      lockStatus_(kLockStatus),
      receiveWakerequest_(kReceiveWakerequest),
      keyRegisters_(kKeyRegisters) {
    auto hidden = [&](uint32_t offset, const char* name, uint32_t fallback, uint32_t valid) {
        file_.setResetValue(offset, zt::Params::getOr<uint32_t>(params, name, fallback) & valid);
    };
    hidden(Registers::PWCR, "ppu_pwcr_reset_value", 0, 0xFF07FFFF);
    hidden(Registers::IMR, "ppu_imr_reset_value", 0, 0x3F);
    hidden(Registers::AIMR, "ppu_aimr_reset_value", 0, 0x1F);
    hidden(Registers::IDR0, "ppu_idr0_reset_value", 0, 0x3FF7FFFF);
    hidden(Registers::IDR1, "ppu_idr1_reset_value", 0, 0x00001777);
    hidden(Registers::IIDR, "ppu_iidr_reset_value", kImplementer, 0xFFFFFFFF);
    hidden(Registers::AIDR, "ppu_aidr_reset_value", 0x11, 0xFF);
    file_.setResetValue(0xFD0, kContinuationCode & 0xF);
    file_.setResetValue(0xFE0, kPartNumber & 0xFF);
    file_.setResetValue(0xFE4, ((kPartNumber >> 8) & 0xF) | ((kDesignerCode & 0xF) << 4));
    file_.setResetValue(0xFE8, ((kDesignerCode >> 4) & 0x7) | 0x8 | (1u << 4));
    file_.setResetValue(0xFEC, 0x10);
    file_.reset();

    defaultOpDynEn_ = zt::Params::getOr<bool>(params, "default_op_dyn_en", false);
    defaultPwrDynEn_ = zt::Params::getOr<bool>(params, "default_pwr_dyn_en", false);
    defaultOpPolicy_ = zt::Params::getOr<uint32_t>(params, "default_op_policy", 0);
    opActiveCfg_ = zt::Params::getOr<uint32_t>(params, "op_active_cfg", 0);
    numOpmodeCfg_ = zt::Params::getOr<uint32_t>(params, "num_opmode_cfg", 0);
    lockSupport_ = zt::Params::getOr<bool>(params, "lock_support", false);
    revDSupport_ = zt::Params::getOr<bool>(params, "RevD_support", true);
    isCorePpu_ = zt::Params::getOr<bool>(params, "is_core_ppu", false);

    publishPort("devpactive", devpactive_);
    publishPort("reset_in", resetIn_);
    for (uint32_t i = 0; i < 7; ++i)
        publishPort(kOutputNames[i], deviceOutputs_[i]);
    devpactive_.pactive.bind<&PPUv1::pactiveChanged>(this);
    resetIn_.setValue.bind<&PPUv1::resetInChanged>(this);

    computeCapabilities();
    serveRegisters(kTargetName);
    zt::ZTComponentTrace& trace = dovi().componentTrace();
    auto one = [&](auto& source) {
        source.define();
        trace.registerEventSource(&source);
    };
    one(transitionStatus_);
    one(lockStatus_);
    one(pactivePortStatus_);
    one(wakerequestFailed_);
    one(keyRegisters_);
    one(receiveWakerequest_);

    delayedWake_ = std::make_unique<zt::AsyncSignal>(makeChildName("delayed wake request"), context);
    notifyHwStat_ = std::make_unique<zt::AsyncSignal>(makeChildName("notify ppuhwstat update"), context);
    delayedWakeCallback_.signal.bind<&PPUv1::delayedWakeRequest>(this);
    hwStatCallback_.signal.bind<&PPUv1::sendPpuHwStat>(this);
    delayedWake_->findPort("async_callback").connect(delayedWakeCallback_);
    notifyHwStat_->findPort("async_callback").connect(hwStatCallback_);
    delayedWakeRaise_.connect(delayedWake_->findPort("async_control"));
    hwStatRaise_.connect(notifyHwStat_->findPort("async_control"));

    unpublishPort("smpen");
    unpublishPort("standbywfi");
}

template <class Registers>
PPUv1<Registers>::~PPUv1() {
    delayedWakeRaise_.disconnectAll();
    hwStatRaise_.disconnectAll();
    delayedWakeCallback_.disconnectAll();
    hwStatCallback_.disconnectAll();
    delayedWake_.reset();
    notifyHwStat_.reset();
}

// --- Registers ---

template <class Registers>
void PPUv1<Registers>::computeCapabilities() {
    staticSupported_.fill(false);
    dynamicSupported_.fill(false);
    const std::pair<uint32_t, uint32_t> modeParams[] = {{1, modes_.offEmu},  {2, modes_.memRet},   {3, modes_.memRetEmu},
                                                        {5, modes_.fullRet}, {6, modes_.memOff},   {7, modes_.funcRet},
                                                        {10, modes_.dbgRecov}};
    for (const auto& [m, p] : modeParams) {
        staticSupported_[m] = p != 0;
        dynamicSupported_[m] = p == 2;
    }
    staticSupported_[4] = modes_.logicRet != 0 && modes_.deviceChannels == 0;
    dynamicSupported_[4] = modes_.logicRet == 2 && modes_.deviceChannels == 0;
    staticSupported_[OFF] = staticSupported_[ON] = staticSupported_[WARM_RST] = true;
    dynamicSupported_[OFF] = modes_.dynamicOff;
    dynamicSupported_[ON] = modes_.dynamicOn;
    dynamicSupported_[WARM_RST] = modes_.dynamicWarmReset;

    const std::pair<uint32_t, bool> idr0Bits[] = {
        {8, true},
        {16, true},
        {17, true},
        {10, modes_.memRet != 0},
        {12, staticSupported_[4]},
        {13, modes_.memOff != 0},
        {14, modes_.fullRet != 0},
        {15, modes_.funcRet != 0},
        {20, modes_.dynamicOff},
        {22, modes_.memRet == 2},
        {24, dynamicSupported_[4]},
        {25, modes_.memOff == 2},
        {26, modes_.fullRet == 2},
        {27, modes_.funcRet == 2},
        {28, modes_.dynamicOn},
        {29, modes_.dynamicWarmReset},
    };
    for (const auto& [bit, on] : idr0Bits)
        setField(Registers::IDR0, bit, 1, on);
    setField(Registers::IDR0, 4, 0xF, numOpmodeCfg_);
    setField(Registers::IDR0, 0, 0xF, modes_.deviceChannels);
    setField(Registers::IDR1, 10, 1, opActiveCfg_ != 0);
    setField(Registers::IDR1, 2, 1, lockSupport_);
}

template <class Registers>
void PPUv1<Registers>::writePWPR(const RegisterAccess& a) {
    doPWPRWrite(uint32_t(a.written), uint32_t(a.previous));
}

template <class Registers>
void PPUv1<Registers>::writeUNLK(const RegisterAccess& a) {
    if ((a.value & 1) == 0)
        return;
    lockWasActive_ = lockStatus();
    setField(Registers::PWSR, 12, 1, 0);
    evaluatePolicy();
    lockStatus_.fire(LOCK_DISABLE_ONETIME);
    notifyStatusChange();
}

template <class Registers>
void PPUv1<Registers>::writeISR(const RegisterAccess&) {
    lowerIrqIfClear();
}

template <class Registers>
void PPUv1<Registers>::writeAISR(const RegisterAccess& a) {
    if (a.value == 0)
        setField(Registers::ISR, 7, 1, 0);
    lowerIrqIfClear();
}

template <class Registers>
void PPUv1<Registers>::writeIESR(const RegisterAccess& a) {
    if (((a.value >> 16) & 3) != 0)
        return;
    setField(Registers::ISR, 16, 1, 0);
    if (file_.value(Registers::ISR) == 0 && file_.value(Registers::AISR) == 0)
        drive(irq_, zt::Signal::Clear);
}

template <class Registers>
void PPUv1<Registers>::lowerIrqIfClear() {
    if (file_.value(Registers::ISR) == 0 && file_.value(Registers::AISR) == 0)
        drive(irq_, zt::Signal::Clear);
}

template <class Registers>
bool PPUv1<Registers>::raise(uint32_t statusOffset, uint32_t bit, uint32_t maskOffset, uint32_t maskBit) {
    if (field(maskOffset, maskBit, 1))
        return false;
    setField(statusOffset, bit, 1, 1);
    return true;
}

template <class Registers>
void PPUv1<Registers>::setLock() {
    lockWasActive_ = lockStatus();
    setField(Registers::PWSR, 12, 1, 1);
    lockStatus_.fire(LOCK_ACTIVE);
}

// --- The state machine ---

template <class Registers>
void PPUv1<Registers>::doPWPRWrite(uint32_t value, uint32_t previous) {
    const uint32_t v = value & 0x010F110F;
    const uint32_t p = v & 0xF;
    const uint32_t op = (v >> 16) & 0xF;
    const bool dyn = (v >> 8) & 1;
    const bool refused = p > 10 || (dyn && !dynamicSupported_[p]) || (!dyn && !staticSupported_[p]) ||
                         (opModesSupported() && op > numOpmodeCfg_);
    if (refused) {
        r(Registers::PWPR) = previous;
        transitionStatus_.fire(TRANS_UNSUPPORTED);
        if (!field(Registers::AIMR, 0, 1)) {
            setField(Registers::AISR, 0, 1, 1);
            setField(Registers::ISR, 7, 1, 1);
            raiseIrq();
        }
        return;
    }
    r(Registers::PWPR) = v;
    if (!opModesSupported())
        setField(Registers::PWPR, 16, 0xF, 0);
    applyDynamicEnables();
    evaluatePolicy();
    notifyStatusChange();
    fireKeyRegisters("doPWPRWrite(chk passed)");
}

template <class Registers>
void PPUv1<Registers>::applyDynamicEnables() {
    const bool pwrDynEn = field(Registers::PWPR, 8, 1);
    if (transitionPending_ && pwrDynEn && !pwrDynActive_ && pwrStatus() > pwrPolicy() && !noDeviceActiveAbovePolicy())
        transitionPending_ = false;
    if (transitionPending_)
        return;
    pwrDynActive_ = pwrDynEn;
    setField(Registers::PWSR, 8, 1, pwrDynActive_);
    opDynActive_ = field(Registers::PWPR, 24, 1);
    setField(Registers::PWSR, 24, 1, opDynActive_);
    if (lockSupport_ && pwrDynActive_ && field(Registers::PWPR, 12, 1)) {
        lockEnabled_ = true;
        lockStatus_.fire(LOCK_ENABLE);
        if (pwrStatus() <= 3)
            setLock();
    } else {
        lockEnabled_ = false;
        lockWasActive_ = lockStatus();
        setField(Registers::PWSR, 12, 1, 0);
        lockStatus_.fire(LOCK_DISABLE);
    }
}

template <class Registers>
bool PPUv1<Registers>::noDeviceActiveAbovePolicy() {
    const uint32_t cur = pwrStatus();
    const uint32_t policy = pwrPolicy();
    const uint32_t en = field(Registers::PWCR, 8, 0x3FF);
    for (uint32_t m = 10; m > cur; --m)
        if (staticSupported_[m] && ((devActive_ >> m) & 1) && ((en >> m) & 1))
            return false;
    for (int32_t m = int32_t(cur); m > int32_t(policy); --m)
        if (((devActive_ >> m) & 1) && ((en >> m) & 1))
            return false;
    return true;
}

template <class Registers>
uint32_t PPUv1<Registers>::dynamicPowerTarget(uint32_t vector) {
    const uint32_t policy = pwrPolicy();
    for (uint32_t m = 10; m > policy; --m)
        if (((vector >> m) & 1) && dynamicSupported_[m])
            return m;
    return policy;
}

template <class Registers>
bool PPUv1<Registers>::lockAfter(uint32_t cur, uint32_t target) {
    return lockEnabled_ && target <= 3 && !emulationExit(cur, target);
}

template <class Registers>
bool PPUv1<Registers>::lockOnDeny(uint32_t cur, uint32_t target) {
    return lockEnabled_ && (cur == OFF || cur == MEM_RET || (cur == OFF_EMU && target != OFF) ||
                            (cur == MEM_RET_EMU && target != MEM_RET));
}

template <class Registers>
void PPUv1<Registers>::evaluatePolicy() {
    const uint32_t cur = pwrStatus(), curOp = opStatus(), policy = pwrPolicy(), opPol = opPolicy();
    transitionStatus_.fire(TRANS_START);
    if (!pwrDynActive_ && cur > policy && !noDeviceActiveAbovePolicy()) {
        transitionStatus_.fire(TRANS_PEND);
        transitionPending_ = true;
        return;
    }
    uint32_t target = pwrDynActive_ ? dynamicPowerTarget(devActive_) : policy;
    const uint32_t opTarget = opDynActive_ ? dynamicOpTarget() : opPol;
    const bool exit = lockStatus() && emulationExit(cur, target);
    if (lockStatus() && !exit) {
        if (opTarget == curOp) {
            if (!lockWasActive_ && raise(Registers::ISR, 5, Registers::IMR, 5))
                raiseIrq();
            return;
        }
        target = cur;
    }
    if (!exit && cur == OFF && target == OFF) {
        setField(Registers::PWSR, 16, 0xF, opTarget);
        transitionStatus_.fire(TRANS_IGNORED);
        return;
    }
    bool g;
    if (requestTransition(target, opTarget) == 0) {
        setField(Registers::PWSR, 0, 0xF, target);
        setField(Registers::PWSR, 16, 0xF, opTarget);
        driveDeviceOutputs();
        if (lockAfter(cur, target))
            setLock();
        g = raiseAcceptInterrupts(cur, curOp, target, opTarget);
        transitionStatus_.fire(TRANS_ACCEPT);
        if (!transitionPending_ && !pwrDynActive_ && field(Registers::PWPR, 8, 1)) {
            setField(Registers::PWSR, 8, 1, 1);
            pwrDynActive_ = true;
        }
    } else {
        if (!pwrDynActive_)
            setField(Registers::PWPR, 0, 0xF, pwrStatus());
        if (!opDynActive_)
            setField(Registers::PWPR, 16, 0xF, opStatus());
        if (lockOnDeny(cur, target))
            setLock();
        g = raiseDenyInterrupts(cur, curOp, target, opTarget);
        transitionStatus_.fire(TRANS_DENY);
    }
    if (g)
        raiseIrq();
}

template <class Registers>
uint32_t PPUv1<Registers>::requestTransition(uint32_t target, uint32_t opTarget) {
    const uint32_t status = pwrStatus();
    if (target == status && opTarget == opStatus())
        return 0;
    const uint32_t devReqEn = field(Registers::PWCR, 0, 0xFF);
    if ((status == WARM_RST && target == ON) || (status == ON && target == WARM_RST)) {
        if (devReqEn == 0 || field(Registers::PTCR, 0, 1) == 0)
            return 0;
    } else if (!(pwrDynActive_ || devReqEn != 0 || target > status)) {
        return 0;
    }
    const uint32_t pstate = target | (opTarget << 4);
    pactivePortStatus_.fire(SEND_SIG, pstate);
    return uint32_t(devpactive_.prequest(pstate));
}

template <class Registers>
bool PPUv1<Registers>::dynamicTransition(uint32_t target, uint32_t opTarget) {
    const uint32_t cur = pwrStatus();
    transitionStatus_.fire(TRANS_START);
    bool result = false;
    if (requestTransition(target, opTarget) == 0) {
        setField(Registers::PWSR, 0, 0xF, target);
        setField(Registers::PWSR, 16, 0xF, opTarget);
        driveDeviceOutputs();
        if (!field(Registers::AIMR, 1, 1)) {
            setField(Registers::AISR, 1, 1, 1);
            setField(Registers::ISR, 7, 1, 1);
            result = true;
        }
        const bool lockIt = lockAfter(cur, target);
        if (!(revDSupport_ && !lockIt)) {
            if (pwrDynActive_ && target == pwrPolicy() && raise(Registers::ISR, 5, Registers::IMR, 5))
                result = true;
            if (lockIt)
                setLock();
        }
        transitionStatus_.fire(TRANS_ACCEPT);
    } else {
        if (!field(Registers::AIMR, 2, 1)) {
            setField(Registers::ISR, 7, 1, 1);
            result = true;
        }
        if (lockOnDeny(cur, target))
            setLock();
        transitionStatus_.fire(TRANS_DENY);
    }
    return result;
}

template <class Registers>
bool PPUv1<Registers>::raiseAcceptInterrupts(uint32_t cur, uint32_t curOp, uint32_t target, uint32_t opTarget) {
    if (target != cur) {
        if (target == ON)
            drive(powerdown_, zt::Signal::Clear);
        else if (target == OFF)
            drive(powerdown_, zt::Signal::Set);
    }
    if (emulationExit(cur, target))
        return raise(Registers::ISR, 3, Registers::IMR, 3);
    bool any = false;
    const bool staticPwr = !pwrDynActive_ && cur != target && target == pwrPolicy();
    const bool staticOp = !opDynActive_ && curOp != opTarget && opTarget == opPolicy();
    if (staticPwr || staticOp)
        any |= raise(Registers::ISR, 0, Registers::IMR, 0);
    if (staticPwr && raise(Registers::AISR, 3, Registers::AIMR, 3))
        any |= setStatus(Registers::ISR, 7);
    if (staticOp && raise(Registers::AISR, 4, Registers::AIMR, 4))
        any |= setStatus(Registers::ISR, 7);
    if ((!pwrDynActive_ && cur != target) || (!opDynActive_ && curOp != opTarget))
        any |= raise(Registers::ISR, 1, Registers::IMR, 1);
    if (!((pwrDynActive_ && cur != target) || (opDynActive_ && curOp != opTarget)))
        return any;
    if (raise(Registers::AISR, 1, Registers::AIMR, 1))
        any |= setStatus(Registers::ISR, 7);
    const bool lockIt = lockAfter(cur, target);
    if (!(revDSupport_ && !lockIt) && pwrDynActive_ && target == pwrPolicy())
        any |= raise(Registers::ISR, 5, Registers::IMR, 5);
    return any;
}

template <class Registers>
bool PPUv1<Registers>::raiseDenyInterrupts(uint32_t cur, uint32_t curOp, uint32_t target, uint32_t opTarget) {
    if (emulationExit(cur, target))
        return raise(Registers::ISR, 4, Registers::IMR, 4);
    bool any = false;
    const bool staticPwr = !pwrDynActive_ && cur != target;
    const bool staticOp = !opDynActive_ && curOp != opTarget;
    if (staticPwr || staticOp) {
        any |= raise(Registers::ISR, 0, Registers::IMR, 0);
        any |= raise(Registers::ISR, 2, Registers::IMR, 2);
    }
    if (staticPwr && raise(Registers::AISR, 3, Registers::AIMR, 3))
        any |= setStatus(Registers::ISR, 7);
    if (staticOp && raise(Registers::AISR, 4, Registers::AIMR, 4))
        any |= setStatus(Registers::ISR, 7);
    if ((pwrDynActive_ && cur != target) || (opDynActive_ && curOp != opTarget))
        any |= raise(Registers::ISR, 7, Registers::AIMR, 2);
    return any;
}

template <class Registers>
void PPUv1<Registers>::driveDeviceOutputs() {
    const uint32_t mode = pwrStatus();
    if (mode > DBG_RECOV)
        return;
    const char* row = kDeviceOutputs[mode];
    for (uint32_t i = 0; i < 7; ++i) {
        char level = row[kColumnOfOutput[i]];
        if (level == 'P')
            level = field(Registers::PTCR, 1, 1) ? 'C' : 'S';
        drive(deviceOutputs_[i], level == 'S' ? zt::Signal::Set : zt::Signal::Clear);
    }
}

template <class Registers>
uint32_t PPUv1<Registers>::dynamicOpTarget() {
    if (!opModesSupported()) {
        printMessage(getInstanceName() + " : tried changing opmode when opmode is disabled (NUM_OPMODE=0)",
                     zt::kSeverityWarning);
        return 0;
    }
    const uint32_t o = (devActive_ >> 16) & 0xFF;
    uint32_t t;
    if (field(Registers::IDR1, 10, 1))
        t = o & 0xF;
    else
        t = o == 0 ? 0 : 32 - uint32_t(__builtin_clz(o));
    return std::max(t, opPolicy());
}

// --- Device activity, wake requests, status ---

template <class Registers>
void PPUv1<Registers>::pactiveChanged(uint32_t vector) {
    pactiveInput_ = vector;
    const uint32_t c = isCorePpu_ && pwrStatus() >= 2 ? 0 : wakeContribution_;
    handle_pactive(vector | c);
    notifyStatusChange();
}

template <class Registers>
void PPUv1<Registers>::handle_pactive(uint32_t v) {
    pactivePortStatus_.fire(RECEIVE_SIG, v);
    devActivePrevious_ = devActive_;
    devActive_ = v;
    r(Registers::DISR) = (uint64_t((v >> 16) & 0xFF) << 24) | (v & 0x3FE);
    bool g = false;
    if (!pwrDynActive_ && transitionPending_) {
        transitionStatus_.fire(TRANS_RESUME);
        transitionPending_ = false;
        evaluatePolicy();
    } else if (pwrDynActive_ || opDynActive_) {
        const uint32_t target = pwrDynActive_ ? dynamicPowerTarget(v) : pwrStatus();
        const uint32_t opTarget = opDynActive_ ? dynamicOpTarget() : opStatus();
        if (!lockStatus() || emulationExit(pwrStatus(), target))
            g = dynamicTransition(target, opTarget);
    }
    const uint32_t iesr = uint32_t(file_.value(Registers::IESR));
    const uint32_t opsr = uint32_t(file_.value(Registers::OPSR));
    auto edges = [&](uint32_t count, uint32_t inputShift, uint32_t select, uint32_t isrShift, uint32_t valid) {
        for (uint32_t n = 0; n < count; ++n) {
            const bool was = (((devActivePrevious_ & valid) >> (inputShift + n)) & 1) != 0;
            const bool now = (((v & valid) >> (inputShift + n)) & 1) != 0;
            const uint32_t sel = (select >> (2 * n)) & 3;
            if (was != now && (((sel & 1) && now) || ((sel & 2) && was))) {
                setField(Registers::ISR, isrShift + n, 1, 1);
                g = true;
            }
        }
    };
    edges(11, 0, iesr, 8, 0x3FF);
    edges(8, 16, opsr, 24, 0xFF0000);
    if (g)
        raiseIrq();
    delayedWakeCheck();
    hwStatRaise_.signal();
    fireKeyRegisters("handle_pactive");
}

template <class Registers>
void PPUv1<Registers>::wakeRequestChanged(zt::Signal::State state) {
    if (state == zt::Signal::Set) {
        if (wakeState_ == 1)
            return;
        receiveWakerequest_.fire("Set");
        pactivePortStatus_.fire(RECEIVE_WAKEUP_SIG, 1);
        wakeState_ = 1;
        wakeContribution_ = 0x100;
        const uint32_t c = isCorePpu_ && pwrStatus() >= 2 ? 0 : 0x100;
        handle_pactive(c | pactiveInput_);
        notifyStatusChange();
        if (pwrStatus() != ON)
            wakerequestFailed_.fire(reg(Registers::ISR), reg(Registers::IESR));
        return;
    }
    if (wakeState_ == 0)
        return;
    receiveWakerequest_.fire("CLR");
    wakeState_ = 0;
    wakeContribution_ = 1;
    handle_pactive(pactiveInput_ | 1);
    notifyStatusChange();
}

template <class Registers>
void PPUv1<Registers>::resetInChanged(zt::Signal::State state) {
    if (state == zt::Signal::Set)
        resetRegisters();
}

template <class Registers>
void PPUv1<Registers>::notifyStatusChange() {
    hwStatRaise_.signal();
    delayedWakeCheck();
}

template <class Registers>
void PPUv1<Registers>::delayedWakeCheck() {
    if (isCorePpu_ && (wakeContribution_ & 0x100) && !delayedWakePending_ &&
        (pwrStatus() == OFF || pwrStatus() == OFF_EMU)) {
        delayedWakePending_ = true;
        delayedWakeRaise_.signal();
    }
}

template <class Registers>
void PPUv1<Registers>::delayedWakeRequest() {
    if (isCorePpu_ && (pwrStatus() == OFF || pwrStatus() == OFF_EMU)) {
        handle_pactive(wakeContribution_ | pactiveInput_);
        if (pwrStatus() >= 2)
            hwStatRaise_.signal();
        else
            wakerequestFailed_.fire(reg(Registers::ISR), reg(Registers::IESR));
    }
    delayedWakePending_ = false;
}

template <class Registers>
void PPUv1<Registers>::sendPpuHwStat() {
    if (!PPUBaseNS::listened(ppuhwstat_.setValue))
        return;
    const uint32_t s = pwrStatus();
    if (s != lastHwStat_) {
        lastHwStat_ = s;
        ppuhwstat_.setValue(1u << s);
    }
}

template <class Registers>
void PPUv1<Registers>::fireKeyRegisters(const char* source) {
    if (keyRegisters_.isEnabled())
        keyRegisters_.fire(source, reg(Registers::PWSR), reg(Registers::PWPR), reg(Registers::IESR), reg(Registers::ISR),
                           reg(Registers::DISR));
}

template <class Registers>
void PPUv1<Registers>::afterRegisterReset() {
    r(Registers::IMR) |= 0x3A;
    r(Registers::AIMR) |= 0x1E;
    pwrDynActive_ = defaultPwrDynEn_;
    opDynActive_ = defaultOpDynEn_;
    setField(Registers::PWSR, 8, 1, pwrDynActive_);
    setField(Registers::PWSR, 24, 1, opDynActive_);
    transitionPending_ = lockWasActive_ = lockEnabled_ = false;
    setField(Registers::PWPR, 8, 1, defaultPwrDynEn_);
    setField(Registers::PWPR, 24, 1, defaultOpDynEn_);
    setField(Registers::PWPR, 16, 0xF, defaultOpPolicy_);
    setField(Registers::PWPR, 0, 0xF, modes_.defaultPowerStateOn ? ON : OFF);
    computeCapabilities();
    lastHwStat_ = kNoHwStat;
    delayedWakePending_ = false;
    // A line left raised before the reset would outlive the status it reported.
    drive(irq_, zt::Signal::Clear);
    drive(powerdown_, modes_.defaultPowerStateOn ? zt::Signal::Clear : zt::Signal::Set);
    setField(Registers::PWSR, 0, 0xF, OFF);
    driveDeviceOutputs();
    if (modes_.defaultPowerStateOn)
        evaluatePolicy();
}

template class PPUv1<PPUv1BaseRegisters>;

} // namespace PPUv1NS
