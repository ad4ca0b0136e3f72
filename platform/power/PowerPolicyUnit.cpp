#include "platform/power/PowerPolicyUnit.h"

#include "framework/component/Component.h"
#include "framework/debug/DoviBase.h"
#include "framework/devud/BusSlave.h"
#include "framework/timing/AsyncSignal.h"
#include "platform/peripherals/DebugView.h"
#include "platform/power/DesignerIdentity.h"
#include "platform/power/PowerRegisterReports.h"
#include "vuruvi/Dovi.h"

#include <cstdio>
#include <iterator>
#include <limits>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using zt::registers::Row;
using PPU = Component__PowerPolicyUnit;
using zt::Signal;

constexpr const char* kType = "PowerPolicyUnit";

constexpr uint32_t kPWPR = 0x000, kPWSR = 0x004, kSCSR = 0x008, kDISR = 0x00C, kMISR = 0x010, kSTSR = 0x014,
                   kUNLK = 0x018, kPWCR = 0x020, kIMR = 0x030, kISR0 = 0x034, kIESR = 0x038;
// Power policies and states of the status field.
constexpr uint32_t kOff = 0, kMemRet = 1, kFullRet = 3, kOn = 6;
constexpr uint32_t kPolicyField = 0x7, kDynamicOffBit = 1u << 8, kOffLockBit = 1u << 12;
constexpr uint32_t kKeptBits = kPolicyField | kDynamicOffBit | 1u << 9;
constexpr uint32_t kOnInterruptEnable = 0x3000, kMemRetInterruptEnable = 0xC;
constexpr uint32_t kOffIrq = 1u << 0, kChannelIrq = 1u << 16, kMemRetIrq = 1u << 17, kOnIrq = 1u << 22,
                   kDynamicOffIrq = 1u << 24;
constexpr uint32_t kPartNumber = 0x0B4;
constexpr uint64_t kPid0To3[] = {kPartNumber & 0xFF, power::pid1(kPartNumber), power::pid2(), 0x00};
constexpr uint64_t kCid[] = {0x0D, 0xF0, 0x05, 0xB1};

PPU& unit(zt::DescriptorComponent& c) { return static_cast<PPU&>(c); }

const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = [](zt::DescriptorComponent& c) { unit(c).onInit(); };
    b.reset = [](zt::DescriptorComponent& c, int32_t level) { unit(c).onReset(level); };
    b.configure = [](zt::DescriptorComponent& c, const zt::Params&) { unit(c).onConfigure(); };
    b.initPlacement = zt::Placement::OwnRoutine;
    b.resetPlacement = zt::Placement::OwnRoutine;
    b.debugRegisters = [](zt::DescriptorComponent& c, zt::DebugRegisterTables& t) { unit(c).describeRegisters(t); };
    return b;
}();

zt::ComponentFactory* busSlaveFactory() { return pv::createBusSlaveFactory(); }

constexpr int64_t kMin = std::numeric_limits<int64_t>::min(), kMax = std::numeric_limits<int64_t>::max();
constexpr uint32_t B = vuruvi::DOVI_PARAM_BOOL, I = vuruvi::DOVI_PARAM_INT, S = vuruvi::DOVI_PARAM_STRING;
using Storage = zt::ParameterStorage;

