#include "framework/viz/SimulationEngine.h"

#include "framework/component/EnvironmentVariables.h"
#include "framework/component/ParameterLog.h"
#include "framework/component/SimulationSingleton.h"
#include "framework/component/StringUtils.h"
#include "framework/viz/ExportedVirtualSubsystem.h"
#include "framework/viz/GlobalAccessors.h"
#include "framework/viz/SimulationEngineTrace.h"
#include "framework/viz/scheduler_mapping.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace viz {

namespace {

using engine_trace::kFile;
using engine_trace::yesNo;

std::atomic<SimulationEngine*> g_engine{nullptr};

const char kProxyingWarning[] =
    "Marshalling Ostrel and Dovi function calls onto the simulation thread is globally\n"
    "disabled because QZ_VIZ_DISABLE_DOVI_PROXYING is set to 1.\n"
    "This is only safe when calling Ostrel or Dovi functions from threads which are\n"
    "inherently synchronized with the simulation thread (e.g. while the simulation\n"
    "thread is blocked by a surrounding tool).\n"
    "Calling Ostrel or Dovi functions from threads without any additional\n"
    "synchronization will lead to random crashes or other misbehavior.\n"
    "The intended way is to not set this environment variable and instead declare\n"
    "each thread that is inherently synchronous with the simulation thread by\n"
    "calling viz_register_synchronous_thread(). For these threads the marshalling is\n"
    "then disabled.";

bool envPresent(const char* name) { return QZEnvironmentVariables::is_env_present(name); }

} // namespace

SimulationEngine* SimulationEngine::create(const std::string& name, viz_simcontrol_if* controller) {
    if (g_engine.load())
        return g_engine.load();
    ENGINE_TRACE("create('%s', %p)", name.c_str(), static_cast<void*>(controller));
    static SimulationEngine engine(name, controller);
    g_engine.store(&engine);
    viz_set_engine_phases(&engine);
    return &engine;
}

SimulationEngine* SimulationEngine::findSimulationEngine() { return g_engine.load(); }

SimulationEngine* SimulationEngine::getSimulationEngine() {
    SimulationEngine* engine = g_engine.load();
    if (!engine)
        exitNotInitialized();
    return engine;
}

SimulationEngine::SimulationEngine(const std::string& name, viz_simcontrol_if* controller)
    : zt::ComponentWithPorts(name), name_(name), controller_(controller),
      simulationThreadId_(std::this_thread::get_id()) {
    doviCallLog_ = envPresent("ZT_ENABLE_DOVI_LOG");
    validation_ = envPresent("ZARARAD_VALIDATION");
    ENGINE_TRACE("SimulationEngine('%s', %p)", name.c_str(), static_cast<void*>(controller));
    context_.setEngine(this);
    construct();
}

