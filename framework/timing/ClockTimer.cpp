#include "framework/timing/ClockTimer.h"

#include "framework/component/EnvironmentVariables.h"
#include "framework/component/JSONValue.h"
#include "framework/component/StringUtils.h"
#include "framework/timing/ClockDivider.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>

namespace zt {

TimerAt0::Time0Callback::~Time0Callback() = default;

TimerAt0::TimerAt0(v1_scheduler::SchedulerInterfaceForComponents* scheduler, const std::string& name,
                   Time0Callback* hook)
    : name_(name), hook_(hook), timer_(scheduler ? scheduler->createTimer(name_.c_str(), this) : nullptr) {
    if (timer_)
        timer_->set(0);
}

TimerAt0::~TimerAt0() = default;

uint64_t TimerAt0::timerCallback() {
    hook_->time0();
    return 0;
}

// --- ClockTimer64_Impl ---

ClockTimer64_Impl::ClockTimer64_Impl(const std::string& name, v1_scheduler::SchedulerInterfaceForComponents* scheduler)
    : name_(name), scheduler_(scheduler) {
    at0_ = std::make_unique<TimerAt0>(scheduler_, name_ + "_at_0", this);
    std::string text;
    if (QZEnvironmentVariables::try_get_env("ZARARAD_ENABLE_TIMER_LOCAL_TIME", text))
        localTime_ = parseBool(text);
    if (scheduler_)
        timer_.reset(scheduler_->createTimer(name_.c_str(), this));
}

ClockTimer64_Impl::~ClockTimer64_Impl() {
    if (source_)
        source_->removeObserver(this);
    at0_.reset();
    timer_.reset();
}

// Ticks by which the calling scheduler thread runs ahead of global time.
uint64_t ClockTimer64_Impl::localOffset() const {
    if (!localTime_ || !scheduler_)
        return 0;
    v1_scheduler::SchedulerThread* thread = scheduler_->getCurrentThread();
    v1_scheduler::SchedulerRunnable* runnable = thread ? thread->getRunnable() : nullptr;
    uint64_t offset = 0;
    if (!runnable || !runnable->getThreadProperty(v1_scheduler::TP_LOCAL_TIME_OFFSET, offset))
        return 0;
    return offset;
}

void ClockTimer64_Impl::set(uint64_t ticks) {
    if (!timer_)
        return;
    const uint64_t offset = localOffset();
    if (source_ && frequency_ != 0.0) {
        const uint64_t chunk = std::min(ticks, kChunkLimit);
        leftover_ = ticks - chunk;
        timer_->set(convertTicksToTime(chunk, source_, scheduler_) + offset);
    } else if (ticks == 0) {
        timer_->set(offset);
    } else {
        pendingCount_ = ticks;
        pending_ = true;
        leftover_ = 0;
    }
}

uint64_t ClockTimer64_Impl::timerCallback() {
    if (!source_)
        return 0;
    uint64_t chunk;
    if (leftover_ != 0) {
        chunk = std::min(leftover_, kChunkLimit);
        leftover_ -= chunk;
    } else {
        const uint64_t next = callSignal();
        // A set() made inside signal stands with its leftover when signal returns 0.
        if (next == 0)
            return 0;
        chunk = std::min(next, kChunkLimit);
        leftover_ = next - chunk;
    }
    if (frequency_ == 0.0) {
        pendingCount_ = chunk;
        pending_ = true;
        return 0;
    }
    return convertTicksToTime(chunk, source_, scheduler_);
}

void ClockTimer64_Impl::cancel() {
    leftover_ = 0;
    pending_ = false;
    if (timer_)
        timer_->cancel();
}

bool ClockTimer64_Impl::isSet() const { return pending_ || (timer_ && timer_->isSet()); }

uint64_t ClockTimer64_Impl::remaining() const {
    if (pending_)
        return pendingCount_;
    if (!source_ || !timer_)
        return 0;
    const uint64_t scheduled = timer_->remaining();
    const uint64_t offset = localOffset();
    return convertTimeToTicks(scheduled - std::min(scheduled, offset), frequency_, scheduler_) + leftover_;
}

void ClockTimer64_Impl::attach(v1_scheduler::FrequencySource* source) {
    if (source_)
        source_->removeObserver(this);
    source_ = source;
    notifyFrequencyChanged(source);
    if (source)
        source->addObserver(this);
}

// The outstanding count stays in clock ticks and starts again at the new rate.
void ClockTimer64_Impl::notifyFrequencyChanged(v1_scheduler::FrequencySource*) {
    if (!source_)
        return;
    const double frequency = source_->getFrequency();
    if (frequency == frequency_ && !pending_)
        return;
    const uint64_t outstanding = remaining();
    const bool wasSet = isSet();
    leftover_ = 0;
    pending_ = false;
    if (timer_)
        timer_->cancel();
    frequency_ = frequency;
    if (wasSet)
        set(outstanding);
}

void ClockTimer64_Impl::notifyFrequencySourceDestroyed(v1_scheduler::FrequencySource*) {
    source_ = nullptr;
    cancel();
}

// --- ClockTimerOf ---

template <class Count, class Control, class Callback>
class ClockTimerOf<Count, Control, Callback>::Impl : public ClockTimer64_Impl {
public:
    Impl(ClockTimerOf& owner, v1_scheduler::SchedulerInterfaceForComponents* scheduler)
        : ClockTimer64_Impl(owner.getHierarchicalName(), scheduler), owner_(owner) {}
    uint64_t callSignal() override { return owner_.timerCallback_.signal(); }

private:
    ClockTimerOf& owner_;
};

template <class Count, class Control, class Callback>
ClockTimerOf<Count, Control, Callback>::ClockTimerOf(const std::string& instanceName, SimulationContext* context)
    : ComponentWithSchedulerAccess(instanceName, context) {
    impl_ = std::make_unique<Impl>(*this, scheduler);
    clkIn_.setClock.template bind<&ClockTimerOf::setClock>(this);
    // Unconnected, a timer stops after its first expiry.
    timerCallback_.signal.bindDefault(this, DoNothing{});
    timerControl_.cancel.template bind<&ClockTimerOf::cancel>(this);
    timerControl_.set.template bind<&ClockTimerOf::set>(this);
    timerControl_.isSet.template bind<&ClockTimerOf::isSet>(this);
    timerControl_.remaining.template bind<&ClockTimerOf::remaining>(this);
    controlPort().serializeState.template bind<&ClockTimerOf::serializeState>(this);
    publishPort("clk_in", clkIn_);
    publishPort("timer_callback", timerCallback_);
    publishPort("timer_control", timerControl_);
}

template <class Count, class Control, class Callback>
ClockTimerOf<Count, Control, Callback>::~ClockTimerOf() {
    clkIn_.disconnectAll();
}

template <class Count, class Control, class Callback>
void ClockTimerOf<Count, Control, Callback>::setClock(v1_scheduler::FrequencySource* source) {
    impl_->attach(source);
}

template <class Count, class Control, class Callback>
void ClockTimerOf<Count, Control, Callback>::cancel() {
    impl_->cancel();
}

template <class Count, class Control, class Callback>
void ClockTimerOf<Count, Control, Callback>::set(Count ticks) {
    impl_->set(ticks);
}

template <class Count, class Control, class Callback>
bool ClockTimerOf<Count, Control, Callback>::isSet() {
    return impl_->isSet();
}

template <class Count, class Control, class Callback>
Count ClockTimerOf<Count, Control, Callback>::remaining() {
    return static_cast<Count>(impl_->remaining());
}

template <class Count, class Control, class Callback>
void ClockTimerOf<Count, Control, Callback>::serializeState(const char* name, cp::SerializationInterface* serializer) {
    valueName_ = name ? name : "";
    serialize(serializer);
}

template <class Count, class Control, class Callback>
void ClockTimerOf<Count, Control, Callback>::serialize(cp::SerializationInterface* serializer) {
    const bool saving = serializer->isSaving();
    std::string text;
    if (saving)
        text = isSet() ? std::to_string(remaining()) : "None";
    serializer->field(valueName_.c_str(), &text);
    if (saving)
        return;
    if (text == "None") {
        cancel();
        return;
    }
    // The text comes from a file: all of it must be a count that fits this timer.
    Count count = 0;
    if (!readTimerCount(text, count))
        throw JSONValue::SerializationException("Clock timer checkpoint: \"" + valueName_ + "\" holds \"" + text +
                                                "\", not \"None\" or a count of at most " +
                                                std::to_string(std::numeric_limits<Count>::max()));
    set(count);
}

namespace {

template <class Count>
bool readCount(const std::string& text, Count& count) {
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, count, 10);
    return !text.empty() && parsed.ec == std::errc() && parsed.ptr == end;
}

} // namespace

bool readTimerCount(const std::string& text, uint32_t& count) { return readCount(text, count); }
bool readTimerCount(const std::string& text, uint64_t& count) { return readCount(text, count); }

template class ClockTimerOf<uint32_t, TimerControl, TimerCallbackPort>;
template class ClockTimerOf<uint64_t, TimerControl64, TimerCallback64Port>;

ComponentFactory* createClockTimerFactory() { return new SchedulerComponentFactory0<ClockTimer>(); }
ComponentFactory* createClockTimer64Factory() { return new SchedulerComponentFactory0<ClockTimer64>(); }

} // namespace zt
