#pragma once
// The PS/2 host controller: one byte at a time to and from a keyboard or mouse on `ps2device`,
// with flow control through the bus state it tells the device, and receive and transmit
// interrupts. No bits are serialised; the device's own clock times each byte.

#include "framework/corvan/DebugDescriptions.h"
#include "framework/registers/BusSlaveAccess.h"
#include "framework/registers/RegisterDelegates.h"
#include "framework/registers/RegisterFile.h"
#include "platform/GeneratedComponent.h"

#include <cstdint>
#include <string>

namespace Tovo4_RD_Halvard_NMS {

class Component__DX310_KMI : public zt::DescriptorComponent {
    using RegisterAccess = zt::registers::RegisterAccess;

    uint64_t readControl(const RegisterAccess&) { return control_; }
    void writeControl(const RegisterAccess& a) { setControl(static_cast<uint8_t>(a.value)); }
    uint64_t readStatus(const RegisterAccess&);
    uint64_t readData(const RegisterAccess&);
    void writeData(const RegisterAccess& a);
    uint64_t readClockDivisor(const RegisterAccess&);
    void writeClockDivisor(const RegisterAccess& a) { clockDivisor_ = a.value & 0xF; }
    uint64_t readInterrupts(const RegisterAccess&) { return raw_ & mask_; }

public:
    static const zt::registers::Row<Component__DX310_KMI> kRegisters[7];

    Component__DX310_KMI(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~Component__DX310_KMI() override;

    // Reads arrive word-aligned; writes at a multiple of 4 (others are refused on the bus).
    uint32_t readRegister(uint32_t offset);
    void writeRegister(uint32_t offset, uint32_t value);

    void onInit();
    void onReset();
    void describeRegisters(zt::DebugRegisterTables& tables);

private:
    // The device's side of PS2Data.
    uint8_t deviceTakes();
    void deviceDelivers(uint8_t byte);

    void setControl(uint8_t value);
    uint32_t lineState() const;
    void sendBusState(uint32_t state);
    void updateInterrupt();
    void setDividerRatio();

    uint8_t control_ = 0;
    uint8_t status_ = 0;
    uint8_t rxData_ = 0;
    uint8_t txData_ = 0;
    uint8_t raw_ = 0;  // bit 0 receive, bit 1 transmit
    uint8_t clockDivisor_ = 0;
    uint8_t mask_ = 0;
    bool level_ = false;
    bool debugAccess_ = false; // a debugger's read takes nothing from the receive register
    zt::registers::RegisterFile<Component__DX310_KMI> registers_;
    zt::registers::BusSlaveAccess access_;
    zt::registers::RegisterDelegates delegates_;
};

zt::ComponentFactory* DX310_KMI_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