// The steps that need the scheduler; without it the engine stays unconnected to anything.
void SimulationEngine::construct() {
    viz_report_handler_if* reports = getGlobalReportHandler();
    vuruvi::CAInterface* schedulerObject = controller_ ? controller_->get_scheduler() : nullptr;
    if (!schedulerObject) {
        reports->report_error("get scheduler failed", kFile, __LINE__, "%s: null pointer returned", name_.c_str());
        return;
    }
    scheduler_ = static_cast<zt::v1_scheduler::SchedulerInterfaceForComponents*>(schedulerObject->ObtainInterface(
        zt::v1_scheduler::SchedulerInterfaceForComponents::IFNAME(), 1, nullptr));
    if (!scheduler_) {
        reports->report_error("get scheduler failed", kFile, __LINE__, "%s: %s:%u: interface not found", name_.c_str(),
                              zt::v1_scheduler::SchedulerInterfaceForComponents::IFNAME(), 1u);
        return;
    }
    zt::SimpleComponentRegistry& components = context_.componentRegistry();
    components.registerComponent("scheduler", &schedulerRegistry_);
    schedulerRegistry_.RegisterInterface(zt::v1_scheduler::SchedulerInterfaceForComponents::IFNAME(), 1, scheduler_);
    components.registerComponent("doviSimulation", &doviSimulationRegistry_);
    components.registerComponent("zubRegistry", &zubRegistry_);

    // Components find the Ostrel connection in both registries.
    ostrelGlobal_ = new ostrel::r0main::OstrelGlobalInstance();
    ostrelPublisher_.setConnection(ostrelGlobal_);
    doviSimulationRegistry_.RegisterInterface(zt::CAOstrelInterface::IFNAME(), 0, &ostrelPublisher_);
    context_.interfaceRegistry().RegisterInterface(zt::CAOstrelInterface::IFNAME(), 0, &ostrelPublisher_);
    if (vuruvi::CAInterface* simulation = zt::obtainComponentInterface(
            &context_.interfaceRegistry(), "doviSimulation", "vuruvi.DoviSimulation2", 0, nullptr, nullptr)) {
        checkpoint_ = std::make_unique<VIZSimulationEngineCP>(simulation, this);
        doviSimulationRegistry_.RegisterInterface("CheckpointInterface0", 0, checkpoint_.get());
    }
    controller_->add_callback(this);
    bindMethods();
    publishPort("doviExec", doviExec_);
    publishPort("simExec", simExec_);

    std::string proxying;
    if (QZEnvironmentVariables::try_get_env("QZ_VIZ_DISABLE_DOVI_PROXYING", proxying)) {
        proxyingEnabled_ = !zt::parseBool(proxying);
        if (!proxyingEnabled_)
            reports->report_warning("disabling thread marshalling", kFile, __LINE__, "%s", kProxyingWarning);
    }
    registerSynchronousThread(simulationThreadId_);
    createOstrelInstance();
    stopMode_ = envPresent("QJ_VIZ_DEBUG_ONE") ? VIZ_STOP_ONE_DEBUGGABLE : VIZ_STOP_ALL_DEBUGGABLE;
    ENGINE_TRACE(stopMode_ == VIZ_STOP_ONE_DEBUGGABLE ? "Using stop_mode=VIZ_STOP_ONE_DEBUGGABLE."
                                                      : "Using stop_mode=VIZ_STOP_ALL_DEBUGGABLE.");
    currentStopMode_ = VIZ_STOP_ALL_DEBUGGABLE;
    dsoSingleThreaded_ = envPresent("VYX_VALIDATION_DSO_SINGLE_THREADED");
}

SimulationEngine::~SimulationEngine() {
    destructSimulationEngine();
    g_engine.store(nullptr);
    viz_set_engine_phases(nullptr);
}

void SimulationEngine::destroy() {
    SimulationEngine* engine = g_engine.load();
    if (!engine || !engine->subsystemOrder_.empty())
        return;
    ENGINE_TRACE("destroy()");
    engine->destructSimulationEngine();
}

void SimulationEngine::destructSimulationEngine() {
    if (destructed_ || !g_engine.load())
        return;
    destructed_ = true;
    ENGINE_TRACE("destructSimulationEngine()");
    end();
    ENGINE_TRACE("deletePlugins()");
    engineServices().deletePlugins();
    engineServices().deleteTraceManager();
    traceManager_ = nullptr;
    // Records of plug-ins belong to the plug-in side.
    std::lock_guard<std::mutex> lock(targetTablesLock_);
    for (auto& record : targetRecords_)
        if (pluginTargets_.count(record->instanceName))
            record.release();
    targetRecords_.clear();
    targetRecordsByName_.clear();
    checkpoint_.reset();
}

void SimulationEngine::registerSynchronousThread(std::thread::id thread) {
    std::lock_guard<std::mutex> lock(synchronousThreadsLock_);
    synchronousThreads_.push_back(thread);
}

void SimulationEngine::unregisterSynchronousThread(std::thread::id thread) {
    std::lock_guard<std::mutex> lock(synchronousThreadsLock_);
    auto found = std::find(synchronousThreads_.begin(), synchronousThreads_.end(), thread);
    if (found != synchronousThreads_.end())
        synchronousThreads_.erase(found);
}

bool SimulationEngine::isSynchronousThread(std::thread::id thread) const {
    std::lock_guard<std::mutex> lock(synchronousThreadsLock_);
    for (std::thread::id known : synchronousThreads_)
        if (known == thread)
            return true;
    return false;
}

bool SimulationEngine::isResetComplete() {
    CriticalSectionLock lock(engineLock_);
    return resetComplete_;
}

bool SimulationEngine::loadPlugin(const std::string& specification) {
    if (pluginsLoaded_) {
        getGlobalReportHandler()->report_warning(
            specification.c_str(), kFile, __LINE__,
            "plug-in not loaded: viz_get_parameter() or viz_set_parameter() already called?");
        return false;
    }
    pluginRequests_.push_back(specification);
    return true;
}

void SimulationEngine::loadPlugins() {
    pluginsLoaded_ = true;
    engineServices().loadPlugins(*this, pluginRequests_);
}

