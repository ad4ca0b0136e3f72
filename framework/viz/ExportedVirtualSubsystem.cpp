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
    scripts_.clear();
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
    attachScripts();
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

void ExportedVirtualSubsystem::configure() {
    callTop("configure('%s')", &zt::ZTControlProtocol::configure, parameters_);
    callScripts(&zt::ZTControlProtocol::configure, zt::Params());
}

void ExportedVirtualSubsystem::init() {
    callTop("init('%s')", &zt::ZTControlProtocol::init);
    callScripts(&zt::ZTControlProtocol::init);
}

void ExportedVirtualSubsystem::interconnect() {
    callTop("interconnect('%s')", &zt::ZTControlProtocol::interconnect);
    callScripts(&zt::ZTControlProtocol::interconnect);
}

void ExportedVirtualSubsystem::populateDoviMap() {
    callTop("populateDoviMap('%s')", &zt::ZTControlProtocol::populateDoviMap, doviMap_, std::string());
    callScripts(&zt::ZTControlProtocol::populateDoviMap, doviMap_, getPathPrefix());
    for (auto& [key, target] : doviMap_)
        EVS_TRACE("populateDoviMap('%s'): '%s'=%p", getName().c_str(), key.c_str(), static_cast<void*>(target));
}

void ExportedVirtualSubsystem::reset() {
    callTop("reset('%s')", &zt::ZTControlProtocol::reset, 0);
    callScripts(&zt::ZTControlProtocol::reset, 0);
    resetDone_ = true;
}

void ExportedVirtualSubsystem::interrupt() { callTop("interrupt('%s')", &zt::ZTControlProtocol::interrupt); }

void ExportedVirtualSubsystem::disconnect() {
    // The extra masters stop before the platform they reach.
    callScripts(&zt::ZTControlProtocol::disconnect);
    callTop("disconnect('%s')", &zt::ZTControlProtocol::disconnect);
}

void ExportedVirtualSubsystem::terminate() {
    terminated_ = true;
    callScripts(&zt::ZTControlProtocol::terminate);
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

namespace viz {

bool ExportedVirtualSubsystem::attachScript(const std::string& port, const std::string& file, std::string& error) {
    if (top_) {
        error = "--script: the platform is instantiated already";
        return false;
    }
    if (!scriptCoreSupport().makeFactory) {
        error = "--script: this engine has no scripted core";
        return false;
    }
    zt::ComponentFactory* factory = nullptr;
    try {
        factory = scriptCoreSupport().makeFactory();
    } catch (const std::exception& e) {
        error = std::string("--script: ") + e.what();
        return false;
    }
    if (!factory) {
        error = "--script: the scripted core is not available";
        return false;
    }
    const std::string name = "script" + std::to_string(scripts_.size());
    scripts_.push_back(std::make_unique<ScriptAttachment>(name, port, file, factory));
    // The target is known before the platform exists, like every target of the factory's.
    if (const zt::ComponentFactory::TargetEntry* entry = factory->getTargetInfo(0); entry && entry->targetInfo) {
        auto record = std::make_unique<vuruvi::DoviTargetInfo_t>(*entry->targetInfo);
        vuruvi::setDoviText(record->instanceName, (getPathPrefix() + name).c_str());
        engine_->registerTarget(std::move(record), nullptr, false);
    }
    return true;
}

void ExportedVirtualSubsystem::attachScripts() {
    for (auto& script : scripts_) {
        std::string error;
        if (!script->attach(*top_, getName(), &engine_->simulationContext(), &scriptMessage, this, error)) {
            engine_->setInstantiationFailed();
            getGlobalReportHandler()->report_error("instantiate() failed", kFile, __LINE__, "%s", error.c_str());
            return;
        }
    }
}

template <class Behaviour, class... Args>
void ExportedVirtualSubsystem::callScripts(Behaviour zt::ZTControlProtocol::*behaviour, Args&&... args) {
    for (auto& script : scripts_) {
        zt::ZTControlProtocol* control = script->control();
        if (control && (control->*behaviour).isBound())
            (control->*behaviour)(args...);
    }
}

void ExportedVirtualSubsystem::scriptMessage(void* self, const std::string& text, int32_t level) {
    static_cast<ExportedVirtualSubsystem*>(self)->controlPortMessage(text, level);
}

} // namespace viz
