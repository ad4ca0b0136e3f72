#pragma once
// What every power policy unit has around its registers: the 64 KiB word-access window, the
// power-control ports, the register traces, the debug view and the reset.

#include "components/ppu/PowerComponents.h"
#include "framework/component/StandardPorts.h"
#include "framework/component/TraceField.h"
#include "framework/debug/DoviBase.h"
#include "framework/devud/BusSlave.h"
#include "framework/registers/RegisterFile.h"

#include <memory>
#include <string>

namespace PPUBaseNS {

// The power-mode parameters the base reads; an absent entry takes the published default.
struct PowerModeParameters {
    uint32_t deviceChannels = 0;
    bool defaultPowerStateOn = false;
    uint32_t funcRet = 0, memOff = 0, fullRet = 0, memRet = 0, offEmu = 0, dbgRecov = 0, memRetEmu = 0, logicRet = 0;
    bool dynamicOff = false, dynamicOn = false, dynamicWarmReset = false, useActiveSignal = false;
    std::string revision = "r0p0";
    static PowerModeParameters from(const zt::Params& params);
};

class PowerPolicyUnitBase : public zt::ComponentWithSchedulerAccess {
public:
    PowerPolicyUnitBase(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~PowerPolicyUnitBase() override;

    // Every register to its reset value, then the unit's own reset.
    void resetRegisters();
    zt::DoviBase& dovi() { return *dovi_; }

protected:
    virtual void wakeRequestChanged(zt::Signal::State state) = 0;
    virtual void standbyWfiChanged(zt::Signal::State state) = 0;
    virtual void afterRegisterReset() = 0;
    virtual bool opModesSupported() { return false; }
    virtual zt::registers::RegisterFileBase& registers() = 0;

    // Called by the derived constructor once its register file exists: the access path, its
    // traces and the debugger's view.
    void serveRegisters(const char* targetName);
    static zt::registers::BlockSettings windowSettings(const std::string& path);

    zt::Signal irq_;
    zt::Signal powerdown_;
    ValuePort ppuhwstat_;
    PowerModeParameters modes_;
    bool smpenAsserted_ = false;

private:
    trace_source_t<void(uint64_t, uint32_t, const char*)> traceRegRead_;
    trace_source_t<void(uint64_t, uint32_t, uint32_t, const char*)> traceRegWrite_;
    trace_source_t<void(uint64_t)> traceWriteToReadOnlyRegister_;
    trace_source_t<void(uint64_t)> traceReadToWriteOnlyRegister_;
    trace_source_t<void(bool, uint64_t)> traceAccessToUnimplementedRegister_;
    zt::Signal standbywfi_;
    zt::Signal smpen_;
    zt::Signal wakerequest_;
    pv::Device device_;
    pv::BusSlave* slave_ = nullptr; // owned as a subcomponent
    std::unique_ptr<zt::DoviBase> dovi_;
};

} // namespace PPUBaseNS
