#include "framework/runtime/PluginServices.h"

#include "debug/logger/DoviLogger.h"

#include "framework/component/EnvironmentVariables.h"
#include "framework/runtime/GlobalSystemAttributes.h"
#include "framework/trace/plugins/TracePluginLibrary.h"
#include "framework/viz/ParameterConversions.h"
#include "framework/viz/SimulationEngine.h"
#include "framework/viz/SimulationEngineTrace.h"
#include "ostrel/tcp/OstrelTcpFunctions.h"

#include <cstdio>
#include <thread>

namespace viz {

using engine_trace::kFile;

namespace {

bool pluginsVerbose() {
    return QZEnvironmentVariables::is_env_present("QZ_PLUGINS_VERBOSE") ||
           QZEnvironmentVariables::is_env_present("QZ_TRACE_PLUGINS_VERBOSE");
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Plug-ins every simulation has, after whatever the user asked for, as (built-in name,
// specification).
const struct {
    const char* builtIn;
    const char* specification;
} kAlwaysLoaded[] = {
    {"DoviIPCRemoteConnection", "DoviServer=<<internal><DoviIPCRemoteConnection>>"},
    {"UnpredArchMsg", "UnpredArchMsg=<<internal><UnpredArchMsg>>"},
};

bool platformShows(const std::string& name) {
    GlobalSystemAttributes* attributes = getGlobalSystemAttributes();
    return !attributes || attributes->isVisible(name);
}

// Ostrel plug-ins are loaded and made through Ostrel calls. Messages from a thread the engine
// does not know are queued for the simulation thread, which may be waiting for this very
// thread: while the plug-ins are handled here, this thread's messages are delivered at once.
class DirectOstrelDelivery {
public:
    explicit DirectOstrelDelivery(SimulationEngine& engine)
        : engine_(engine), added_(!engine.isSynchronousThread(std::this_thread::get_id())) {
        if (added_)
            engine_.registerSynchronousThread(std::this_thread::get_id());
    }
    ~DirectOstrelDelivery() {
        if (added_)
            engine_.unregisterSynchronousThread(std::this_thread::get_id());
    }
    DirectOstrelDelivery(const DirectOstrelDelivery&) = delete;
    DirectOstrelDelivery& operator=(const DirectOstrelDelivery&) = delete;

private:
    SimulationEngine& engine_;
    bool added_;
};

} // namespace

std::string pluginParameterDefault(const vuruvi::DoviParameterInfo_t& info) {
    switch (info.dataType) {
    case vuruvi::DOVI_PARAM_STRING:
        return info.defaultString;
    case vuruvi::DOVI_PARAM_BOOL:
        return std::to_string(info.defaultValue);
    case vuruvi::DOVI_PARAM_INT:
        return info.maxValue < info.minValue ? std::to_string(static_cast<uint64_t>(info.defaultValue))
                                             : std::to_string(info.defaultValue);
    default:
        return {};
    }
}

void appendPluginSpecification(const std::string& specification) {
    ENGINE_TRACE("loadPlugin('%s')", specification.c_str());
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

// Every global instance made from now on serves the TCP server functions.
PluginServices::PluginServices() { ostrel::impl::installOstrelTcp(); }
PluginServices::~PluginServices() { deleteCallLoggers(); }

vuruvi::Dovi* PluginServices::wrapInCallLogger(vuruvi::Dovi* target, const std::string& logName) {
    try {
        vuruvi::Dovi* proxy = Dovi2Logger::sharedProxy(target, logName);
        if (proxy)
            callLoggers_.push_back(proxy);
        return proxy;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "DoviLogger: %s\n", e.what());
        return nullptr;
    }
}

void PluginServices::deleteCallLoggers() {
    // A plug-in still holding a proxy keeps it (and its log) until it lets go itself.
    for (vuruvi::Dovi* proxy : callLoggers_)
        Dovi2Logger::releaseSharedProxy(static_cast<Dovi2Logger::DoviLogger*>(proxy));
    callLoggers_.clear();
}

bool PluginServices::loadPlugins(SimulationEngine& engine, const std::vector<std::string>& requested) {
    if (host_)
        return true;
    for (const std::string& specification : requested)
        appendPluginSpecification(specification);
    // A built-in this library lacks stays out of the list: loading it could only fail.
    for (const auto& always : kAlwaysLoaded)
        if (TracePluginLibrary::hasBuiltIn(always.builtIn))
            appendPluginSpecification(always.specification);
    std::string plugins, tracePlugins;
    const bool hasPlugins = QZEnvironmentVariables::try_get_env("QZ_PLUGINS", plugins);
    const bool hasTracePlugins = QZEnvironmentVariables::try_get_env("QZ_TRACE_PLUGINS", tracePlugins);
    ENGINE_TRACE("loadPlugins(): QZ_PLUGINS='%s', QZ_TRACE_PLUGINS='%s'", hasPlugins ? plugins.c_str() : "(null)",
                 hasTracePlugins ? tracePlugins.c_str() : "(null)");
    host_ = std::make_unique<zt::TracePluginHost>();
    DirectOstrelDelivery direct(engine);
    for (const vuruvi::DoviParameterInfo_t& info : host_->load(engine.ostrelInstance())) {
        if (!platformShows(info.name))
            continue;
        definitions_[info.name] = info;
        values_[info.name] = pluginParameterDefault(info);
    }
    // A plug-in asked for but not loaded fails the run, though the rest of it goes ahead.
    for (const std::string& failure : host_->loadFailures())
        engine.recordRunFailure(failure);
    return true;
}

std::vector<vuruvi::DoviParameterInfo_t> PluginServices::pluginParameterInfos() {
    std::vector<vuruvi::DoviParameterInfo_t> infos;
    for (const auto& [name, info] : definitions_)
        infos.push_back(info);
    return infos;
}

bool PluginServices::setPluginParameter(const std::string& name, const std::string& value) {
    if (instantiated_ || !values_.count(name))
        return false;
    values_[name] = value;
    return true;
}

bool PluginServices::keepInstance(const SimulationEngine& engine, const std::string& name) const {
    // The remote Dovi server runs only when the host asked for it; the prefetch example needs
    // a platform to watch.
    if (!engine.doviServerEnabled() && startsWith(name, "REMOTE_CONNECTION.DoviServer"))
        return false;
    if (engine.subsystems().empty() && startsWith(name, "InstPrefetch.InstPrefetch"))
        return false;
    if (pluginsVerbose())
        std::printf("Registering plug-in '%s'.\n", name.c_str());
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
        // A value left at its default is the default, also for a type no text can set.
        if (set != values_.end() && set->second != pluginParameterDefault(info) &&
            setParameterValueFromText(value, set->second) != 0) {
            getGlobalReportHandler()->report_warning("parameter error", kFile, __LINE__,
                                                     "'%s': invalid parameter value: '%s', default value will be "
                                                     "used instead",
                                                     info.name, set->second.c_str());
            value = vuruvi::DoviParameterValue_t(info.id, info.dataType, info.defaultValue, info.defaultString);
        }
        values.push_back(value);
    }
    {
        DirectOstrelDelivery direct(engine);
        host_->instantiate(values, [&](const std::string& name) { return keepInstance(engine, name); });
    }
    if (engine.debugEnabled())
        offerTargets(engine);
    vuruvi::CAInterface* registry = &engine.simulationContext().interfaceRegistry();
    for (auto [phase, name] : {std::pair{0u, "INITIAL_PLUGIN_LOADING_COMPLETE"}, std::pair{1u, "PLUGINS_CONNECT_TO_PLUGINS"}})
        if (!host_->registerPhase(registry, phase)) {
            getGlobalReportHandler()->report_error("register plug-ins failed", kFile, __LINE__, "%s (during %s)",
                                                   engine.name().c_str(), name);
            return false;
        }
    return true;
}

void PluginServices::offerTargets(SimulationEngine& engine) {
    const bool verbose = pluginsVerbose();
    for (const auto& [name, view] : host_->parameterViews()) {
        targetViews_.emplace_back(view);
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
        engine.registerTarget(std::unique_ptr<vuruvi::DoviTargetInfo_t>(targetRecords_.back().get()), view, true);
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

void PluginServices::deletePlugins() {
    host_.reset();
    targetViews_.clear();
}

namespace {

EngineServices::ServerResult callInstance0(ostrel::r0main::OstrelPendingRequest& request) {
    // Instance 0 asks itself: the engine's own instance is not reachable while the engine starts.
    ostrel::r0main::OstrelGlobalInstance* global = ostrel::impl::latestOstrelTcpGlobalInstance();
    if (!global)
        return {kOstrelServerUnavailable, 0, "E_not_implemented: no Ostrel global instance"};
    EngineServices::ServerResult result;
    result.code = static_cast<uint32_t>(global->ownInstance().call(request));
    if (result.code != 0) {
        result.description = std::string(ostrel::r0main::getOstrelErrorCodeName(static_cast<int32_t>(result.code))) +
                             ": " + request.getErrorMessage();
        return result;
    }
    return result;
}

} // namespace

EngineServices::ServerResult PluginServices::startOstrelTcpServer(const std::string& specification, uint16_t minPort,
                                                                  uint16_t maxPort) {
    ostrel::r0main::OstrelPendingRequest request("tcpServer_start", 0);
    if (specification.empty()) {
        request.params().writeMember("minPort", ostrel::r0main::OstrelValue::numberU64(minPort));
        request.params().writeMember("maxPort", ostrel::r0main::OstrelValue::numberU64(maxPort));
    } else {
        request.params().writeMember("connectionSpec", ostrel::r0main::OstrelValue::string(specification));
    }
    ServerResult result = callInstance0(request);
    if (result.code == 0)
        result.port = specification.empty() ? static_cast<uint32_t>(request.getResult().readUint64()) : 0;
    if (result.code == 0 && !specification.empty()) {
        ostrel::r0main::OstrelPendingRequest port("tcpServer_getPort", 0);
        if (callInstance0(port).code == 0)
            result.port = static_cast<uint32_t>(port.getResult().readUint64());
    }
    // The help text is shown as it stands.
    if (result.code == kOstrelHelpMessage)
        result.description = request.getErrorMessage();
    return result;
}

EngineServices::ServerResult PluginServices::ostrelTcpServerPort() {
    ostrel::r0main::OstrelPendingRequest request("tcpServer_getPort", 0);
    ServerResult result = callInstance0(request);
    if (result.code == 0)
        result.port = static_cast<uint32_t>(request.getResult().readUint64());
    return result;
}

vuruvi::CAInterface* PluginServices::createTraceManager(const TargetTable& targets) {
    traceManager_ = std::make_unique<zt::ZTTraceManager>(targets);
    return traceManager_.get();
}

void PluginServices::deleteTraceManager() { traceManager_.reset(); }

void PluginServices::createAdapterManager(SimulationContext& context) {
    try {
        adapterManager_ = ostrel::r0main::DoviOstrelAdapterManager::create(context);
    } catch (const ostrel::r0main::OstrelErrorException& error) {
        // The components stay reachable through Dovi; only their Ostrel instances are missing.
        std::fprintf(stderr, "Warning: components are not Ostrel instances: %s\n", error.toString().c_str());
    }
}

void PluginServices::endAdapterManager() { adapterManager_.reset(); }

void PluginServices::logMessage(const std::string& text, const std::string& severity) {
    if (ostrel::r0main::OstrelGlobalInstance* global = ostrel::impl::latestOstrelTcpGlobalInstance())
        global->emitLogMessage(text, severity);
}

PluginServices& pluginServices() {
    static PluginServices services;
    return services;
}

} // namespace viz
