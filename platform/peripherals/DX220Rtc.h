#pragma once
// The real-time clock: a 32-bit seconds counter loaded from the host's clock (or a fixed value)
// at init and at every reset, then advanced only by ticks of `clock` once software starts it,
// with a match register that raises `intr`.

#include "framework/corvan/DebugDescriptions.h"
#include "framework/registers/BusSlaveAccess.h"
#include "framework/registers/RegisterDelegates.h"
#include "framework/registers/RegisterFile.h"
#include "platform/GeneratedComponent.h"

#include <cstdint>
#include <string>

namespace Tovo4_RD_Halvard_NMS {

class Component__DX220_RTC : public zt::DescriptorComponent {
    using RegisterAccess = zt::registers::RegisterAccess;

    uint64_t readCounter(const RegisterAccess&) { return counter_; }
    uint64_t readMatch(const RegisterAccess&) { return match_; }
    void writeMatch(const RegisterAccess& a) { match_ = static_cast<uint32_t>(a.value); }
    uint64_t readLoad(const RegisterAccess&) { return load_; }
    void writeLoad(const RegisterAccess& a);
    uint64_t readControl(const RegisterAccess&) { return started_; }
    void writeControl(const RegisterAccess& a);
    uint64_t readMask(const RegisterAccess&) { return mask_; }
    void writeMask(const RegisterAccess& a);
    uint64_t readRaw(const RegisterAccess&) { return raw_; }
    uint64_t readMasked(const RegisterAccess&) { return masked_; }
    void writeInterruptClear(const RegisterAccess& a);

public:
    static const zt::registers::Row<Component__DX220_RTC> kRegisters[10];

    Component__DX220_RTC(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~Component__DX220_RTC() override;

    // Offsets arrive word-aligned: from the bus-slave adapter and the debug view.
    uint32_t readRegister(uint32_t offset);
    void writeRegister(uint32_t offset, uint32_t value);

    void onInit() { load(); }
    void onReset();
    void describeRegisters(zt::DebugRegisterTables& tables);

private:
    void load();
    uint32_t tick();
    void drive(bool asserted);
    TimerControl_93& timer();

    uint32_t counter_ = 0;
    uint32_t match_ = 0;
    uint32_t load_ = 0;
    uint32_t started_ = 0;
    uint32_t mask_ = 0;
    uint32_t raw_ = 0;
    uint32_t masked_ = 0;
    zt::registers::RegisterFile<Component__DX220_RTC> registers_;
    zt::registers::BusSlaveAccess access_;
    zt::registers::RegisterDelegates delegates_;
};

zt::ComponentFactory* DX220_RTC_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
