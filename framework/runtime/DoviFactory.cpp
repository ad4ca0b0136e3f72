#include "framework/runtime/DoviFactory.h"

#include "framework/component/ComponentFactory.h"
#include "framework/viz/GlobalAccessors.h"
#include "framework/viz/SimulationEngine.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace viz {

namespace {

const char kFile[] = "Framework/Runtime/VIZDoviFactory";

#define FACTORY_TRACE(id, ...) VIZ_TRACE(id, kFile, __VA_ARGS__)

vuruvi::CAInterfaceRegistry* doviSimulationRegistry(SimulationEngine* engine) {
    return static_cast<vuruvi::CAInterfaceRegistry*>(zt::obtainComponentInterface(
        &engine->simulationContext().interfaceRegistry(), "doviSimulation", "vuruvi.CAInterfaceRegistry", 0, nullptr,
        nullptr));
}

vuruvi::CAInterface* obtainFromRegistry(SimulationEngine* engine, const char* name, vuruvi::if_rev_t minRev,
                                        vuruvi::if_rev_t* actualRev) {
    FACTORY_TRACE("SimulationEngine", "ObtainInterface()");
    return engine->doviSimulationRegistry().ObtainInterface(name, minRev, actualRev);
}

std::string valueText(const vuruvi::DoviParameterValue_t& value) {
    switch (value.dataType) {
    case vuruvi::DOVI_PARAM_STRING:
        return std::string(value.stringValue, strnlen(value.stringValue, sizeof(value.stringValue)));
    case vuruvi::DOVI_PARAM_BOOL:
        return value.intValue ? "true" : "false";
    case vuruvi::DOVI_PARAM_INT:
        return std::to_string(value.intValue);
    default:
        return std::string();
    }
}

} // namespace

// --- Simulation ---

DoviSimulation::DoviSimulation(SimulationEngine* engine, PlainCallback resume) : engine_(engine) {
    FACTORY_TRACE("DoviSimulation", "DoviSimulation(engine=%p, resume=%p)", static_cast<void*>(engine),
                  reinterpret_cast<void*>(resume));
    vuruvi::CAInterfaceRegistry* registry = doviSimulationRegistry(engine);
    if (registry)
        registry->RegisterInterface("vuruvi.DoviSimulation2", 0, this);
    try {
        resume();
    } catch (const std::exception&) {
        if (registry)
            registry->UnregisterInterface("vuruvi.DoviSimulation2");
        throw;
    }
}

DoviSimulation::~DoviSimulation() {}

vuruvi::CAInterface* DoviSimulation::ObtainInterface(const char* name, vuruvi::if_rev_t minRev,
                                                     vuruvi::if_rev_t* actualRev) {
    FACTORY_TRACE("DoviSimulation", "ObtainInterface()");
    return obtainFromRegistry(engine_, name, minRev, actualRev);
}

void DoviSimulation::Release(bool shutdown) {
    FACTORY_TRACE("DoviSimulation", "Release(shutdown=%s)", shutdown ? "true" : "false");
    engine_->releaseSimulation(shutdown);
}

void DoviSimulation::AddCallbackObject(vuruvi::DoviSimulationCallback* callback) {
    FACTORY_TRACE("DoviSimulation", "AddCallbackObject(callbackObject=%p)", static_cast<void*>(callback));
    engine_->AddCallbackObject(callback, nullptr);
}

void DoviSimulation::RemoveCallbackObject(vuruvi::DoviSimulationCallback* callback) {
    FACTORY_TRACE("DoviSimulation", "RemoveCallbackObject(callbackObject=%p)", static_cast<void*>(callback));
    engine_->RemoveCallbackObject(callback);
}

vuruvi::DoviReturn_t DoviSimulation::GetTargetInfos(uint32_t start, uint32_t desired, vuruvi::DoviTargetInfo_t* infos,
                                                    uint32_t* actual) {
    FACTORY_TRACE("DoviSimulation", "GetTargetInfos(desiredNumberOfTargetInfos=%u)", desired);
    return engine_->GetTargetInfos(start, desired, infos, actual);
}