std::vector<zt::ParameterRow> parameterRows() {
    const char* retention = "(0: not supported, 1: static, 2: dynamic)";
    auto modes = [&](const char* what) { return keepText(std::string(what) + " " + retention); };
    return {
        {"is_core_ppu", B, 1, kMin, kMax, "true",
         "Set PPU to be Core_PPU type (Core_PPU has additional logic to hold wake_request until it's in "
         "OFF/OFF_EMU state)",
         false, true, 0x100000F1, Storage::Bool},
        {"timer_polling_interval", I, 10, 1, 100, "10", "PPU OFF state polling interval of internal timer", false,
         false, 0x100000F2, Storage::U32},
        {"device_channels", I, 0, 0, 8, "0", "Number of device channels (0: P-Channel, 1-8: Q-Channels)", false,
         false, 0x100000E7, Storage::U32},
        {"default_power_state_on", B, 0, kMin, kMax, "false", "Default power state ON", false, true, 0x100000E6,
         Storage::Bool},
        {"func_ret", I, 0, 0, 2, "0", modes("Functional Retention"), false, false, 0x100000EB, Storage::U32},
        {"mem_off", I, 0, 0, 2, "0", modes("Memory Off"), false, false, 0x100000ED, Storage::U32},
        {"full_ret", I, 0, 0, 2, "0", modes("Full Retention"), false, false, 0x100000EA, Storage::U32},
        {"mem_ret", I, 0, 0, 2, "0", modes("Memory Retention"), false, false, 0x100000EE, Storage::U32},
        {"dynamic_off", B, 0, kMin, kMax, "false", "Dynamic Off", false, true, 0x100000CD, Storage::Bool},
        {"dynamic_on", B, 0, kMin, kMax, "false", "Dynamic On", false, true, 0x100000E8, Storage::Bool},
        {"logic_ret", I, 0, 0, 2, "0", modes("Logic Retention"), false, false, 0x100000EC, Storage::U32},
        {"dynamic_warm_reset", B, 0, kMin, kMax, "false", "Dynamic Warm Reset", false, true, 0x100000E9,
         Storage::Bool},
        {"use_active_signal", B, 0, kMin, kMax, "false", "Use device-active signal", false, true, 0x100000F0,
         Storage::Bool},
        {"diagnostics", I, 0, 0, 4, "0", "Diagnostics", false, false, 0x10000001, Storage::U32},
        {"revision", S, 0, kMin, kMax, "r0p0", "Revision", false, true, 0x10000046, Storage::String},
    };
}

zt::ComponentDescriptor describe() {
    zt::ComponentDescriptor d;
    d.type = kType;
    d.description = "Power Policy Unit (PPU) architectural model";
    d.properties = standardProperties({kType, d.description, "Peripheral"});
    d.parameters = powerPolicyUnitParameters();
    d.ports = {{"reset_in", &zt::makePort<Signal_93>},
               {"standbywfi", &zt::makePort<Signal_93>},
               {"smpen", &zt::makePort<Signal_93>},
               {"wakerequest", &zt::makePort<Signal_93>},
               {"devud_s", &zt::makePort<DEVud_93>},
               {"irq", &zt::makePort<Signal_93>},
               {"powerdown", &zt::makePort<Signal_93>},
               {"signal_async_routine", &zt::makePort<AsyncSignalControl_93>},
               {"async_routine_callback", &zt::makePort<AsyncSignalCallback_93>},
               {"device", &zt::makePort<pv::Device>, 0, true}};
    d.children = {{"pvbusslave", &busSlaveFactory, {}},
                  {"wake_request_delay_control", &zt::createAsyncSignalFactory, {}}};
    d.connections = {{"devud_s", "pvbusslave.devud_s"},
                     {"pvbusslave.device", "device"},
                     {"wake_request_delay_control.async_callback", "async_routine_callback"},
                     {"signal_async_routine", "wake_request_delay_control.async_control"}};
    d.behaviours = &kBehaviours;
    return d;
}

const zt::ComponentDescriptor kDescriptor = describe();

const char* stateText(Signal::State s) { return s == Signal::Set ? "Set" : "Clear"; }

} // namespace

// Registers the model writes itself are read-only to software; their writes are invalid.
const Row<PPU> PPU::kRegisters[22] = {
    Row<PPU>(kPWPR, "PPU_PWPR").mask(kKeptBits | kOffLockBit).onWrite(&PPU::writePolicy),
    Row<PPU>(kPWSR, "PPU_PWSR").ro(),
    Row<PPU>(kSCSR, "PPU_SCSR").ro(),
    Row<PPU>(kDISR, "PPU_DISR").ro(),
    Row<PPU>(kMISR, "PPU_MISR").ro(),
    Row<PPU>(kSTSR, "PPU_STSR").ro(),
    Row<PPU>(kUNLK, "PPU_UNLK").raz().onWrite(&PPU::writeUnlock),
    Row<PPU>(kPWCR, "PPU_PWCR"),
    Row<PPU>(kIMR, "PPU_IMR"),
    Row<PPU>(kISR0, "PPU_ISR0").w1c().onWrite(&PPU::writeInterruptStatus),
    Row<PPU>(kIESR, "PPU_IESR").onWrite(&PPU::writeEdgeSensitivity),
    Row<PPU>(0x050, "PPU_FUNRR"),
    Row<PPU>(0x054, "PPU_FULRR"),
    Row<PPU>(0x058, "PPU_MEMRR"),
    Row<PPU>(0x060, "PPU_EDTR%u").channels(2, 4),
    Row<PPU>(0x070, "PPU_DCCR%u").channels(2, 4),
    Row<PPU>(0xFC8, "PPU_IIDR").ro(),
    Row<PPU>(0xFCC, "PPU_AIDR").ro(),
    Row<PPU>(0xFD0, "PID4").ro().reset(power::pid4()),
    Row<PPU>(0xFD4, "PID%u").channels(3, 4, 5).ro(),
    Row<PPU>(0xFE0, "PID%u").channels(4, 4).ro().resets(kPid0To3),
    Row<PPU>(0xFF0, "CID%u").channels(4, 4).ro().resets(kCid),
};

