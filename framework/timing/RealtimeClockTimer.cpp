#include "framework/timing/RealtimeClockTimer.h"

#include "framework/component/OSServices.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {
constexpr double kNsPerSecond = 1e9;
constexpr double kMaxDelayNs = 9223372036854775808.0; // 2^63
} // namespace

void RealtimeClockTimer::Mailbox::post(const Message& message) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!queue_.empty())
            queue_.pop_front();
        queue_.push_back(message);
    }
    cv_.notify_one();
}

RealtimeClockTimer::Message RealtimeClockTimer::Mailbox::receive() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return !queue_.empty(); });
    Message message = queue_.front();
    queue_.pop_front();
    return message;
}

RealtimeClockTimer::Message RealtimeClockTimer::Mailbox::receiveUntil(double deadlineNs) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto deadline = std::chrono::steady_clock::time_point(
        std::chrono::nanoseconds(static_cast<int64_t>(std::min(deadlineNs, kMaxDelayNs - 1024.0))));
    if (!cv_.wait_until(lock, deadline, [this] { return !queue_.empty(); }))
        return {kExpired, 0.0, 0};
    Message message = queue_.front();
    queue_.pop_front();
    return message;
}

double RealtimeClockTimer::steadyNowNs() {
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

RealtimeClockTimer::RealtimeClockTimer(const std::string& instanceName, zt::SimulationContext* context)
    : zt::Component(instanceName, context), asyncSignal_("async_signal_handler", context) {
    frequencyPort_.setValue.bind<&RealtimeClockTimer::setFrequency>(this);
    control_.set.bind<&RealtimeClockTimer::set>(this);
    control_.cancel.bind<&RealtimeClockTimer::cancel>(this);
    control_.isSet.bind<&RealtimeClockTimer::isSet>(this);
    control_.remaining.bind<&RealtimeClockTimer::remaining>(this);
    asyncSignal_.asyncCallback().signal.bind<&RealtimeClockTimer::expiry>(this);
    controlPort().init.bind<&RealtimeClockTimer::init>(this);
    controlPort().terminate.bind<&RealtimeClockTimer::stop>(this);
    publishPort("set_frequency", frequencyPort_);
    publishPort("timer_control", control_);
    publishPort("timer_callback", callback_);
}

RealtimeClockTimer::~RealtimeClockTimer() { stop(); }

void RealtimeClockTimer::setFrequency(uint64_t frequency) {
    frequency_ = frequency;
    ticksPerNs_ = static_cast<double>(frequency) / kNsPerSecond;
}

void RealtimeClockTimer::set(uint64_t ticks) {
    if (frequency_ == 0)
        frequency_ = 100000000;
    else if (1000000000ull % frequency_ != 0)
        printMessagef(zt::kSeverityWarning, "%s: accuracy problem - frequency should be a divisor of 10^9\n",
                      getInstanceName().c_str());
    ticksPerNs_ = static_cast<double>(frequency_) / kNsPerSecond;
    const double delay = std::min(static_cast<double>(ticks) / ticksPerNs_, kMaxDelayNs);
    deadline_ = steadyNowNs() + delay;
    set_ = true;
    mailbox_.post({kStart, deadline_, ++generation_});
    if (!worker_.joinable())
        worker_ = std::thread([this] {
            setThreadName("QZ RTC Worker");
            workerLoop();
        });
}

void RealtimeClockTimer::cancel() {
    if (!set_)
        return;
    set_ = false;
    mailbox_.post({kCancel, 0.0, generation_});
}

uint64_t RealtimeClockTimer::remaining() {
    if (!set_)
        return 0;
    const double leftNs = std::trunc(std::max(deadline_ - steadyNowNs(), 0.0));
    return static_cast<uint64_t>(leftNs * ticksPerNs_);
}

// Only the worker's view of the latest start counts: a delivery for an older deadline that
// arrives after a newer set is dropped.
void RealtimeClockTimer::expiry() {
    if (!set_ || firedGeneration_.load() != generation_)
        return;
    set_ = false;
    const uint64_t next = callback_.signal();
    if (next != 0)
        set(next);
}

void RealtimeClockTimer::init() {
    frequency_ = 0;
    ticksPerNs_ = 0.0;
}

void RealtimeClockTimer::stop() {
    cancel();
    mailbox_.post({kStop, 0.0, generation_});
    if (worker_.joinable())
        worker_.join();
}

void RealtimeClockTimer::workerLoop() {
    double deadline = 0.0;
    uint64_t generation = 0;
    for (;;) {
        const Message message = deadline != 0.0 ? mailbox_.receiveUntil(deadline) : mailbox_.receive();
        switch (message.kind) {
        case kStart:
            deadline = message.value;
            generation = message.generation;
            break;
        case kCancel:
            deadline = 0.0;
            break;
        case kExpired:
            firedGeneration_.store(generation);
            asyncSignal_.raise();
            deadline = 0.0;
            break;
        default:
            return;
        }
    }
}
