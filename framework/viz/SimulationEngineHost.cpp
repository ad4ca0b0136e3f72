// What the engine offers the host and the components: simulation parameters, callback lists,
// targets, selection counting and release, the "simExec" handlers and the Ostrel server start.
#include "framework/viz/SimulationEngine.h"

#include "framework/component/EnvironmentVariables.h"
#include "framework/component/StringUtils.h"
#include "framework/viz/ExportedVirtualSubsystem.h"
#include "framework/viz/SimulationEngineTrace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace viz {

using engine_trace::kFile;
using engine_trace::yesNo;

namespace {

void copyText(char (&field)[1024], const std::string& text) {
    std::memset(field, 0, sizeof(field));
    std::strncpy(field, text.c_str(), sizeof(field) - 1);
}

} // namespace

void SimulationEngine::AddCallbackObject(vuruvi::DoviSimulationCallback* callback, const char* enable) {
    ENGINE_TRACE("AddCallbackObject(callbackObj=%p, simCallbackEnableFlags=%p)", static_cast<void*>(callback),
                 static_cast<const void*>(enable));
    if (!callback)
        return;
    auto on = [enable](int i) { return !enable || enable[i] == 1; };
    std::lock_guard<std::mutex> lock(callbackLock_);
    simulationCallbacks_.push_back({callback, on(0), on(1), on(2)});
}

void SimulationEngine::AddErrorCallbackObject(vuruvi::DoviErrorCallback* callback) {
    ENGINE_TRACE("AddErrorCallbackObject(errorCallbackObj=%p)", static_cast<void*>(callback));
    if (!callback)
        return;
    std::lock_guard<std::mutex> lock(errorCallbackLock_);
    errorCallbacks_.push_back(callback);
}

void SimulationEngine::RemoveCallbackObject(vuruvi::DoviSimulationCallback* callback) {
    ENGINE_TRACE("RemoveCallbackObject(callbackObj=%p)", static_cast<void*>(callback));
    if (!callback)
        return;
    std::lock_guard<std::mutex> lock(callbackLock_);
    auto& list = simulationCallbacks_;
    list.erase(std::remove_if(list.begin(), list.end(), [&](auto& e) { return e.callback == callback; }), list.end());
}

std::vector<SimulationEngine::SimulationCallbackEntry> SimulationEngine::copySimulationCallbacks() {
    std::lock_guard<std::mutex> lock(callbackLock_);
    return simulationCallbacks_;
}

