// The start of simulation after the initial reset, and the limits that end a run.
#include "framework/viz/SimulationEngine.h"

#include "framework/viz/ExportedVirtualSubsystem.h"

#include "framework/component/EnvironmentVariables.h"
#include "framework/component/OSServices.h"
#include "framework/component/StringUtils.h"
#include "framework/viz/DoviUtils.h"
#include "framework/viz/SimulationEngineTrace.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace viz {

using engine_trace::kFile;
using engine_trace::yesNo;

namespace {

uint64_t wallMicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

uint64_t cpuMicroseconds() {
    zt::ProcessTimes times;
    zt::getProcessTimes(times);
    return times.userMicroseconds + times.kernelMicroseconds;
}

const char kNoCycleTarget[] =
    "Warning: --cycle-limit: target not found.\n         simulation will run with unlimited cycles.\n";

} // namespace

// The two kinds of start request differ only in their texts and the operation they apply.
struct SimulationEngine::StartRequestTexts {
    const char* id;
    const char* noCore;
    const char* multipleCores;
    const char* failed;
    bool suggest;
    bool (*apply)(DoviUtils&, const StartRequest&);
};

void SimulationEngine::applyStartRequests(const std::vector<StartRequest>& requests, const StartRequestTexts& texts) {
    viz_report_handler_if* reports = getGlobalReportHandler();
    for (const StartRequest& request : requests) {
        std::string instance = request.instance;
        if (instance.empty()) {
            const uint32_t cores = countSoftwareTargets();
            if (cores != 1) {
                reports->report_warning(texts.id, kFile, __LINE__, "%s", cores == 0 ? texts.noCore : texts.multipleCores);
                continue;
            }
            for (auto& record : targetRecords_)
                if (record->executesSoftware)
                    instance = record->instanceName;
        }
        const std::string quoted = zt::escapeCString(instance);
        auto target = targetTable_.find(instance);
        if (target == targetTable_.end()) {
            std::string suggestion;
            for (auto& record : targetRecords_)
                if (record->executesSoftware && suggestion.empty())
                    suggestion = record->instanceName;
            if (texts.suggest)
                reports->report_warning(texts.id, kFile, __LINE__, "target instance %s not found, did you mean %s?",
                                        quoted.c_str(), zt::escapeCString(suggestion).c_str());
            else
                reports->report_warning(texts.id, kFile, __LINE__, "target instance %s not found", quoted.c_str());
            continue;
        }
        DoviUtils utils(target->second);
        if (!texts.apply(utils, request))
            reports->report_warning(texts.id, kFile, __LINE__,
                                    texts.failed,
                                    static_cast<unsigned long long>(request.address), quoted.c_str(),
                                    utils.getError().c_str());
    }
}

void SimulationEngine::startOfSimulation() {
    phase(INITIAL_RESET_LEAVE);
    phase(START_OF_SIMULATION);
    for (ExportedVirtualSubsystem* subsystem : std::vector<ExportedVirtualSubsystem*>(subsystemOrder_))
        subsystem->loadPendingApplicationsAndData();
    restoreCheckpoint();
    applyStartRequests(breakpointRequests_,
                       {"breakpoint error", "platform has no core to set breakpoint",
                        "platform has multiple cores, to set a breakpoint into a specific core instance use option "
                        "'-b INST=ADDRESS'",
                        "failed to set breakpoint at %#llx on target instance %s: %s", true,
                        [](DoviUtils& u, const StartRequest& r) { return u.bptSet(r.address, r.condThreadID, r.threadID); }});
    applyStartRequests(startPCRequests_,
                       {"set start PC error", "platform has no core to set PC",
                        "platform has multiple cores, to set PC for a specific core instance, use option "
                        "'--start INST=ADDRESS'",
                        "failed to set PC at %#llx on target instance %s: %s", false, [](DoviUtils& u, const StartRequest& r) { return u.setPC(r.address); }});
    ENGINE_TRACE("startDebug(): m_debugEnabled=%s", yesNo(debugEnabled_));
    {
        CriticalSectionLock lock(engineLock_);
        resetComplete_ = true;
    }
    if (!proxyingEnabled_)
        processDebug(false);
    if (doviServerEnabled_)
        getGlobalReportHandler()->report_info(name_.c_str(), kFile, __LINE__, "%s",
                                              "Dovi Debug Server started for Vyx Models...");
    if (!QZEnvironmentVariables::is_env_present("VYX_VALIDATION_DSO_SINGLE_THREADED"))
        startLimitThread();
    ENGINE_TRACE("initStatistics(): m_statEnabled=%s", yesNo(statEnabled_));
    if (statEnabled_ && !instantiationFailed_) {
        statStartWallUs_ = wallMicroseconds();
        statStartCpuUs_ = cpuMicroseconds();
        zt::ProcessTimes times;
        zt::getProcessTimes(times);
        statStartUserUs_ = times.userMicroseconds;
        statStartKernelUs_ = times.kernelMicroseconds;
        statStartSeconds_ = scheduler_ ? scheduler_->getCurrentTime() : 0.0;
        performanceIndexEnabled_ = !subsystemOrder_.empty();
        engineServices().startHostInstructionCount();
    }
    // A quit during the start (a failed restore) has stopped the kernel: nothing runs.
    if (exitRequested_)
        return;
    if (debugEnabled_ && !runSimulation_) {
        // The host runs the simulation; without a core nothing counts its cycles, which the
        // cycle-limited run below would have said.
        if (cycleLimit_ != 0 && countSoftwareTargets() == 0)
            std::fputs(kNoCycleTarget, stderr);
        return;
    }
    if (cycleLimit_ != 0)
        runWithCycleLimit();
    else
        doviExecPortRun();
    if (validation_) {
        std::fputs("Simulation is started\n", stdout);
        std::fflush(stdout);
    }
}

