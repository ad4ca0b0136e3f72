#pragma once
// Runs a scenario as a SystemC thread process on the test's own thread, which is the
// simulation thread of the process, and ends the kernel when the scenario returns.

#include "framework/viz/SchedulerObjects.h"
#include "framework/viz/scheduler_mapping.h"
#include "framework/viz/viz_simcontroller.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace viz_test {

using namespace zt::v1_scheduler;

inline uint64_t now() { return sc_core::sc_time_stamp().value(); }

class SchedulerFixture {
public:
    SchedulerFixture() : scheduler(controller.get_scheduler()) {}

    void run(const std::function<void()>& scenario) {
        sc_core::sc_spawn([&] {
            scenario();
            sc_core::sc_stop();
        });
        sc_core::sc_start();
    }

    viz::viz_simcontroller controller;
    viz::scheduler_mapping* scheduler;
};

struct Runnable : SchedulerRunnable {
    std::function<void()> body;
    uint64_t stackSize = 0;
    std::vector<std::pair<ThreadProperty, uint64_t>> properties;
    int runs = 0;

    const char* getName() const override { return "test-runnable"; }
    void threadProc() override {
        ++runs;
        if (body)
            body();
    }
    void breakQuantum(uint64_t) override {}
    bool stopRequest() override { return false; }
    void clearStopRequest() override {}
    bool setThreadProperty(ThreadProperty p, uint64_t v) override {
        properties.emplace_back(p, v);
        return true;
    }
    bool getThreadProperty(ThreadProperty p, uint64_t& v) override {
        if (p != TP_STACK_SIZE || !stackSize)
            return false;
        v = stackSize;
        return true;
    }
};

struct TimerCb : TimerCallback {
    std::function<uint64_t()> body;
    std::vector<uint64_t> firedAt;
    const char* getName() const override { return "test-timer"; }
    uint64_t timerCallback() override {
        firedAt.push_back(now());
        return body ? body() : 0;
    }
};

struct Callback : SchedulerCallback {
    std::function<void()> body;
    int calls = 0;
    const char* getName() const override { return "test-callback"; }
    void schedulerCallback() override {
        ++calls;
        if (body)
            body();
    }
};

using Clock = std::chrono::steady_clock;

// Polls from a host thread; false when the condition did not come true in time.
inline bool waitFor(const std::function<bool()>& condition) {
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!condition() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
}

// Records controller notifications with their wall-clock times; readable from any thread.
// With `resumeOnStop` set, every stop notification asks that controller to run again.
struct Recorder : viz::viz_simcallback_if {
    viz::viz_simcontrol_if* resumeOnStop = nullptr;

    void notify_running() override { add('R'); }
    void notify_stopped() override {
        add('S');
        if (resumeOnStop)
            resumeOnStop->run();
    }
    void notify_debuggable() override { add('D'); }
    void notify_idle() override { add('I'); }
    int count(char c) { return static_cast<int>(times(c).size()); }
    std::vector<Clock::time_point> times(char c) {
        std::lock_guard<std::mutex> lock(m_);
        std::vector<Clock::time_point> t;
        for (auto& e : events_)
            if (e.first == c)
                t.push_back(e.second);
        return t;
    }

private:
    void add(char c) {
        std::lock_guard<std::mutex> lock(m_);
        events_.emplace_back(c, Clock::now());
    }
    std::mutex m_;
    std::vector<std::pair<char, Clock::time_point>> events_;
};

// Collects every SystemC report instead of printing it.
struct ReportLog {
    static std::vector<std::string>& messages() {
        static std::vector<std::string> m;
        return m;
    }
    static void handler(const sc_core::sc_report& r, const sc_core::sc_actions& actions) {
        if (actions & (sc_core::SC_DISPLAY | sc_core::SC_LOG))
            messages().push_back(std::string(r.get_msg_type()) + ": " + r.get_msg());
    }
    ReportLog() { sc_core::sc_report_handler::set_handler(handler); }
    ~ReportLog() { sc_core::sc_report_handler::set_handler(sc_core::sc_report_handler::default_handler); }
    int count(const std::string& text) const {
        int n = 0;
        for (auto& m : messages())
            n += m.find(text) != std::string::npos;
        return n;
    }
};

} // namespace viz_test
