#pragma once
// What the engine asks of the services built around it: plug-ins, trace, Ostrel, the Dovi call
// logger and debugger callback objects. Every operation of this base succeeds and does
// nothing, so the engine runs without those services; each installs its own implementation
// before the engine connects, without the engine changing.

#include "framework/debug/Dovi.h"
#include "framework/viz/HostInstructionCounter.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace viz {

class SimulationEngine;
class SimulationContext;
class DoviCallbackObj;

using TargetTable = std::map<std::string, vuruvi::CAInterface*>;

// Ostrel error codes the engine tells apart.
inline constexpr uint32_t kOstrelServerAlreadyRunning = 0xE146;
inline constexpr uint32_t kOstrelHelpMessage = 0xE160;
inline constexpr uint32_t kOstrelServerUnavailable = 0xE001;

class EngineServices {
public:
    EngineServices();
    virtual ~EngineServices();

    // Plug-ins: those requested through viz_add_plugin come first; a false result quits.
    virtual bool loadPlugins(SimulationEngine& engine, const std::vector<std::string>& requested);
    virtual bool instantiatePlugins(SimulationEngine& engine);
    virtual bool registerPluginInstances(SimulationEngine& engine, vuruvi::CAInterface* interfaceRegistry);
    virtual void releasePlugins();
    virtual void deletePlugins();
    // Instantiation parameters of the loaded plug-ins, named "instance.parameter", and the
    // setting of their values before instantiation; false for a name no plug-in has.
    virtual std::vector<vuruvi::DoviParameterInfo_t> pluginParameterInfos();
    virtual bool setPluginParameter(const std::string& name, const std::string& value);

    // Trace: the system trace interface ("SystemTraceInterface1") over the targets, or null
    // without a trace manager. The services own it until deleteTraceManager.
    virtual vuruvi::CAInterface* createTraceManager(const TargetTable& targets);
    virtual void deleteTraceManager();

    // Ostrel: an observer of the phase notifications and the adapters of the components' instances.
    virtual void simulationPhase(int phase, uint64_t ticks);
    virtual void createAdapterManager(SimulationContext& context);
    virtual void endAdapterManager();
    // The Ostrel log of a component message.
    virtual void logMessage(const std::string& text, const std::string& severity);
    // Ostrel's TCP server. code 0 is success; the rest are Ostrel error codes, with the code's
    // name and message in `description`. Without a server the start fails.
    struct ServerResult {
        uint32_t code = 0;
        uint32_t port = 0;
        std::string description;
    };
    virtual ServerResult startOstrelTcpServer(const std::string& specification, uint16_t minPort, uint16_t maxPort);
    virtual ServerResult ostrelTcpServerPort();

    // Dovi: a logging wrapper around a target (the target itself without a logger; null when
    // one cannot be made) and the engine's callback object of a target (null: none).
    virtual vuruvi::Dovi* wrapInCallLogger(vuruvi::Dovi* target, const std::string& logName);
    virtual void deleteCallLoggers();
    // The base makes the engine's own printing callback object.
    virtual vuruvi::DoviCallbackObj* createCallbackObject(SimulationEngine& engine, vuruvi::Dovi* target,
                                                          const std::string& instanceName);
    virtual void deleteCallbackObjects();

    // The host's user-space instructions from the start of the run (the starting thread and the
    // threads it creates later); 0 when the host does not count them.
    virtual void startHostInstructionCount();
    virtual uint64_t hostInstructionCount();

private:
    HostInstructionCounter hostInstructions_;
    // The engine's own callback objects, made while no service provides them.
    std::vector<std::unique_ptr<DoviCallbackObj>> callbackObjects_;
};

// The installed services; the empty base until one is installed. Not owned.
EngineServices& engineServices();
void setEngineServices(EngineServices* services);

} // namespace viz
