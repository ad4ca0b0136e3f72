// The simulation's parameters as one list: the exported subsystems', the plug-ins'
// instantiation parameters and the plug-in targets' own, each set by its full name.
#include "framework/viz/SimulationEngine.h"

#include "framework/viz/ExportedVirtualSubsystem.h"
#include "framework/viz/ParameterConversions.h"
#include "framework/viz/SimulationEngineTrace.h"

#include <sstream>

namespace viz {

using engine_trace::kFile;

namespace {

template <class... Args>
void parameterWarning(const char* id, const char* format, Args... args) {
    getGlobalReportHandler()->report_warning(id, kFile, __LINE__, format, args...);
}

vuruvi::Dovi* doviOf(vuruvi::CAInterface* target) {
    return target ? static_cast<vuruvi::Dovi*>(target->ObtainInterface(vuruvi::Dovi::IFNAME(), 0, nullptr)) : nullptr;
}

} // namespace

std::vector<vuruvi::DoviParameterInfo_t> SimulationEngine::getParameterInfos() {
    loadPlugins();
    registerPluginParameters();
    std::vector<vuruvi::DoviParameterInfo_t> infos;
    for (ExportedVirtualSubsystem* subsystem : subsystemOrder_) {
        std::ostringstream errors;
        for (vuruvi::DoviParameterInfo_t info : subsystem->getParameterInfos({}, errors)) {
            if (!singleEvs_)
                vuruvi::setDoviText(info.name, (subsystem->getPathPrefix() + info.name).c_str());
            infos.push_back(info);
        }
    }
    for (const vuruvi::DoviParameterInfo_t& info : engineServices().pluginParameterInfos())
        infos.push_back(info);
    for (const auto& [name, definition] : pluginTargetParameters_) {
        infos.push_back(definition);
        vuruvi::setDoviText(infos.back().name, name.c_str());
    }
    return infos;
}

bool SimulationEngine::setParameter(const std::string& name, const std::string& value) {
    loadPlugins();
    if (engineServices().setPluginParameter(name, value))
        return true;
    // Stored after instantiation, the value would change nothing: refused, and said why.
    for (const vuruvi::DoviParameterInfo_t& info : engineServices().pluginParameterInfos())
        if (name == info.name) {
            parameterWarning("parameter error", "'%s': cannot set init-time parameter", name.c_str());
            return false;
        }
    registerPluginParameters();
    if (pluginTargetValues_.count(name))
        return setExternalParameter(name, value);
    if (name.compare(0, 2, "*.") == 0) {
        for (ExportedVirtualSubsystem* subsystem : subsystemOrder_)
            if (!subsystem->setParameter(name.substr(2), value, true))
                return false;
        return true;
    }
    std::string path = name;
    auto owner = findSubsystemByPath(path);
    if (owner != subsystemOrder_.end())
        return (*owner)->setParameter(path, value, true);
    parameterWarning("parameter error", "'%s': parameter not found", name.c_str());
    return false;
}

bool SimulationEngine::setExternalParameter(const std::string& name, const std::string& value) {
    ENGINE_TRACE("setExternalParameter('%s', '%s')", name.c_str(), value.c_str());
    std::string parameter = name;
    vuruvi::Dovi* target = findPluginTarget(parameter);
    if (!target) {
        parameterWarning("target instance not found", "'%s'", name.c_str());
        return false;
    }
    vuruvi::DoviParameterInfo_t info;
    if (target->DoviGetParameterInfo(parameter.c_str(), &info) != vuruvi::DOVI_STATUS_OK) {
        parameterWarning("parameter error", "'%s': cannot retrieve parameter information", name.c_str());
        return false;
    }
    if (initialReset_ && !info.isRunTime) {
        parameterWarning("parameter error", "'%s': cannot set init-time parameter", name.c_str());
        return false;
    }
    vuruvi::DoviFactoryErrorMessage_t error;
    vuruvi::DoviParameterValue_t converted(info.id, info.dataType, 0, "");
    if (!checkParameterText(info, value, error) || setParameterValueFromText(converted, value) != 0) {
        parameterWarning("parameter error", "'%s': %s: '%s'", name.c_str(), error.message, value.c_str());
        return false;
    }
    if (target->DoviSetParameters(1, &converted, &error) != vuruvi::DOVI_STATUS_OK) {
        parameterWarning("parameter error", "'%s': %s: '%s'", name.c_str(), error.message, value.c_str());
        return false;
    }
    pluginTargetValues_[name] = value;
    return true;
}

void SimulationEngine::registerPluginParameters() {
    for (const auto& [instance, interface] : pluginTargets_) {
        vuruvi::Dovi* target = doviOf(interface);
        if (!target) {
            parameterWarning("target instance not found", "'%s'", instance.c_str());
            continue;
        }
        vuruvi::DoviTargetInfo_t targetInfo;
        if (target->DoviGetTargetInfo(&targetInfo) != vuruvi::DOVI_STATUS_OK) {
            parameterWarning("parameter error", "'%s': cannot retrieve target information", instance.c_str());
            continue;
        }
        const std::string prefix = *targetInfo.instanceName ? std::string(targetInfo.instanceName) + "." : "";
        for (uint32_t index = 0; index < targetInfo.numberOfParameters; ++index) {
            vuruvi::DoviParameterInfo_t info;
            uint32_t count = 0;
            if (target->DoviGetParameters(index, 1, &count, &info) != vuruvi::DOVI_STATUS_OK || count != 1) {
                parameterWarning("parameter error", "'%s': cannot retrieve parameter information", instance.c_str());
                continue;
            }
            const std::string full = prefix + info.name;
            pluginTargetParameters_.emplace(full, info);
            if (!pluginTargetValues_.count(full))
                pluginTargetValues_[full] = info.dataType == vuruvi::DOVI_PARAM_STRING
                                                ? std::string(info.defaultString)
                                                : std::to_string(info.defaultValue);
        }
    }
}

vuruvi::Dovi* SimulationEngine::findPluginTarget(std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return nullptr;
    auto found = pluginTargets_.find(path.substr(0, dot));
    if (found == pluginTargets_.end())
        return nullptr;
    path.erase(0, dot + 1);
    return doviOf(found->second);
}

std::vector<ExportedVirtualSubsystem*>::const_iterator SimulationEngine::findSubsystemByPath(std::string& path) const {
    if (singleEvs_ && subsystemOrder_.size() == 1 && path.compare(0, subsystemOrder_.front()->getName().size(),
                                                                  subsystemOrder_.front()->getName()) != 0)
        return subsystemOrder_.begin();
    for (auto it = subsystemOrder_.begin(); it != subsystemOrder_.end(); ++it) {
        const std::string& name = (*it)->getName();
        if (path.compare(0, name.size(), name) != 0)
            continue;
        if (path.size() == name.size()) {
            path.clear();
            return it;
        }
        if (path[name.size()] == '.') {
            path.erase(0, name.size() + 1);
            return it;
        }
    }
    return subsystemOrder_.end();
}

} // namespace viz