template <class Each>
void SimulationEngine::forEachSubsystem(Each each, bool stopOnExit) {
    // A copy: a subsystem may leave the list while the engine walks it.
    std::vector<ExportedVirtualSubsystem*> order = subsystemOrder_;
    for (ExportedVirtualSubsystem* subsystem : order) {
        if (stopOnExit && exitRequested_)
            return;
        each(*subsystem);
    }
}

void SimulationEngine::phase(SimulationPhase which) {
    const uint64_t ticks = scheduler_ ? scheduler_->getCurrentTicks() : 0;
    if (ostrelSimulation_)
        ostrelSimulation_->notifySimPhase(ticks, which);
    engineServices().simulationPhase(which, ticks);
}

void SimulationEngine::instantiationComplete() {
    phase(INSTANTIATE_LEAVE);
    if (ostrelSimulation_)
        ostrelSimulation_->enterInstantiatedState();
}

void SimulationEngine::connect(viz_evs_base* subsystem) { connect(subsystem ? subsystem->subsystem() : nullptr); }

void SimulationEngine::connect(ExportedVirtualSubsystem* subsystem) {
    ENGINE_TRACE("connect()");
    if (subsystemOrder_.empty())
        connectAll();
    else
        connectEach(subsystem);
}

void SimulationEngine::adoptConnectingThread(const char* trace) {
    if (std::this_thread::get_id() == simulationThreadId_)
        return;
    ENGINE_TRACE("%s", trace);
    simulationThreadId_ = std::this_thread::get_id();
}

void SimulationEngine::connectEach(ExportedVirtualSubsystem* subsystem) {
    adoptConnectingThread(
        "connect_impl(): simulation started in a thread different from where viz_initialize() was called");
    if (!connectBegun_) {
        connectBegun_ = true;
        connectBegin();
    }
    if (!subsystem)
        return;
    ENGINE_TRACE("connect_impl(%s)", subsystem->getName().c_str());
    ++connectCount_;
    auto step = [&](auto&& body) {
        if (!exitRequested_)
            body();
    };
    step([&] { subsystem->instantiate(); });
    step([&] {
        if (isLastToConnect()) {
            instantiationComplete();
        }
    });
    step([&] { subsystem->configure(); });
    step([&] {
        if (connectCount_ == 1) {
            phase(INIT_ENTER);
            phase(INIT);
        }
    });
    step([&] { subsystem->init(); });
    step([&] {
        if (isLastToConnect())
            phase(INIT_LEAVE);
    });
    step([&] { subsystem->interconnect(); });
    step([&] { subsystem->populateDoviMap(); });
    step([&] {
        if (isLastToConnect())
            connectEnd();
    });
}

void SimulationEngine::connectAll() {
    ENGINE_TRACE("connect_impl()");
    adoptConnectingThread(
        "connect_impl():simulation started in a thread different from where viz_initialize() was called");
    if (connectBegun_)
        return;
    connectBegun_ = true;
    connectBegin();
    forEachSubsystem([](ExportedVirtualSubsystem& s) { s.instantiate(); });
    instantiationComplete();
    forEachSubsystem([](ExportedVirtualSubsystem& s) { s.configure(); });
    phase(INIT_ENTER);
    phase(INIT);
    forEachSubsystem([](ExportedVirtualSubsystem& s) { s.init(); });
    phase(INIT_LEAVE);
    forEachSubsystem([](ExportedVirtualSubsystem& s) { s.interconnect(); });
    forEachSubsystem([](ExportedVirtualSubsystem& s) { s.populateDoviMap(); });
    connectEnd();
}

void SimulationEngine::connectBegin() {
    ENGINE_TRACE("connect_begin()");
    loadPlugins();
    if (!engineServices().instantiatePlugins(*this)) {
        quit();
        return;
    }
    phase(INITIAL_PLUGIN_LOADING_COMPLETE);
    phase(INSTANTIATE_ENTER);
    phase(INSTANTIATE);
}

void SimulationEngine::connectEnd() {
    ENGINE_TRACE("connect_end()");
    phase(BEFORE_END_OF_ELABORATION);
    ParamsLogger::write();
}

