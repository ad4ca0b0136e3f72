#include "ostrel/tcp/OstrelEventThread.h"

#include "ostrel/OstrelUtilities.h"

namespace ostrel::impl {

OstrelEventThread::OstrelEventThread(OstrelProcessEventsInterface* owner, const std::string& loggerName)
    : owner_(owner), logger_(loggerName), thread_([this] { run(); }) {}

OstrelEventThread::~OstrelEventThread() {
    requestStop();
    thread_.join();
}

void OstrelEventThread::run() {
    r0main::setCurrentThreadName("QZ Ostrel Events");
    {
        std::lock_guard<std::mutex> lock(lock_);
        started_ = true;
        owner_->eventThreadStarted();
        startedSignal_.notify_all();
    }
    owner_->enterWaitSection();
    while (!stop_.load()) {
        owner_->waitForEvent();
        owner_->leaveWaitSection();
        owner_->processEvents();
        owner_->enterWaitSection();
    }
    owner_->leaveWaitSection();
    std::lock_guard<std::mutex> lock(lock_);
    finished_ = true;
}

void OstrelEventThread::requestStop() {
    std::unique_lock<std::mutex> lock(lock_);
    startedSignal_.wait(lock, [this] { return started_; });
    owner_->enterWaitSection();
    stop_.exchange(true);
    owner_->stopWaitForEvent();
    owner_->leaveWaitSection();
}

bool OstrelEventThread::finished() {
    std::lock_guard<std::mutex> lock(lock_);
    return finished_;
}

} // namespace ostrel::impl
