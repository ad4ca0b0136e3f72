#include "framework/timing/ClockDivider.h"

#include "framework/component/DebugAdaptorTargetInfo.h"
#include "framework/component/EventSource.h"
#include "framework/component/TraceField.h"
#include "framework/timing/DebugTarget.h"

#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace zt {

namespace {

const char* const kTimeFieldDescription = "The current time in simulator ticks (and not clock ticks).";

using trace_source_details::source_decl;

const source_decl kRateSource{"rate",
                              "Notify when the rate of a ClockDivider has been changed.",
                              {{"current_time_in_simulator_ticks", kTimeFieldDescription},
                               {"mul", "Frequency Multiplier"},
                               {"div", "Frequency Divider"}}};

const source_decl kFrequencySource{
    "frequency",
    "Notify when changes of frequency occur.",
    {{"current_time_in_simulator_ticks", kTimeFieldDescription},
     {"input_frequency_Hz", "The input frequency for this clock source (truncated to an integer)."},
     {"output_frequency_Hz", "The output frequency of this clock source (truncated to an integer)."},
     {"known_invalid_frequency",
      "The input frequency was known to be invalid and so the output frequency is too.\nNot all frequency "
      "sources will provide information on the validity of the\nfrequency it advertises."}}};

// A declared source that lets a new listener see the current state at once.
template <class Signature>
class ClockEventSource : public trace_source_t<Signature> {
public:
    explicit ClockEventSource(const source_decl& decl) : trace_source_t<Signature>(decl) { this->define(); }

    std::function<void()> activityCallback;

protected:
    void onActivityChanged(bool) override {
        if (activityCallback)
            activityCallback();
    }
};

} // namespace

// The divider's two trace sources, "rate" and "frequency".
class ClockTraceSources {
public:
    explicit ClockTraceSources(v1_scheduler::SchedulerInterfaceForComponents* scheduler) : scheduler(scheduler) {}

    uint64_t now() const { return scheduler ? scheduler->getCurrentTicks() : 0; }

    v1_scheduler::SchedulerInterfaceForComponents* scheduler;
    ClockEventSource<void(uint64_t, uint64_t, uint64_t)> rate{kRateSource};
    ClockEventSource<void(uint64_t, uint64_t, uint64_t, bool)> frequency{kFrequencySource};
};

namespace {

// A producer detaches every consumer from what it held, then attaches them to its source.
void announceClock(ClockSignal& port, v1_scheduler::FrequencySource* source) {
    port.setClock(nullptr);
    port.setClock(source);
}

uint64_t ticksAt(v1_scheduler::SchedulerInterfaceForComponents* scheduler, double frequency) {
    return scheduler ? convertTimeToTicks(scheduler->getCurrentTicks(), frequency, scheduler) : 0;
}

} // namespace

// --- FrequencyMultiplier ---

FrequencyMultiplier::~FrequencyMultiplier() {
    if (input_)
        input_->removeObserver(this);
}

const char* FrequencyMultiplier::getFullName() {
    fullName_ = (input_ ? std::string(input_->getFullName()) : std::string("<unconnected>")) + "/" + name_;
    return fullName_.c_str();
}

void FrequencyMultiplier::notifyFrequencyChanged(v1_scheduler::FrequencySource*) {
    const double oldOutput = output_;
    const bool oldValid = valid_;
    const double x = input_ ? input_->getValidatedFrequency() : -1.0;
    if (x == -1.0) {
        valid_ = false;
        inputFrequency_ = 0.0;
        output_ = 0.0;
    } else {
        valid_ = true;
        inputFrequency_ = x;
        output_ = x * ratio_;
    }
    if (output_ != oldOutput || valid_ != oldValid)
        notifyObservers();
    emitFrequencyEvent();
}

void FrequencyMultiplier::notifyFrequencySourceDestroyed(v1_scheduler::FrequencySource*) {
    input_ = nullptr;
    notifyFrequencyChanged(nullptr);
}

