#pragma once
// The two ports through which Dovi adaptors and components reach the engine. The engine is
// the slave side; adaptors implement the callbacks.

#include "framework/component/Connector.h"
#include "framework/debug/Dovi.h"

#include <cstdint>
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

} // namespace zt
