#pragma once
// The two-stage watchdogs of the board and of the control processors: one model, a row per
// type. A load value counts down in ticks of clk_in on a clock-timer child; the first expiry
// raises the interrupt, an expiry while it is still pending requests a reset, or, with
// `simhalt`, a debugger stop. A lock key guards every other register.

#include "framework/corvan/DebugDescriptions.h"
#include "framework/registers/BusSlaveAccess.h"
#include "framework/registers/RegisterDelegates.h"
#include "framework/registers/RegisterFile.h"
#include "platform/GeneratedComponent.h"

#include <cstdint>
#include <string>

namespace Tovo4_RD_Halvard_NMS {

// What differs between the watchdog types.
struct WatchdogType {
    const char* type;
    const char* description;
    const char* category;
    bool productVersion;      // the simulator's version text, else "unreleased"
    const char* namePrefix;   // of the registers in the debug view
    bool describedRegisters;  // the debug view carries descriptions
    uint8_t periphId[5];      // 0xFE0 to 0xFEC, then 0xFD0
    bool testRegisters;       // TEST_CONTROL and TEST_OUTPUT at 0xF00 and 0xF04
    bool runsFromReset;       // reset starts a count of 0xFFFFFFFF instead of stopping the timer
    zt::ComponentFactory* (*clockTimer)();
};

class WatchdogComponent : public zt::DescriptorComponent {
    using RegisterAccess = zt::registers::RegisterAccess;

    uint64_t readLoad(const RegisterAccess&) { return load_; }
    void writeLoad(const RegisterAccess& a);
    uint64_t readValue(const RegisterAccess&);
    uint64_t readControl(const RegisterAccess&) { return resetEnable_ << 1 | interruptEnable_; }
    void writeControl(const RegisterAccess& a);
    void writeInterruptClear(const RegisterAccess&);
    uint64_t readRaw(const RegisterAccess&) { return rawInterrupt_; }
    uint64_t readMasked(const RegisterAccess&) { return rawInterrupt_ & interruptEnable_; }
    uint64_t readLock(const RegisterAccess&) { return locked_; }
    void writeLock(const RegisterAccess& a);
    uint64_t readTestControl(const RegisterAccess&) { return type_.testRegisters ? testMode_ : 0; }
    void writeTestControl(const RegisterAccess& a);
    void writeTestOutput(const RegisterAccess& a);
    uint64_t readPeriphId(const RegisterAccess& a);
    uint64_t readPeriphId4(const RegisterAccess&) { return type_.periphId[4]; }

public:
    static const zt::registers::Row<WatchdogComponent> kRegisters[12];

    WatchdogComponent(const WatchdogType& type, const zt::ComponentDescriptor& descriptor,
                      const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~WatchdogComponent() override;

    // Offsets arrive word-aligned: from the bus-slave adapter and the debug view.
    uint32_t readRegister(uint32_t offset);
    void writeRegister(uint32_t offset, uint32_t value);

    void onInit() { setResetValues(); }
    void onReset();
    void describeRegisters(zt::DebugRegisterTables& tables);

private:
    void setResetValues();
    void reload();
    uint32_t expired();
    void resetInput(zt::Signal::State state);
    void updateInterrupt();
    void updateReset();
    void drive(const char* port, bool asserted);
    TimerControl_93& timer();

    const WatchdogType& type_;
    uint32_t load_ = 0xFFFFFFFF;
    uint32_t rawInterrupt_ = 0;
    uint32_t interruptEnable_ = 0;
    uint32_t resetEnable_ = 0;
    uint32_t resetRequest_ = 0;
    uint32_t locked_ = 0;
    uint32_t testMode_ = 0;
    zt::registers::RegisterFile<WatchdogComponent> registers_;
    zt::registers::BusSlaveAccess access_;
    zt::registers::RegisterDelegates delegates_;
};

zt::ComponentFactory* DX870_Watchdog_ComponentFactoryClass_new();
zt::ComponentFactory* Hulmo_Watchdog_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
