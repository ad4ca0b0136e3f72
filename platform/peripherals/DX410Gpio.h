#pragma once
// Eight general-purpose lines behind one 4 KiB window: an address-masked data register, a
// direction per line and per-line level or edge interrupts. The lines travel together: all
// inputs arrive as one value on GPIO_In, all outputs leave as one value on GPIO_Out.

#include "framework/corvan/DebugDescriptions.h"
#include "framework/registers/BusSlaveAccess.h"
#include "framework/registers/RegisterDelegates.h"
#include "framework/registers/RegisterFile.h"
#include "platform/GeneratedComponent.h"

#include <cstdint>
#include <string>

namespace Tovo4_RD_Halvard_NMS {

class Component__DX410_GPIO : public zt::DescriptorComponent {
    using RegisterAccess = zt::registers::RegisterAccess;

    uint64_t readData(const RegisterAccess& a);
    void writeData(const RegisterAccess& a);
    void writeEvaluated(const RegisterAccess&) { updateInterrupt(); }

public:
    static const zt::registers::Row<Component__DX410_GPIO> kRegisters[12];

    Component__DX410_GPIO(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~Component__DX410_GPIO() override;

    // Reads arrive word-aligned; writes at a multiple of 4 (others are refused on the bus).
    uint32_t readRegister(uint32_t offset);
    void writeRegister(uint32_t offset, uint32_t value);

    void onInit();
    void onReset();
    void describeRegisters(zt::DebugRegisterTables& tables);

private:
    void inputChanged(uint32_t value);
    void updateInterrupt();
    uint32_t reg(uint32_t offset) { return static_cast<uint32_t>(registers_.value(offset)); }

    uint32_t data_ = 0;       // the output latch behind the 256 masked data addresses
    uint32_t inputs_ = 0;     // as GPIODATA reads them
    uint32_t newInputs_ = 0;  // as the interrupt logic sees them
    uint32_t oldInputs_ = 0;  // new inputs at the previous interrupt update
    zt::registers::RegisterFile<Component__DX410_GPIO> registers_;
    zt::registers::BusSlaveAccess access_;
    zt::registers::RegisterDelegates delegates_;
};

zt::ComponentFactory* DX410_GPIO_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
