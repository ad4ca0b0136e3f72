#pragma once
// The engine's plug-in services over the trace plug-in host: the plug-in lists are read once,
// before the first component exists, and the instances live until the end of simulation.

#include "framework/trace/plugins/TracePluginHost.h"
#include "framework/viz/EngineServices.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace viz {

// Adds one specification to QZ_PLUGINS under the environment lock: appended after a ";" to a
// non-empty list, otherwise the whole list.
void appendPluginSpecification(const std::string& specification);

class PluginServices : public EngineServices {
public:
    PluginServices();
    ~PluginServices() override;

    // Requested specifications join QZ_PLUGINS, then every list is loaded; only the first call
    // does anything.
    bool loadPlugins(SimulationEngine& engine, const std::vector<std::string>& requested) override;
    // Instantiates with the values set over the defaults and, with debugging on, offers every
    // instance with parameters as a target.
    bool instantiatePlugins(SimulationEngine& engine) override;
    bool registerPluginInstances(SimulationEngine& engine, vuruvi::CAInterface* interfaceRegistry) override;
    void releasePlugins() override;
    void deletePlugins() override;

    std::vector<vuruvi::DoviParameterInfo_t> pluginParameterInfos() override;
    // Checked against the parameter's type only when the plug-ins are instantiated.
    bool setPluginParameter(const std::string& name, const std::string& value) override;

private:
    void offerTargets(SimulationEngine& engine);

    std::unique_ptr<zt::TracePluginHost> host_;
    bool instantiated_ = false;
    std::map<std::string, vuruvi::DoviParameterInfo_t> definitions_;
    std::map<std::string, std::string> values_;
    // The engine refers to these records until it is destroyed, after deletePlugins.
    std::vector<std::unique_ptr<vuruvi::DoviTargetInfo_t>> targetRecords_;
};

// The process's plug-in services, installed by the library before the engine exists.
PluginServices& pluginServices();

} // namespace viz
