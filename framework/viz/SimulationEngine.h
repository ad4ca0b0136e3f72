#pragma once
// The one simulation engine of the process: owner of the simulation context and its
// registries, of the targets and subsystems it walks through elaboration, reset and the end
// of simulation, and of the execution-control ports components reach it through.

#include "framework/component/ComponentWithPorts.h"
#include "framework/component/EngineCheckpoint.h"
#include "framework/component/EventSource.h"
#include "framework/component/OSCriticalSection.h"
#include "framework/debug/Dovi.h"
#include "framework/viz/EngineServices.h"
#include "framework/viz/ExecutionControlPorts.h"
#include "framework/viz/SimulationContext.h"
#include "framework/viz/viz_module_base.h"
#include "framework/viz/viz_simcontroller.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace viz {

class ExportedVirtualSubsystem;

// Announced to Ostrel as the simulation moves through its life.
enum SimulationPhase : int {
    INITIAL_PLUGIN_LOADING_COMPLETE = 0,
    INSTANTIATE_ENTER = 1,
    INSTANTIATE = 2,
    INSTANTIATE_LEAVE = 3,
    INIT_ENTER = 4,
    INIT = 5,
    INIT_LEAVE = 6,
    BEFORE_END_OF_ELABORATION = 7,
    END_OF_ELABORATION = 8,
    INITIAL_RESET_ENTER = 9,
    INITIAL_RESET = 10,
    INITIAL_RESET_LEAVE = 11,
    START_OF_SIMULATION = 12,
    RESET_ENTER = 13,
    RESET = 14,
    RESET_LEAVE = 15,
    END_OF_SIMULATION = 16,
    TERMINATE_ENTER = 17,
    TERMINATE = 18,
    TERMINATE_LEAVE = 19,
};

