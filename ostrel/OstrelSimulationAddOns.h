#pragma once
// The add-ons through which clients control the simulation as a whole: simulation time (run,
// stop, get) and the simulation (instantiation parameters, reset, shutdown, the phases).

#include "ostrel/OstrelInstanceAddOns.h"

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::r0main {

class OstrelInstanceSimulationTime {
public:
    using RunDelegate = OstrelDelegate<>;
    using GetDelegate = OstrelDelegate<uint64_t&, uint64_t&, bool&>;
    enum StopReason : uint64_t {
        UNKNOWN = 1,
        STOP = 2,
        BREAKPOINT = 4,
        EVENT_COUNTER_OVERFLOW = 8,
        STEPPING_COMPLETED = 16,
        REACHED_DEBUGGABLE_STATE = 32,
        EVENT = 64,
        STATE_CHANGED = 128,
    };
    explicit OstrelInstanceSimulationTime(OstrelInstance* instance = nullptr, OstrelInstanceEvent* events = nullptr);
    void attachTo(OstrelInstance* instance);
    void setEventHandler(OstrelInstanceEvent* events);
    void setRunDelegate(RunDelegate delegate) { run_ = std::move(delegate); }
    void setStopDelegate(RunDelegate delegate) { stop_ = std::move(delegate); }
    void setGetDelegate(GetDelegate delegate) { get_ = std::move(delegate); }
    // Registers the event source as a proxy at the global instance (attach and set the event
    // handler first).
    void announceToGlobalInstance();
    // Sends "OSTREL_SIMULATION_TIME_EVENT" on every enabled stream of the source.
    void emitSimulationTimeEvent(uint64_t reason);
    // What "simulationTime_notifyStateChanged" runs; by default the event with STATE_CHANGED.
    void setStateChangedNotifier(std::function<void()> notifier) { stateChangedNotifier_ = std::move(notifier); }
    uint64_t eventSourceId() const { return evSrcId_; }

private:
    OstrelInstance* instance_ = nullptr;
    OstrelInstanceEvent* events_ = nullptr;
    uint64_t evSrcId_ = kNoId;
    std::function<void()> stateChangedNotifier_;
    RunDelegate run_;
    RunDelegate stop_;
    GetDelegate get_;
};

enum OstrelSimPhase : int {
    OSTREL_SIM_PHASE_INITIAL_PLUGIN_LOADING_COMPLETE = 0,
    OSTREL_SIM_PHASE_INSTANTIATE_ENTER,
    OSTREL_SIM_PHASE_INSTANTIATE,
    OSTREL_SIM_PHASE_INSTANTIATE_LEAVE,
    OSTREL_SIM_PHASE_INIT_ENTER,
    OSTREL_SIM_PHASE_INIT,
    OSTREL_SIM_PHASE_INIT_LEAVE,
    OSTREL_SIM_PHASE_BEFORE_END_OF_ELABORATION,
    OSTREL_SIM_PHASE_END_OF_ELABORATION,
    OSTREL_SIM_PHASE_INITIAL_RESET_ENTER,
    OSTREL_SIM_PHASE_INITIAL_RESET,
    OSTREL_SIM_PHASE_INITIAL_RESET_LEAVE,
    OSTREL_SIM_PHASE_START_OF_SIMULATION,
    OSTREL_SIM_PHASE_RESET_ENTER,
    OSTREL_SIM_PHASE_RESET,
    OSTREL_SIM_PHASE_RESET_LEAVE,
    OSTREL_SIM_PHASE_END_OF_SIMULATION,
    OSTREL_SIM_PHASE_TERMINATE_ENTER,
    OSTREL_SIM_PHASE_TERMINATE,
    OSTREL_SIM_PHASE_TERMINATE_LEAVE,
    OSTREL_SIM_PHASE_NUM,
};

// The phase's event source name and description, or "Invalid simulation phase".
const char* getSimPhaseName(int phase);
const char* getSimPhaseDescription(int phase);

struct InstantiationParameterValue {
    std::string name;
    OstrelValue value;
};
struct ResetOptions {
    bool allowPartialReset = false;
};
struct InstantiationError {
    std::string severity;
    std::string code;
    std::string message;
    std::string parameterName;
};
struct InstantiationResult {
    bool success = true;
    std::vector<InstantiationError> errors;
};

class OstrelInstanceSimulation {
public:
    using InstantiateDelegate = OstrelDelegate<InstantiationResult&>;
    using ResetDelegate = OstrelDelegate<const ResetOptions&>;
    using ShutdownDelegate = OstrelDelegate<>;
    using GetParameterInfoDelegate = OstrelDelegate<std::vector<ResourceInfo>&>;
    using SetParameterValueDelegate = OstrelDelegate<const InstantiationParameterValue&>;
    // 0: ask the delegate on every request; 1: on the next, then keep the list (mode 2).
    enum CacheMode : uint32_t { CACHE_NEVER = 0, CACHE_NEXT = 1, CACHE_KEPT = 2 };

    explicit OstrelInstanceSimulation(OstrelInstance* instance = nullptr);
    void attachTo(OstrelInstance* instance);
    void setEventHandler(OstrelInstanceEvent* events);
    // Registers the twenty phase sources as proxies at the global instance.
    void announceToGlobalInstance();
    // Phase 0..19; other numbers raise "Invalid simulation phase". Phase 11 answers the
    // callers waiting for instantiation.
    void notifySimPhase(uint64_t ticks, int phase);
    // Withdraws the instantiation-time functions and offers simulation_reset.
    void enterInstantiatedState();

    void setInstantiateDelegate(InstantiateDelegate delegate) { instantiate_ = std::move(delegate); }
    void setResetDelegate(ResetDelegate delegate) { reset_ = std::move(delegate); }
    void setRequestShutdownDelegate(ShutdownDelegate delegate) { shutdown_ = std::move(delegate); }
    void setGetInstantiationParameterInfoDelegate(GetParameterInfoDelegate delegate) {
        getParameterInfo_ = std::move(delegate);
    }
    void setSetInstantiationParameterValueDelegate(SetParameterValueDelegate delegate) {
        setParameterValue_ = std::move(delegate);
    }
    void setParameterInfoCacheMode(uint32_t mode);

private:
    void getInstantiationParameterInfo(OstrelU64JsonRequestReader& request);
    void setInstantiationParameterValues(OstrelU64JsonRequestReader& request);
    void instantiate(OstrelU64JsonRequestReader& request);
    void requestShutdown(OstrelU64JsonRequestReader& request);
    void waitForInstantiation(OstrelU64JsonRequestReader& request);
    void resetSimulation(OstrelU64JsonRequestReader& request);

    OstrelInstance* instance_ = nullptr;
    InstantiateDelegate instantiate_;
    ResetDelegate reset_;
    ShutdownDelegate shutdown_;
    GetParameterInfoDelegate getParameterInfo_;
    SetParameterValueDelegate setParameterValue_;
    std::mutex lock_;
    uint32_t cacheMode_ = CACHE_NEVER;
    std::vector<ResourceInfo> parameters_;
    OstrelInstanceEvent* events_ = nullptr;
    // Event source id of each phase, by phase number.
    std::vector<uint64_t> phaseSources_;
    bool instantiated_ = false;
    std::vector<uint64_t> waiting_;
};

} // namespace ostrel::r0main