void FrequencyMultiplier::attach(v1_scheduler::FrequencySource* input) {
    if (input_)
        input_->removeObserver(this);
    if (input)
        input->addObserver(this);
    input_ = input;
    notifyFrequencyChanged(input);
}

bool FrequencyMultiplier::setRatio(double ratio) {
    if (ratio == ratio_)
        return false;
    ratio_ = ratio;
    return true;
}

// The last field carries the valid flag itself, whatever its name suggests.
void FrequencyMultiplier::emitFrequencyEvent() {
    if (!traces_ || !input_ || !traces_->frequency.isEnabled())
        return;
    traces_->frequency.fire(traces_->now(), static_cast<uint64_t>(inputFrequency_), static_cast<uint64_t>(output_),
                            valid_);
}

// --- MasterClock ---

MasterClock::MasterClock(const std::string& instanceName, SimulationContext* context)
    : ComponentWithSchedulerAccess(instanceName, context),
      source_(std::make_unique<FrequencyConstant1Hz>(getInstanceName())) {
    clkOut_.rateInHz.bind<&MasterClock::rateInHz>(this);
    clkOut_.getClock.bind<&MasterClock::getClock>(this);
    clkOut_.currentTicks.bind<&MasterClock::currentTicks>(this);
    controlPort().interconnect.bind<&MasterClock::announce>(this);
    controlPort().reset.bind(this, [](void* self, int32_t) { static_cast<MasterClock*>(self)->announce(); });
    controlPort().populateDoviMap.bind<&Component::populateDoviMap>(this);
    publishPort("clk_out", clkOut_);
}

MasterClock::~MasterClock() {
    clkOut_.disconnectAll();
    source_.reset();
}

void MasterClock::announce() { announceClock(clkOut_, source_.get()); }
double MasterClock::rateInHz() { return source_->getFrequency(); }
uint64_t MasterClock::currentTicks() { return ticksAt(scheduler, source_->getFrequency()); }

// --- ClockDivider ---

ClockDivider::ClockDivider(const std::string& instanceName, SimulationContext* context, const Params& params)
    : ComponentWithSchedulerAccess(instanceName, context) {
    auto read = [&](const char* name) -> uint64_t {
        return params.contains(name) ? paramTextToU64(params.getValue(name)) : 1;
    };
    const uint64_t div = read("div");
    const uint64_t mul = read("mul");

    clkIn_.setClock.bind<&ClockDivider::attachInput>(this);
    clkOut_.rateInHz.bind<&ClockDivider::rateInHz>(this);
    clkOut_.getClock.bind<&ClockDivider::getClock>(this);
    clkOut_.currentTicks.bind<&ClockDivider::currentTicks>(this);
    rate_.set.bind<&ClockDivider::setRate32>(this);
    rate_.set64.bind<&ClockDivider::setRate>(this);
    controlPort().interconnect.bind<&ClockDivider::announce>(this);
    controlPort().reset.bind<&ClockDivider::reset>(this);
    controlPort().terminate.bind<&ClockDivider::terminate>(this);
    publishPort("clk_in", clkIn_);
    publishPort("clk_out", clkOut_);
    publishPort("rate", rate_);

    traces_ = std::make_unique<ClockTraceSources>(scheduler);
    debugTarget_ = std::make_unique<DebugTarget>(*this, "ClockDivider");
    debugTarget_->publishTraceSource(traces_->rate);
    debugTarget_->publishTraceSource(traces_->frequency);
    multiplier_ = std::make_unique<FrequencyMultiplier>(getInstanceName());
    multiplier_->setTraceSources(traces_.get());
    traces_->frequency.activityCallback = [m = multiplier_.get()] { m->emitFrequencyEvent(); };
    setRate(mul, div);
}

ClockDivider::~ClockDivider() {
    clkIn_.disconnectAll();
    clkOut_.disconnectAll();
    multiplier_.reset();
}