vuruvi::Dovi* DoviSimulation::GetTarget(uint32_t targetId) {
    FACTORY_TRACE("DoviSimulation", "GetTarget(targetID=%u)", targetId);
    return engine_->GetTarget(targetId);
}

// --- Factory ---

DoviSimulationFactory::DoviSimulationFactory(const std::string& name, SimulationEngine* engine, PlainCallback resume)
    : engine_(engine), resume_(resume), name_(name) {
    FACTORY_TRACE("DoviSimulationFactory", "DoviSimulationFactory(name='%s', engine=%p, resume=%p)", name.c_str(),
                  static_cast<void*>(engine), reinterpret_cast<void*>(resume));
    if (vuruvi::CAInterfaceRegistry* registry = doviSimulationRegistry(engine))
        registry->RegisterInterface("vuruvi.DoviSimulationFactory2", 0, this);
}

// Read when first asked for, not when the broker is made: reading them loads the plug-ins,
// and start-up options given between the two may still add plug-ins.
const std::vector<vuruvi::DoviParameterInfo_t>& DoviSimulationFactory::parameterInfos() {
    if (!parameterInfosRead_) {
        parameterInfosRead_ = true;
        parameterInfos_ = engine_->getParameterInfos();
        for (size_t i = 0; i < parameterInfos_.size(); ++i)
            parameterInfos_[i].id = static_cast<uint32_t>(i);
    }
    return parameterInfos_;
}

DoviSimulationFactory::~DoviSimulationFactory() {}

vuruvi::CAInterface* DoviSimulationFactory::ObtainInterface(const char* name, vuruvi::if_rev_t minRev,
                                                            vuruvi::if_rev_t* actualRev) {
    FACTORY_TRACE("DoviSimulationFactory", "ObtainInterface()");
    return obtainFromRegistry(engine_, name, minRev, actualRev);
}

void DoviSimulationFactory::Release() { FACTORY_TRACE("DoviSimulationFactory", "Release()"); }

