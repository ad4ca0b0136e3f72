#pragma once
// The host thread "QZ Ostrel Events" of a TCP server or service client: it waits for transport
// events and lets its owner process them, pass after pass, until it is asked to stop. A pass that
// has begun always runs to its end.

#include "ostrel/OstrelLogger.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace ostrel::impl {

class OstrelProcessEventsInterface {
public:
    virtual void eventThreadStarted() {}
    virtual void processEvents() = 0;
    virtual void waitForEvent() = 0;
    virtual void stopWaitForEvent() = 0;
    virtual void enterWaitSection() {}
    virtual void leaveWaitSection() {}
    virtual ~OstrelProcessEventsInterface() = default;
};

class OstrelEventThread {
public:
    OstrelEventThread(OstrelProcessEventsInterface* owner, const std::string& loggerName);
    // Stops (again) and joins.
    ~OstrelEventThread();
    OstrelEventThread(const OstrelEventThread&) = delete;
    OstrelEventThread& operator=(const OstrelEventThread&) = delete;

    // From any thread but the event thread; waits until the thread has started.
    void requestStop();
    bool finished();
    bool isEventThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void run();

    OstrelProcessEventsInterface* owner_;
    std::atomic<bool> stop_{false};
    r0main::OstrelLogger logger_;
    bool started_ = false;
    bool finished_ = false;
    std::mutex lock_;
    std::condition_variable startedSignal_;
    std::thread thread_;
};

} // namespace ostrel::impl
