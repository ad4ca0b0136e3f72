#pragma once
// The simulation engine's share of trace plug-ins, one call per phase, so that the order of the
// managers' calls and of their teardown lives in one place:
//   before the end of elaboration  load(), publish the descriptions, instantiate(values, keep),
//                                  registerPhase(globalRegistry, 0), then (.., 1)
//   at the end of elaboration      endOfElaboration(targets, zubRegistry, globalRegistry)
//   at the end of the simulation   release()

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/trace/ComponentTrace.h"
#include "framework/trace/plugins/TracePluginInstancesManager.h"
#include "framework/trace/plugins/TracePluginManager.h"

namespace zt {

class TracePluginHost {
public:
    TracePluginHost() = default;
    ~TracePluginHost() { release(); }
    TracePluginHost(const TracePluginHost&) = delete;
    TracePluginHost& operator=(const TracePluginHost&) = delete;

    // Reads the plug-in lists; answers the parameter descriptions to publish, ids = indexes.
    const std::vector<vuruvi::DoviParameterInfo_t>& load(ostrel::r0main::OstrelInstance* ostrel = nullptr);
    // The plug-ins load() could not load, one text each naming it and the reason.
    std::vector<std::string> loadFailures() const;
    // One value per published description. `keep` decides for each instance, by name, whether
    // it stays; one that does not is released at once. False when nothing is loaded or the
    // plug-ins are instantiated already.
    bool instantiate(const std::vector<vuruvi::DoviParameterValue_t>& values,
                     const std::function<bool(const std::string&)>& keep);
    // The instances' registration phases before the end of elaboration: 0, then 1.
    bool registerPhase(vuruvi::CAInterface* globalRegistry, uint32_t phase);
    // Builds the trace manager from the registered debug targets, publishes it in the
    // "zubRegistry" component's registry and registers the instances in phase 8.
    bool endOfElaboration(const std::map<std::string, vuruvi::CAInterface*>& targets,
                          vuruvi::CAInterfaceRegistryIF* zubRegistry, vuruvi::CAInterface* globalRegistry);
    // Debug views of the instances' parameters; the engine owns the adapters.
    const std::vector<std::pair<std::string, ParameterIFtoDovi2Adapter*>>& parameterViews();
    // Releases every instance once, then closes the plug-ins and detaches every consumer.
    void release();

private:
    std::unique_ptr<TracePluginManagerImpl> plugins_;
    std::unique_ptr<TracePluginInstancesManager> instances_;
    std::unique_ptr<ZTTraceManager> trace_;
    vuruvi::CAInterfaceRegistryIF* zubRegistry_ = nullptr;
    std::vector<vuruvi::DoviParameterInfo_t> infos_;
    const std::vector<std::pair<std::string, ParameterIFtoDovi2Adapter*>> none_{};
};

}  // namespace zt
