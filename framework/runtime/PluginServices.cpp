#include "framework/runtime/PluginServices.h"

#include "framework/component/EnvironmentVariables.h"
#include "framework/viz/ParameterConversions.h"
#include "framework/viz/SimulationEngine.h"
#include "framework/viz/SimulationEngineTrace.h"

#include <cstdio>

namespace viz {

using engine_trace::kFile;

namespace {

bool pluginsVerbose() {
    return QZEnvironmentVariables::is_env_present("QZ_PLUGINS_VERBOSE") ||
           QZEnvironmentVariables::is_env_present("QZ_TRACE_PLUGINS_VERBOSE");
}

std::string defaultText(const vuruvi::DoviParameterInfo_t& info) {
    switch (info.dataType) {
    case vuruvi::DOVI_PARAM_STRING:
        return info.defaultString;
    case vuruvi::DOVI_PARAM_BOOL:
        return std::to_string(info.defaultValue);
    case vuruvi::DOVI_PARAM_INT:
        // A maximum below the minimum marks an unsigned range.
        return info.maxValue < info.minValue ? std::to_string(static_cast<uint64_t>(info.defaultValue))
                                             : std::to_string(info.defaultValue);
    default:
        return {};
    }
}

} // namespace

void appendPluginSpecification(const std::string& specification) {
    std::string list;
    if (!QZEnvironmentVariables::try_get_env("QZ_PLUGINS", list)) {
        list = specification;
    } else if (list.empty()) {
        std::fputs("Warning: QZ_PLUGINS environment variable set with empty string\n", stderr);
        list = specification;
    } else {
        list += ";" + specification;
    }
    QZEnvironmentVariables::set_env_nonempty("QZ_PLUGINS", list.c_str());
    ENGINE_TRACE("loadPlugin('%s'): QZ_PLUGINS='%s'", specification.c_str(), list.c_str());
}

PluginServices::PluginServices() = default;
PluginServices::~PluginServices() = default;

bool PluginServices::loadPlugins(SimulationEngine& engine, const std::vector<std::string>& requested) {
    if (host_)
        return true;
    for (const std::string& specification : requested)
        appendPluginSpecification(specification);
    // The built-in remote Dovi server and unpredictable-behaviour plug-ins join the list here
    // once they exist in this library.
    std::string plugins, tracePlugins;
    const bool hasPlugins = QZEnvironmentVariables::try_get_env("QZ_PLUGINS", plugins);
    const bool hasTracePlugins = QZEnvironmentVariables::try_get_env("QZ_TRACE_PLUGINS", tracePlugins);
    ENGINE_TRACE("loadPlugins(): QZ_PLUGINS='%s', QZ_TRACE_PLUGINS='%s'", hasPlugins ? plugins.c_str() : "(null)",
                 hasTracePlugins ? tracePlugins.c_str() : "(null)");
    (void)engine;
    host_ = std::make_unique<zt::TracePluginHost>();
    for (const vuruvi::DoviParameterInfo_t& info : host_->load()) {
        definitions_[info.name] = info;
        values_[info.name] = defaultText(info);
    }
    return true;
}

std::vector<vuruvi::DoviParameterInfo_t> PluginServices::pluginParameterInfos() {
    std::vector<vuruvi::DoviParameterInfo_t> infos;
    if (host_)
        infos = host_->load();
    return infos;
}

bool PluginServices::setPluginParameter(const std::string& name, const std::string& value) {
    if (instantiated_ || !definitions_.count(name))
        return false;
    values_[name] = value;
    return true;
}

bool PluginServices::instantiatePlugins(SimulationEngine& engine) {
    ENGINE_TRACE("instantiatePlugins()");
    if (instantiated_)
        return true;
    if (!host_)
        return false;
    instantiated_ = true;
    std::vector<vuruvi::DoviParameterValue_t> values;
    for (const vuruvi::DoviParameterInfo_t& info : host_->load()) {
        vuruvi::DoviParameterValue_t value(info.id, info.dataType, info.defaultValue, info.defaultString);
        auto set = values_.find(info.name);
        if (set != values_.end() && setParameterValueFromText(value, set->second) != 0) {
            getGlobalReportHandler()->report_warning("parameter error", kFile, __LINE__,
                                                     "'%s': invalid parameter value: '%s', default value will be "
                                                     "used instead",
                                                     info.name, set->second.c_str());
            value = vuruvi::DoviParameterValue_t(info.id, info.dataType, info.defaultValue, info.defaultString);
        }
        values.push_back(value);
    }
    // Both early plug-in phases run inside; a failure of either quits the engine.
    if (!host_->instantiate(values, &engine.simulationContext().interfaceRegistry())) {
        getGlobalReportHandler()->report_error("register plug-ins failed", kFile, __LINE__,
                                               "%s (during PLUGINS_CONNECT_TO_PLUGINS)", engine.name().c_str());
        return false;
    }
    if (engine.debugEnabled())
        offerTargets(engine);
    return true;
}

void PluginServices::offerTargets(SimulationEngine& engine) {
    const bool verbose = pluginsVerbose();
    for (const auto& [name, adapter] : host_->parameterViews()) {
        if (engine.hasTargetRecord(name)) {
            getGlobalReportHandler()->report_warning(name.c_str(), kFile, __LINE__, "target already registered");
            continue;
        }
        auto record = std::make_unique<vuruvi::DoviTargetInfo_t>(0, name.c_str(), name.c_str(), "", "", "Plugin", 0,
                                                                 false, 0, "", 0, "", false);
        if (verbose)
            std::printf("Adding plug-in '%s' as target.\n", name.c_str());
        targetRecords_.push_back(std::move(record));
        // The engine releases plug-in records without freeing them; these stay ours.
        engine.registerTarget(std::unique_ptr<vuruvi::DoviTargetInfo_t>(targetRecords_.back().get()), adapter, true);
    }
}

bool PluginServices::registerPluginInstances(SimulationEngine& engine, vuruvi::CAInterface* interfaceRegistry) {
    if (!host_)
        return true;
    return host_->endOfElaboration(engine.targetTable(), &engine.zubRegistry(), interfaceRegistry);
}

void PluginServices::releasePlugins() {
    if (host_)
        host_->release();
}

void PluginServices::deletePlugins() { host_.reset(); }

PluginServices& pluginServices() {
    static PluginServices services;
    return services;
}

} // namespace viz
