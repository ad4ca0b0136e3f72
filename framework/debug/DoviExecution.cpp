#include "framework/debug/DoviBase.h"

#include "framework/debug/Runnable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace zt {

namespace {

// Copies a value into a caller's buffer of maxLength characters; BufferSize when it had to be cut.
vuruvi::DoviReturn_t answerText(const std::string& value, uint32_t maxLength, char* response,
                                vuruvi::DoviReturn_t whole) {
    if (value.size() < maxLength) {
        std::memcpy(response, value.c_str(), value.size() + 1);
        return whole;
    }
    if (maxLength > 0) {
        std::memcpy(response, value.data(), maxLength - 1);
        response[maxLength - 1] = '\0';
    }
    return vuruvi::DOVI_STATUS_BufferSize;
}

void copyName(char* field, size_t size, const std::string& text) {
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

} // namespace

// --- Callbacks ---

vuruvi::DoviReturn_t DoviBase::DoviXfaceAddCallback(vuruvi::DoviCallbackObj* callback, const char* enable) {
    return callbacks_->add(callback, enable);
}

vuruvi::DoviReturn_t DoviBase::DoviXfaceRemoveCallback(vuruvi::DoviCallbackObj* callback) {
    return callbacks_->remove(callback);
}

void DoviBase::signalRunning() { callbacks_->modeChange(vuruvi::DOVI_EXECMODE_Run, 0); }

void DoviBase::signalStopped() {
    // A step started by this adaptor ends when the simulation stops.
    clearStepBreakpoint();
    callbacks_->modeChange(vuruvi::DOVI_EXECMODE_Stop, 0);
}

void DoviBase::signalKillInterface() { callbacks_->killInterface(); }

void DoviBase::emitDoString(const std::string& text) {
    if (callbacks_->anyEnabled(vuruvi::DOVI_CB_String))
        callbacks_->doString(text.c_str());
}

void DoviBase::signalResetDone(uint32_t) { callbacks_->modeChange(vuruvi::DOVI_EXECMODE_RunUnconditionally, 0); }

void DoviBase::signalModeChange(uint32_t mode, uint32_t breakpoint) { callbacks_->modeChange(mode, breakpoint); }

void DoviBase::requestSimShutdown() {
    if (sim_.simShutdown.isBound())
        sim_.simShutdown();
}

void DoviBase::requestSimulationStop() {
    if (sim_.stop.isBound())
        sim_.stop();
}

int32_t DoviBase::refreshIfStopped(uint32_t reason) {
    if (refreshDepth_ > 0)
        return 1;
    ++refreshDepth_;
    uint32_t mode = 0;
    if (DoviExecGetMode(&mode) == vuruvi::DOVI_STATUS_OK && mode == vuruvi::DOVI_EXECMODE_Stop)
        callbacks_->refresh(reason);
    --refreshDepth_;
    return 0;
}

void DoviBase::signalBreakpointHit(uint32_t breakpoint) {
    if (breakpoint != kNoBreakpoint && breakpoint == stepBreakpoint_) {
        clearStepBreakpoint();
        return;
    }
    callbacks_->modeChange(vuruvi::DOVI_EXECMODE_Bpt, breakpoint);
}

void DoviBase::clearStepBreakpoint() {
    stepByInstructionCount_ = false;
    if (stepBreakpoint_ == kNoBreakpoint)
        return;
    const uint32_t id = stepBreakpoint_;
    stepBreakpoint_ = kNoBreakpoint;
    programBreakpoints_.erase(std::remove_if(programBreakpoints_.begin(), programBreakpoints_.end(),
                                             [&](const DoviBreakpoint& b) { return b.id == id; }),
                              programBreakpoints_.end());
}

// --- Modes and levels ---

vuruvi::DoviReturn_t DoviBase::DoviExecGetModes(uint32_t start, uint32_t desired, uint32_t* actual,
                                                vuruvi::DoviExecMode_t* modes) {
    if (!actual || !modes)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    *actual = 0;
    for (uint32_t i = start; *actual < desired && i < execModes_.size(); ++i, ++*actual) {
        modes[*actual].number = i;
        copyName(modes[*actual].name, sizeof(modes[*actual].name), execModes_[i]);
    }
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t DoviBase::DoviExecGetResetLevels(uint32_t start, uint32_t desired, uint32_t* actual,
                                                      vuruvi::DoviResetLevel_t* levels) {
    if (!actual || !levels)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    *actual = 0;
    for (uint32_t i = start; *actual < desired && i < resetLevels_.size(); ++i, ++*actual) {
        levels[*actual].number = i;
        copyName(levels[*actual].name, sizeof(levels[*actual].name), resetLevels_[i]);
    }
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t DoviBase::DoviExecSetMode(uint32_t mode) {
    if (mode == vuruvi::DOVI_EXECMODE_Stop)
        return DoviExecStop();
    if (mode == vuruvi::DOVI_EXECMODE_Run)
        return DoviExecContinue();
    return vuruvi::DOVI_STATUS_ArgNotSupported;
}

vuruvi::DoviReturn_t DoviBase::DoviExecGetMode(uint32_t* mode) {
    if (!mode)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    if (!exec_.getExecMode.isBound())
        return vuruvi::DOVI_STATUS_CmdNotSupported;
    *mode = exec_.getExecMode();
    return vuruvi::DOVI_STATUS_OK;
}

// Run, stop, reset and step reach the engine only when it is there to answer.
vuruvi::DoviReturn_t DoviBase::DoviExecContinue() {
    if (isRunning())
        return vuruvi::DOVI_STATUS_TargetBusy;
    if (!exec_.run.isBound())
        return vuruvi::DOVI_STATUS_CmdNotSupported;
    return exec_.run();
}

vuruvi::DoviReturn_t DoviBase::DoviExecStop() {
    if (!exec_.stop.isBound())
        return vuruvi::DOVI_STATUS_CmdNotSupported;
    return exec_.stop();
}

vuruvi::DoviReturn_t DoviBase::DoviExecReset(uint32_t level) {
    if (level >= features_.nrResetLevels)
        return vuruvi::DOVI_STATUS_ArgNotSupported;
    if (!exec_.reset.isBound())
        return vuruvi::DOVI_STATUS_CmdNotSupported;
    vuruvi::DoviReturn_t status = exec_.reset(level);
    if (status != vuruvi::DOVI_STATUS_OK)
        return status;
    forEachBreakpoint([&](DoviBreakpoint& breakpoint) {
        if (breakpoint.request.type == vuruvi::DOVI_BPT_MEMORY || breakpoint.request.type == vuruvi::DOVI_BPT_REGISTER)
            breakpoint.currentValue = currentValue(breakpoint);
    });
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t DoviBase::DoviExecSingleStep(uint32_t count, bool stepCycle, bool stepOver) {
    if (user_.DoviExecSingleStep.isBound())
        return user_.DoviExecSingleStep(count, stepCycle, stepOver);
    if (stepOver)
        return vuruvi::DOVI_STATUS_ArgNotSupported;
    if (isRunning())
        return vuruvi::DOVI_STATUS_TargetBusy;
    if (stepCycle) {
        if (!exec_.stepCycle.isBound())
            return vuruvi::DOVI_STATUS_CmdNotSupported;
        return exec_.stepCycle(count);
    }
    if (count >= 2)
        return vuruvi::DOVI_STATUS_ArgNotSupported;
    if (stepBreakpoint_ != kNoBreakpoint || stepByInstructionCount_)
        return vuruvi::DOVI_STATUS_TargetBusy;
    if (!exec_.run.isBound())
        return vuruvi::DOVI_STATUS_CmdNotSupported;
    if (dovi_.GetInstructionCount.isBound()) {
        vuruvi::DoviReturn_t status = dovi_.GetInstructionCount(&stepInstructionCount_);
        if (status != vuruvi::DOVI_STATUS_OK)
            return status;
        stepByInstructionCount_ = true;
        if (exec_.run() == vuruvi::DOVI_STATUS_OK)
            return vuruvi::DOVI_STATUS_OK;
        stepByInstructionCount_ = false;
    }
    DoviBreakpoint step;
    step.request.type = vuruvi::DOVI_BPT_INST_STEP;
    step.request.address.location.addr = DoviGetPC();
    step.request.enabled = 1;
    step.request.useFormalCondition = true;
    step.request.temporary = 1;
    step.id = nextBreakpointId();
    programBreakpoints_.push_back(step);
    stepBreakpoint_ = step.id;
    vuruvi::DoviReturn_t status = exec_.run();
    if (status != vuruvi::DOVI_STATUS_OK)
        clearStepBreakpoint();
    return status;
}

// --- Counts and disassembler ---

vuruvi::DoviReturn_t DoviBase::DoviGetInstructionCount(uint64_t* count) {
    if (user_.DoviGetInstructionCount.isBound())
        return user_.DoviGetInstructionCount(count);
    if (dovi_.GetInstructionCount.isBound())
        return dovi_.GetInstructionCount(count);
    return vuruvi::DOVI_STATUS_CmdNotSupported;
}

vuruvi::DoviReturn_t DoviBase::DoviGetCycleCount(uint64_t* count, bool systemCycles) {
    if (user_.DoviGetCycleCount.isBound())
        return user_.DoviGetCycleCount(count, systemCycles);
    if (dovi_.GetCycleCount.isBound())
        return dovi_.GetCycleCount(count, systemCycles);
    return vuruvi::DOVI_STATUS_CmdNotSupported;
}

vuruvi::DoviDisassembler* DoviBase::DoviGetDisassembler() {
    return user_.DoviGetDisassembler.isBound() ? user_.DoviGetDisassembler() : nullptr;
}

// --- Applications ---

vuruvi::DoviReturn_t DoviBase::DoviExecLoadApplication(const char* fileName, bool loadDataOnly, bool verbose,
                                                       const char* parameters) {
    return runProxied([&] { return loadApplicationInSimThread(fileName, loadDataOnly, verbose, parameters); });
}

vuruvi::DoviReturn_t DoviBase::loadApplicationInSimThread(const char* fileName, bool loadDataOnly, bool,
                                                          const char* parameters) {
    if (!fileName)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    if (!loadDataOnly || parameters)
        return vuruvi::DOVI_STATUS_ArgNotSupported;
    if (isRunning())
        return vuruvi::DOVI_STATUS_TargetBusy;
    if (!dovi_.LoadApplicationFile.isBound())
        return vuruvi::DOVI_STATUS_CmdNotSupported;
    dovi_.LoadApplicationFile(fileName);
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t DoviBase::DoviExecGetLoadedApplications(uint32_t start, uint32_t desired, uint32_t* returned,
                                                             char* fileNames, uint32_t fileNamesLength,
                                                             char* parameters, uint32_t parametersLength) {
    if (!returned || !fileNames || !parameters || fileNamesLength == 0 || parametersLength == 0)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    *returned = 0;
    if (desired == 0)
        return vuruvi::DOVI_STATUS_OK;
    if (isRunning())
        return vuruvi::DOVI_STATUS_TargetBusy;
    if (!dovi_.GetApplicationsAndCommandLineParams.isBound())
        return vuruvi::DOVI_STATUS_OK;
    std::map<std::string, std::string> applications;
    dovi_.GetApplicationsAndCommandLineParams(applications);
    if (applications.size() <= start)
        return vuruvi::DOVI_STATUS_OK;
    uint32_t index = 0;
    for (auto it = applications.begin(); it != applications.end() && index < desired; ++it, ++index) {
        if (index < start)
            continue;
        copyName(fileNames, fileNamesLength, it->first);
        copyName(parameters, parametersLength, it->second);
        ++*returned;
    }
    return vuruvi::DOVI_STATUS_OK;
}

// --- Bypass ---

bool DoviBase::matchBypassCommand(uint32_t length, const char* command, const char* prefix, const char** argument) {
    if (length == 0 || !command || !prefix)
        return false;
    size_t prefixLength = std::strlen(prefix);
    if (prefixLength >= length || std::strncmp(command, prefix, prefixLength) != 0)
        return false;
    if (argument) {
        *argument = command + prefixLength;
        return true;
    }
    return std::strcmp(command, prefix) == 0;
}

vuruvi::DoviReturn_t DoviBase::DoviXfaceBypass(uint32_t length, const char* command, uint32_t maxResponse,
                                               char* response) {
    if (command && length >= 9 && std::strncmp(command, "LoadApp:", 8) == 0)
        return runProxied([&] { return handleBypass(length, command, maxResponse, response); });
    return handleBypass(length, command, maxResponse, response);
}

vuruvi::DoviReturn_t DoviBase::handleBypass(uint32_t length, const char* command, uint32_t maxResponse,
                                            char* response) {
    if (!command || length == 0)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    // Only the stated length is read: a host's command need not be terminated.
    const std::string text(command, strnlen(command, length));
    command = text.c_str();
    const char* argument = nullptr;
    if (matchBypassCommand(length, command, "LoadApp:", &argument))
        return loadApplicationInSimThread(argument, true, false, nullptr);
    if (matchBypassCommand(length, command, "GetProperty:", &argument)) {
        if (!dovi_.GetProperty.isBound())
            return vuruvi::DOVI_STATUS_GeneralError;
        if (!response)
            return vuruvi::DOVI_STATUS_IllegalArgument;
        std::string value;
        vuruvi::DoviReturn_t status = dovi_.GetProperty(argument, value);
        return answerText(value, maxResponse, response, status);
    }
    if (matchBypassCommand(length, command, "getSystemProperty:", &argument)) {
        if (!exec_.getSystemProperty.isBound())
            return vuruvi::DOVI_STATUS_GeneralError;
        if (!response)
            return vuruvi::DOVI_STATUS_IllegalArgument;
        std::string value = exec_.getSystemProperty(argument);
        return answerText(value, maxResponse, response, vuruvi::DOVI_STATUS_OK);
    }
    if (length >= 16 && std::strncmp(command, "GetProfiledRegs", 15) == 0) {
        if (!response)
            return vuruvi::DOVI_STATUS_IllegalArgument;
        if (maxResponse < 4 * registers_.size() + 4)
            return vuruvi::DOVI_STATUS_BufferSize;
        std::memset(response, 0, 4);
        return vuruvi::DOVI_STATUS_OK;
    }
    if (matchBypassCommand(length, command, "GetDWARFIndexForRegNumber:", &argument)) {
        if (!response)
            return vuruvi::DOVI_STATUS_IllegalArgument;
        uint32_t id = static_cast<uint32_t>(std::strtoul(argument, nullptr, 0));
        auto list = compounds_.find(id);
        if (list == compounds_.end())
            return vuruvi::DOVI_STATUS_ArgNotSupported;
        if (maxResponse < 5)
            return vuruvi::DOVI_STATUS_BufferSize;
        int32_t dwarf = registers_[list->second.front()].info.dwarfIndex;
        for (int i = 0; i < 4; ++i)
            response[i] = static_cast<char>((static_cast<uint32_t>(dwarf) >> (8 * i)) & 0xFF);
        response[4] = '\0';
        return vuruvi::DOVI_STATUS_OK;
    }
    return vuruvi::DOVI_STATUS_UnknownCommand;
}

} // namespace zt
