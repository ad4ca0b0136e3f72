#pragma once
// A 64-bit timer that counts in host wall-clock time: n ticks at f Hz expire n / f seconds of
// real time after set, however fast the simulation runs. A worker thread waits for the
// deadline and hands the expiry to the simulation thread through an asynchronous signal.

#include "framework/component/Component.h"
#include "framework/timing/AsyncSignal.h"
#include "framework/timing/ClockTimer.h"
#include "framework/timing/DebugTarget.h"
#include "framework/timing/ValuePort64.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

class RealtimeClockTimer : public zt::Component {
public:
    RealtimeClockTimer(const std::string& instanceName, zt::SimulationContext* context);
    // Stops and joins the worker when terminate did not.
    ~RealtimeClockTimer() override;

private:
    enum Kind : int32_t { kStart = 0, kCancel = 1, kExpired = 2, kStop = 3 };
    struct Message {
        int32_t kind;
        double value;
        // Which start the message belongs to; an expiry is only counted for the latest start.
        uint64_t generation;
    };

    // One slot: a newer request replaces one the worker has not taken yet.
    class Mailbox {
    public:
        void post(const Message& message);
        Message receive();
        Message receiveUntil(double deadlineNs);

    private:
        std::mutex mutex_;
        std::condition_variable cv_;
        std::deque<Message> queue_;
    };

    static double steadyNowNs();

    void setFrequency(uint64_t frequency);
    void set(uint64_t ticks);
    void cancel();
    bool isSet() { return set_; }
    uint64_t remaining();
    void expiry();
    void init();
    void stop();
    void workerLoop();

    uint64_t frequency_ = 0;
    double ticksPerNs_ = 0.0;
    bool set_ = false;
    double deadline_ = 0.0;
    uint64_t generation_ = 0;
    std::atomic<uint64_t> firedGeneration_{0};
    Mailbox mailbox_;
    std::thread worker_;
    zt::ValuePort64 frequencyPort_;
    zt::TimerControl64 control_;
    zt::TimerCallback64Port callback_;
    zt::DebugTarget debugTarget_{*this, "RealtimeClockTimer"};
    // Last, so it goes first: its queued deliveries are dropped before anything else ends.
    zt::AsyncSignal asyncSignal_;
};