namespace {

constexpr uint32_t ro = vuruvi::DOVI_REG_READ_ONLY, rw = vuruvi::DOVI_REG_READ_WRITE,
                   wo = vuruvi::DOVI_REG_WRITE_ONLY;
const DebugViewRow kView[] = {
    {"PPU_PWPR", 0x000, "Power Policy Register", rw},
    {"PPU_PWSR", 0x004, "Power Status Register", ro},
    {"PPU_SCSR", 0x008, "Static Configuration Status Register", ro},
    {"PPU_DISR", 0x00C, "Device Interface Input Current Status Register", ro},
    {"PPU_MISR", 0x010, "Miscellaneous Input Current Status Register", ro},
    {"PPU_STSR", 0x014, "Stored Status Register", ro},
    {"PPU_UNLK", 0x018, "OFF and MEM_RET Unlock register", wo},
    {"PPU_PWCR", 0x020, "Power Configuration Register", rw},
    {"PPU_IMR", 0x030, "Interrupt Mask Register", rw},
    {"PPU_ISR0", 0x034, "Interrupt Status Register", rw},
    {"PPU_IESR", 0x038, "Input Edge Sensitivity Register", rw},
    {"PPU_FUNRR", 0x050, "Functional Retention RAM Configuration Register", rw},
    {"PPU_FULRR", 0x054, "Full Retention RAM Configuration Register", rw},
    {"PPU_MEMRR", 0x058, "Memory Retention RAM Configuration Register", rw},
    {"PPU_EDTR0", 0x060, "Mode Entry Delay Time Register 0", rw},
    {"PPU_EDTR1", 0x064, "Mode Entry Delay Time Register 1", rw},
    {"PPU_DCCR0", 0x070, "Device Control Delay Configuration Register 0", rw},
    {"PPU_DCCR1", 0x074, "Device Control Delay Configuration Register 1", rw},
    {"PPU_IIDR", 0xFC8, "Implementation Identification Register", ro},
    {"PPU_AIDR", 0xFCC, "Architecture Identification Register", ro},
    {"PID4", 0xFD0, "", ro},
    {"PID5", 0xFD4, "", ro},
    {"PID6", 0xFD8, "", ro},
    {"PID7", 0xFDC, "", ro},
    {"PID0", 0xFE0, "", ro},
    {"PID1", 0xFE4, "", ro},
    {"PID2", 0xFE8, "", ro},
    {"PID3", 0xFEC, "", ro},
    {"CID0", 0xFF0, "", ro},
    {"CID1", 0xFF4, "", ro},
    {"CID2", 0xFF8, "", ro},
    {"CID3", 0xFFC, "", ro},
};

using Registers = zt::registers::DeviceRegisters;

} // namespace

PPU::Component__PowerPolicyUnit(const std::string& instanceName, zt::SimulationContext* context,
                                const zt::Params& params)
    : zt::DescriptorComponent(kDescriptor, instanceName.c_str(), context, params),
      registers_(*this, kRegisters, power::powerBlockSettings(zt::registers::kWordsOnly)),
      access_(Registers::of<PPU, &PPU::readRegister, &PPU::writeRegister>(*this)),
      delegates_(Registers::of<PPU, &PPU::readRegister, &PPU::writeRegister>(*this)) {
    registers_.reset();
    registers_.setMessageSink([this](uint32_t severity, const std::string& text) { report(severity, path() + text); });
    access_.serve(*static_cast<pv::Device*>(internalPort("device")));
    portAs<Signal_93>(*this, "reset_in")[proto::Signal::setValue].bind<&PPU::resetInput>(this);
    portAs<Signal_93>(*this, "standbywfi")[proto::Signal::setValue].bind<&PPU::standbyWfi>(this);
    portAs<Signal_93>(*this, "smpen")[proto::Signal::setValue].bind<&PPU::smpEnable>(this);
    portAs<Signal_93>(*this, "wakerequest")[proto::Signal::setValue].bind<&PPU::wakeRequest>(this);
    portAs<AsyncSignalCallback_93>(*this, "async_routine_callback")[proto::AsyncSignalCallback::signal]
        .bind<&PPU::heldWakeDelivery>(this);
}

