#include "ostrel/OstrelSimulationAddOns.h"

#include "ostrel/OstrelInstance.h"

namespace ostrel::r0main {

namespace {

constexpr OstrelU64JsonKey kTicks = makeU64JsonKey("ticks");
constexpr OstrelU64JsonKey kTickHz = makeU64JsonKey("tickHz");
constexpr OstrelU64JsonKey kRunning = makeU64JsonKey("running");
constexpr OstrelU64JsonKey kPrefix = makeU64JsonKey("prefix");
constexpr OstrelU64JsonKey kData = makeU64JsonKey("data");
constexpr OstrelU64JsonKey kName = makeU64JsonKey("name");
constexpr OstrelU64JsonKey kValue = makeU64JsonKey("value");
constexpr OstrelU64JsonKey kSuccess = makeU64JsonKey("success");
constexpr OstrelU64JsonKey kErrors = makeU64JsonKey("errors");
constexpr OstrelU64JsonKey kAllowPartialReset = makeU64JsonKey("allowPartialReset");
constexpr OstrelU64JsonKey kCode = makeU64JsonKey("code");
constexpr OstrelU64JsonKey kMessage = makeU64JsonKey("message");
constexpr OstrelU64JsonKey kParameterName = makeU64JsonKey("parameterName");
constexpr OstrelU64JsonKey kSeverity = makeU64JsonKey("severity");
constexpr OstrelU64JsonKey kTicksField = makeU64JsonKey("TICKS");
constexpr OstrelU64JsonKey kTickHzField = makeU64JsonKey("TICK_HZ");
constexpr OstrelU64JsonKey kRunningField = makeU64JsonKey("RUNNING");
constexpr OstrelU64JsonKey kReasonField = makeU64JsonKey("REASON");

const char* const kPhaseNames[OSTREL_SIM_PHASE_NUM] = {
    "OSTREL_SIM_PHASE_INITIAL_PLUGIN_LOADING_COMPLETE",
    "OSTREL_SIM_PHASE_INSTANTIATE_ENTER",
    "OSTREL_SIM_PHASE_INSTANTIATE",
    "OSTREL_SIM_PHASE_INSTANTIATE_LEAVE",
    "OSTREL_SIM_PHASE_INIT_ENTER",
    "OSTREL_SIM_PHASE_INIT",
    "OSTREL_SIM_PHASE_INIT_LEAVE",
    "OSTREL_SIM_PHASE_BEFORE_END_OF_ELABORATION",
    "OSTREL_SIM_PHASE_END_OF_ELABORATION",
    "OSTREL_SIM_PHASE_INITIAL_RESET_ENTER",
    "OSTREL_SIM_PHASE_INITIAL_RESET",
    "OSTREL_SIM_PHASE_INITIAL_RESET_LEAVE",
    "OSTREL_SIM_PHASE_START_OF_SIMULATION",
    "OSTREL_SIM_PHASE_RESET_ENTER",
    "OSTREL_SIM_PHASE_RESET",
    "OSTREL_SIM_PHASE_RESET_LEAVE",
    "OSTREL_SIM_PHASE_END_OF_SIMULATION",
    "OSTREL_SIM_PHASE_TERMINATE_ENTER",
    "OSTREL_SIM_PHASE_TERMINATE",
    "OSTREL_SIM_PHASE_TERMINATE_LEAVE",
};

const char* const kPhaseDescriptions[OSTREL_SIM_PHASE_NUM] = {
    "Called just after all plugins have been loaded on simulator start up. This is the first place where plugins "
    "can discover the presence of other plugin instances. Not that plugins can be loaded and unloaded dynamically "
    "any time later. This callback is only called once after initial plugin loaded completed.",
    "Called before OSTREL_SIM_PHASE_INSTANTIATE. No component instances are created yet at this time.",
    "Called as part of the system instantiation phase. This is where are component instances are created. Other "
    "components may or may not have been instantiated during this phase. Plugins can use this step to emulate "
    "instantiating themselves at the same point in time as components.",
    "Called just after OSTREL_SIM_PHASE_INSTANTIATE. Called just after all components instances have been "
    "instantiated. All component instances are usually connected, but they are not yet initialized.",
    "Called just before OSTREL_SIM_PHASE_INIT. Called before init() of all components. Connections to other "
    "components are already established, but other components are not yet initialized.",
    "Called as part of the init() phase of the initialization of all components. A component would typically "
    "initialize itself here. Other components may or may not be initialized yet (in the sense of init()).",
    "Called just after OSTREL_SIM_PHASE_INIT. Called after init() of all components. Other components are already "
    "initialized (in the sense of init()). This is the earliest point in time where all event sources of all "
    "components can be discovered.",
    "Called just after OSTREL_SIM_PHASE_INIT_LEAVE. In SystemC contexts this is always called in "
    "before_end_of_elaboration(). This is also called in non-SystemC contexts.",
    "Called just after OSTREL_SIM_PHASE_BEFORE_END_OF_ELABORATION. In SystemC contexts this is always called in "
    "end_of_elaboration(). This is also called in non-SystemC contexts.",
    "Called just before OSTREL_SIM_INITIAL_PHASE_RESET.",
    "Called as part of the the very first reset() phase of components. This is just called once after init().",
    "Called just after OSTREL_SIM_PHASE_INITIAL_RESET.",
    "Called just after OSTREL_SIM_PHASE_INITIAL_RESET_LEAVE. In SystemC contexts this is always called in "
    "start_of_simulation(). This is also called in non-SystemC contexts.",
    "Called just before OSTREL_SIM_PHASE_RESET.",
    "Called as part of the reset() phase of components. This is called for every simulation reset (not hardware "
    "reset), except for the very first one (see OSTREL_SIM_PHASE_INITIAL_RESET for the first invocation of reset() "
    "after init()). To get the semantics of component reset() OSTREL_SIM_PHASE_INITIAL_RESET and "
    "OSTREL_SIM_PHASE_RESET must be combined.",
    "Called just after OSTREL_SIM_PHASE_RESET.",
    "Called just before OSTREL_SIM_PHASE_TERMINATE_ENTER. In SystemC contexts this is always called in "
    "end_of_simulation(). This is also called in non-SystemC contexts.",
    "Called just before OSTREL_SIM_PHASE_TERMINATE. This is the last chance to access components before the "
    "terminate() phase is called on components. This is generally the last chance to access components in a safe "
    "way.",
    "Called as part of the terminate() phase of components.",
    "Called just after OSTREL_SIM_PHASE_LEAVE. As components may already have freed their resources it is not safe "
    "to access other components from this callback.",
};

// One call to the global instance that names a function or event source; the answer is not
// examined (a throwing default caller raises an error answer).
void tellGlobalInstance(OstrelInstance* instance, const char* method, const std::string& name) {
    OstrelPendingRequest request(method, 0);
    request.params().writeMember(kName, name);
    instance->defaultCaller().call(request);
}

// Function name, member and description; registered in table order.
template <class AddOn>
struct FunctionRow {
    const char* name;
    void (AddOn::*handler)(OstrelU64JsonRequestReader&);
    const char* description;
};

template <class AddOn>
void registerRow(OstrelInstance* instance, AddOn* addOn, const FunctionRow<AddOn>& row) {
    instance->getDecoder().registerFunction(
        row.name, [addOn, handler = row.handler](OstrelU64JsonRequestReader& r) { (addOn->*handler)(r); },
        row.description);
}

bool matchesPrefix(const std::string& name, const std::string& prefix) {
    if (prefix.empty())
        return true;
    return name.compare(0, prefix.size(), prefix) == 0 && (name.size() == prefix.size() || name[prefix.size()] == '.');
}

} // namespace

const char* getSimPhaseName(int phase) {
    if (phase == OSTREL_SIM_PHASE_NUM)
        return "OSTREL_SIM_PHASE_NUM";
    return phase >= 0 && phase < OSTREL_SIM_PHASE_NUM ? kPhaseNames[phase] : "Invalid simulation phase";
}

const char* getSimPhaseDescription(int phase) {
    if (phase == OSTREL_SIM_PHASE_NUM)
        return "This is the total number of simulation phases.";
    return phase >= 0 && phase < OSTREL_SIM_PHASE_NUM ? kPhaseDescriptions[phase] : "Invalid simulation phase";
}

// --- Simulation time ---

OstrelInstanceSimulationTime::OstrelInstanceSimulationTime(OstrelInstance* instance, OstrelInstanceEvent* events)
    : stateChangedNotifier_([this] { emitSimulationTimeEvent(STATE_CHANGED); }) {
    if (instance)
        attachTo(instance);
    if (events)
        setEventHandler(events);
}

void OstrelInstanceSimulationTime::attachTo(OstrelInstance* instance) {
    if (instance_)
        throw OstrelInternalError("SimulationTime add-on already attached to OstrelInstance");
    instance_ = instance;
    using Row = DelegateFunction<OstrelInstanceSimulationTime, RunDelegate>;
    static const Row kRows[] = {
        {"simulationTime_run",
         "Requests to resume the progress of simulation time soon. If simulation time is already running, this "
         "function is silently ignored.",
         &OstrelInstanceSimulationTime::run_, "Failed to run simulation time"},
        {"simulationTime_stop",
         "Requests to stop the progress of simulation time soon. If simulation time is already stopped, this "
         "function is silently ignored.",
         &OstrelInstanceSimulationTime::stop_, "Failed to stop simulation time"},
    };
    registerDelegateFunctions(instance->getDecoder(), this, kRows,
                              [](OstrelU64JsonRequestReader&, const RunDelegate& delegate) { return delegate(); });
    instance->getDecoder().registerFunction(
        "simulationTime_get",
        [this](OstrelU64JsonRequestReader& request) {
            uint64_t ticks = kNoId;
            uint64_t tickHz = kNoId;
            bool running = false;
            if (int32_t code = get_(ticks, tickHz, running))
                throw OstrelErrorExceptionString(code, "Failed to get simulation time");
            OstrelU64JsonObjectWriter result = request.beginResult().openObject();
            result.writeMember(kTicks, ticks);
            result.writeMember(kTickHz, tickHz);
            result.writeMember(kRunning, running);
        },
        "Gets the current simulation time in ticks and the run/stop state.");
    instance->getDecoder().registerFunction(
        "simulationTime_notifyStateChanged",
        [this](OstrelU64JsonRequestReader& request) {
            stateChangedNotifier_();
            request.setNullResult();
        },
        "Notify client instances of a change to an instance's state. State includes, for example, the values of "
        "resources, memory, tables, or disassembly but does not include meta-information like resource names.");
    for (const char* name :
         {"simulationTime_run", "simulationTime_stop", "simulationTime_get", "simulationTime_notifyStateChanged"})
        tellGlobalInstance(instance, "instance_registerProxyFunction", name);
}

void OstrelInstanceSimulationTime::announceToGlobalInstance() {
    if (!instance_)
        throw OstrelInternalError("SimulationTime object is not attached to an Ostrel instance. Call attachTo "
                                  "function before calling this function.");
    if (!events_)
        throw OstrelInternalError("SimulationTime event handler is not set. Call setEventHandler function before "
                                  "calling this function");
    tellGlobalInstance(instance_, "event_registerProxyEventSource", "OSTREL_SIMULATION_TIME_EVENT");
}

void OstrelInstanceSimulationTime::setEventHandler(OstrelInstanceEvent* events) {
    if (events_)
        throw OstrelInternalError("SimulationTime event handler is already set");
    events_ = events;
    evSrcId_ = events->addEventSource("OSTREL_SIMULATION_TIME_EVENT",
                                      "This event is emitted whenever the simulation time starts or stops progressing.");
    std::vector<EventSourceFieldInfo>& fields = events->enhanceEventSource("OSTREL_SIMULATION_TIME_EVENT").info.fields;
    fields = {
        {"TICKS", "uint", 8, "Current simulation time in ticks. One tick is 1/TICK_HZ seconds long.", {}},
        {"TICK_HZ", "uint", 8, "Time resolution of the TICKS value in Hz.", {}},
        {"RUNNING", "bool", 1, "True if the simulation is now running, else False (stopped).", {}},
        {"REASON", "uint", 8,
         "Reason why simulation time stopped. Optional: Only present when stopped (RUNNING=False).", {}},
        {"INST_ID", "uint", 8, "The instance id which originally caused the simulation time event. Optional.", {}},
    };
    static const std::pair<uint64_t, const char*> kReasons[] = {
        {UNKNOWN, "UNKNOWN"}, {STOP, "STOP"}, {BREAKPOINT, "BREAKPOINT"}, {EVENT_COUNTER_OVERFLOW, "EVENT_COUNTER_OVERFLOW"},
        {STEPPING_COMPLETED, "STEPPING_COMPLETED"}, {REACHED_DEBUGGABLE_STATE, "REACHED_DEBUGGABLE_STATE"},
        {EVENT, "EVENT"}, {STATE_CHANGED, "STATE_CHANGED"},
    };
    for (const auto& [value, symbol] : kReasons)
        fields[3].enums.push_back({OstrelValue::numberU64(value), symbol, {}});
}

void OstrelInstanceSimulationTime::emitSimulationTimeEvent(uint64_t reason) {
    if (!events_)
        throw OstrelInternalError("Event handler not set on SimulationTime add-on");
    OstrelEventStreamSet& streams = events_->streamSet(evSrcId_);
    // With nobody listening the time is not even asked for.
    if (streams.empty())
        return;
    uint64_t ticks = 0;
    uint64_t tickHz = 0;
    bool running = false;
    get_(ticks, tickHz, running);
    // State changes are reported only while time stands still.
    if (running && reason == STATE_CHANGED)
        return;
    streams.beginEvent(ticks, kNoId);
    streams.writeField(kTicksField, ticks);
    streams.writeField(kTickHzField, tickHz);
    streams.writeField(kRunningField, running);
    if (!running && reason != 0)
        streams.writeField(kReasonField, reason);
    streams.endEvent();
}

// --- Simulation ---

OstrelInstanceSimulation::OstrelInstanceSimulation(OstrelInstance* instance) {
    if (instance)
        attachTo(instance);
}

void OstrelInstanceSimulation::attachTo(OstrelInstance* instance) {
    if (!instance)
        throw OstrelInternalError("Cannot attach to a nullptr Ostrel instance");
    if (instance_)
        throw OstrelInternalError("OstrelInstanceSimulation object already attached to an Ostrel instance.");
    instance_ = instance;
    using Self = OstrelInstanceSimulation;
    static const FunctionRow<Self> kRows[] = {
        {"simulation_getInstantiationParameterInfo", &Self::getInstantiationParameterInfo,
         "Gets the meta information of all instantiation parameters of a not-yet-instantiated simulation."},
        {"simulation_setInstantiationParameterValues", &Self::setInstantiationParameterValues,
         "Sets the instantiation parameter values."},
        {"simulation_instantiate", &Self::instantiate,
         "Pre-instantiation clients use this function to instantiate the simulation."},
        {"simulation_requestShutdown", &Self::requestShutdown, "Requests that the simulation destroys itself cleanly."},
        {"simulation_waitForInstantiation", &Self::waitForInstantiation,
         "This function can be used by clients that connect to a simulation to make sure that the simulation has "
         "been instantiated and all components have been initialized."},
    };
    for (const FunctionRow<Self>& row : kRows)
        registerRow(instance, this, row);
    for (const FunctionRow<Self>& row : kRows)
        tellGlobalInstance(instance, "instance_registerProxyFunction", row.name);
}

void OstrelInstanceSimulation::announceToGlobalInstance() {
    if (!instance_)
        throw OstrelInternalError("OstrelInstanceSimulation object is not attached to an Ostrel instance. Call "
                                  "attachTo function before calling this function.");
    if (phaseSources_.empty())
        throw OstrelInternalError("Simulation event handler is not set. Call setEventHandler function before "
                                  "calling this function");
    for (int phase = 0; phase < OSTREL_SIM_PHASE_NUM; ++phase)
        tellGlobalInstance(instance_, "event_registerProxyEventSource", getSimPhaseName(phase));
}

void OstrelInstanceSimulation::setEventHandler(OstrelInstanceEvent* events) {
    if (!phaseSources_.empty())
        throw OstrelInternalError("Simulation event handler is already set");
    events_ = events;
    for (int phase = 0; phase < OSTREL_SIM_PHASE_NUM; ++phase)
        phaseSources_.push_back(events->addEventSource(getSimPhaseName(phase), getSimPhaseDescription(phase)));
}

void OstrelInstanceSimulation::notifySimPhase(uint64_t ticks, int phase) {
    if (static_cast<unsigned>(phase) >= OSTREL_SIM_PHASE_NUM)
        throw OstrelInternalError("Invalid simulation phase");
    if (phaseSources_.empty())
        throw OstrelInternalError("OstrelInstanceSimulation has not been set up to emit events.");
    // A phase event has no fields: its time and source say it all.
    OstrelEventStreamSet& streams = events_->streamSet(phaseSources_[phase]);
    if (!streams.empty()) {
        streams.beginEvent(ticks, kNoId);
        streams.endEvent();
    }
    if (phase != OSTREL_SIM_PHASE_INITIAL_RESET_LEAVE)
        return;
    std::vector<uint64_t> waiting;
    {
        std::lock_guard<std::mutex> lock(lock_);
        instantiated_ = true;
        waiting.swap(waiting_);
    }
    for (uint64_t id : waiting) {
        OstrelU64JsonWriter response;
        startResponse(response, id, id >> 32);
        finishMessage(response, 0, message::kResponse);
        instance_->sendMessage(response.words());
    }
}

void OstrelInstanceSimulation::enterInstantiatedState() {
    static const char* const kWithdrawn[] = {"simulation_getInstantiationParameterInfo",
                                             "simulation_setInstantiationParameterValues", "simulation_instantiate"};
    for (const char* name : kWithdrawn)
        tellGlobalInstance(instance_, "instance_unregisterProxyFunction", name);
    for (const char* name : kWithdrawn)
        instance_->getDecoder().unregisterFunction(name);
    {
        std::lock_guard<std::mutex> lock(lock_);
        parameters_.clear();
    }
    registerRow(instance_, this,
                FunctionRow<OstrelInstanceSimulation>{
                    "simulation_reset", &OstrelInstanceSimulation::resetSimulation,
                    "Resets the simulation to exactly the same state it had after instantiation, see "
                    "simulation_instantiate()."});
    tellGlobalInstance(instance_, "instance_registerProxyFunction", "simulation_reset");
}

void OstrelInstanceSimulation::setParameterInfoCacheMode(uint32_t mode) {
    std::lock_guard<std::mutex> lock(lock_);
    cacheMode_ = mode;
    parameters_.clear();
}

void OstrelInstanceSimulation::getInstantiationParameterInfo(OstrelU64JsonRequestReader& request) {
    const std::string prefix = readOptionalArgument<std::string>(request, kPrefix, {});
    std::vector<ResourceInfo> matching;
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (cacheMode_ != CACHE_KEPT) {
            getParameterInfo_(parameters_);
            if (cacheMode_ == CACHE_NEXT)
                cacheMode_ = CACHE_KEPT;
        }
        for (const ResourceInfo& info : parameters_)
            if (matchesPrefix(info.name, prefix))
                matching.push_back(info);
        if (cacheMode_ == CACHE_NEVER)
            parameters_.clear();
    }
    writeResourceInfoList(request.beginResult(), matching);
}