vuruvi::DoviReturn_t DoviSimulationFactory::GetParameterInfos(uint32_t start, uint32_t desired,
                                                              vuruvi::DoviParameterInfo_t* infos, uint32_t* actual) {
    FACTORY_TRACE("DoviSimulationFactory", "GetParameterInfos(desiredNumberOfParameterInfos=%u)", desired);
    if (!actual)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    *actual = 0;
    if (!infos)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    const std::vector<vuruvi::DoviParameterInfo_t>& all = parameterInfos();
    if (start < all.size()) {
        const uint32_t n = std::min<uint32_t>(desired, static_cast<uint32_t>(all.size()) - start);
        std::copy_n(all.begin() + start, n, infos);
        *actual = n;
    }
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviSimulation* DoviSimulationFactory::Instantiate(vuruvi::DoviParameterValue_t* values,
                                                           vuruvi::DoviErrorCallback* errorCallback,
                                                           vuruvi::DoviSimulationCallback* simulationCallback,
                                                           const char* enable) {
    FACTORY_TRACE("DoviSimulationFactory", "Instantiate()");
    const std::vector<vuruvi::DoviParameterInfo_t>& all = parameterInfos();
    for (vuruvi::DoviParameterValue_t* value = values; value && value->parameterID != 0xFFFFFFFFu; ++value) {
        auto info = std::find_if(all.begin(), all.end(),
                                 [&](const vuruvi::DoviParameterInfo_t& i) { return i.id == value->parameterID; });
        if (info == all.end())
            continue;
        if (engine_->setParameter(info->name, valueText(*value)))
            continue;
        getGlobalReportHandler()->report_warning("parameter error", kFile, __LINE__, "'%s': parameter not set",
                                                 info->name);
        if (errorCallback)
            errorCallback->Error(vuruvi::DOVIFACT_SEVERITY_WARNING, 11, value->parameterID, "parameter error");
    }
    engine_->AddCallbackObject(simulationCallback, enable);
    engine_->AddErrorCallbackObject(errorCallback);
    return setSimulation(engine_);
}

vuruvi::DoviSimulation* DoviSimulationFactory::setSimulation(SimulationEngine* engine) {
    FACTORY_TRACE("DoviSimulationFactory", "setSimulation(engine=%p)", static_cast<void*>(engine));
    if (!simulation_) {
        try {
            simulation_ = std::make_unique<DoviSimulation>(engine, resume_);
        } catch (const std::exception& e) {
            getGlobalReportHandler()->report_error("internal error", kFile, __LINE__, "%s", e.what());
        }
    }
    return simulation_.get();
}

// --- Broker ---

DoviBroker::DoviBroker(const std::string& name, PlainCallback resume, PlainCallback join)
    : engine_(SimulationEngine::getSimulationEngine()), join_(join), factory_(name, engine_, resume) {
    FACTORY_TRACE("DoviBroker", "DoviBroker(name='%s')", name.c_str());
}

DoviBroker::~DoviBroker() {
    FACTORY_TRACE("DoviBroker", "~DoviBroker()");
    engine_->registerSynchronousThread(std::this_thread::get_id());
}

vuruvi::CAInterface* DoviBroker::ObtainInterface(const char* name, vuruvi::if_rev_t minRev,
                                                 vuruvi::if_rev_t* actualRev) {
    FACTORY_TRACE("DoviBroker", "ObtainInterface()");
    return obtainFromRegistry(engine_, name, minRev, actualRev);
}

void DoviBroker::Release() {
    FACTORY_TRACE("DoviBroker", "Release()");
    engine_->releaseBroker();
    engine_->quit();
    join_();
    delete this;
}

vuruvi::DoviReturn_t DoviBroker::GetSimulationFactories(uint32_t start, uint32_t desired,
                                                        vuruvi::DoviSimulationFactory** factories, uint32_t* actual) {
    FACTORY_TRACE("DoviBroker", "GetSimulationFactories(desiredNumberOfFactories=%u)", desired);
    if (!factories || !actual || desired < 1 || start != 0)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    factories[0] = &factory_;
    *actual = 1;
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t DoviBroker::GetSimulationInfos(uint32_t start, uint32_t desired,
                                                    vuruvi::DoviSimulationInfo_t* infos, uint32_t* actual) {
    FACTORY_TRACE("DoviBroker", "GetSimulationInfos(desiredNumberOfSimulations=%u)", desired);
    return engine_->GetSimulationInfos(start, desired, infos, actual);
}

vuruvi::DoviSimulation* DoviBroker::SelectSimulation(uint32_t simulationId, vuruvi::DoviErrorCallback* errorCallback,
                                                     vuruvi::DoviSimulationCallback* simulationCallback,
                                                     const char* enable) {
    FACTORY_TRACE("DoviBroker", "SelectSimulation(simulationId=%u)", simulationId);
    if (simulationId != 0)
        return nullptr;
    engine_->SelectSimulation(0, errorCallback, simulationCallback, enable);
    return factory_.setSimulation(engine_);
}

DoviBroker* createDoviBroker(const char* name, PlainCallback resume, PlainCallback join) {
    FACTORY_TRACE("CreateDoviBroker()", "name='%s', resume=%p, join=%p", name, reinterpret_cast<void*>(resume),
                  reinterpret_cast<void*>(join));
    auto broker = std::make_unique<DoviBroker>(name, resume, join);
    vuruvi::CAInterfaceRegistry* registry = doviSimulationRegistry(SimulationEngine::getSimulationEngine());
    if (!registry)
        throw std::runtime_error("the simulation's interface registry is missing\n");
    registry->RegisterInterface("vuruvi.DoviBroker2", 0, broker.get());
    return broker.release();
}

} // namespace viz
