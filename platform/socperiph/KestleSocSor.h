#pragma once
// The system override registers: SEC_DAYLEN forces the bus accesses of either Daylen LCD
// controller to secure as they pass one of two mapper children; two general-purpose registers
// and the identification bytes complete the block.

#include "framework/devud/Remap.h"
#include "framework/registers/BusSlaveAccess.h"
#include "framework/registers/RegisterDelegates.h"
#include "platform/GeneratedComponent.h"
#include "platform/socperiph/SocRegisterBlock.h"

#include <cstdint>
#include <string>

namespace Tovo4_RD_Halvard_NMS {

class Component__Kestle_SoC_SOR : public zt::DescriptorComponent {
public:
    Component__Kestle_SoC_SOR(const std::string& instanceName, zt::SimulationContext* context,
                              const zt::Params& params);
    ~Component__Kestle_SoC_SOR() override;

    uint32_t readRegister(uint32_t offset);
    void writeRegister(uint32_t offset, uint32_t value);
    // The decision for an access of the path of Daylen controller `index`.
    uint32_t remapDaylen(uint32_t index, pv::RemapRequest& request);

    void resetRegisters();
    void describeRegisters(zt::DebugRegisterTables& tables);

private:
    void revoke();

    RegisterBlockMessages messages_;
    uint32_t secDaylen_ = 0;
    uint32_t gpr_[2] = {};
    // Every decision of both mappers; revoked whenever SEC_DAYLEN may have changed.
    pv::RemapDecisionGroup decisions_;
    zt::registers::BusSlaveAccess access_;
    zt::registers::RegisterDelegates delegates_;
};

zt::ComponentFactory* Kestle_SoC_SOR_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
