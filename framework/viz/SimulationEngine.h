#pragma once
// The one simulation engine of the process: owner of the simulation context and its
// registries, of the targets and subsystems it walks through elaboration, reset and the end
// of simulation, and of the execution-control ports components reach it through.

#include "framework/component/ComponentWithPorts.h"
#include "framework/component/EngineCheckpoint.h"
#include "framework/component/EventSource.h"
#include "framework/component/OSCriticalSection.h"
#include "framework/debug/Dovi.h"
#include "framework/viz/AsyncEvent.h"
#include "framework/viz/EngineServices.h"
#include "framework/viz/ExecutionControlPorts.h"
#include "framework/viz/SimulationContext.h"
#include "framework/viz/viz_module_base.h"
#include "framework/viz/viz_simcontroller.h"
#include "ostrel/CAOstrelInterface.h"
#include "ostrel/OstrelGlobalInstance.h"
#include "ostrel/OstrelSimulationAddOns.h"

#include "vuruvi/DoviBroker.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <ostream>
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
                         public EngineSchedulerAccess,
                         public ostrel::r0main::OstrelProxyInterface {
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
    // Null when no engine exists.
    static SimulationEngine* findSimulationEngine();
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
    bool hasTargetRecord(const std::string& instanceName) const { return targetRecordsByName_.count(instanceName) != 0; }
    const std::list<std::unique_ptr<vuruvi::DoviTargetInfo_t>>& targetRecords() const { return targetRecords_; }
    const TargetTable& targetTable() const { return targetTable_; }
    const std::vector<ExportedVirtualSubsystem*>& subsystems() const { return subsystemOrder_; }

    // Calls from these threads run directly instead of being carried into the simulation
    // thread. Host threads append while others read.
    void registerSynchronousThread(std::thread::id thread);
    // Drops one registration of the thread.
    void unregisterSynchronousThread(std::thread::id thread);
    bool isSynchronousThread(std::thread::id thread) const;

    // Plug-in specifications loaded with those of the environment before the end of elaboration.
    // False, with a warning, once the plug-ins are loaded: a later request cannot take effect.
    bool loadPlugin(const std::string& specification);
    const std::vector<std::string>& pluginRequests() const { return pluginRequests_; }

    // Every settable parameter of the simulation: the subsystems' in registration order, their
    // names prefixed with the subsystem's unless in single mode, then the plug-ins'
    // instantiation parameters and the plug-in targets' parameters ("instance.parameter").
    std::vector<vuruvi::DoviParameterInfo_t> getParameterInfos();
    // A parameter by full name: a plug-in's instantiation parameter, a plug-in target's
    // parameter, "*." for every subsystem, otherwise the subsystem named first takes the rest
    // (single mode: the only one). False, with a warning, when none does.
    bool setParameter(const std::string& name, const std::string& value);
    // A plug-in target's parameter through its Dovi view; after the initial reset only
    // run-time parameters change.
    bool setExternalParameter(const std::string& name, const std::string& value);
    // Takes the parameters of every plug-in target into the simulation's, with their defaults
    // as values until set.
    void registerPluginParameters();
    // The plug-in target named by the path up to its last "." (the path becomes the rest), or
    // null with the path unchanged.
    vuruvi::Dovi* findPluginTarget(std::string& path);
    // The subsystem whose name, alone or followed by ".", begins the path (the path loses that
    // much); in single mode the only one for a path that does not begin with its name. End of
    // subsystems() when none.
    std::vector<ExportedVirtualSubsystem*>::const_iterator findSubsystemByPath(std::string& path) const;
    // A component's message; level -2 fatal .. 2 debug.
    void message(const std::string& text, int32_t level);

    // --- Execution control ("doviExec"), any thread ---
    vuruvi::DoviReturn_t doviExecPortRun();
    vuruvi::DoviReturn_t doviExecPortStepCycle(uint64_t cycles);
    vuruvi::DoviReturn_t doviExecPortStop();
    vuruvi::DoviReturn_t doviExecPortReset(uint32_t level);
    std::string doviExecPortGetSystemProperty(const std::string& name);
    vuruvi::DoviReturn_t doviExecPortGetTargetInfo(vuruvi::Dovi* target, vuruvi::DoviTargetInfo_t* info);
    uint32_t doviExecPortGetExecMode();
    void* doviExecPortLockSimState();
    void doviExecPortReleaseSimState(void* state);
    // Runs at once when the simulation is parked after its reset, else on the simulation
    // thread while the caller waits. TargetBusy when the work was refused or never ran.
    vuruvi::DoviReturn_t doviExecPortRunRunnable(zt::Runnable& runnable);
    // True when a debug call from this thread must be carried into the simulation thread.
    bool doviExecPortGetProxyingOK();
    bool broadcastRunOrStep(vuruvi::CAInterface* stepTarget, uint64_t count);
    void startStopTimer();

    // --- simExec, called by components on the simulation thread ---
    void simExecPortStop();
    void simExecPortStopAndFatalError(const std::string& text);
    void simExecPortSimShutdown();
    void simExecPortSimMessage(const char* text);
    void simExecPortSimKilled();
    vuruvi::CAInterface* simExecPortGetGlobalInterface();

    // --- Event queue ---
    // Drains the queue on this thread, oldest first; after the end every event is rejected.
    void processDebug(bool reject);
    // For threads registered as synchronous: 0, or 0xE145 for any other thread.
    uint32_t processQueuedMessages(bool wait) override;
    // Runs the message at once on a synchronous thread or without proxying; otherwise queues a
    // copy for the simulation thread and answers at once. A header claiming more words than
    // were received is refused with E_u64json_encoding_error.
    ostrel::r0main::OstrelErrorCode proxyOstrelMessage(ostrel::r0main::OstrelInterface* target, const uint64_t* words,
                                                       size_t count) override;
    enum : uint32_t { E_ok = 0, E_current_thread_does_not_have_a_message_queue = 0xE145 };

    // --- Run limits; negative seconds and a cycle count of 0 mean none ---
    void setCpuTimeLimit(double seconds) { cpuTimeLimit_ = seconds; }
    void setRunTimeLimit(double seconds) { runTimeLimit_ = seconds; }
    void setCycleLimit(uint64_t cycles) { cycleLimit_ = cycles; }
    void enableStatistics(bool on) { statEnabled_ = on; }
    // Every target behind a logging proxy from initDebug on, as ZT_ENABLE_DOVI_LOG asks.
    void enableDoviCallLog() { doviCallLog_ = true; }
    // Applied at the start of simulation; an empty instance name means the one software target.
    void addBreakpointRequest(const std::string& instance, uint64_t address, bool condThreadID = false,
                              uint32_t threadID = 0) {
        breakpointRequests_.push_back({instance, address, condThreadID, threadID});
    }
    void addStartPCRequest(const std::string& instance, uint64_t address) {
        startPCRequests_.push_back({instance, address, false, 0});
    }
    // Wall and process CPU seconds since the start of simulation; 0 without statistics.
    double wallSecondsSinceStart() const;
    double cpuSecondsSinceStart() const;
    // Simulated seconds per wall second of the run so far; 0 before any wall time passed.
    double performanceIndex() const;
    void runThread();

    // Listings of the registered targets, printed by init when asked: to standard output
    // without a file name, else into that file.
    // Printed in the order of this enumeration.
    enum Listing { ListInstances, ListMemorySpaces, ListRegisters, ListingCount };
    void requestListing(Listing which, const std::string& file = {}) { listings_[which] = {true, file}; }
    // The register listing also re-reads every group and register one at a time and reports
    // what differs from the bulk answers.
    void setRegisterCheck(bool on) { registerCheck_ = on; }
    void listInstances(std::ostream& out);
    void listMemorySpaces(std::ostream& out);
    void listRegisters(std::ostream& out);
    // Raw memory written to files at the end; an empty instance is the one software target,
    // an empty space is id 0.
    struct DumpRequest {
        std::string instance;
        std::string file;
        std::string memorySpace;
        uint64_t address = 0;
        uint64_t size = 0;
    };
    void addDumpRequest(const DumpRequest& request) { dumpRequests_.push_back(request); }
    void dumpMemory();
    // Simulated, user, system and wall time, the software targets' instruction rates and the
    // memory high-water mark, once, at the end.
    void printStatistics();

    // Whole-simulation checkpoints: restored at the start of simulation, after pending loads,
    // and saved at the end, after the dumps; empty means none. Every checkpointing target and
    // the engine itself write their streams into the one directory.
    void setCheckpointRestoreDirectory(const std::string& directory) { checkpointRestoreDirectory_ = directory; }
    void setCheckpointSaveDirectory(const std::string& directory) { checkpointSaveDirectory_ = directory; }
    void saveCheckpoint();
    void restoreCheckpoint();
    // The engine's own part only, for a tool that names the directory: 0, 0xE151 or 0xE152.
    uint32_t saveEngineCheckpoint(const std::string& directory);
    uint32_t restoreEngineCheckpoint(const std::string& directory);
    // A directory from outside: for saving created when missing; it must be a writable (for
    // restoring, readable) directory. False with the reason otherwise.
    static bool checkCheckpointDirectory(const std::string& directory, bool saving, std::string& error);

    // --- The engine's Ostrel instance "framework.SimulationEngine" and its handlers ---
    ostrel::r0main::OstrelGlobalInstance* ostrelGlobalInstance() const { return ostrelGlobal_; }
    ostrel::r0main::OstrelInstance* ostrelInstance() const { return ostrelInstance_.get(); }
    // A full reset needs single-subsystem mode unless a partial one is allowed; never while running.
    int32_t simulationReset(const ostrel::r0main::ResetOptions& options);
    int32_t getSimulationTime(uint64_t& ticks, uint64_t& tickHz, bool& running);
    int32_t getInstantiationParameterInfo(std::vector<ostrel::r0main::ResourceInfo>& infos);
    // A String is set as it is; otherwise exactly one 64-bit word, written in decimal.
    int32_t setInstantiationParameterValue(const ostrel::r0main::InstantiationParameterValue& parameter);
    int32_t readEngineResource(const ostrel::r0main::ResourceInfo& resource, ostrel::r0main::ResourceValue& value);
    int32_t writeEngineResource(const ostrel::r0main::ResourceInfo& resource,
                                const ostrel::r0main::ResourceValue& value);

    // Ostrel's TCP server, through the services; an empty specification searches 7100..7163.
    void startOstrelServer(const std::string& specification);
    uint16_t ostrelServerPort() const { return ostrelPort_; }

    // --- What the host's simulation and broker objects forward to ---
    void AddCallbackObject(vuruvi::DoviSimulationCallback* callback, const char* enable);
    void AddErrorCallbackObject(vuruvi::DoviErrorCallback* callback);
    void RemoveCallbackObject(vuruvi::DoviSimulationCallback* callback);
    vuruvi::DoviReturn_t GetTargetInfos(uint32_t start, uint32_t desired, vuruvi::DoviTargetInfo_t* infos,
                                        uint32_t* actual);
    vuruvi::Dovi* GetTarget(uint32_t id);
    vuruvi::DoviReturn_t GetSimulationInfos(uint32_t start, uint32_t desired, vuruvi::DoviSimulationInfo_t* infos,
                                            uint32_t* actual);
    // The simulation id must be 0; counts one more host holding the simulation.
    bool SelectSimulation(uint32_t id, vuruvi::DoviErrorCallback* errorCallback,
                          vuruvi::DoviSimulationCallback* simulationCallback, const char* enable);
    void releaseSimulation(bool shutdown);
    void releaseBroker();
    uint32_t selectionCount() const;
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
    // What made the run fail although it ended (a dump not written, a checkpoint not saved or
    // restored, an option that could not take effect): for the host to report after the run.
    void recordRunFailure(const std::string& text);
    // Asked for with --verbose: the kernel's own chatter (its stop notice) is shown.
    void setVerbose(bool verbose) { verbose_ = verbose; }
    bool verbose() const { return verbose_; }
    std::vector<std::string> runFailures() const;
    bool isSingleEvs() const { return singleEvs_; }
    void setSingleEvs(bool on) { singleEvs_ = on; }
    bool isResetComplete();
    bool debugEnabled() const { return debugEnabled_; }
    bool doviServerEnabled() const { return doviServerEnabled_; }
    bool proxyingEnabled() const { return proxyingEnabled_; }
    StopMode stopMode() const { return stopMode_; }

private:
    struct SimulationCallbackEntry {
        vuruvi::DoviSimulationCallback* callback;
        bool message, shutdown, killed;
    };
    // Drains the event queue once on the simulation thread when added to the scheduler.
    class SchedulerCallback : public zt::v1_scheduler::SchedulerCallback {
    public:
        explicit SchedulerCallback(SimulationEngine& engine) : engine_(engine) {}
        const char* getName() const override { return engine_.name_.c_str(); }
        void schedulerCallback() override;

    private:
        SimulationEngine& engine_;
    };
    // A debugger's reset, run on the simulation thread.
    class ResetDoviEvent : public ZTAsyncEvent {
    public:
        explicit ResetDoviEvent(SimulationEngine& engine) : ZTAsyncEvent(false), engine_(engine) {}

    protected:
        bool run() override;

    private:
        SimulationEngine& engine_;
    };

    SimulationEngine(const std::string& name, viz_simcontrol_if* controller);
    void construct();
    void bindMethods();
    // False when the queue is closed (the end of simulation drained it for good).
    bool postEvent(zt::AsyncEvent* event);
    void closeEventQueue();
    void startLimitThread();
    void stopLimitThread();
    void runWithCycleLimit();
    struct StartRequest {
        std::string instance;
        uint64_t address;
        bool condThreadID;
        uint32_t threadID;
    };
    struct StartRequestTexts;
    void applyStartRequests(const std::vector<StartRequest>& requests, const StartRequestTexts& texts);
    std::vector<SimulationCallbackEntry> copySimulationCallbacks();
    void startOstrelServerIfAsked();
    void loadPlugins();
    void createOstrelInstance();
    // Tells Ostrel clients the simulation time started or stopped progressing.
    void publishSimulationTime();

    void connectEach(ExportedVirtualSubsystem* subsystem);
    void connectAll();
    void adoptConnectingThread(const char* trace);
    void connectBegin();
    void connectEnd();
    void initDebug();
    void endDebug();
    void collectStatistics();
    void printListings();
    void listRegisterGroup(uint32_t groupId, uint32_t count, vuruvi::Dovi* dovi, const char* instance,
                           std::ostream& out);
    void printRegister(const vuruvi::DoviRegInfo_t& reg, const std::string& indent, vuruvi::Dovi* dovi,
                       const char* instance, std::ostream& out);
    void collectInstructionCounts();
    void dumpOne(DumpRequest request);
    void walkCheckpoint(const std::string& directory, bool saving);
    void ensureCheckpointObject();
    uint32_t engineCheckpoint(const std::string& directory, bool saving);
    void interruptAll();
    void phase(SimulationPhase which);
    // Announced once every subsystem is instantiated; the instantiation-time functions go.
    void instantiationComplete();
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
    // Host threads read the target tables while the simulation thread may end and clear them
    // (a run that ends at its start, such as a refused restore, ends while the host lists them).
    mutable std::mutex targetTablesLock_;

    zt::DoviExecutionControlProtocolCorvan doviExec_;
    zt::SimExecutionControlProtocolCorvan simExec_;
    std::vector<std::string> pluginRequests_;
    bool pluginsLoaded_ = false;
    // Parameters of plug-in targets by full name, and their values as last set.
    std::map<std::string, vuruvi::DoviParameterInfo_t> pluginTargetParameters_;
    std::map<std::string, std::string> pluginTargetValues_;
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
    bool shutdownRequested_ = false;
    std::atomic<bool> shutdownNotified_{false};
    std::atomic<bool> verbose_{false};
    mutable std::mutex runFailuresLock_;
    std::vector<std::string> runFailures_;
    bool stopTimerStarted_ = false;

    std::deque<zt::AsyncEvent*> events_;
    bool eventQueueClosed_ = false;
    zt::HostConditionVariable engineCondition_;
    SchedulerCallback schedulerCallback_{*this};

    std::mutex callbackLock_;
    std::vector<SimulationCallbackEntry> simulationCallbacks_;
    std::mutex errorCallbackLock_;
    std::vector<vuruvi::DoviErrorCallback*> errorCallbacks_;
    mutable std::mutex selectionLock_;
    uint32_t selectionCount_ = 0;

    std::vector<StartRequest> breakpointRequests_;
    struct ListingRequest {
        bool on = false;
        std::string file;
    };
    ListingRequest listings_[ListingCount];
    bool registerCheck_ = false;
    // The target being listed: all its registers, and the numbers already printed as parts of
    // a compound register.
    std::vector<vuruvi::DoviRegInfo_t> allRegisters_;
    std::set<uint32_t> printedCompoundParts_;
    std::map<std::string, uint64_t> instructionCounts_;
    std::vector<DumpRequest> dumpRequests_;
    std::string checkpointRestoreDirectory_;
    std::string checkpointSaveDirectory_;
    std::vector<StartRequest> startPCRequests_;
    double cpuTimeLimit_ = -1.0;
    double runTimeLimit_ = -1.0;
    uint64_t cycleLimit_ = 0;
    zt::HostEvent limitEvent_{true, false};
    std::thread limitThread_;
    uint64_t statStartWallUs_ = 0;
    uint64_t statStartCpuUs_ = 0;
    uint64_t statStartUserUs_ = 0;
    uint64_t statStartKernelUs_ = 0;
    double statStartSeconds_ = 0.0;
    bool performanceIndexEnabled_ = false;
    uint16_t ostrelFirstPort_ = 7100;
    uint16_t ostrelLastPort_ = 7163;
    uint16_t ostrelPort_ = 0;
    // Never deleted: components' instances may still unregister from it after the engine went.
    ostrel::r0main::OstrelGlobalInstance* ostrelGlobal_ = nullptr;
    zt::OstrelConnectionPublisher ostrelPublisher_;
    // The instance outlives its add-ons.
    std::unique_ptr<ostrel::r0main::OstrelInstance> ostrelInstance_;
    std::unique_ptr<ostrel::r0main::OstrelInstanceSimulationTime> ostrelSimulationTime_;
    std::unique_ptr<ostrel::r0main::OstrelInstanceSimulation> ostrelSimulation_;

    std::vector<std::pair<Zub::v1::EventClass*, ExitCodeConsumer*>> exitCodeTraces_;
    std::vector<std::unique_ptr<ExitCodeConsumer>> exitCodeConsumers_;
    std::vector<ExitCodeRecord> exitCodeRecords_;
};

// viz_set_single_evs: names of targets without the subsystem's name; one subsystem only.
void viz_set_single_evs();
// The engine's parameter setting, used by the simulation factory.
bool viz_set_parameter(const char* name, const char* value);

} // namespace viz