void SimulationEngine::init() {
    ENGINE_TRACE("init()");
    if (initialized_)
        return;
    initialized_ = true;
    if (instantiationFailed_) {
        quit();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(targetTablesLock_);
        for (ExportedVirtualSubsystem* subsystem : subsystemOrder_)
            for (auto& [path, target] : subsystem->doviMap())
                targetTable_.emplace(path, target);
        for (auto& [path, target] : targetTable_)
            targetInterfaces_[target] = path;

        uint32_t id = 0;
        targetIndex_.clear();
        for (auto it = targetRecords_.begin(); it != targetRecords_.end();) {
            vuruvi::DoviTargetInfo_t& record = **it;
            if (!targetTable_.count(record.instanceName)) {
                ENGINE_TRACE("init(): skipping '%s'", record.instanceName);
                targetRecordsByName_.erase(record.instanceName);
                it = targetRecords_.erase(it);
                continue;
            }
            record.id = id;
            targetIndex_[id++] = record.instanceName;
            ++it;
        }
    }

    ENGINE_TRACE("initTrace()");
    if (!traceManager_) {
        traceManager_ = engineServices().createTraceManager(targetTable_);
        if (traceManager_)
            zubRegistry_.RegisterInterface("SystemTraceInterface1", 0, traceManager_);
    }
    registerExitCodeTrace();
    engineServices().createAdapterManager(context_);

    ENGINE_TRACE("registerPlugins()");
    if (!engineServices().registerPluginInstances(*this, &context_.interfaceRegistry())) {
        getGlobalReportHandler()->report_error("register plug-ins failed", kFile, __LINE__,
                                               "%s (during RegisterInstances)", name_.c_str());
        quit();
        return;
    }
    initDebug();
    printListings();
    phase(END_OF_ELABORATION);
}

void SimulationEngine::initDebug() {
    ENGINE_TRACE("initDebug(): m_debugEnabled=%s", yesNo(debugEnabled_));
    // Every target gets its chance: one without Dovi or without a callback is reported and
    // skipped, and the final stop is always made so that nothing runs before the host asks.
    for (auto& entry : targetTable_) {
        const auto& instanceName = entry.first;  // C++17 lambdas cannot capture a structured binding
        auto& target = entry.second;
        auto fail = [&] {
            getGlobalReportHandler()->report_error("add callback failed", kFile, __LINE__, "'%s'",
                                                   instanceName.c_str());
        };
        auto* dovi = static_cast<vuruvi::Dovi*>(target->ObtainInterface(vuruvi::Dovi::IFNAME(), 0, nullptr));
        if (!dovi) {
            fail();
            continue;
        }
        if (doviCallLog_) {
            dovi = engineServices().wrapInCallLogger(dovi, "Dovilog-" + instanceName);
            if (!dovi) {
                fail();
                continue;
            }
        }
        vuruvi::DoviCallbackObj* callback = engineServices().createCallbackObject(*this, dovi, instanceName);
        if (!callback)
            continue;
        char enable[16] = {};
        enable[4] = 1;  // doString only
        vuruvi::DoviReturn_t status = dovi->DoviXfaceAddCallback(callback, enable);
        if (status != vuruvi::DOVI_STATUS_OK && status != vuruvi::DOVI_STATUS_CmdNotSupported)
            fail();
    }
    ENGINE_TRACE("doviExecPortStop()");
    stopAllAtDebug();
}

void SimulationEngine::enableDebug(bool doviServer, bool runSimulation, bool debugOnly) {
    ENGINE_TRACE("enableDebug(doviServer=%s, runSimulation=%s, debugOnly=%s)", yesNo(doviServer),
                 yesNo(runSimulation), yesNo(debugOnly));
    debugEnabled_ = (debugOnly || envPresent("QZ_ALLOW_DEBUG_PLUGIN") || doviServer) && !initialized_;
    runSimulation_ = runSimulation;
    doviServerEnabled_ = doviServer && !initialized_;
}

bool SimulationEngine::stopAllAtDebug() {
    if (currentStopMode_ == VIZ_STOP_ALL_DEBUGGABLE) {
        // Nothing enters targets into the state table yet: the loop is the seam for targets
        // that need time to reach a debuggable point.
        for (auto& [target, state] : targetStates_)
            if (state == 1)
                state = 2;
        currentStopMode_ = stopMode_;
    }
    ENGINE_TRACE("resetStopTimer():set reset_event");
    controller_->stop();
    return true;
}

void SimulationEngine::interruptAll() {
    forEachSubsystem([](ExportedVirtualSubsystem& s) { s.interrupt(); }, false);
}

void SimulationEngine::resetAll() {
    {
        CriticalSectionLock lock(engineLock_);
        resetComplete_ = false;
    }
    phase(RESET_ENTER);
    phase(RESET);
    forEachSubsystem([](ExportedVirtualSubsystem& s) { s.reset(); });
    phase(RESET_LEAVE);
    {
        CriticalSectionLock lock(engineLock_);
        resetComplete_ = true;
    }
    if (doviExec_.callbackReset.isBound())
        doviExec_.callbackReset(0);
}