vuruvi::DoviReturn_t SimulationEngine::GetTargetInfos(uint32_t start, uint32_t desired, vuruvi::DoviTargetInfo_t* infos,
                                                      uint32_t* actual) {
    ENGINE_TRACE("GetTargetInfos(desiredNumberOfTargetInfos=%u)", desired);
    if (!infos || !actual)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    uint32_t position = 0;
    uint32_t copied = 0;
    std::lock_guard<std::mutex> lock(targetTablesLock_);
    for (auto& record : targetRecords_) {
        if (copied >= desired)
            break;
        if (position++ < start)
            continue;
        ENGINE_TRACE("GetTargetInfos(%p): instanceName='%s', id=%u, targetName='%s', executesSoftware=%s, "
                     "componentType='%s'",
                     static_cast<void*>(record.get()), record->instanceName, record->id, record->targetName,
                     record->executesSoftware ? "yes" : "no", record->componentType);
        vuruvi::DoviTargetInfo_t& copy = infos[copied++];
        std::memcpy(&copy, record.get(), sizeof(copy));
        if (singleEvs_) {
            const char* dot = std::strchr(record->instanceName, '.');
            if (dot)
                copyText(copy.instanceName, dot + 1);
        }
    }
    *actual = copied;
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::Dovi* SimulationEngine::GetTarget(uint32_t id) {
    ENGINE_TRACE("GetTarget(id=%u)", id);
    vuruvi::CAInterface* found = nullptr;
    {
        std::lock_guard<std::mutex> lock(targetTablesLock_);
        auto name = targetIndex_.find(id);
        if (name == targetIndex_.end())
            return nullptr;
        auto target = targetTable_.find(name->second);
        if (target == targetTable_.end() || !target->second)
            return nullptr;
        found = target->second;
    }
    return static_cast<vuruvi::Dovi*>(found->ObtainInterface(vuruvi::Dovi::IFNAME(), 0, nullptr));
}

vuruvi::DoviReturn_t SimulationEngine::GetSimulationInfos(uint32_t start, uint32_t desired,
                                                          vuruvi::DoviSimulationInfo_t* infos, uint32_t* actual) {
    ENGINE_TRACE("GetSimulationInfos()");
    if (!infos || !actual || desired == 0)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    if (start != 0) {
        *actual = 0;
        return vuruvi::DOVI_STATUS_OK;
    }
    infos[0].id = 0;
    copyText(infos[0].name, name_);
    copyText(infos[0].description, name_);
    *actual = 1;
    return vuruvi::DOVI_STATUS_OK;
}

bool SimulationEngine::SelectSimulation(uint32_t id, vuruvi::DoviErrorCallback* errorCallback,
                                        vuruvi::DoviSimulationCallback* simulationCallback, const char* enable) {
    ENGINE_TRACE("SelectSimulation(simulationId=%u)", id);
    if (id != 0)
        return false;
    if (simulationCallback)
        AddCallbackObject(simulationCallback, enable);
    if (errorCallback)
        AddErrorCallbackObject(errorCallback);
    std::lock_guard<std::mutex> lock(selectionLock_);
    ++selectionCount_;
    return true;
}

uint32_t SimulationEngine::selectionCount() const {
    std::lock_guard<std::mutex> lock(selectionLock_);
    return selectionCount_;
}

void SimulationEngine::releaseSimulation(bool shutdown) {
    ENGINE_TRACE("Release(shutdown=%s)", yesNo(shutdown));
    uint32_t remaining;
    {
        std::lock_guard<std::mutex> lock(selectionLock_);
        if (selectionCount_ > 0)
            --selectionCount_;
        remaining = selectionCount_;
    }
    if (shutdown || (remaining == 0 && shutdownRequested_))
        quit();
}

void SimulationEngine::releaseBroker() {
    ENGINE_TRACE("Release()");
    {
        std::lock_guard<std::mutex> lock(callbackLock_);
        simulationCallbacks_.clear();
    }
    {
        std::lock_guard<std::mutex> lock(errorCallbackLock_);
        errorCallbacks_.clear();
    }
    std::lock_guard<std::mutex> lock(selectionLock_);
    selectionCount_ = 0;
}

void SimulationEngine::simExecPortStop() {
    ENGINE_TRACE("simExecPortStop()");
    stopAllAtDebug();
}

void SimulationEngine::simExecPortStopAndFatalError(const std::string& text) {
    ENGINE_TRACE("simExecPortStop()");
    stopAllAtDebug();
    getGlobalReportHandler()->report_fatal(name_.c_str(), kFile, __LINE__, "%s", text.c_str());
}

void SimulationEngine::simExecPortSimShutdown() {
    ENGINE_TRACE("simExecPortSimShutdown()");
    std::vector<SimulationCallbackEntry> callbacks = copySimulationCallbacks();
    shutdownRequested_ = true;
    if (callbacks.empty()) {
        if (!exitRequested_)
            quit();
        return;
    }
    // The host hears of the end once, whether a component asked for it or the run ended; it
    // decides when to release the simulation.
    if (shutdownNotified_.exchange(true))
        return;
    for (auto& entry : callbacks)
        if (entry.shutdown)
            entry.callback->simShutdown();
}

void SimulationEngine::simExecPortSimMessage(const char* text) {
    ENGINE_TRACE("simExecPortSimMessage()");
    const std::string message = text ? text : "";
    std::vector<SimulationCallbackEntry> callbacks = copySimulationCallbacks();
    if (!callbacks.empty()) {
        for (auto& entry : callbacks)
            if (entry.message)
                entry.callback->simMessage(message.c_str());
    } else if (doviExec_.callbackMessage.isBound()) {
        doviExec_.callbackMessage(message);
    } else {
        std::printf("\n%s\n", message.c_str());
        std::fflush(stdout);
    }
}

void SimulationEngine::simExecPortSimKilled() {
    ENGINE_TRACE("simExecPortSimKilled()");
    std::vector<SimulationCallbackEntry> callbacks;
    {
        std::lock_guard<std::mutex> lock(callbackLock_);
        callbacks.swap(simulationCallbacks_);
    }
    for (auto& entry : callbacks)
        if (entry.killed)
            entry.callback->simKilled();
    if (!exitRequested_)
        quit();
}

vuruvi::CAInterface* SimulationEngine::simExecPortGetGlobalInterface() { return &context_.interfaceRegistry(); }

void SimulationEngine::startOstrelServerIfAsked() {
    std::string value;
    bool start = false;
    if (QZEnvironmentVariables::try_get_env("OSTREL_START_SERVER", value))
        start = zt::parseBool(value);
    else if (QZEnvironmentVariables::try_get_env("OSTREL_ALLOW_REMOTE_CONNECTION", value))
        start = zt::parseBool(value);
    if (start)
        startOstrelServer("");
}

void SimulationEngine::startOstrelServer(const std::string& specification) {
    ENGINE_TRACE("startOstrelServer(%s)", specification.c_str());
    viz_report_handler_if* reports = getGlobalReportHandler();
    bool print = false;
    std::string printValue;
    if (QZEnvironmentVariables::try_get_env("OSTREL_PRINT_PORT_NUMBER", printValue))
        print = std::strtoull(printValue.c_str(), nullptr, 0) != 0;

    EngineServices::ServerResult result =
        engineServices().startOstrelTcpServer(specification, ostrelFirstPort_, ostrelLastPort_);
    if (result.code == kOstrelServerAlreadyRunning) {
        if (print) {
            EngineServices::ServerResult running = engineServices().ostrelTcpServerPort();
            if (running.code != 0) {
                reports->report_error("Ostrel tcpServer_getPort() failed", kFile, __LINE__, "%s",
                                      running.description.c_str());
                print = false;
            } else {
                ostrelPort_ = static_cast<uint16_t>(running.port);
            }
        }
    } else if (result.code == kOstrelHelpMessage) {
        reports->report_error("TCP server not started because \"help\" was specified", kFile, __LINE__, "\n\n%s",
                              result.description.c_str());
        std::exit(1);
    } else if (result.code != 0) {
        reports->report_error("Starting Ostrel TCP server failed", kFile, __LINE__, "%s", result.description.c_str());
        return;
    } else {
        ostrelPort_ = static_cast<uint16_t>(result.port);
    }
    if (print) {
        std::fflush(stdout);
        std::printf("Ostrel server started listening to port %d\n", ostrelPort_);
        std::fflush(stdout);
    }
    debugEnabled_ = !initialized_;
}

} // namespace viz
