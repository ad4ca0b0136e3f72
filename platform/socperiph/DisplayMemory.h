#pragma once
// Sixteen general-purpose registers whose every access software makes is printed on the host's
// standard output, and one register whose low byte drives GPIO pins elsewhere on the platform.

#include "framework/registers/BusSlaveAccess.h"
#include "framework/registers/RegisterDelegates.h"
#include "platform/GeneratedComponent.h"
#include "platform/socperiph/SocRegisterBlock.h"

#include <array>
#include <cstdint>
#include <string>

namespace Tovo4_RD_Halvard_NMS {

class Component__DisplayMemory : public zt::DescriptorComponent {
public:
    Component__DisplayMemory(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~Component__DisplayMemory() override;

    uint32_t readRegister(uint32_t offset);
    // The offset as the access gave it: a narrow write off a word boundary is an invalid one.
    void writeRegister(uint32_t offset, uint32_t value);

    void onInit();
    void onResetEnter();
    void onResetLeave();
    void describeRegisters(zt::DebugRegisterTables& tables);

private:
    void clear();
    void drivePins(uint32_t value);
    void consoleLine(const char* format, ...) __attribute__((format(printf, 2, 3)));

    RegisterBlockMessages messages_;
    std::array<uint32_t, 17> registers_{}; // disp_mem0 to disp_mem15, then SimulateGPIOIns
    zt::registers::BusSlaveAccess access_;
    zt::registers::RegisterDelegates delegates_;
};

zt::ComponentFactory* DisplayMemory_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