PPU::~Component__PowerPolicyUnit() = default;

const std::string& PPU::path() {
    if (path_.empty())
        path_ = zt::getInstancePathBelowTop(*this);
    return path_;
}

void PPU::info(const std::string& text) { report(zt::registers::kInfo, path() + text); }
void PPU::warn(const std::string& text) { report(zt::registers::kWarning, path() + text); }

void PPU::trace(const std::string& text) {
    if (diagnostics() > 3) {
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
    }
}

void PPU::drive(const char* port, State s) {
    auto& setValue = portAs<Signal_93>(*this, port)[proto::Signal::setValue];
    if (setValue.isBound())
        setValue(s);
}

uint32_t PPU::readRegister(uint32_t offset) {
    registers_.setDiagnostics(diagnostics());
    uint64_t value = 0;
    registers_.guardedRead(offset, 2, value, false);
    return static_cast<uint32_t>(value);
}

void PPU::writeRegister(uint32_t offset, uint32_t value) {
    registers_.setDiagnostics(diagnostics());
    registers_.guardedWrite(offset, 2, value, false);
    signalHeldWake();
}

// The file has stored the kept bits; the lock bit stays only in r0p8.
void PPU::writePolicy(const RegisterAccess& a) {
    const uint32_t previous = static_cast<uint32_t>(a.previous);
    const bool r0p8 = isR0p8();
    uint64_t& policyRegister = stored(kPWPR);
    if (!r0p8)
        policyRegister &= ~uint64_t(kOffLockBit);
    const uint32_t v = static_cast<uint32_t>(a.written);
    std::string text = ": write to PPU_PWPR";
    uint64_t& status = stored(kPWSR);

    if (!requestDeferred_ && boolParameter("dynamic_off")) {
        if (v & kDynamicOffBit) {
            status |= kDynamicOffBit;
            dynamicOffEnabled_ = true;
            text += " - the DYNAMIC_OFF feature is enabled";
        } else {
            // Only the enable bit goes: clearing the status field too would read OFF while the
            // domain is still powered and let a held wake request through as if it were off.
            status &= ~uint64_t(kDynamicOffBit);
            dynamicOffEnabled_ = false;
            text += " - the DYNAMIC_OFF feature is disabled";
        }
    }
    if (r0p8 && (policyRegister & kOffLockBit))
        offLocked_ = true;

    const uint32_t p = static_cast<uint32_t>(policyRegister & kPolicyField);
    if (offLocked_ && p != kOff) {
        text += " - PPU transitioning is rejected because it is locked to OFF state\n";
        policyRegister = previous;
    } else if (p == kOn) {
        text += " - PPU transitioning to ON\n";
        status = policyRegister;
        requestDeferred_ = false;
        drive("powerdown", Signal::Clear);
        if (stored(kIESR) & kOnInterruptEnable) {
            driveIrq(Signal::Set);
            stored(kISR0) |= kOnIrq;
            if (intParameter("device_channels") != 0)
                stored(kISR0) &= ~uint64_t(kChannelIrq);
        }
    } else if (p == kMemRet && intParameter("mem_ret") != 0) {
        text += " - PPU transitioning to MEM_RET\n";
        status = policyRegister;
        requestDeferred_ = false;
        if (stored(kIESR) & kMemRetInterruptEnable) {
            stored(kISR0) |= kMemRetIrq;
            driveIrq(Signal::Set);
        }
    } else if (p == kOff || p == kFullRet) {
        const bool now =
            !boolParameter("use_active_signal") || (standbywfiSet_ && (!dynamicOffEnabled_ || !smpEnabled_));
        if (now) {
            text += p == kOff ? " - PPU transitioning to OFF\n" : " - PPU transitioning to FULL_RET\n";
            powerDown();
        } else {
            text += p == kOff ? " - OFF request deferred\n" : " - FULL_RET request deferred\n";
            requestDeferred_ = true;
        }
    }
    if (diagnostics() > 0)
        info(text);
}

void PPU::powerDown() {
    stored(kPWSR) = stored(kPWPR);
    requestDeferred_ = false;
    drive("powerdown", Signal::Set);
    interruptsOnPowerDown();
}

