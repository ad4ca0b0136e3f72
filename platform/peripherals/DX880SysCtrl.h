#pragma once
// The system controller: a block of control and identification registers of which three
// reach outside. SCCTRL sends each timer's clock ratio on its timer_clk_en output and drives
// remap_clear; the system identification comes from `sysid`. Every other register stores what
// software writes or reads a constant.

#include "framework/corvan/DebugDescriptions.h"
#include "framework/registers/BusSlaveAccess.h"
#include "framework/registers/RegisterDelegates.h"
#include "framework/registers/RegisterFile.h"
#include "platform/GeneratedComponent.h"

#include <cstdint>
#include <string>

namespace Tovo4_RD_Halvard_NMS {

class Component__DX880_SysCtrl : public zt::DescriptorComponent {
    using RegisterAccess = zt::registers::RegisterAccess;

    void writeControl(const RegisterAccess&) { applyControl(); }
    void writeInterruptModeStatus(const RegisterAccess& a);
    void writeSystemId(const RegisterAccess& a);

public:
    static const zt::registers::Row<Component__DX880_SysCtrl> kRegisters[16];

    Component__DX880_SysCtrl(const std::string& instanceName, zt::SimulationContext* context,
                             const zt::Params& params);
    ~Component__DX880_SysCtrl() override;

    // Offsets arrive word-aligned: from the bus-slave adapter and the debug view.
    uint32_t readRegister(uint32_t offset);
    void writeRegister(uint32_t offset, uint32_t value);

    void onInit();
    void onReset();
    void describeRegisters(zt::DebugRegisterTables& tables);

private:
    // The timer clock ratios, remap clear and the mode status, after every SCCTRL write and at
    // the end of reset.
    void applyControl();
    void setRemapStatus(zt::Signal::State state);
    zt::Signal::State remapStatus();
    void driveRemapClear(zt::Signal::State state);

    uint32_t heldRemapStatus_ = 1;
    uint32_t modeStatusBits_ = 0x20;
    uint32_t referenceFrequency_ = 35000000;
    zt::registers::RegisterFile<Component__DX880_SysCtrl> registers_;
    zt::registers::BusSlaveAccess access_;
    zt::registers::RegisterDelegates delegates_;
};

zt::ComponentFactory* DX880_SysCtrl_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
