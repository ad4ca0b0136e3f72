// The engine's execution-control handlers, its event queue and the controller's notifications.
#include "framework/viz/SimulationEngine.h"

#include "framework/viz/ExportedVirtualSubsystem.h"
#include "framework/viz/SimulationEngineTrace.h"
#include "framework/viz/scheduler_mapping.h"

#include <cstring>
#include <typeinfo>

namespace viz {

using engine_trace::kFile;
using engine_trace::yesNo;

void SimulationEngine::bindMethods() {
    ENGINE_TRACE("bindMethods()");
    doviExec_.run.bind<&SimulationEngine::doviExecPortRun>(this);
    doviExec_.stepCycle.bind<&SimulationEngine::doviExecPortStepCycle>(this);
    doviExec_.stop.bind<&SimulationEngine::doviExecPortStop>(this);
    doviExec_.reset.bind<&SimulationEngine::doviExecPortReset>(this);
    doviExec_.getSystemProperty.bind<&SimulationEngine::doviExecPortGetSystemProperty>(this);
    doviExec_.getTargetInfo.bind<&SimulationEngine::doviExecPortGetTargetInfo>(this);
    doviExec_.getExecMode.bind<&SimulationEngine::doviExecPortGetExecMode>(this);
    doviExec_.lockSimState.bind<&SimulationEngine::doviExecPortLockSimState>(this);
    doviExec_.releaseSimState.bind<&SimulationEngine::doviExecPortReleaseSimState>(this);
    doviExec_.runRunnable.bind<&SimulationEngine::doviExecPortRunRunnable>(this);
    doviExec_.getProxyingOK.bind<&SimulationEngine::doviExecPortGetProxyingOK>(this);
    simExec_.stop.bind<&SimulationEngine::simExecPortStop>(this);
    simExec_.stopAndFatalError.bind<&SimulationEngine::simExecPortStopAndFatalError>(this);
    simExec_.simShutdown.bind<&SimulationEngine::simExecPortSimShutdown>(this);
    simExec_.simMessage.bind<&SimulationEngine::simExecPortSimMessage>(this);
    simExec_.simKilled.bind<&SimulationEngine::simExecPortSimKilled>(this);
    simExec_.getGlobalInterface.bind<&SimulationEngine::simExecPortGetGlobalInterface>(this);
}

vuruvi::DoviReturn_t SimulationEngine::doviExecPortRun() {
    ENGINE_TRACE("doviExecPortRun()");
    if (instantiationFailed_)
        stopAllAtDebug();
    else
        broadcastRunOrStep(nullptr, 0);
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t SimulationEngine::doviExecPortStepCycle(uint64_t) {
    ENGINE_TRACE("doviExecPortStepCycle()");
    return vuruvi::DOVI_STATUS_CmdNotSupported;
}

vuruvi::DoviReturn_t SimulationEngine::doviExecPortStop() {
    ENGINE_TRACE("doviExecPortStop()");
    stopAllAtDebug();
    return vuruvi::DOVI_STATUS_OK;
}

bool SimulationEngine::broadcastRunOrStep(vuruvi::CAInterface* stepTarget, uint64_t count) {
    bool started = !subsystemOrder_.empty();
    for (auto& [target, state] : targetStates_) {
        auto* dovi = static_cast<vuruvi::Dovi*>(target->ObtainInterface(vuruvi::Dovi::IFNAME(), 0, nullptr));
        if (!dovi)
            continue;
        const bool ok = target == stepTarget
                            ? dovi->DoviExecSingleStep(static_cast<uint32_t>(count), true, false) == vuruvi::DOVI_STATUS_OK
                            : dovi->DoviExecContinue() == vuruvi::DOVI_STATUS_OK;
        if (ok) {
            state = 1;
            started = true;
            ENGINE_TRACE("broadcastRunOrStep: target(%p,%s') running/stepping", static_cast<void*>(target),
                         targetNames_[target].c_str());
        }
    }
    if (stepTarget)
        startStopTimer();
    else
        ENGINE_TRACE("resetStopTimer():set reset_event");
    controller_->run();
    return started;
}

// Nothing waits on the stop timer's events; the flag keeps the first request the only one.
void SimulationEngine::startStopTimer() {
    if (stopTimerStarted_)
        return;
    ENGINE_TRACE("startStopTimer():clear reset_event; set start_event");
    stopTimerStarted_ = true;
}

bool SimulationEngine::ResetDoviEvent::run() {
    engine_.resetAll();
    return true;
}

vuruvi::DoviReturn_t SimulationEngine::doviExecPortReset(uint32_t level) {
    ENGINE_TRACE("doviExecPortReset(level=%u)", level);
    if (level != 0)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    if (controller_->is_running() || ended_ || exitRequested_)
        return vuruvi::DOVI_STATUS_TargetBusy;
    {
        CriticalSectionLock lock(engineLock_);
        if (!proxyingEnabled_ && resetComplete_)
            return vuruvi::DOVI_STATUS_TargetBusy;
    }
    auto* event = new ResetDoviEvent(*this);
    if (!postEvent(event)) {
        event->reject();
        return vuruvi::DOVI_STATUS_TargetBusy;
    }
    if (dsoSingleThreaded_)
        processDebug(false);
    else
        controller_->process_runnable();
    return vuruvi::DOVI_STATUS_OK;
}

std::string SimulationEngine::doviExecPortGetSystemProperty(const std::string&) { return std::string(); }

vuruvi::DoviReturn_t SimulationEngine::doviExecPortGetTargetInfo(vuruvi::Dovi* target, vuruvi::DoviTargetInfo_t* info) {
    ENGINE_TRACE("doviExecPortGetTargetInfo(dovi=%p, targetInfo=%p)", static_cast<void*>(target),
                 static_cast<void*>(info));
    if (!target || !info)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    auto name = targetInterfaces_.find(target);
    if (name == targetInterfaces_.end())
        return vuruvi::DOVI_STATUS_IllegalArgument;
    auto record = targetRecordsByName_.find(name->second);
    if (record == targetRecordsByName_.end())
        return vuruvi::DOVI_STATUS_IllegalArgument;
    std::memcpy(info, record->second, sizeof(*info));
    return vuruvi::DOVI_STATUS_OK;
}

uint32_t SimulationEngine::doviExecPortGetExecMode() { return controller_->is_running() ? 1 : 0; }

void* SimulationEngine::doviExecPortLockSimState() { return nullptr; }

void SimulationEngine::doviExecPortReleaseSimState(void*) {}

vuruvi::DoviReturn_t SimulationEngine::doviExecPortRunRunnable(zt::Runnable& runnable) {
    if (!proxyingEnabled_) {
        ENGINE_TRACE("doviExecPortRunRunnable(%s)", typeid(runnable).name());
        if (controller_->is_running())
            return vuruvi::DOVI_STATUS_TargetBusy;
    }
    if (ended_ || exitRequested_)
        return vuruvi::DOVI_STATUS_TargetBusy;
    {
        CriticalSectionLock lock(engineLock_);
        if (!proxyingEnabled_) {
            if (resetComplete_ || ended_ || exitRequested_)
                return vuruvi::DOVI_STATUS_TargetBusy;
        } else if (resetComplete_ && !controller_->is_running()) {
            // The simulation thread is parked in the stop loop and needs this lock to serve
            // anything, so the model is ours while we hold it.
            runnable.run();
            return vuruvi::DOVI_STATUS_OK;
        }
    }
    auto* event = new ZTRunnableDoviEvent(&runnable);
    if (!postEvent(event)) {
        delete event;
        return vuruvi::DOVI_STATUS_TargetBusy;
    }
    if (scheduler_)
        scheduler_->addCallback(&schedulerCallback_);
    controller_->process_runnable();
    // A rejected runnable never ran: its caller must not take its untouched result for an answer.
    return event->wait(0) == ZTAsyncEvent::Executed ? vuruvi::DOVI_STATUS_OK : vuruvi::DOVI_STATUS_TargetBusy;
}

bool SimulationEngine::doviExecPortGetProxyingOK() {
    {
        CriticalSectionLock lock(engineLock_);
        if (!proxyingEnabled_ && resetComplete_ && !ended_ && !exitRequested_)
            return false;
    }
    return !isSynchronousThread(std::this_thread::get_id());
}

bool SimulationEngine::postEvent(zt::AsyncEvent* event) {
    {
        CriticalSectionLock lock(engineLock_);
        if (eventQueueClosed_)
            return false;
        events_.push_back(event);
    }
    engineCondition_.wakeAll();
    return true;
}

// After this nothing drains the queue any more; later posts are refused instead of waiting.
void SimulationEngine::closeEventQueue() {
    if (scheduler_)
        scheduler_->removeCallback(&schedulerCallback_);
    processDebug(true);
    {
        CriticalSectionLock lock(engineLock_);
        eventQueueClosed_ = true;
    }
    processDebug(true);
}

void SimulationEngine::processDebug(bool reject) {
    if (!proxyingEnabled_)
        ENGINE_TRACE("processDebug(reject=%s)", yesNo(reject));
    engineLock_.lock();
    while (!events_.empty()) {
        zt::AsyncEvent* event = events_.front();
        events_.pop_front();
        engineLock_.unlock();
        if (reject || ended_ || exitRequested_)
            event->reject();
        else
            event->execute();
        engineLock_.lock();
    }
    engineLock_.unlock();
}

void SimulationEngine::SchedulerCallback::schedulerCallback() {
    ENGINE_TRACE("schedulerCallback()");
    engine_.processDebug(false);
}

uint32_t SimulationEngine::processQueuedMessages(bool wait) {
    if (!isSynchronousThread(std::this_thread::get_id()))
        return E_current_thread_does_not_have_a_message_queue;
    if (wait) {
        CriticalSectionLock lock(engineLock_);
        while (events_.empty())
            engineCondition_.sleep(engineLock_);
    }
    processDebug(false);
    return E_ok;
}

void SimulationEngine::publishSimulationTime() {
    if (ostrelSimulationTime_)
        ostrelSimulationTime_->emitSimulationTimeEvent(ostrel::r0main::OstrelInstanceSimulationTime::UNKNOWN);
}

void SimulationEngine::notify_running() {
    ENGINE_TRACE("notify_running()");
    if (doviExec_.callbackModeChangeRun.isBound())
        doviExec_.callbackModeChangeRun();
    publishSimulationTime();
    if (instantiationFailed_)
        stopAllAtDebug();
}

void SimulationEngine::notify_stopped() {
    ENGINE_TRACE("notify_stopped()");
    if (doviExec_.callbackModeChangeStop.isBound())
        doviExec_.callbackModeChangeStop();
    publishSimulationTime();
    if (debugEnabled_)
        return;
    if (selectionCount() != 0)
        return;
    if (cycleLimit_ != 0)
        controller_->get_report_handler()->report_info("Simulation is stopping. Reason", kFile, __LINE__, "%s",
                                                       "Cycle limit has been exceeded.");
    quit();
}

void SimulationEngine::notify_debuggable() { processDebug(false); }

void SimulationEngine::notify_idle() {
    for (ExportedVirtualSubsystem* subsystem : std::vector<ExportedVirtualSubsystem*>(subsystemOrder_)) {
        if (exitRequested_)
            return;
        subsystem->idle();
    }
}

void SimulationEngine::message(const std::string& text, int32_t type) {
    viz_report_handler_if* reports = controller_->get_report_handler();
    const char* id = name_.c_str();
    const bool shown = singleEvs_ && componentMessage_;
    const char* severity = nullptr;
    switch (type) {
    case 0:
        severity = "WARNING";
        reports->report_warning(id, "(unknown)", 0, "%s", text.c_str());
        break;
    case 2:
        severity = "DEBUG";
        reports->report_info_verb(shown ? 0 : 500, id, "(unknown)", 0, "%s", text.c_str());
        break;
    case -1:
        severity = "ERROR";
        reports->report_error(id, "(unknown)", 0, "%s", text.c_str());
        break;
    case -2:
        severity = "FATAL ERROR";
        reports->report_fatal(id, "(unknown)", 0, "%s", text.c_str());
        break;
    default:
        if (type == 1)
            severity = "INFO";
        if (shown)
            reports->report_info_verb(0, id, "(unknown)", 0, "%s", text.c_str());
        else
            reports->report_info(id, "(unknown)", 0, "%s", text.c_str());
        break;
    }
    if (type == -1 || type == -2) {
        const std::string line = std::string(severity) + ": " + text;
        std::vector<vuruvi::DoviErrorCallback*> callbacks;
        {
            std::lock_guard<std::mutex> lock(errorCallbackLock_);
            callbacks = errorCallbacks_;
        }
        for (vuruvi::DoviErrorCallback* callback : callbacks)
            if (callback)
                callback->Error(2, 12, 0, line.c_str());
    }
    engineServices().logMessage(text, severity ? severity : "INFO");
    if (type == -2)
        quit();
}

} // namespace viz
