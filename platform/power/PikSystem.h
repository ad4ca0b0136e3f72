#pragma once
// The system power integration block: one 64 KiB window holding the system clocks' control,
// clock force, reset delay and identification registers, with the system logic's and the system
// SRAM's power policy units at 0x1000 and 0x5000. The logic unit's power-down level leaves the
// block as sys_powerdown; the registers hold state only.

#include "framework/registers/BusSlaveAccess.h"
#include "framework/registers/RegisterDelegates.h"
#include "framework/registers/RegisterFile.h"
#include "platform/GeneratedComponent.h"
#include "platform/power/ClockControl.h"

#include <cstdint>
#include <string>

namespace Tovo4_RD_Halvard_NMS {

class Component__PIK_System_Pellix : public zt::DescriptorComponent, private power::ClockHost {
    using RegisterAccess = zt::registers::RegisterAccess;

public:
    static const zt::registers::Row<Component__PIK_System_Pellix> kRegisters[26];

    Component__PIK_System_Pellix(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~Component__PIK_System_Pellix() override;

    uint32_t readRegister(uint32_t offset);
    void writeRegister(uint32_t offset, uint32_t value);

    void onInit();
    void onReset(int32_t level);
    void onConfigure();
    void describeRegisters(zt::DebugRegisterTables& tables);

private:
    uint64_t readClock(const RegisterAccess& a) { return clocks_.read(a.offset); }
    void writeClock(const RegisterAccess& a) { clocks_.write(a.offset, static_cast<uint32_t>(a.written)); }
    void ignoreWrite(const RegisterAccess&) {}
    void resetBlock(int32_t level);
    void resetInput(zt::Signal::State s);
    uint32_t diagnostics() const { return static_cast<uint32_t>(intParameter("diagnostics")); }
    const std::string& path();
    void info(const std::string& text) { report(zt::registers::kInfo, path() + text + "\n"); }

    std::string clockPath() override { return path(); }
    uint32_t clockDiagnostics() override { return diagnostics(); }
    void clockReport(uint32_t severity, const std::string& text) override {
        report(static_cast<int32_t>(severity), text);
    }
    bool synchronous(int32_t) override { return false; }

    std::string path_;
    power::ClockBank clocks_;
    zt::registers::RegisterFile<Component__PIK_System_Pellix> registers_;
    zt::registers::BusSlaveAccess access_;
    zt::registers::RegisterDelegates delegates_;
};

zt::ComponentFactory* PIK_System_Pellix_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
