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
    return phase >= 0 && phase < OSTREL_SIM_PHASE_NUM ? kPhaseNames[phase] : "Invalid simulation phase";
}

// --- Simulation time ---

OstrelInstanceSimulationTime::OstrelInstanceSimulationTime(OstrelInstance* instance, OstrelInstanceEvent* events) {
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
}

void OstrelInstanceSimulationTime::setEventHandler(OstrelInstanceEvent* events) {
    if (events_)
        throw OstrelInternalError("SimulationTime event handler is already set");
    events_ = events;
    evSrcId_ = events->addEventSource("OSTREL_SIMULATION_TIME_EVENT",
                                      "This event is emitted whenever the simulation time starts or stops progressing.");
}

void OstrelInstanceSimulationTime::emitSimulationTimeEvent(uint64_t) {
    if (!events_)
        throw OstrelInternalError("Event handler not set on SimulationTime add-on");
    // Events reach clients only through streams, which this build does not serve: with none
    // attached the time is not even asked for.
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
}

void OstrelInstanceSimulation::setEventHandler(OstrelInstanceEvent* events) {
    if (!phaseSources_.empty())
        throw OstrelInternalError("Simulation event handler is already set");
    for (int phase = 0; phase < OSTREL_SIM_PHASE_NUM; ++phase)
        phaseSources_.push_back(events->addEventSource(getSimPhaseName(phase), {}));
}

void OstrelInstanceSimulation::notifySimPhase(uint64_t ticks, int phase) {
    if (static_cast<unsigned>(phase) >= OSTREL_SIM_PHASE_NUM)
        throw OstrelInternalError("Invalid simulation phase");
    if (phaseSources_.empty())
        throw OstrelInternalError("OstrelInstanceSimulation has not been set up to emit events.");
    // Phase events reach no stream in this build; the time stamp would be `ticks`.
    (void)ticks;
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
    for (const char* name : {"simulation_getInstantiationParameterInfo", "simulation_setInstantiationParameterValues",
                             "simulation_instantiate"})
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
    for (uint64_t i = 0; i < data.count(); ++i) {
        OstrelU64JsonObjectReader element = data.reader().openObject();
        InstantiationParameterValue value;
        element.readMember(kName, value.name);
        element.readMember(kValue, value.value);
        // A value the delegate refuses does not change the answer.
        setParameterValue_(value);
    }
    request.setNullResult();
}

void OstrelInstanceSimulation::instantiate(OstrelU64JsonRequestReader& request) {
    // No instantiate delegate is served: the answer reports failure and the functions stay.
    OstrelU64JsonObjectWriter result = request.beginResult().openObject();
    result.writeMember(kSuccess, false);
    result.member(kErrors, [](OstrelU64JsonWriter& w) { w.openArray(); });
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