void OstrelInstanceSimulation::setInstantiationParameterValues(OstrelU64JsonRequestReader& request) {
    OstrelU64JsonObjectReader& params = request.params();
    if (!params.findMember(kData)) {
        OstrelErrorUnknownMember missing(kData.name());
        missing.setErrorCode(E_missing_mandatory_argument);
        missing.setMessage("Missing mandatory argument.");
        throw missing;
    }
    OstrelU64JsonArrayReader data = params.reader().openArray();
    // Every value is offered; a refusal must not pass for success, so the first one is answered.
    int32_t firstRefusal = E_ok;
    std::string refusedName;
    for (uint64_t i = 0; i < data.count(); ++i) {
        OstrelU64JsonObjectReader element = data.reader().openObject();
        InstantiationParameterValue value;
        element.readMember(kName, value.name);
        element.readMember(kValue, value.value);
        const int32_t code = setParameterValue_(value);
        if (code != E_ok && firstRefusal == E_ok) {
            firstRefusal = code;
            refusedName = value.name;
        }
    }
    if (firstRefusal != E_ok)
        throw OstrelErrorExceptionString(firstRefusal, "Failed to set instantiation parameter '" + refusedName + "'");
    request.setNullResult();
}

void OstrelInstanceSimulation::instantiate(OstrelU64JsonRequestReader& request) {
    InstantiationResult outcome;
    if (instantiate_(outcome) != E_ok)
        outcome.success = false;
    {
        OstrelU64JsonObjectWriter result = request.beginResult().openObject();
        result.writeMember(kSuccess, outcome.success);
        result.member(kErrors, [&](OstrelU64JsonWriter& w) {
            OstrelU64JsonArrayWriter array = w.openArray();
            for (const InstantiationError& error : outcome.errors) {
                OstrelU64JsonObjectWriter item = w.openObject();
                item.writeMember(kCode, error.code);
                item.writeMember(kMessage, error.message);
                if (!error.parameterName.empty())
                    item.writeMember(kParameterName, error.parameterName);
                item.writeMember(kSeverity, error.severity);
                item.close();
                array.count();
            }
        });
    }
    if (outcome.success)
        enterInstantiatedState();
}

void OstrelInstanceSimulation::requestShutdown(OstrelU64JsonRequestReader& request) {
    answerDelegateResult(request, shutdown_(), "Failed to request shutdown.");
}

void OstrelInstanceSimulation::waitForInstantiation(OstrelU64JsonRequestReader& request) {
    std::lock_guard<std::mutex> lock(lock_);
    if (!instantiated_) {
        waiting_.push_back(request.isNotification() ? 0 : request.getRequestId());
        request.deferResponse();
        return;
    }
    request.setNullResult();
}

void OstrelInstanceSimulation::resetSimulation(OstrelU64JsonRequestReader& request) {
    ResetOptions options;
    options.allowPartialReset = readOptionalArgument<bool>(request, kAllowPartialReset, false);
    answerDelegateResult(request, reset_(options), "Failed to reset simulation.");
}

} // namespace ostrel::r0main
