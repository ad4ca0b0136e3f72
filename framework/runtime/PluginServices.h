#pragma once
// The engine's plug-in services over the trace plug-in host: the plug-in lists are read once,
// before the first component exists, and the instances live until the end of simulation.

#include "framework/trace/ComponentTrace.h"
#include "framework/trace/plugins/TracePluginHost.h"
#include "framework/viz/EngineServices.h"
#include "ostrel/adapter/DoviOstrelAdapterManager.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace viz {

// Adds one specification to QZ_PLUGINS under the environment lock: appended after a ";" to a
// non-empty list, otherwise the whole list.
void appendPluginSpecification(const std::string& specification);

// A plug-in parameter's default as the engine keeps it: integers whose maximum is below their
// minimum unsigned, other numbers signed; nothing for an unknown type.
std::string pluginParameterDefault(const vuruvi::DoviParameterInfo_t& info);

class PluginServices : public EngineServices {
public:
    PluginServices();
    ~PluginServices() override;

    // Requested specifications join QZ_PLUGINS, then the remote Dovi server and the
    // unpredictable-behaviour messages (when this library has them), then every list is
    // loaded; only the first call does anything.
    bool loadPlugins(SimulationEngine& engine, const std::vector<std::string>& requested) override;
    // Instantiates with the values set over the defaults, drops what the configuration does not
    // allow and, with debugging on, offers every instance with parameters as a plug-in target.
    bool instantiatePlugins(SimulationEngine& engine) override;
    bool registerPluginInstances(SimulationEngine& engine, vuruvi::CAInterface* interfaceRegistry) override;
    void releasePlugins() override;
    void deletePlugins() override;

    // The target's one logging proxy, shared with the remote-connection plug-in; null when the
    // logger cannot be made. The engine lets go of its share in deleteCallLoggers.
    vuruvi::Dovi* wrapInCallLogger(vuruvi::Dovi* target, const std::string& logName) override;
    void deleteCallLoggers() override;

    // The instantiation parameters the platform shows, in name order.
    std::vector<vuruvi::DoviParameterInfo_t> pluginParameterInfos() override;
    // Checked against the parameter's type only when the plug-ins are instantiated; refused
    // once they are.
    bool setPluginParameter(const std::string& name, const std::string& value) override;
    // The value texts of the instantiation parameters: defaults until set.
    const std::map<std::string, std::string>& pluginParameterValues() const { return values_; }

    // The Ostrel TCP server of instance 0, asked by the engine's instance.
    ServerResult startOstrelTcpServer(const std::string& specification, uint16_t minPort, uint16_t maxPort) override;
    ServerResult ostrelTcpServerPort() override;
    // Every framework and component message becomes an OSTREL_LOG_MESSAGE event of instance 0.
    void logMessage(const std::string& text, const std::string& severity) override;

    // The system trace interface over the targets' trace sources, kept until deleteTraceManager.
    vuruvi::CAInterface* createTraceManager(const TargetTable& targets) override;
    void deleteTraceManager() override;
    // Every component's Ostrel instance, served through its Dovi interface until endAdapterManager.
    void createAdapterManager(SimulationContext& context) override;
    void endAdapterManager() override;

private:
    void offerTargets(SimulationEngine& engine);
    bool keepInstance(const SimulationEngine& engine, const std::string& name) const;

    std::unique_ptr<zt::TracePluginHost> host_;
    bool instantiated_ = false;
    std::map<std::string, vuruvi::DoviParameterInfo_t> definitions_;
    std::map<std::string, std::string> values_;
    // The engine refers to these records and views until it is destroyed, after deletePlugins.
    std::vector<std::unique_ptr<vuruvi::DoviTargetInfo_t>> targetRecords_;
    std::vector<std::unique_ptr<vuruvi::Dovi>> targetViews_;
    std::vector<vuruvi::Dovi*> callLoggers_;
    std::unique_ptr<ostrel::r0main::DoviOstrelAdapterManager> adapterManager_;
    std::unique_ptr<zt::ZTTraceManager> traceManager_;
};

// The process's plug-in services, installed by the library before the engine exists.
PluginServices& pluginServices();

} // namespace viz
