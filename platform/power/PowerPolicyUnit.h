#pragma once
// The architectural power policy unit: a policy register drives a power state machine (ON,
// MEM_RET, FULL_RET, OFF) whose OFF and FULL_RET requests may wait for the core's standby
// signal, interrupts on `irq`, the domain's level on `powerdown`, and core wake requests held
// while the domain powers down and delivered later from the scheduler.

#include "framework/corvan/DebugDescriptions.h"
#include "framework/registers/BusSlaveAccess.h"
#include "framework/registers/RegisterDelegates.h"
#include "framework/registers/RegisterFile.h"
#include "platform/GeneratedComponent.h"

#include <cstdint>
#include <string>

namespace Tovo4_RD_Halvard_NMS {

class Component__PowerPolicyUnit : public zt::DescriptorComponent {
    using RegisterAccess = zt::registers::RegisterAccess;
    using State = zt::Signal::State;

public:
    static const zt::registers::Row<Component__PowerPolicyUnit> kRegisters[22];

    Component__PowerPolicyUnit(const std::string& instanceName, zt::SimulationContext* context,
                               const zt::Params& params);
    ~Component__PowerPolicyUnit() override;

    // The register operations of the bus adapters and the debug view.
    uint32_t readRegister(uint32_t offset);
    void writeRegister(uint32_t offset, uint32_t value);

    void onInit();
    void onReset(int32_t level);
    void onConfigure();
    void describeRegisters(zt::DebugRegisterTables& tables);

private:
    void writePolicy(const RegisterAccess& a);
    void writeUnlock(const RegisterAccess& a);
    void writeInterruptStatus(const RegisterAccess& a);
    void writeEdgeSensitivity(const RegisterAccess& a);

    // Without zeroing the storage first: what reset_in does.
    void resetModel(int32_t level);
    void resetInput(State s);
    void standbyWfi(State s);
    void smpEnable(State s);
    void wakeRequest(State s);
    void heldWakeDelivery();

    // Entering OFF or FULL_RET: the status, the level and the interrupt steps.
    void powerDown();
    void interruptsOnPowerDown();
    void signalHeldWake();
    void drive(const char* port, State s);
    void driveIrq(State s) { drive("irq", s); }
    // Messages begin with the unit's path below the top.
    const std::string& path();
    void info(const std::string& text);
    void warn(const std::string& text);
    // Call traces, to standard output at diagnostics level 4.
    void trace(const std::string& text);
    uint32_t diagnostics() const { return static_cast<uint32_t>(intParameter("diagnostics")); }
    bool isR0p8() const { return stringParameter("revision") == "r0p8"; }
    uint64_t& stored(uint32_t offset) { return registers_.at(offset); }

    std::string path_;
    bool wakerequestHeld_ = false;
    bool standbywfiSet_ = false;
    bool smpEnabled_ = true;
    bool offLocked_ = false;
    bool requestDeferred_ = false;
    bool dynamicOffEnabled_ = false;
    uint32_t wakerequestState_ = 2;
    zt::registers::RegisterFile<Component__PowerPolicyUnit> registers_;
    zt::registers::BusSlaveAccess access_;
    zt::registers::RegisterDelegates delegates_;
};

zt::ComponentFactory* PowerPolicyUnit_ComponentFactoryClass_new();
// Its parameter rows, for the filters of the blocks that create it.
const std::vector<zt::ParameterRow>& powerPolicyUnitParameters();

} // namespace Tovo4_RD_Halvard_NMS
