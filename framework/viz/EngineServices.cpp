#include "framework/viz/EngineServices.h"

#include "framework/viz/DoviCallbackObj.h"

namespace viz {

EngineServices::EngineServices() = default;
EngineServices::~EngineServices() = default;

bool EngineServices::loadPlugins(SimulationEngine&, const std::vector<std::string>&) { return true; }
bool EngineServices::instantiatePlugins(SimulationEngine&) { return true; }
bool EngineServices::registerPluginInstances(SimulationEngine&, vuruvi::CAInterface*) { return true; }
void EngineServices::releasePlugins() {}
void EngineServices::deletePlugins() {}
std::vector<vuruvi::DoviParameterInfo_t> EngineServices::pluginParameterInfos() { return {}; }
bool EngineServices::setPluginParameter(const std::string&, const std::string&) { return false; }
vuruvi::CAInterface* EngineServices::createTraceManager(const TargetTable&) { return nullptr; }
void EngineServices::deleteTraceManager() {}
void EngineServices::simulationPhase(int, uint64_t) {}
void EngineServices::createAdapterManager(SimulationContext&) {}
void EngineServices::endAdapterManager() {}
void EngineServices::logMessage(const std::string&, const std::string&) {}
EngineServices::ServerResult EngineServices::startOstrelTcpServer(const std::string&, uint16_t, uint16_t) {
    return {kOstrelServerUnavailable, 0, "E_not_implemented: no Ostrel server in this build"};
}
EngineServices::ServerResult EngineServices::ostrelTcpServerPort() {
    return {kOstrelServerUnavailable, 0, "E_not_implemented: no Ostrel server in this build"};
}
vuruvi::Dovi* EngineServices::wrapInCallLogger(vuruvi::Dovi* target, const std::string&) { return target; }
void EngineServices::deleteCallLoggers() {}
vuruvi::DoviCallbackObj* EngineServices::createCallbackObject(SimulationEngine& engine, vuruvi::Dovi* target,
                                                              const std::string& instanceName) {
    callbackObjects_.push_back(std::make_unique<DoviCallbackObj>(&engine, target, instanceName));
    return callbackObjects_.back().get();
}
void EngineServices::deleteCallbackObjects() { callbackObjects_.clear(); }
void EngineServices::startHostInstructionCount() { hostInstructions_.open(); }
uint64_t EngineServices::hostInstructionCount() { return hostInstructions_.read(); }

namespace {

EngineServices g_emptyServices;
EngineServices* g_services = &g_emptyServices;

} // namespace

EngineServices& engineServices() { return *g_services; }

void setEngineServices(EngineServices* services) { g_services = services ? services : &g_emptyServices; }

} // namespace viz
