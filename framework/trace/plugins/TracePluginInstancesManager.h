#pragma once
// Connects the plug-in instances to the simulation in their registration phases, shows each
// instance's parameters as a debug target, and releases every instance once at the end.
//
// The engine: construct with the instances, RegisterInstances(registry, 0) and (registry, 1)
// right away, registerInstancesAtEndOfElaboration(registry) at the end of elaboration,
// getDoviInterfaces() to publish parameter targets, releaseInstances() at the end of the
// simulation; then it deletes this object, then the plug-in manager, then the trace manager.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/trace/plugins/PluginInterfaces.h"
#include "vuruvi/CAInterfaceRegistry.h"
#include "vuruvi/Dovi.h"

// The debug view of an instance's "ParameterInterface0": the four parameter operations are
// passed through and the target information names the instance with its number of parameters,
// so that its parameters can be listed by name; every other operation is not supported.
class ParameterIFtoDovi2Adapter : public vuruvi::DoviAllUnsupported {
public:
    explicit ParameterIFtoDovi2Adapter(ParameterInterface0* parameters, const std::string& instanceName = {});
    ~ParameterIFtoDovi2Adapter() override;

    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                         vuruvi::if_rev_t* actualRev) override;
    vuruvi::DoviReturn_t DoviGetTargetInfo(vuruvi::DoviTargetInfo_t* info) override;
    vuruvi::DoviReturn_t DoviGetParameters(uint32_t startIndex, uint32_t desiredCount, uint32_t* actualCount,
                                           vuruvi::DoviParameterInfo_t* infos) override {
        return parameters_->GetParameters(startIndex, desiredCount, actualCount, infos);
    }
    vuruvi::DoviReturn_t DoviGetParameterInfo(const char* name, vuruvi::DoviParameterInfo_t* info) override {
        return parameters_->GetParameterInfo(name, info);
    }
    vuruvi::DoviReturn_t DoviGetParameterValues(uint32_t count, uint32_t* actualRead,
                                                vuruvi::DoviParameterValue_t* values) override {
        return parameters_->GetParameterValues(count, actualRead, values);
    }
    vuruvi::DoviReturn_t DoviSetParameters(uint32_t count, vuruvi::DoviParameterValue_t* values,
                                           vuruvi::DoviFactoryErrorMessage_t* error) override {
        return parameters_->SetParameters(count, values, error);
    }

private:
    ParameterInterface0* parameters_;
    std::string instanceName_;
    vuruvi::CAInterfaceRegistry registry_;
};

class TracePluginInstancesManager {
public:
    explicit TracePluginInstancesManager(const std::vector<Zub::v1::PluginInstance*>& instances);
    ~TracePluginInstancesManager();
    TracePluginInstancesManager(const TracePluginInstancesManager&) = delete;
    TracePluginInstancesManager& operator=(const TracePluginInstancesManager&) = delete;

    // False, after "Error in plugin detected, aborting.", when any instance failed; every
    // instance is tried.
    bool RegisterInstances(vuruvi::CAInterface* globalRegistry, uint32_t phase);
    bool registerInstancesAtEndOfElaboration(vuruvi::CAInterface* globalRegistry) {
        return RegisterInstances(globalRegistry, 8);
    }
    // The adapters are handed over with the list; searched again while the list is empty.
    const std::vector<std::pair<std::string, ParameterIFtoDovi2Adapter*>>& getDoviInterfaces();
    // Each instance is released once however often this is called.
    void releaseInstances();

private:
    std::vector<Zub::v1::PluginInstance*> instances_;
    std::vector<std::pair<std::string, ParameterIFtoDovi2Adapter*>> doviInterfaces_;
    bool released_ = false;
    bool verbose_;
    std::unique_ptr<vuruvi::CAInterfaceRegistry> pluginInterfaceRegistry_;
};
