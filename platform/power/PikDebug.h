#pragma once
// The debug power integration block: one 64 KiB window holding the debug domain's control,
// identification and clock-control registers, with the debug domain's power policy unit at
// 0x1000. The registers hold state only; the block drives no signal.

#include "framework/registers/BusSlaveAccess.h"
#include "framework/registers/RegisterDelegates.h"
#include "framework/registers/RegisterFile.h"
#include "platform/GeneratedComponent.h"
#include "platform/power/ClockControl.h"

#include <cstdint>
#include <string>

namespace Tovo4_RD_Halvard_NMS {

class Component__PIK_Debug : public zt::DescriptorComponent, private power::ClockHost {
    using RegisterAccess = zt::registers::RegisterAccess;

public:
    static const zt::registers::Row<Component__PIK_Debug> kRegisters[14];

    Component__PIK_Debug(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~Component__PIK_Debug() override;

    uint32_t readRegister(uint32_t offset);
    void writeRegister(uint32_t offset, uint32_t value);

    void onInit();
    void onReset(int32_t level);
    void onConfigure();
    void describeRegisters(zt::DebugRegisterTables& tables);

private:
    uint64_t readClock(const RegisterAccess& a) { return clocks_.read(a.offset); }
    void writeClock(const RegisterAccess& a) { clocks_.write(a.offset, static_cast<uint32_t>(a.written)); }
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
    zt::registers::RegisterFile<Component__PIK_Debug> registers_;
    zt::registers::BusSlaveAccess access_;
    zt::registers::RegisterDelegates delegates_;
};

zt::ComponentFactory* PIK_Debug_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
