#include "framework/viz/ExportedVirtualSubsystem.h"

#include "framework/component/ParameterLog.h"
#include "framework/viz/GlobalAccessors.h"
#include "framework/viz/SimulationEngine.h"

#include <exception>
#include <iostream>
#include <utility>

namespace viz {

namespace {

const char kId[] = "ExportedVirtualSubsystem";
const char kFile[] = "Framework/viz/VIZExportedVirtualSubsystem";

#define EVS_TRACE(...) VIZ_TRACE(kId, kFile, __VA_ARGS__)

const char* levelPrefix(int32_t level) {
    switch (level) {
    case -2: return "FATAL ERROR: ";
    case -1: return "ERROR: ";
    case 0: return "WARNING: ";
    case 1: return "INFO: ";
    case 2: return "DEBUG: ";
    default: return "";
    }
}

} // namespace

ExportedVirtualSubsystem::ExportedVirtualSubsystem(const std::string& name, zt::ComponentFactory* factory)
    : zt::ComponentWithPorts(name), engine_(SimulationEngine::getSimulationEngine()), factory_(factory) {
    EVS_TRACE("ExportedVirtualSubsystem(name='%s')", name.c_str());
    if (!factory_) {
        getGlobalReportHandler()->report_fatal("factory pointer must not be NULL", kFile, __LINE__, "%s", name.c_str());
        return;
    }
    control_.callSimEngine.bind<&ExportedVirtualSubsystem::controlPortCallSimEngine>(this);
    control_.quit.bind<&ExportedVirtualSubsystem::controlPortQuit>(this);
    control_.message.bind<&ExportedVirtualSubsystem::controlPortMessage>(this);
    control_.idle.bind<&ExportedVirtualSubsystem::controlPortIdle>(this);
    publishPort("$control", control_);
    buildParameterTables();
    engine_->registerSubsystem(this);
}

ExportedVirtualSubsystem::~ExportedVirtualSubsystem() {
    EVS_TRACE("~ExportedVirtualSubsystem('%s')", getName().c_str());
    engine_->unregisterSubsystem(this);
    if (resetDone_ && !terminated_) {
        disconnect();
        terminate();
    }
    top_.reset();
    if (factory_)
        factory_->release();
    SimulationEngine::destroy();
}

void ExportedVirtualSubsystem::instantiate() {
    EVS_TRACE("instantiate('%s')", getName().c_str());
    if (!factory_ || !prepareParameters())
        return;
    try {
        ParamsLogger::logParameters(getName(), parameters_);
        top_.reset(factory_->instantiate(getName(), &engine_->simulationContext(), parameters_));
    } catch (const std::exception& e) {
        // The simulation must not start without its platform.
        engine_->setInstantiationFailed();
        getGlobalReportHandler()->report_error("instantiate() failed", kFile, __LINE__, "%s: %s", getName().c_str(),
                                               e.what());
        return;
    }
    if (!top_) {
        getGlobalReportHandler()->report_fatal("instantiate() failed", kFile, __LINE__, "%s", getName().c_str());
        return;
    }
    control_.connectTo(top_->findPort("$control"), nullptr);
}

// Each phase traces, then calls the top component's behaviour when it implements it.
template <class Behaviour, class... Args>
void ExportedVirtualSubsystem::callTop(const char* trace, Behaviour zt::ZTControlProtocol::*behaviour,
                                       Args&&... args) {
    EVS_TRACE(trace, getName().c_str());
    Behaviour& connector = control_.*behaviour;
    if (connector.isBound())
        connector(std::forward<Args>(args)...);
}

void ExportedVirtualSubsystem::configure() { callTop("configure('%s')", &zt::ZTControlProtocol::configure, parameters_); }

void ExportedVirtualSubsystem::init() { callTop("init('%s')", &zt::ZTControlProtocol::init); }

void ExportedVirtualSubsystem::interconnect() { callTop("interconnect('%s')", &zt::ZTControlProtocol::interconnect); }

void ExportedVirtualSubsystem::populateDoviMap() {
    callTop("populateDoviMap('%s')", &zt::ZTControlProtocol::populateDoviMap, doviMap_, std::string());
    for (auto& [key, target] : doviMap_)
        EVS_TRACE("populateDoviMap('%s'): '%s'=%p", getName().c_str(), key.c_str(), static_cast<void*>(target));
}

void ExportedVirtualSubsystem::reset() {
    callTop("reset('%s')", &zt::ZTControlProtocol::reset, 0);
    resetDone_ = true;
}

void ExportedVirtualSubsystem::interrupt() { callTop("interrupt('%s')", &zt::ZTControlProtocol::interrupt); }

void ExportedVirtualSubsystem::disconnect() { callTop("disconnect('%s')", &zt::ZTControlProtocol::disconnect); }

void ExportedVirtualSubsystem::terminate() {
    terminated_ = true;
    callTop("terminate('%s')", &zt::ZTControlProtocol::terminate);
}

void ExportedVirtualSubsystem::idle() {
    if (control_.idle.isBound())
        control_.idle();
}

uint32_t ExportedVirtualSubsystem::getNumberOfTargetInfos() { return factory_ ? factory_->getNumberOfTargetInfos() : 0; }

const zt::ComponentFactory::TargetEntry* ExportedVirtualSubsystem::getTargetInfo(uint32_t index) {
    return factory_ ? factory_->getTargetInfo(index) : nullptr;
}

std::string ExportedVirtualSubsystem::controlPortCallSimEngine(const std::string&) { return std::string(); }

void ExportedVirtualSubsystem::controlPortIdle() { engine_->notify_debuggable(); }

void ExportedVirtualSubsystem::controlPortQuit() {
    EVS_TRACE("controlPortQuit('%s')", getName().c_str());
    engine_->quit();
}

void ExportedVirtualSubsystem::controlPortMessage(const std::string& text, int32_t level) {
    EVS_TRACE("controlPortMessage('%s')", getName().c_str());
    std::string line = text;
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    engine_->setComponentMessageFlag(true);
    try {
        engine_->message(line, level);
    } catch (...) {
        std::cout << levelPrefix(level) << line << std::endl;
        if (level == -2)
            engine_->quit();
    }
    engine_->setComponentMessageFlag(false);
}

} // namespace viz