void PPU::interruptsOnPowerDown() {
    const bool off = (stored(kPWPR) & kPolicyField) == kOff;
    uint64_t& isr = stored(kISR0);
    if (off) {
        if (intParameter("device_channels") != 0)
            isr |= kChannelIrq;
        isr &= ~uint64_t(kOnIrq);
    }
    if (dynamicOffEnabled_) {
        if (off && !(stored(kIMR) & kDynamicOffIrq)) {
            isr |= kDynamicOffIrq;
            driveIrq(Signal::Set);
        }
    } else if (off && !(stored(kIMR) & kOffIrq)) {
        isr |= kOffIrq;
        driveIrq(Signal::Set);
    }
}

void PPU::writeUnlock(const RegisterAccess& a) {
    if (!(a.written & 1))
        return;
    offLocked_ = false;
    stored(kPWPR) &= ~uint64_t(kOffLockBit);
    stored(kPWSR) &= ~uint64_t(kOffLockBit);
}

void PPU::writeInterruptStatus(const RegisterAccess& a) {
    if (intParameter("device_channels") == 0 && (a.written & kChannelIrq))
        warn(": Clearing always-zero bit 16 of PPU_ISR register is skipped.\n");
    if (stored(kISR0) == 0)
        driveIrq(Signal::Clear);
}

void PPU::writeEdgeSensitivity(const RegisterAccess& a) {
    if (a.value & kOnInterruptEnable)
        return;
    stored(kISR0) &= ~uint64_t(kOnIrq);
    if (stored(kISR0) == 0)
        driveIrq(Signal::Clear);
}

void PPU::signalHeldWake() {
    if ((stored(kPWSR) & kPolicyField) != kOff || !wakerequestHeld_)
        return;
    auto& signal = portAs<AsyncSignalControl_93>(*this, "signal_async_routine")[proto::AsyncSignalControl::signal];
    if (signal.isBound())
        signal();
}

void PPU::standbyWfi(State s) {
    std::string text = std::string(": Core STANDBYWFI ") + stateText(s);
    if (s != Signal::Set) {
        standbywfiSet_ = false;
    } else {
        standbywfiSet_ = true;
        const uint32_t p = static_cast<uint32_t>(stored(kPWPR) & kPolicyField);
        if (requestDeferred_ && (p == kOff || p == kFullRet) && (!dynamicOffEnabled_ || !smpEnabled_)) {
            text += p == kOff ? " - OFF transition pending: switching OFF"
                              : " - FULL_RET transition pending: entering FULL_RET";
            powerDown();
        }
    }
    signalHeldWake();
    if (diagnostics() > 0)
        info(text + "\n");
}

void PPU::smpEnable(State s) {
    smpEnabled_ = s == Signal::Set;
    if (diagnostics() > 0)
        info(std::string(": Core SMP ") + stateText(s) + "\n");
}

void PPU::wakeRequest(State s) {
    const bool set = s == Signal::Set;
    std::string text = std::string(": wakeup request ") + stateText(s);
    if ((set && wakerequestState_ == 1) || (!set && wakerequestState_ == 0)) {
        if (diagnostics() > 0)
            info(text + " => Skipped\n");
        return;
    }
    if (boolParameter("is_core_ppu") && set && (stored(kPWSR) & kPolicyField) != kOff) {
        wakerequestHeld_ = true;
        wakerequestState_ = 1;
        return;
    }
    wakerequestHeld_ = false;
    if (!set) {
        wakerequestState_ = 0;
    } else {
        wakerequestState_ = 1;
        if (dynamicOffEnabled_) {
            text += " => PPU transitioning to ON";
            stored(kPWSR) = (stored(kPWSR) & ~uint64_t(kPolicyField)) | kOn;
            requestDeferred_ = false;
            drive("powerdown", Signal::Clear);
            stored(kISR0) &= ~uint64_t(kChannelIrq);
        }
        if (stored(kIESR) & kOnInterruptEnable)
            stored(kISR0) |= kOnIrq;
        text += " => IRQ SET";
    }
    if (stored(kISR0) & kOnIrq)
        driveIrq(s);
    if (diagnostics() > 0)
        info(text + "\n");
}

// Runs from the scheduler after the call that reached OFF has returned; whatever happened
// since decides.
void PPU::heldWakeDelivery() {
    if (!wakerequestHeld_)
        return;
    if ((stored(kPWSR) & kPolicyField) == kOff && stored(kISR0) == 0) {
        if (stored(kIESR) & kOnInterruptEnable) {
            stored(kISR0) = kOnIrq;
            driveIrq(Signal::Set);
        }
        wakerequestHeld_ = false;
        return;
    }
    warn(" unexpected power state while calling async_routine_callback\n");
}

