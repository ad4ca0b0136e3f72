#include "framework/trace/plugins/TracePluginHost.h"

namespace zt {

const std::vector<vuruvi::DoviParameterInfo_t>& TracePluginHost::load(ostrel::r0main::OstrelInstance* ostrel) {
    if (plugins_) return infos_;  // plug-in lists are read once per simulation
    plugins_ = std::make_unique<TracePluginManagerImpl>();
    plugins_->setOstrelInstance(ostrel);
    plugins_->loadPlugins();
    plugins_->getParameterInfos(infos_);
    return infos_;
}

std::vector<std::string> TracePluginHost::loadFailures() const {
    return plugins_ ? plugins_->loadFailures() : std::vector<std::string>();
}

bool TracePluginHost::instantiate(const std::vector<vuruvi::DoviParameterValue_t>& values,
                                  const std::function<bool(const std::string&)>& keep) {
    if (!plugins_ || instances_) return false;
    std::vector<Zub::v1::PluginInstance*> made, kept;
    plugins_->instantiatePlugins(made, values);
    for (Zub::v1::PluginInstance* instance : made) {
        if (keep(instance->GetName()))
            kept.push_back(instance);
        else
            instance->Release();  // nothing else would ever end it
    }
    instances_ = std::make_unique<TracePluginInstancesManager>(kept);
    return true;
}

bool TracePluginHost::registerPhase(vuruvi::CAInterface* globalRegistry, uint32_t phase) {
    return instances_ && instances_->RegisterInstances(globalRegistry, phase);
}

bool TracePluginHost::endOfElaboration(const std::map<std::string, vuruvi::CAInterface*>& targets,
                                       vuruvi::CAInterfaceRegistryIF* zubRegistry,
                                       vuruvi::CAInterface* globalRegistry) {
    if (!trace_) {
        trace_ = std::make_unique<ZTTraceManager>(targets);
        zubRegistry_ = zubRegistry;
        if (zubRegistry_) zubRegistry_->RegisterInterface(ZTTraceManager::IFNAME(), 0, trace_.get());
    }
    return !instances_ || instances_->registerInstancesAtEndOfElaboration(globalRegistry);
}

const std::vector<std::pair<std::string, ParameterIFtoDovi2Adapter*>>& TracePluginHost::parameterViews() {
    return instances_ ? instances_->getDoviInterfaces() : none_;
}

void TracePluginHost::release() {
    if (instances_) instances_->releaseInstances();
    // Instances before their libraries close; consumers detached before the sources go.
    instances_.reset();
    plugins_.reset();
    if (trace_ && zubRegistry_) zubRegistry_->UnregisterInterface(ZTTraceManager::IFNAME());
    trace_.reset();
}

}  // namespace zt
