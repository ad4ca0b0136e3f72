#include "framework/trace/plugins/TracePluginInstancesManager.h"

#include <cstdio>
#include <cstring>

#include "framework/component/EnvironmentVariables.h"
#include "framework/component/ComponentFactory.h"

namespace {

const char* statusName(uint32_t status) {
    static const char* const names[] = {
        "OK",          "GeneralError",         "UnknownCommand",      "IllegalArgument",
        "CmdNotSupported", "ArgNotSupported",  "InsufficientResources", "TargetNotResponding",
        "TargetBusy",  "BufferSize",           "SecurityViolation",   "PermissionDenied",
    };
    return status < sizeof names / sizeof names[0] ? names[status] : "(unknown)";
}

void interfaceNotFound(const char* ifName, const char* where) {
    std::fprintf(stderr, "TracePluginInstancesManager::AddInterface(): interface '%s' not found (in component %s)\n",
                 ifName, where);
}

}  // namespace

ParameterIFtoDovi2Adapter::ParameterIFtoDovi2Adapter(ParameterInterface0* parameters, const std::string& instanceName)
    : parameters_(parameters), instanceName_(instanceName), registry_("ParameterIFtoDovi2Adapter") {
    registry_.RegisterInterface("vuruvi.CAInterface", 0, &registry_);
    registry_.RegisterInterface("vuruvi.CAInterfaceRegistry", 0, &registry_);
    registry_.RegisterInterface("vuruvi.Dovi2", 0, this);
    registry_.SetRevisionErrorHint("You need a newer release of the model to work with this plugin.\n");
}

ParameterIFtoDovi2Adapter::~ParameterIFtoDovi2Adapter() = default;

vuruvi::CAInterface* ParameterIFtoDovi2Adapter::ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                                                vuruvi::if_rev_t* actualRev) {
    return registry_.ObtainInterface(ifName, minRev, actualRev);
}

vuruvi::DoviReturn_t ParameterIFtoDovi2Adapter::DoviGetTargetInfo(vuruvi::DoviTargetInfo_t* info) {
    if (!info) return vuruvi::DOVI_STATUS_IllegalArgument;
    // The interface has no count of its own: the parameters are asked for one at a time, up
    // to a bound that a misbehaving plug-in cannot push the engine past.
    constexpr uint32_t kMostParameters = 65536;
    uint32_t count = 0;
    for (vuruvi::DoviParameterInfo_t one; count < kMostParameters; ++count) {
        uint32_t actual = 0;
        if (parameters_->GetParameters(count, 1, &actual, &one) != vuruvi::DOVI_STATUS_OK || actual != 1) break;
    }
    *info = vuruvi::DoviTargetInfo_t(0, instanceName_.c_str(), instanceName_.c_str(), "", "", "Plugin", count, false, 0,
                                     "", 0, "", false);
    return vuruvi::DOVI_STATUS_OK;
}

TracePluginInstancesManager::TracePluginInstancesManager(const std::vector<Zub::v1::PluginInstance*>& instances)
    : instances_(instances),
      verbose_(QZEnvironmentVariables::is_env_present("QZ_TRACE_PLUGINS_VERBOSE") ||
               QZEnvironmentVariables::is_env_present("QZ_PLUGINS_VERBOSE")) {}

TracePluginInstancesManager::~TracePluginInstancesManager() = default;

bool TracePluginInstancesManager::RegisterInstances(vuruvi::CAInterface* globalRegistry, uint32_t phase) {
    if (!pluginInterfaceRegistry_) {
        pluginInterfaceRegistry_ = std::make_unique<vuruvi::CAInterfaceRegistry>(
            "TracePluginInstancesManager::RegisterInstances::pluginInterfaceRegistry");
        pluginInterfaceRegistry_->RegisterInterface("vuruvi.CAInterface", 0, pluginInterfaceRegistry_.get());
    }
    if (globalRegistry) {
        vuruvi::if_rev_t rev = 0;
        if (vuruvi::CAInterface* components = globalRegistry->ObtainInterface("zt.ComponentRegistry", 0, &rev))
            pluginInterfaceRegistry_->RegisterInterface("zt.ComponentRegistry", rev, components);
        else
            interfaceNotFound("zt.ComponentRegistry", "(global interface registry)");
    }
    if (phase == 8 && globalRegistry) {
        auto* components =
            static_cast<zt::ComponentRegistry*>(globalRegistry->ObtainInterface("zt.ComponentRegistry", 0, nullptr));
        if (!components) {
            std::fprintf(stderr,
                         "TracePluginInstancesManager::AddInterface(): component registry not found in global "
                         "interface registry\n");
        } else if (vuruvi::CAInterface* zub = components->lookupComponent("zubRegistry")) {
            vuruvi::if_rev_t rev = 0;
            if (vuruvi::CAInterface* system = zub->ObtainInterface("SystemTraceInterface1", 0, &rev))
                pluginInterfaceRegistry_->RegisterInterface("SystemTraceInterface1", rev, system);
            else
                interfaceNotFound("SystemTraceInterface1", "zubRegistry");
        } else {
            std::fprintf(stderr, "TracePluginInstancesManager::AddInterface(): component '%s' not found\n",
                         "zubRegistry");
        }
    }
    bool failed = false;
    for (Zub::v1::PluginInstance* instance : instances_) {
        uint32_t status = 0;
        if (phase == 0) status = instance->SetSimulationPhases({0, 1, 8});
        if (status == 0) {
            if (instance->SupportsSimulationPhase(phase))
                status = instance->RegisterSimulationPhase(pluginInterfaceRegistry_.get(), phase);
            else if (phase == 8)
                status = instance->RegisterSimulation(pluginInterfaceRegistry_.get());
        }
        if (status != 0) {
            std::fprintf(stderr, "RegisterSimulation() call of plugin instance \"%s\" returned error DOVI_STATUS_%s.\n",
                         instance->GetName(), statusName(status));
            failed = true;
        } else if (verbose_) {
            std::printf("Successfully registered plugin \"%s\" with simulation.\n", instance->GetName());
        }
    }
    if (failed) std::fprintf(stderr, "Error in plugin detected, aborting.\n");
    return !failed;
}

const std::vector<std::pair<std::string, ParameterIFtoDovi2Adapter*>>& TracePluginInstancesManager::getDoviInterfaces() {
    if (!doviInterfaces_.empty()) return doviInterfaces_;
    for (Zub::v1::PluginInstance* instance : instances_) {
        auto* parameters = static_cast<ParameterInterface0*>(
            instance->ObtainInterface(ParameterInterface0::IFNAME(), 0, nullptr));
        if (!parameters) continue;
        doviInterfaces_.emplace_back(instance->GetName(), new ParameterIFtoDovi2Adapter(parameters, instance->GetName()));
        if (verbose_) std::printf("Adding Dovi interface for plugin %s\n", instance->GetName());
    }
    return doviInterfaces_;
}

void TracePluginInstancesManager::releaseInstances() {
    if (released_) return;
    for (Zub::v1::PluginInstance* instance : instances_) instance->Release();
    released_ = true;
}