void SimulationEngine::quit() {
    if (exitRequested_)
        return;
    exitRequested_ = true;
    interruptAll();
    controller_->shutdown();
}

void SimulationEngine::reset(viz_evs_base* subsystem) { reset(subsystem ? subsystem->subsystem() : nullptr); }

void SimulationEngine::reset(ExportedVirtualSubsystem* subsystem) {
    ENGINE_TRACE("reset()");
    if (subsystemOrder_.empty()) {
        ENGINE_TRACE("reset_impl()");
        if (initialReset_)
            return;
        initialReset_ = true;
        initialResetBegin();
        startOfSimulation();
        return;
    }
    ENGINE_TRACE("reset_impl(%p)", static_cast<void*>(subsystem));
    if (!initialReset_) {
        initialReset_ = true;
        initialResetBegin();
    }
    if (!subsystem)
        return;
    ++resetCount_;
    if (!exitRequested_)
        subsystem->reset();
    if (resetCount_ == subsystemOrder_.size())
        startOfSimulation();
}

void SimulationEngine::initialResetBegin() {
    phase(INITIAL_RESET_ENTER);
    phase(INITIAL_RESET);
}

void SimulationEngine::end() {
    if (ended_)
        return;
    ended_ = true;
    ENGINE_TRACE("end()");
    EngineServices& services = engineServices();
    if (ostrelGlobal_)
        ostrelGlobal_->setProxyInterface(nullptr);
    phase(END_OF_SIMULATION);
    if (doviExec_.callbackModeChangeStop.isBound())
        doviExec_.callbackModeChangeStop();
    // However the run ended (a limit, a quit, a listing run), the host is told.
    simExecPortSimShutdown();
    quit();
    controller_->remove_callback(this);
    stopLimitThread();
    collectStatistics();
    printStatistics();
    endDebug();
    dumpMemory();
    saveCheckpoint();
    forEachSubsystem([](ExportedVirtualSubsystem& s) { s.disconnect(); }, false);
    phase(TERMINATE_ENTER);
    phase(TERMINATE);
    ENGINE_TRACE("releasePlugins()");
    services.releasePlugins();
    ENGINE_TRACE("endTrace()");
    unregisterExitCodeTrace();
    if (traceManager_) {
        zubRegistry_.UnregisterInterface("SystemTraceInterface1");
        services.deleteTraceManager();
        traceManager_ = nullptr;
    }
    forEachSubsystem([](ExportedVirtualSubsystem& s) { s.terminate(); }, false);
    // The components are gone: a host asking for a target from now on finds none rather than
    // a released one.
    {
        std::lock_guard<std::mutex> lock(targetTablesLock_);
        targetTable_.clear();
        targetInterfaces_.clear();
    }
    phase(TERMINATE_LEAVE);
    // The simulation's own reference; objects shared through it go once their last user is gone.
    zt::releaseSimulationSingletonRegistry(&context_);
}

void SimulationEngine::collectStatistics() { ENGINE_TRACE("collectStatistics(): m_statEnabled=%s", yesNo(statEnabled_)); }

void SimulationEngine::endDebug() {
    ENGINE_TRACE("endDebug(): m_debugEnabled=%s", yesNo(debugEnabled_));
    EngineServices& services = engineServices();
    closeEventQueue();
    services.deleteCallbackObjects();
    services.deleteCallLoggers();
    services.endAdapterManager();
}

void SimulationEngine::recordRunFailure(const std::string& text) {
    // One line each: the host prints them one per line.
    std::string line = text;
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    std::lock_guard<std::mutex> lock(runFailuresLock_);
    runFailures_.push_back(line);
}

std::vector<std::string> SimulationEngine::runFailures() const {
    std::lock_guard<std::mutex> lock(runFailuresLock_);
    return runFailures_;
}

uint32_t SimulationEngine::countSoftwareTargets() const {
    uint32_t count = 0;
    for (auto& record : targetRecords_)
        count += record->executesSoftware ? 1 : 0;
    return count;
}

void viz_set_single_evs() { SimulationEngine::getSimulationEngine()->setSingleEvs(true); }

bool viz_set_parameter(const char* name, const char* value) {
    return SimulationEngine::getSimulationEngine()->setParameter(name ? name : "", value ? value : "");
}

} // namespace viz
