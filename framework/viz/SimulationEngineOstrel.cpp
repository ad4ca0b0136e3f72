// Ostrel messages carried onto the simulation thread.
#include "framework/viz/SimulationEngine.h"

#include "framework/viz/scheduler_mapping.h"

#include <vector>

namespace viz {

namespace {

// Delivers its own copy of the message: the sender's buffer is gone by the time it runs. A
// message dropped after the end gets no answer.
class OstrelMessageAsyncEvent : public zt::AsyncEvent {
public:
    OstrelMessageAsyncEvent(ostrel::r0main::OstrelInterface* target, std::vector<uint64_t> words)
        : target_(target), words_(std::move(words)) {}
    bool execute() override {
        target_->message(words_.data(), words_.size());
        delete this;
        return true;
    }
    void reject() override { delete this; }

private:
    ostrel::r0main::OstrelInterface* target_;
    std::vector<uint64_t> words_;
};

} // namespace

ostrel::r0main::OstrelErrorCode SimulationEngine::proxyOstrelMessage(ostrel::r0main::OstrelInterface* target,
                                                                     const uint64_t* words, size_t count) {
    if (!target)
        return ostrel::r0main::E_ok;
    if (isSynchronousThread(std::this_thread::get_id()) || !proxyingEnabled_ || dsoSingleThreaded_)
        return target->message(words, count);
    std::vector<uint64_t> copy;
    if (words && count) {
        // The header's length comes from the peer: never copy past what was received.
        const uint64_t length = ostrel::r0main::messageLengthWords(words[0]);
        if ((words[0] >> 60) == 0xE && (length == 0 || length > count))
            return ostrel::r0main::E_u64json_encoding_error;
        copy.assign(words, words + length);
    }
    auto* event = new OstrelMessageAsyncEvent(target, std::move(copy));
    if (!postEvent(event)) {
        event->reject();
        return ostrel::r0main::E_ok;
    }
    if (scheduler_)
        scheduler_->addCallback(&schedulerCallback_);
    controller_->process_runnable();
    return ostrel::r0main::E_ok;
}

} // namespace viz