void PPU::onInit() {
    trace(path() + "::init() enter");
    walk(&zt::ZTControlProtocol::init);
    wakerequestState_ = 2;
    trace(path() + "::init() leave");
}

void PPU::onReset(int32_t level) {
    registers_.reset();
    resetModel(level);
}

void PPU::resetModel(int32_t level) {
    trace(path() + "::reset() enter");
    trace(path() + "::reset() about to trigger composition.reset()");
    walk(&zt::ZTControlProtocol::reset, level);
    wakerequestHeld_ = standbywfiSet_ = offLocked_ = requestDeferred_ = dynamicOffEnabled_ = false;
    smpEnabled_ = true;
    const bool on = boolParameter("default_power_state_on");
    stored(kPWPR) = on ? kOn : kOff;
    drive("powerdown", on ? Signal::Clear : Signal::Set);
    stored(kPWSR) = stored(kPWPR);
    if (diagnostics() > 0)
        info(std::string(": Initial state ") + (on ? "ON" : "OFF") + "\n");

    const uint32_t channels = static_cast<uint32_t>(intParameter("device_channels"));
    const auto mode = [&](const char* name) { return static_cast<uint32_t>(intParameter(name)); };
    const bool pChannel = channels == 0;
    uint32_t scsr = channels | 1u << 8 | 1u << 14 | 1u << 15;
    scsr |= uint32_t(mode("mem_ret") != 0) << 9 | uint32_t(mode("logic_ret") != 0 && pChannel) << 10 |
            uint32_t(mode("full_ret") != 0) << 11 | uint32_t(mode("mem_off") != 0) << 12 |
            uint32_t(mode("func_ret") != 0) << 13 | uint32_t(boolParameter("dynamic_off")) << 16 |
            uint32_t(mode("mem_ret") == 2) << 17 | uint32_t(mode("logic_ret") == 2 && pChannel) << 18 |
            uint32_t(mode("full_ret") == 2) << 19 | uint32_t(mode("mem_off") == 2) << 20 |
            uint32_t(mode("func_ret") == 2) << 21 | uint32_t(boolParameter("dynamic_on")) << 22 |
            uint32_t(boolParameter("dynamic_warm_reset") && pChannel) << 23;
    if (isR0p8())
        scsr |= 3u << 27;
    stored(kSCSR) = scsr;
    stored(kDISR) = stored(kMISR) = stored(kSTSR) = 0;

    // The channel count is clamped to 8 wherever it enters, so the field stays below bit 16.
    const uint32_t n = channels > 8 ? 8 : channels;
    const uint32_t channelBits = (1u << n) - 1;
    stored(kPWCR) = pChannel ? (1u | ((scsr >> 17) & 0x7F) << 1 | 3u << 16) : (channelBits | channelBits << 8 | 3u << 16);
    stored(kIMR) = isR0p8() ? 0x0100007A : 0x0000007A;
    stored(kISR0) = 0;
    driveIrq(Signal::Clear);
    for (uint32_t offset : {kIESR, 0x050u, 0x054u, 0x058u, 0x060u, 0x064u, 0x070u, 0x074u, 0xFC8u, 0xFCCu})
        stored(offset) = 0;
    trace(getName() + "::reset() leave");
}

void PPU::resetInput(State s) {
    trace(path() + "::reset_in(" + stateText(s) + ") enter");
    if (s == Signal::Set)
        resetModel(0);
}

// The debugger finds ETFR by its position in the view, which follows the 32 registers.
void PPU::onConfigure() {
    if (dovi)
        dovi->features().nExtendedTargetFeaturesRegNum = static_cast<uint32_t>(std::size(kView));
}

void PPU::describeRegisters(zt::DebugRegisterTables& tables) {
    describeDebugView(tables, std::vector<DebugViewRow>(std::begin(kView), std::end(kView)), delegates_);
}

const std::vector<zt::ParameterRow>& powerPolicyUnitParameters() {
    static const std::vector<zt::ParameterRow> rows = parameterRows();
    return rows;
}

zt::ComponentFactory* PowerPolicyUnit_ComponentFactoryClass_new() { return newGeneratedFactory<PPU, kDescriptor>(); }

} // namespace Tovo4_RD_Halvard_NMS