class SimulationEngine : public zt::ComponentWithPorts,
                         public viz_simcallback_if,
                         public viz_engine_phases_if,
                         public EngineSchedulerAccess {
public:
    enum StopMode : uint32_t { VIZ_STOP_ONE_DEBUGGABLE = 0, VIZ_STOP_ALL_DEBUGGABLE = 1 };

    struct ExitCodeRecord {
        int32_t exitCode;
        std::string component;
        std::string kind;
        std::string reason;
    };

    // Builds the process's engine on the first call; later calls change nothing.
    static SimulationEngine* create(const std::string& name, viz_simcontrol_if* controller);
    // Ends the process with exit code 1 when no engine exists.
    static SimulationEngine* getSimulationEngine();
    // Tears the engine down once no subsystem is registered any more.
    static void destroy();

    ~SimulationEngine() override;

    // Phases, driven by the exported subsystems' SystemC hooks.
    void connect(viz_evs_base* subsystem) override;
    void connect(ExportedVirtualSubsystem* subsystem);
    void init() override;
    void reset(viz_evs_base* subsystem) override;
    void reset(ExportedVirtualSubsystem* subsystem);
    void end() override;
    bool instantiation_failed() override { return instantiationFailed_; }
    // A subsystem's platform could not be made; init quits instead of debugging it.
    void setInstantiationFailed() { instantiationFailed_ = true; }

    void enableDebug(bool doviServer, bool runSimulation, bool debugOnly);
    // True when everything that had to stop has stopped.
    bool stopAllAtDebug();
    void resetAll();
    void quit();
    void destructSimulationEngine();

    // Subsystems, targets and exit codes.
    void registerSubsystem(ExportedVirtualSubsystem* subsystem);
    void unregisterSubsystem(ExportedVirtualSubsystem* subsystem);
    // A record whose instance name is taken is dropped with a warning.
    void registerTarget(std::unique_ptr<vuruvi::DoviTargetInfo_t> record, vuruvi::CAInterface* target,
                        bool plugin);
    void registerExitCodeTrace();
    void unregisterExitCodeTrace();
    const std::vector<ExitCodeRecord>& exitCodeRecords() const { return exitCodeRecords_; }
    std::string getTargetDescriptionPrefix() const { return "Corvan:" + name_; }
    uint32_t countSoftwareTargets() const;
    const std::list<std::unique_ptr<vuruvi::DoviTargetInfo_t>>& targetRecords() const { return targetRecords_; }
    const TargetTable& targetTable() const { return targetTable_; }
    const std::vector<ExportedVirtualSubsystem*>& subsystems() const { return subsystemOrder_; }

    // Calls from these threads run directly instead of being carried into the simulation
    // thread. Host threads append while others read.
    void registerSynchronousThread(std::thread::id thread);
    bool isSynchronousThread(std::thread::id thread) const;

    // Plug-in specifications loaded with those of the environment before the end of elaboration.
    void loadPlugin(const std::string& specification);
    const std::vector<std::string>& pluginRequests() const { return pluginRequests_; }

    // A host parameter by name, with the subsystem's name in front unless in single mode.
    bool setParameter(const std::string& name, const std::string& value);
    // A component's message; level -2 fatal .. 2 debug.
    void message(const std::string& text, int32_t level);
    void setComponentMessageFlag(bool on) { componentMessage_ = on; }

    void notify_running() override;
    void notify_stopped() override;
    void notify_debuggable() override;
    void notify_idle() override;

    zt::v1_scheduler::SchedulerInterfaceForComponents* getSchedulerInterface() override { return scheduler_; }
    SimulationContext& simulationContext() { return context_; }
    viz_simcontrol_if* controller() const { return controller_; }
    vuruvi::CAInterfaceRegistry& doviSimulationRegistry() { return doviSimulationRegistry_; }
    vuruvi::CAInterfaceRegistry& zubRegistry() { return zubRegistry_; }
    const std::string& name() const { return name_; }
    bool exitRequested() const { return exitRequested_; }
    bool isSingleEvs() const { return singleEvs_; }
    void setSingleEvs(bool on) { singleEvs_ = on; }
    bool isResetComplete();
    bool debugEnabled() const { return debugEnabled_; }
    bool doviServerEnabled() const { return doviServerEnabled_; }
    bool proxyingEnabled() const { return proxyingEnabled_; }
    StopMode stopMode() const { return stopMode_; }

private:
    SimulationEngine(const std::string& name, viz_simcontrol_if* controller);
    void construct();

    void connectEach(ExportedVirtualSubsystem* subsystem);
    void connectAll();
    void adoptConnectingThread(const char* trace);
    void connectBegin();
    void connectEnd();
    void initDebug();
    void endDebug();
    void collectStatistics();
    void interruptAll();
    void phase(SimulationPhase which);
    void initialResetBegin();
    void startOfSimulation();
    bool isLastToConnect() const { return connectCount_ == subsystemOrder_.size(); }
    template <class Each>
    void forEachSubsystem(Each each, bool stopOnExit = true);
    static void exitCodeEvent(void* record, const Zub::v1::EventClass* eventClass, const uint8_t* data);

    struct ExitCodeConsumer {
        SimulationEngine* engine;
        uint32_t component;
    };
    using TargetStateMap = std::unordered_map<vuruvi::CAInterface*, uint32_t>;

    std::string name_;
    viz_simcontrol_if* controller_;
    zt::v1_scheduler::SchedulerInterfaceForComponents* scheduler_ = nullptr;

    mutable std::mutex synchronousThreadsLock_;
    std::vector<std::thread::id> synchronousThreads_;
    bool destructed_ = false;
    TargetStateMap targetStates_;
    std::unordered_map<vuruvi::CAInterface*, std::string> targetNames_;
    StopMode currentStopMode_ = VIZ_STOP_ALL_DEBUGGABLE;
    StopMode stopMode_ = VIZ_STOP_ALL_DEBUGGABLE;
    bool singleEvs_ = false;
    std::unordered_map<std::string, ExportedVirtualSubsystem*> subsystemsByName_;
    std::vector<ExportedVirtualSubsystem*> subsystemOrder_;

    SimulationContext context_;
    vuruvi::CAInterfaceRegistry doviSimulationRegistry_{"viz::SimulationEngine::m_doviSimulationInterfaceRegistry"};
    vuruvi::CAInterfaceRegistry zubRegistry_{"viz::SimulationEngine::m_zubInterfaceRegistry"};
    vuruvi::CAInterfaceRegistry schedulerRegistry_{"viz::SimulationEngine::m_schedulerInterfaceRegistry"};
    std::unique_ptr<VIZSimulationEngineCP> checkpoint_;

    TargetTable targetTable_;
    std::unordered_map<vuruvi::CAInterface*, std::string> targetInterfaces_;
    std::list<std::unique_ptr<vuruvi::DoviTargetInfo_t>> targetRecords_;
    std::unordered_map<std::string, vuruvi::DoviTargetInfo_t*> targetRecordsByName_;
    std::unordered_map<uint32_t, std::string> targetIndex_;
    TargetTable pluginTargets_;

    zt::DoviExecutionControlProtocolCorvan doviExec_;
    zt::SimExecutionControlProtocolCorvan simExec_;
    std::vector<std::string> pluginRequests_;
    vuruvi::CAInterface* traceManager_ = nullptr;

    bool instantiationFailed_ = false;
    bool connectBegun_ = false;
    bool initialized_ = false;
    bool initialReset_ = false;
    bool ended_ = false;
    bool exitRequested_ = false;
    uint64_t resetCount_ = 0;
    uint64_t connectCount_ = 0;
    bool debugEnabled_ = false;
    bool runSimulation_ = true;
    bool doviServerEnabled_ = false;
    std::thread::id simulationThreadId_;
    bool resetComplete_ = false;
    CriticalSection engineLock_;
    bool proxyingEnabled_ = true;
    bool doviCallLog_ = false;
    bool statEnabled_ = false;
    bool validation_ = false;
    bool componentMessage_ = false;
    bool dsoSingleThreaded_ = false;

    std::vector<std::pair<Zub::v1::EventClass*, ExitCodeConsumer*>> exitCodeTraces_;
    std::vector<std::unique_ptr<ExitCodeConsumer>> exitCodeConsumers_;
    std::vector<ExitCodeRecord> exitCodeRecords_;
};

// viz_set_single_evs: names of targets without the subsystem's name; one subsystem only.
void viz_set_single_evs();
// The engine's parameter setting, used by the simulation factory.
bool viz_set_parameter(const char* name, const char* value);

} // namespace viz
