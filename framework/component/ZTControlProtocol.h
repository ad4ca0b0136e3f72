#pragma once

#include "framework/component/Connector.h"

#include <cstdint>
#include <map>
#include <string>

// Types the control behaviours carry; defined by their own subsystems.
namespace vuruvi {
class CAInterface;
}
namespace cp {
class SerializationInterface;
}

namespace zt {

class Params;
class SimulationEngine;
class Runnable;

using DoviInterfaceMap = std::map<std::string, vuruvi::CAInterface*>;

// The "$control" port through which parents and the engine drive a component, and through
// which it reports upwards (callSimEngine, quit, message).
class ZTControlProtocol : public Port {
public:
    ZTControlProtocol() : Port("Vyx::Builtin.ControlProtocol") {}

    SlaveConnector<void(const Params&)> configure{this, "configure"};
    SlaveConnector<void()> init{this, "init"};
    SlaveConnector<void()> interconnect{this, "interconnect"};
    SlaveConnector<void(int32_t)> reset{this, "reset"};
    SlaveConnector<void(const std::string&)> loadApplicationFile{this, "loadApplicationFile"};
    SlaveConnector<void(const char*, cp::SerializationInterface*)> serializeState{this, "serializeState"};
    SlaveConnector<void()> interrupt{this, "interrupt"};
    SlaveConnector<void()> disconnect{this, "disconnect"};
    SlaveConnector<void()> terminate{this, "terminate"};
    SlaveConnector<void(DoviInterfaceMap&, const std::string&)> populateDoviMap{this, "populateDoviMap"};
    SlaveConnector<void()> step{this, "step"};
    SlaveConnector<std::string(const std::string&)> getProperty{this, "getProperty"};
    SlaveConnector<std::string(const std::string&)> bypass{this, "bypass"};
    MasterConnector<std::string(const std::string&)> callSimEngine{this, "callSimEngine"};
    SlaveConnector<void()> run{this, "run"};
    SlaveConnector<void()> stop{this, "stop"};
    PeerConnector<void()> idle{this, "idle"};
    MasterConnector<void()> quit{this, "quit"};
    SlaveConnector<void(SimulationEngine*)> setSimulationEngine{this, "setSimulationEngine"};
    MasterConnector<void(const std::string&, int32_t)> message{this, "message"};
    SlaveConnector<void(const std::string&, const std::string&, const std::string&)> setParameterAttribute{
        this, "setParameterAttribute"};
};

} // namespace zt
