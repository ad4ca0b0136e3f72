#pragma once
// The random number generator: a control write fills four output registers with 128 bits of
// MT19937 output seeded by `seed` (the host's calendar time when 0), sets the status bit and,
// when enabled, raises RNG_intr. The sequence carries on across resets; only init seeds it.

#include "framework/registers/BusSlaveAccess.h"
#include "framework/registers/RegisterDelegates.h"
#include "platform/GeneratedComponent.h"
#include "platform/socperiph/SocRegisterBlock.h"

#include <array>
#include <cstdint>
#include <random>
#include <string>

namespace Tovo4_RD_Halvard_NMS {

class Component__RandomNumberGenerator : public zt::DescriptorComponent {
public:
    // Seconds since 1970; tests replace it to see a seed of 0 take the time.
    using CalendarClock = uint64_t (*)();
    static uint64_t hostCalendarSeconds();

    Component__RandomNumberGenerator(const std::string& instanceName, zt::SimulationContext* context,
                                     const zt::Params& params);
    ~Component__RandomNumberGenerator() override;

    uint32_t readRegister(uint32_t offset);
    void writeRegister(uint32_t offset, uint32_t value);

    void onInit();
    void onReset();
    void describeRegisters(zt::DebugRegisterTables& tables);

    CalendarClock calendarClock = &hostCalendarSeconds;

private:
    void clearOutput();
    void drive(bool set);

    RegisterBlockMessages messages_;
    std::mt19937 generator_;
    std::array<uint32_t, 4> output_{};
    uint32_t status_ = 0;
    uint32_t intMask_ = 0;
    uint32_t oscTime_ = 0;
    zt::registers::BusSlaveAccess access_;
    zt::registers::RegisterDelegates delegates_;
};

zt::ComponentFactory* RandomNumberGenerator_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
