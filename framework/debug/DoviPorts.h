#pragma once
// The four ports of a component's debug adaptor. The engine implements the execution-control
// ports and the adaptor connects to them; the component connects its own implementations to
// the other two.

#include "framework/component/Connector.h"
#include "vuruvi/Dovi.h"

#include <cstdint>
#include <map>
#include <string>

namespace zt {

class Runnable;

class DoviExecutionControlProtocolCorvan : public Port {
public:
    DoviExecutionControlProtocolCorvan() : Port("zt.DoviExecutionControlProtocolCorvan") {}

    SlaveConnector<vuruvi::DoviReturn_t()> run{this, "run"};
    SlaveConnector<vuruvi::DoviReturn_t(uint64_t)> stepCycle{this, "stepCycle"};
    SlaveConnector<vuruvi::DoviReturn_t()> stop{this, "stop"};
    SlaveConnector<vuruvi::DoviReturn_t(uint32_t)> reset{this, "reset"};
    SlaveConnector<std::string(const std::string&)> getSystemProperty{this, "getSystemProperty"};
    SlaveConnector<vuruvi::DoviReturn_t(vuruvi::Dovi*, vuruvi::DoviTargetInfo_t*)> getTargetInfo{this, "getTargetInfo"};
    SlaveConnector<uint32_t()> getExecMode{this, "getExecMode"};
    SlaveConnector<void*()> lockSimState{this, "lockSimState"};
    SlaveConnector<void(void*)> releaseSimState{this, "releaseSimState"};
    SlaveConnector<vuruvi::DoviReturn_t(Runnable&)> runRunnable{this, "runRunnable"};
    SlaveConnector<bool()> getProxyingOK{this, "getProxyingOK"};
    MasterConnector<void()> callbackModeChangeRun{this, "callbackModeChangeRun"};
    MasterConnector<void()> callbackModeChangeStop{this, "callbackModeChangeStop"};
    MasterConnector<void(uint32_t)> callbackReset{this, "callbackReset"};
    MasterConnector<void()> callbackKillInterface{this, "callbackKillInterface"};
    MasterConnector<void(const std::string&)> callbackMessage{this, "callbackMessage"};
};

class SimExecutionControlProtocolCorvan : public Port {
public:
    SimExecutionControlProtocolCorvan() : Port("zt.SimExecutionControlProtocolCorvan") {}

    SlaveConnector<void()> stop{this, "stop"};
    SlaveConnector<void(const std::string&)> stopAndFatalError{this, "stopAndFatalError"};
    SlaveConnector<void()> simShutdown{this, "simShutdown"};
    SlaveConnector<void(const char*)> simMessage{this, "simMessage"};
    SlaveConnector<void()> simKilled{this, "simKilled"};
    SlaveConnector<vuruvi::CAInterface*()> getGlobalInterface{this, "getGlobalInterface"};
};

// The debug calls a component serves itself; the component makes the connection.
class DoviProtocol : public Port {
public:
    DoviProtocol() : Port("Vyx::zt.DoviProtocol") {}

    MasterConnector<vuruvi::DoviReturn_t(uint32_t, uint32_t, uint32_t*, vuruvi::DoviParameterInfo_t*)>
        GetParameters{this, "GetParameters"};
    MasterConnector<vuruvi::DoviReturn_t(const char*, vuruvi::DoviParameterInfo_t*)> GetParameterInfo{
        this, "GetParameterInfo"};
    MasterConnector<vuruvi::DoviReturn_t(uint32_t, uint32_t*, vuruvi::DoviParameterValue_t*)> GetParameterValues{
        this, "GetParameterValues"};
    MasterConnector<vuruvi::DoviReturn_t(uint32_t, vuruvi::DoviParameterValue_t*, vuruvi::DoviFactoryErrorMessage_t*)>
        SetParameters{this, "SetParameters"};
    MasterConnector<vuruvi::DoviReturn_t(uint64_t*)> GetInstructionCount{this, "GetInstructionCount"};
    MasterConnector<vuruvi::DoviReturn_t(uint64_t*, bool)> GetCycleCount{this, "GetCycleCount"};
    MasterConnector<void(const std::string&)> LoadApplicationFile{this, "LoadApplicationFile"};
    MasterConnector<vuruvi::DoviReturn_t(const std::string&, std::string&)> GetProperty{this, "GetProperty"};
    MasterConnector<void(std::map<std::string, std::string>&)> GetApplicationsAndCommandLineParams{
        this, "GetApplicationsAndCommandLineParams"};
    SlaveConnector<void()> simShutdown{this, "simShutdown"};
    SlaveConnector<int32_t(uint32_t)> doviRefresh{this, "doviRefresh"};
};

// A component that keeps breakpoints, features, stepping or counts itself serves them here.
class UserDoviImplementationProtocol : public Port {
public:
    UserDoviImplementationProtocol() : Port("Vyx::zt.UserDoviImplementationProtocol") {}

    MasterConnector<vuruvi::DoviReturn_t(uint32_t, uint32_t, uint32_t*, vuruvi::DoviBptDescription_t*)>
        DoviBptGetList{this, "DoviBptGetList"};
    MasterConnector<vuruvi::DoviReturn_t(uint32_t, vuruvi::DoviBptRequest_t*)> DoviBptRead{this, "DoviBptRead"};
    MasterConnector<vuruvi::DoviReturn_t(const vuruvi::DoviBptRequest_t*, uint32_t*)> DoviBptSet{this, "DoviBptSet"};
    MasterConnector<vuruvi::DoviReturn_t(uint32_t)> DoviBptClear{this, "DoviBptClear"};
    MasterConnector<vuruvi::DoviReturn_t(uint32_t, vuruvi::DoviBptConfigure_t)> DoviBptConfigure{
        this, "DoviBptConfigure"};
    MasterConnector<vuruvi::DoviReturn_t(vuruvi::DoviTargetFeatures_t*)> DoviModifyTargetFeatures{
        this, "DoviModifyTargetFeatures"};
    MasterConnector<vuruvi::DoviDisassembler*()> DoviGetDisassembler{this, "DoviGetDisassembler"};
    MasterConnector<vuruvi::DoviReturn_t(uint32_t, bool, bool)> DoviExecSingleStep{this, "DoviExecSingleStep"};
    MasterConnector<void(uint32_t, uint32_t)> callbackModeChange{this, "callbackModeChange"};
    MasterConnector<vuruvi::DoviReturn_t(uint64_t*)> DoviGetInstructionCount{this, "DoviGetInstructionCount"};
    MasterConnector<vuruvi::DoviReturn_t(uint64_t*, bool)> DoviGetCycleCount{this, "DoviGetCycleCount"};
};

} // namespace zt