void ClockDivider::setRate(uint64_t mul, uint64_t div) {
    if (div == 0) {
        if (mul != 0)
            printMessagef(kSeverityWarning,
                          "%s: ClockDivider::setRate(mul=%llu, div=0): div=0 implies inifinite frequency which is not "
                          "supported. Generating 0 Hz clock.\n",
                          getInstanceName().c_str(), static_cast<unsigned long long>(mul));
        else
            printMessagef(kSeverityWarning,
                          "%s: ClockDivider::setRate(mul=0, div=0): mul=0 and div=0 is undefined and is not "
                          "supported. Generating 0 Hz clock.\n",
                          getInstanceName().c_str());
        mul = 0;
        div = 1;
    }
    if (traces_ && traces_->rate.isEnabled())
        traces_->rate.fire(traces_->now(), mul, div);
    if (multiplier_->setRatio(static_cast<double>(mul) / static_cast<double>(div)))
        multiplier_->notifyFrequencyChanged(multiplier_->input());
}

EventSourceBase* ClockDivider::traceSource(const std::string& name) {
    if (!traces_)
        return nullptr;
    if (name == "rate")
        return &traces_->rate;
    return name == "frequency" ? &traces_->frequency : nullptr;
}

void ClockDivider::attachInput(v1_scheduler::FrequencySource* source) { multiplier_->attach(source); }

double ClockDivider::rateInHz() { return multiplier_->getFrequency(); }

// A divider whose upstream has not announced yet finds its source when asked.
v1_scheduler::FrequencySource* ClockDivider::getClock() {
    if (multiplier_->getFrequency() <= 0.0)
        attachInput(clkIn_.getClock());
    if (multiplier_->getFrequency() < 0.0)
        warningStream << "Clock port " << clkIn_.getHierarchicalName() << " is connected to a clock signal of frequency "
                      << multiplier_->getFrequency() << " less than 0Hz" << std::endl;
    return multiplier_.get();
}

uint64_t ClockDivider::currentTicks() { return ticksAt(scheduler, multiplier_->getFrequency()); }

void ClockDivider::announce() { announceClock(clkOut_, multiplier_.get()); }

void ClockDivider::reset(int32_t) {
    announce();
    multiplier_->emitFrequencyEvent();
}

void ClockDivider::terminate() {
    retired_ = std::move(traces_);
    multiplier_->setTraceSources(nullptr);
}

// --- factories ---

ComponentBase* ClockDividerFactory::instantiate(const std::string& instanceName, SimulationContext* context,
                                                const Params& params) {
    return new ClockDivider(instanceName, context, params);
}

} // namespace zt

class zt::ClockDividerFactory::ThisTargetInfo : public BasicTargetInfo {
protected:
    void describe() override {
        setTarget("ClockDivider",
                  "A ClockDivider is a library component that takes a ClockSignal on its input port (which could "
                  "come from the output of a MasterClock, or from another ClockDivider), and generates a new "
                  "ClockSignal on its output port, representing a clock frequency that is related to the input clock "
                  "by the ratio of the multiply and divide parameters.",
                  "");
        const int64_t max = static_cast<int64_t>(UINT64_MAX);
        addIntParameter("mul", 0, max, 1, false,
                        "Clock Rate Multiplier. This parameter is not exposed via Dovi and can only be set in Ruma");
        addIntParameter("div", 0, max, 1, false,
                        "Clock Rate Divider. This parameter is not exposed via Dovi and can only be set in Ruma");
    }
};

namespace zt {

void ClockDividerFactory::buildTargetInfos() {
    // Built once per process; the first use may come from any thread.
    static ThisTargetInfo info;
    static std::once_flag built;
    static const TargetEntry* entry = nullptr;
    std::call_once(built, [] { entry = &info.getTargetInfo(); });
    addTargetInfo(*entry, "");
}

ComponentFactory* createMasterClockFactory() { return new SchedulerComponentFactory0<MasterClock>(); }
ComponentFactory* createClockDividerFactory() { return new ClockDividerFactory(); }

} // namespace zt