void SimulationEngine::runWithCycleLimit() {
    vuruvi::Dovi* dovi = nullptr;
    for (auto& record : targetRecords_) {
        if (!record->executesSoftware)
            continue;
        auto target = targetTable_.find(record->instanceName);
        if (target != targetTable_.end() && target->second)
            dovi = static_cast<vuruvi::Dovi*>(target->second->ObtainInterface("vuruvi.Dovi2", 0, nullptr));
        break;
    }
    if (!dovi) {
        std::fputs(kNoCycleTarget, stderr);
        doviExecPortRun();
        return;
    }
    if (cycleLimit_ > 0xFFFFFFFFull) {
        const std::string command = "Zararad-Step64:" + std::to_string(cycleLimit_);
        vuruvi::DoviReturn_t status =
            dovi->DoviXfaceBypass(static_cast<uint32_t>(command.size()), command.c_str(), 0, nullptr);
        if (status != vuruvi::DOVI_STATUS_OK) {
            if (status == 2)
                std::fputs("Model does not support cyclelimit >= 2^32.\n", stderr);
            std::fputs("Fatal Error: DoviXfaceBypass(..) returned error.\n", stderr);
            std::fflush(stderr);
        }
        return;
    }
    if (dovi->DoviExecSingleStep(static_cast<uint32_t>(cycleLimit_), true, false) != vuruvi::DOVI_STATUS_OK) {
        std::fputs("Fatal Error: DoviExecSingleStep(..) returned error.\n", stderr);
        std::fflush(stderr);
    }
}

void SimulationEngine::startLimitThread() {
    if (limitThread_.joinable())
        return;
    ENGINE_TRACE("initCpuTimeLimits()");
    limitThread_ = std::thread([this] {
        setThreadName("QZ CPUTimeLimit");
        runThread();
    });
}

// The end of simulation asks the thread to finish; a thread that ended the simulation itself
// has nothing left to do, so joining never waits on a quit that waits on this thread.
void SimulationEngine::stopLimitThread() {
    limitEvent_.set();
    if (limitThread_.joinable() && limitThread_.get_id() != std::this_thread::get_id())
        limitThread_.join();
    else if (limitThread_.joinable())
        limitThread_.detach();
}

void SimulationEngine::runThread() {
    double cpuLeft = cpuTimeLimit_;
    double runLeft = runTimeLimit_;
    ENGINE_TRACE("runThread(): CPU time=%g, Run time=%g", cpuLeft, runLeft);
    const bool cpuSet = cpuLeft >= 0;
    const bool runSet = runLeft >= 0;
    if (!cpuSet && !runSet) {
        limitEvent_.wait();
        return;
    }
    const char* reason = nullptr;
    while (!reason) {
        auto millis = [](double seconds) { return static_cast<uint32_t>(seconds * 1000); };
        uint32_t wait = cpuSet && runSet ? std::min(millis(cpuLeft), millis(runLeft))
                                         : millis(cpuSet ? cpuLeft : runLeft);
        wait = std::max<uint32_t>(wait, 100);
        const uint64_t cpuBefore = cpuMicroseconds();
        const uint64_t wallBefore = wallMicroseconds();
        if (!limitEvent_.waitFor(wait))
            return;
        cpuLeft -= (cpuMicroseconds() - cpuBefore) / 1000000.0;
        runLeft -= (wallMicroseconds() - wallBefore) / 1000000.0;
        if (cpuSet && cpuLeft <= 0)
            reason = "CPU time has been exceeded.";
        else if (runSet && runLeft <= 0)
            reason = "Run time has been exceeded.";
    }
    getGlobalReportHandler()->report_info("Simulation is stopping. Reason", kFile, __LINE__, "%s", reason);
    quit();
}

double SimulationEngine::wallSecondsSinceStart() const {
    return statStartWallUs_ ? (wallMicroseconds() - statStartWallUs_) / 1e6 : 0.0;
}

double SimulationEngine::cpuSecondsSinceStart() const {
    return statStartWallUs_ ? (cpuMicroseconds() - statStartCpuUs_) / 1e6 : 0.0;
}

double SimulationEngine::performanceIndex() const {
    const double wall = wallSecondsSinceStart();
    // A run shorter than the clock's resolution has no rate.
    if (wall <= 0 || !scheduler_)
        return 0.0;
    return (scheduler_->getCurrentTime() - statStartSeconds_) / wall;
}

} // namespace viz
