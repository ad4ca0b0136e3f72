#pragma once
// The dual timer: two counter children behind one 4 KiB window, each counting its own divided
// clock. The window only decodes: every timer register is a field or an operation of the
// counter it belongs to; the identification bytes are the timer's own.

#include "framework/corvan/DebugDescriptions.h"
#include "framework/registers/BusSlaveAccess.h"
#include "framework/registers/RegisterDelegates.h"
#include "framework/registers/RegisterFile.h"
#include "platform/CounterModule.h"
#include "platform/GeneratedComponent.h"

#include <cstdint>
#include <string>

namespace Tovo4_RD_Halvard_NMS {

class Component__DX860_Timer : public zt::DescriptorComponent {
    using RegisterAccess = zt::registers::RegisterAccess;

    // Each hook serves the counter of the access's channel: counter0 for timer 1.
    uint64_t readLoad(const RegisterAccess& a);
    void writeLoad(const RegisterAccess& a);
    uint64_t readValue(const RegisterAccess& a);
    uint64_t readControl(const RegisterAccess& a);
    void writeControl(const RegisterAccess& a);
    uint64_t readIntClr(const RegisterAccess&) { return 0xFF; }
    void writeIntClr(const RegisterAccess& a);
    uint64_t readRaw(const RegisterAccess& a);
    uint64_t readMasked(const RegisterAccess& a);
    void writeBackgroundLoad(const RegisterAccess& a);

public:
    static const zt::registers::Row<Component__DX860_Timer> kRegisters[9];

    Component__DX860_Timer(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~Component__DX860_Timer() override;

    // Offsets arrive word-aligned: from the bus-slave adapter and the debug view.
    uint32_t readRegister(uint32_t offset);
    void writeRegister(uint32_t offset, uint32_t value);

    void describeRegisters(zt::DebugRegisterTables& tables);
    void onReset() { registers_.reset(); }

private:
    // Null when the child could not be made (reported at construction).
    Component__CounterModule* counter(uint32_t channel) const;

    zt::registers::RegisterFile<Component__DX860_Timer> registers_;
    zt::registers::BusSlaveAccess access_;
    zt::registers::RegisterDelegates delegates_;
};

zt::ComponentFactory* DX860_Timer_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
