#pragma once
// The board's system registers: identity and revision, LEDs, two free-running counters, two
// flag words (the non-volatile one raises five board interrupts), the card-present status and
// the PCIe MAC address. The counters are not stored: each read computes the ticks since reset
// from its clock timer.

#include "framework/corvan/DebugDescriptions.h"
#include "framework/registers/BusSlaveAccess.h"
#include "framework/registers/RegisterDelegates.h"
#include "framework/registers/RegisterFile.h"
#include "platform/GeneratedComponent.h"

#include <cstdint>
#include <string>

namespace Tovo4_RD_Halvard_NMS {

class Component__Kestle_sysregs : public zt::DescriptorComponent {
    using RegisterAccess = zt::registers::RegisterAccess;

    uint64_t read100Hz(const RegisterAccess&);
    uint64_t read24MHz(const RegisterAccess&);
    uint64_t readCardPresent(const RegisterAccess&) { return cardPresent_ ? 1 : 0; }
    uint64_t readMacLow(const RegisterAccess&);
    uint64_t readMacHigh(const RegisterAccess&);
    void clearFlags(const RegisterAccess&);
    void setNonVolatileFlags(const RegisterAccess&);
    void clearNonVolatileFlags(const RegisterAccess&);

public:
    static const zt::registers::Row<Component__Kestle_sysregs> kRegisters[12];

    Component__Kestle_sysregs(const std::string& instanceName, zt::SimulationContext* context,
                              const zt::Params& params);
    ~Component__Kestle_sysregs() override;

    // Offsets arrive word-aligned: from the bus-slave adapter and the debug view.
    uint32_t readRegister(uint32_t offset);
    void writeRegister(uint32_t offset, uint32_t value);

    void onInit();
    void onReset();
    void describeRegisters(zt::DebugRegisterTables& tables);

private:
    uint32_t expired24MHz();
    uint32_t expired100Hz();
    void setCardPresent(zt::Signal::State state);
    // Drives each interrupt whose bit differs, in bit order.
    void updateInterrupts(uint32_t before, uint32_t after);
    uint32_t remaining(const char* controlPort);
    uint32_t diagnostics() const { return static_cast<uint32_t>(intParameter("diagnostics")); }
    void setIdentity();

    std::string path_;
    uint32_t period24MHz_ = 0;
    uint32_t period100Hz_ = 0;
    uint32_t total24MHz_ = 0;
    uint32_t total100Hz_ = 0;
    bool cardPresent_ = false;
    zt::registers::RegisterFile<Component__Kestle_sysregs> registers_;
    zt::registers::BusSlaveAccess access_;
    zt::registers::RegisterDelegates delegates_;
};

zt::ComponentFactory* Kestle_sysregs_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
