#include "debug/logger/DoviLogger.h"

#include "debug/logger/DoviSubLoggers.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

namespace Dovi2Logger {

const char* const kCallIds[52] = {
    "DoviGetParameters", "DoviSetParameters", "DoviXfaceGetFeature", "DoviXfaceGetError", "DoviXfaceAddCallback",
    "DoviXfaceRemoveCallback", "DoviXfaceBypass", "DoviBptGetList", "DoviBptSet", "DoviBptClear", "DoviBptConfigure",
    "DoviExecGetModes", "DoviExecGetResetLevels", "DoviExecSetMode", "DoviExecGetMode", "DoviExecSingleStep",
    "DoviExecReset", "DoviExecContinue", "DoviExecStop", "DoviExecGetExeptions", "DoviExecAssertException",
    "DoviExecGetPipeStages", "DoviExecGetPipeStageFields", "DoviGetInstructionCount", "DoviGetCycleCount",
    "DoviRegGetGroups", "DoviRegGetMap", "DoviRegGetCompound", "DoviRegWrite", "DoviRegRead", "DoviGetPC",
    "DoviGetPC_bool", "DoviMemGetSpaces", "DoviMemGetBlocks", "DoviMemWrite", "DoviMemRead", "DoviMemGetOverlays",
    "DoviGetCacheInfo", "DoviCacheRead", "DoviCacheWrite", "DoviVirtualToPhysical", "DoviPhysicalToVirtual",
    "DoviGetDisassembler", "Dovi_ObtainInterface", "DoviExecGetLoadedApplication", "DoviGetParameterInfo",
    "DoviGetParameterValues", "Dovi_GetTargetInfo", "DoviBptRead", "DoviExecLoadApplication",
    "DoviExecUnloadApplication", "DoviGetCommitedPCs"};
const char* const kDisassemblerCallIds[12] = {
    "GetType", "GetModeCount", "GetModeNames", "GetCurrentMode", "GetDisassembly", "GetSourceReferenceForAddress",
    "GetAddressForSourceReference", "RecuieveModeName", "RecieveSourceReference", "RecieveDisassembly",
    "DOVIDISASSEMBLER_ObtainInterface", "GetInstructionType"};
const char* const kCallbackCallIds[13] = {"AppliOpen", "AppliInput", "AppliOutput", "AppliClose", "ModeChange",
                                          "Reset", "CycleTick", "KillInterface", "Bypass", "LookupSymbol",
                                          "DoString", "Refresh", "DOVICALLBACK_ObtainInterface"};

namespace {

// Every logged operation: its switch key and call element where they differ from its name
// (nullptr: the name), and its items in argument order, each {label, writer, count argument,
// actual-count argument, names}.
using W = ItemWriter;
struct OperationItems {
    const char* operation;
    const char* key;
    const char* element;
    std::vector<ItemSpec> items;
};
const OperationItems kOperationItems[] = {
    {"ObtainInterface", "Dovi_ObtainInterface", "Dovi.CAInterface.ObtainInterface",
     {{"ifName[in]"}, {"minRev[in]"}, {"actualRev[out]"}}},
    {"DoviXfaceGetFeatures", "DoviXfaceGetFeature", nullptr, {{"features[out]"}}},
    {"DoviXfaceGetError", nullptr, nullptr, {{"maxMessageLength[in]"}, {"actualMessageLength[out]"}, {"errorMessage[out]", W::Text, 0}}},
    {"DoviXfaceAddCallback", nullptr, nullptr, {{"callback[in]"}, {"enable[in]", W::CharList}}},
    {"DoviXfaceRemoveCallback", nullptr, nullptr, {{"callback[in]"}}},
    {"DoviXfaceBypass", nullptr, nullptr,
     {{"commandLength[in]"}, {"command[in]", W::Text, 0}, {"maxResponseLength[in]"}, {"response[out]", W::Text, 2}}},
    {"DoviGetTargetInfo", "Dovi_GetTargetInfo", nullptr, {{"targetInfo[out]"}}},
    {"DoviGetParameters", nullptr, nullptr, {{"startIndex"}, {"desiredNumOfParams"}, {"actualNumOfParams"}, {"params", W::List, 1, 2}}},
    {"DoviGetParameterInfo", nullptr, nullptr, {{"parameterName[in]"}, {"param[out]"}}},
    {"DoviGetParameterValues", nullptr, nullptr,
     {{"parameterCount[in]"}, {"actualNumOfParamsRead[out]"}, {"paramValuesOut[out]", W::List, 0, 1}}},
    {"DoviSetParameters", nullptr, nullptr, {{"parameterCount[in]"}, {"parameters", W::List, 0}, {"error"}}},
    {"DoviExecGetModes", nullptr, nullptr,
     {{"startModeIndex[in]"}, {"desiredNumOfModes[in]"}, {"actualNumOfModes[out]"}, {"execModes[out]", W::List, 1, 2}}},
    {"DoviExecGetResetLevels", nullptr, nullptr,
     {{"startResetLevelIndex[in]"},
      {"desiredNumOfResetLevels[in]"},
      {"actualNumOfResetLevels[out]"},
      {"resetLevels[out]", W::List, 1, 2}}},
    {"DoviExecSetMode", nullptr, nullptr, {{"execMode[in]", W::Enum, -1, -1, &Enums::execModes}}},
    {"DoviExecGetMode", nullptr, nullptr, {{"execMode[out]", W::Enum, -1, -1, &Enums::execModes}}},
    {"DoviExecSingleStep", nullptr, nullptr, {{"instructionCount[in]"}, {"stepCycle[in]", W::UInt}, {"stepOver[in]", W::UInt}}},
    {"DoviExecReset", nullptr, nullptr, {{"resetLevel0[in]"}}},
    {"DoviExecContinue", nullptr, nullptr, {}},
    {"DoviExecStop", nullptr, nullptr, {}},
    {"DoviExecGetExceptions", "DoviExecGetExeptions", nullptr,
     {{"startExceptionIndex[in]"},
      {"desiredNumOfExceptions[in]"},
      {"actualNumOfExceptions[out]"},
      {"exceptions[out]", W::List, 1, 2}}},
    {"DoviExecAssertException", nullptr, nullptr, {{"exception[in]"}, {"action[in]", W::Enum, -1, -1, &Enums::exceptionActions}}},
    {"DoviExecGetPipeStages", nullptr, nullptr,
     {{"startPipeStageIndex[in]"},
      {"desiredNumOfPipeStages[in]"},
      {"actualNumOfPipeStages[out]"},
      {"pipeStages[out]", W::List, 1, 2}}},
    {"DoviExecGetPipeStageFields", nullptr, nullptr,
     {{"startPipeStageFieldIndex[in]"},
      {"desiredNumOfPipeStageFields[in]"},
      {"actualNumOfPipeStageFields[out]"},
      {"pipeStageFields[out]", W::List, 1, 2}}},
    {"DoviExecLoadApplication", nullptr, nullptr, {{"filename[in]"}, {"loadData[in]"}, {"verbose[in]"}, {"parameters[in]"}}},
    {"DoviExecUnloadApplication", nullptr, nullptr, {{"filename[in]"}}},
    {"DoviExecGetLoadedApplications", "DoviExecGetLoadedApplication", nullptr,
     {{"startIndex[in]"},
      {"desiredNumberOfApplications[in]"},
      {"actualNumberOfApplicatiosReturneWriteut[out]"},
      {"filenamesOut[out]", W::Text, 4},
      {"filenameLength[in]"},
      {"parametersOut[out]", W::Text, 6},
      {"parametersLength[in]"}}},
    {"DoviGetInstructionCount", nullptr, nullptr, {{"instructionCount[out]"}}},
    {"DoviGetCycleCount", nullptr, nullptr, {{"cycleCount[out]"}, {"systemCycles[in]"}}},
    {"DoviRegGetGroups", nullptr, nullptr,
     {{"groupIndex[in]"}, {"desiredNumOfRegGroups[in]"}, {"actualNumOfRegGroups[out]"}, {"reg[out]", W::List, 1, 2}}},
    {"DoviRegGetMap", nullptr, nullptr,
     {{"groupID[in]"},
      {"startRegisterIndex[in]"},
      {"desiredNumOfRegisters[in]"},
      {"actualNumOfRegisters[out]"},
      {"reg[out]", W::List, 2, 3}}},
    {"DoviRegGetCompound", nullptr, nullptr,
     {{"reg[in]"},
      {"componentIndex[in]"},
      {"desiredNumOfComponents[in]"},
      {"actualNumOfcomponents[out]"},
      {"components[out]", W::List, 2, 3}}},
    {"DoviRegWrite", nullptr, nullptr,
     {{"regCount[in]"}, {"reg[in/out]", W::List, 0, 2}, {"numOfRegsWritten[out]"}, {"doSideEffects[in]", W::UInt}}},
    {"DoviRegRead", nullptr, nullptr,
     {{"regCount[in]"}, {"reg[in/out]", W::List, 0, 2}, {"numRegsRead[out]"}, {"doSideEffects[in]", W::UInt}}},
    // Both overloads: the one without arguments has no items.
    {"DoviGetPC", nullptr, nullptr, {{"is_virtual[out]"}}},
    {"DoviGetCommitedPCs", nullptr, "DoviCommitedPCs",
     {{"startIndex[in]"}, {"desiredCount[in]"}, {"actualCount[out]"}, {"pcs[out]", W::List, 1, 2}}},
    {"DoviMemGetSpaces", nullptr, nullptr,
     {{"startMemSpaceIndex[in]"},
      {"desiredNumOfMemSpaces[in]"},
      {"actualNumOfMemSpaces[out]"},
      {"memSpaces[out]", W::List, 1, 2}}},
    {"DoviMemGetBlocks", nullptr, nullptr,
     {{"memorySpace[in]"},
      {"memBlockIndex[in]"},
      {"desiredNumOfMemBlocks[in]"},
      {"actualNumOfMemBlocks[out]"},
      {"memBlocks[out]", W::List, 2, 3}}},
    // Data by units, not bytes: one byte per unit from the start of the buffer.
    {"DoviMemWrite", nullptr, nullptr,
     {{"startAddress[in]"},
      {"unitsToWrite[in]"},
      {"unitSizeInBytes[in]"},
      {"data[in]", W::List, 1},
      {"actualNumOfUnitsWritten[out]"},
      {"doSideEffects[in]", W::UInt}}},
    {"DoviMemRead", nullptr, nullptr,
     {{"startAddress[in]"},
      {"unitsToRead[in]"},
      {"unitSizeInBytes[in]"},
      {"data[out]", W::List, 1, 4},
      {"actualNumOfUnitsRead[out]"},
      {"doSideEffects[in]", W::UInt}}},
    {"DoviMemGetOverlays", nullptr, "DoviGetOverlays",
     {{"activeOverlayIndex[in]"},
      {"desiredNumOfActiveOverlays[in]"},
      {"actualNumOfActiveOverlays[out]"},
      {"overlays[out]", W::OverlayIds, 1, 2}}},
    {"DoviBptGetList", nullptr, nullptr,
     {{"startIndex[in]"}, {"desiredNumOfBpts[in]"}, {"actualNumOfBpts[out]"}, {"breakpoints[out]", W::List, 1, 2}}},
    {"DoviBptRead", nullptr, nullptr, {{"breakpointId[in]"}, {"requestOut[out]"}}},
    {"DoviBptSet", nullptr, nullptr, {{"request[in]"}, {"breakpoint[out]"}}},
    {"DoviBptClear", nullptr, nullptr, {{"breakpointId[in]"}}},
    {"DoviBptConfigure", nullptr, nullptr, {{"breakpointId[in]"}, {"configuration[in]", W::Enum, -1, -1, &Enums::bptConfigure}}},
    {"DoviGetCacheInfo", nullptr, nullptr, {{"memSpaceID[in]"}, {"cacheInfo[out]"}}},
    // The cache bytes never reach the log.
    {"DoviCacheRead", nullptr, nullptr,
     {{"addr[in]", W::Location},
      {"linesToRead[in]"},
      {"data[out]", W::CacheBytes, -1, 6},
      {"tags[out]", W::CacheBytes, -1, 6},
      {"is_dirty[out]", W::CacheLines, 1, 6},
      {"is_valid[out]", W::CacheLines, 1, 6},
      {"numLinesRead[out]"},
      {"doSideEffects[in]"}}},
    {"DoviCacheWrite", nullptr, nullptr,
     {{"addr[in]", W::Location},
      {"linesToWrite[in]"},
      {"data[in]", W::CacheBytes, -1, 6},
      {"tags[in]", W::CacheBytes, -1, 6},
      {"is_dirty[in]", W::CacheLines, 1, 6},
      {"is_valid[in]", W::CacheLines, 1, 6},
      {"numLinesWritten[out]"},
      {"doSideEffects[in]"}}},
    {"DoviGetDisassembler", nullptr, nullptr, {}},
    {"DoviVirtualToPhysical", nullptr, "Dovi.VirtualToPhysical", {{"vaddr[in]"}}},
    {"DoviPhysicalToVirtual", nullptr, "Dovi.PhysicalToVirtual", {{"paddr[in]"}}},
};

template <size_t N> int idOf(const char* const (&table)[N], const std::string& name) {
    for (size_t i = 0; i < N; ++i)
        if (name == table[i])
            return static_cast<int>(i);
    return -1;
}

// As atoi reads it, without its undefined overflow: out-of-range values saturate.
uint32_t toUnsigned(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    const long long clamped = std::max<long long>(INT32_MIN, std::min<long long>(INT32_MAX, value));
    return static_cast<uint32_t>(static_cast<int32_t>(clamped));
}

} // namespace

OperationRow DoviLogger::makeRow(const char* operation, const char* params, const char* args) {
    std::string key = operation;
    std::string element = operation;
    std::vector<ItemSpec> items;
    for (const OperationItems& row : kOperationItems)
        if (std::strcmp(operation, row.operation) == 0) {
            key = row.key ? row.key : operation;
            element = row.element ? row.element : operation;
            items = row.items;
        }
    // The two DoviGetPC overloads share an element and differ in their switch.
    if (key == "DoviGetPC" && std::strstr(params, "bool"))
        key = "DoviGetPC_bool";
    const int id = idOf(kCallIds, key);
    OperationRow row{element, static_cast<uint32_t>(id < 0 ? 0 : id), std::move(items)};
    // One item per argument: the DoviGetPC overload without arguments has none.
    size_t arguments = 0;
    bool inName = false;
    for (const char* p = args; *p; ++p) {
        const bool nameChar = *p != '(' && *p != ')' && *p != ' ' && *p != ',';
        arguments += nameChar && !inName;
        inName = nameChar;
    }
    row.items.resize(std::min(row.items.size(), arguments));
    return row;
}

DoviLogger::DoviLogger(vuruvi::Dovi* wrapped, std::string logName, std::string parameterFileName)
    : DoviLoggerForwarders(wrapped) {
    if (!wrapped)
        throw DoviLoggerException("Uninitialised Dovi object");
    std::fill(std::begin(callbackCallEnabled_), std::end(callbackCallEnabled_), true);
    std::fill(std::begin(disassemblerCallEnabled_), std::end(disassemblerCallEnabled_), true);
    std::fill(std::begin(callEnabled_), std::end(callEnabled_), true);
    readParameterFile(parameterFileName);
    generator_ = std::make_shared<Dovi2LoggerXmlGenRun>(std::move(logName));
    generator_->setNameMaps(&memSpaceNames_, &registerNames_);
    generator_->openLog();
}

DoviLogger::~DoviLogger() {
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        generator_->closeLog();
    }
    disassemblerLoggers_.clear();
    callbackLoggers_.clear();
    removedCallbackLoggers_.clear();
}

LoggerParameters parseLoggerParameters(std::istream& in) {
    LoggerParameters parameters;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '#')
            continue;
        if (const size_t at = line.find("fromCallNo="); at != std::string::npos) {
            parameters.fromCallNo = toUnsigned(line.substr(at + 11));
        } else if (const size_t to = line.find("toCallNo="); to != std::string::npos) {
            parameters.toCallNo = toUnsigned(line.substr(to + 9));
        } else if (line.empty() || line[0] == ' ') {
            continue;
        } else if (const int call = idOf(kCallIds, line); call >= 0) {
            parameters.callsOff.push_back(call);
        } else if (const int disassembler = idOf(kDisassemblerCallIds, line); disassembler >= 0) {
            parameters.disassemblerCallsOff.push_back(disassembler);
        } else if (const int callback = idOf(kCallbackCallIds, line); callback >= 0) {
            parameters.callbackCallsOff.push_back(callback);
        } else {
            parameters.invalidLines.push_back(line);
        }
    }
    return parameters;
}

void DoviLogger::readParameterFile(const std::string& fileName) {
    if (fileName.empty())
        return;
    std::ifstream file(fileName);
    if (!file) {
        std::cerr << "Unable to open parameter file \"" << fileName << "\"\n";
        return;
    }
    const LoggerParameters parameters = parseLoggerParameters(file);
    for (const std::string& line : parameters.invalidLines)
        std::cout << line << " does not represent a valid method identifier, unable to process the line.\n";
    for (const uint32_t id : parameters.callsOff)
        callEnabled_[id] = false;
    for (const uint32_t id : parameters.disassemblerCallsOff)
        disassemblerCallEnabled_[id] = false;
    for (const uint32_t id : parameters.callbackCallsOff)
        callbackCallEnabled_[id] = false;
    fromCallNo_ = parameters.fromCallNo;
    toCallNo_ = parameters.toCallNo;
}

bool DoviLogger::isInCallWindow() const {
    if (fromCallNo_ == toCallNo_)
        return true;
    if (fromCallNo_ > toCallNo_)
        return currentCallNo_ >= fromCallNo_;
    return currentCallNo_ >= fromCallNo_ && currentCallNo_ <= toCallNo_;
}

template <typename R, typename Forward>
R DoviLogger::logCall(const OperationRow& row, Forward&& forward, const ArgView* views, size_t count,
                      bool onlyWhenLogged) {
    uint32_t number = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // Decided before the call, so that a switched-off call takes no number.
        if (onlyWhenLogged && !(callEnabled_[row.id] && isInCallWindow())) {
            // The forward runs outside the lock.
            number = 0;
        } else {
            number = generator_->beginCall(row.element);
            currentCallNo_ = number;
            generator_->writeClosingTag(false, row.element);
        }
    }
    if (number == 0)
        return forward();
    R result = forward();
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const std::string name = generator_->resumeCall(number, row.element);
    if (callEnabled_[row.id] && isInCallWindow()) {
        writeItems(*generator_, row.items, views, count,
                   [this](uint32_t spaceId) { return cacheInfos_.count(spaceId) != 0; });
        writeResult(row.id, result);
    }
    generator_->writeTag(name, false, true);
    generator_->writeClosingTag(true, "");
    return result;
}

void DoviLogger::writeResult(uint32_t, vuruvi::DoviReturn_t result) { generator_->writeReturnCode("return", result); }
void DoviLogger::writeResult(uint32_t, uint64_t result) { generator_->writeHex("return", result, 16); }
// The target's disassembler, not the logger handed out in its place.
void DoviLogger::writeResult(uint32_t, vuruvi::DoviDisassembler* result) {
    vuruvi::DoviDisassembler* target = result;
    for (const auto& [disassembler, logger] : disassemblerLoggers_)
        if (logger.get() == result)
            target = disassembler;
    generator_->writePointer("return", reinterpret_cast<uint64_t>(target));
}
// The interface asked for is not written.
void DoviLogger::writeResult(uint32_t, vuruvi::CAInterface*) {}
void DoviLogger::writeResult(uint32_t, const vuruvi::DoviAddrComplete_t& result) {
    generator_->writeAddrComplete("return", result);
}

// Every operation of the table: its row once, a view of each argument, the logged forward.
#define DOVI_LOGGER_DEFINE(R, name, params, args, unsupported)                                              \
    R DoviLogger::name params {                                                                             \
        static const OperationRow row = makeRow(#name, #params, #args);                                     \
        const ArgView views[] = {ArgView(), DOVI_LOGGER_VIEWS args};                                        \
        return logCall<R>(row, [&] { return forward_##name args; }, views + 1, sizeof views / sizeof views[0] - 1, \
                          std::strcmp(#name, "DoviGetDisassembler") == 0);                                  \
    }
#define DOVI_LOGGER_VIEWS(...) DOVI_LOGGER_MAP(__VA_ARGS__)
// Up to eight arguments, each turned into its view.
#define DOVI_LOGGER_MAP(...) DOVI_LOGGER_PICK(_0, ##__VA_ARGS__, M8, M7, M6, M5, M4, M3, M2, M1, M0)(__VA_ARGS__)
#define DOVI_LOGGER_PICK(_0, _1, _2, _3, _4, _5, _6, _7, _8, NAME, ...) DOVI_LOGGER_##NAME
#define DOVI_LOGGER_M0()
#define DOVI_LOGGER_M1(a) viewOf(a)
#define DOVI_LOGGER_M2(a, ...) viewOf(a), DOVI_LOGGER_M1(__VA_ARGS__)
#define DOVI_LOGGER_M3(a, ...) viewOf(a), DOVI_LOGGER_M2(__VA_ARGS__)
#define DOVI_LOGGER_M4(a, ...) viewOf(a), DOVI_LOGGER_M3(__VA_ARGS__)
#define DOVI_LOGGER_M5(a, ...) viewOf(a), DOVI_LOGGER_M4(__VA_ARGS__)
#define DOVI_LOGGER_M6(a, ...) viewOf(a), DOVI_LOGGER_M5(__VA_ARGS__)
#define DOVI_LOGGER_M7(a, ...) viewOf(a), DOVI_LOGGER_M6(__VA_ARGS__)
#define DOVI_LOGGER_M8(a, ...) viewOf(a), DOVI_LOGGER_M7(__VA_ARGS__)
VURUVI_DOVI_OPERATIONS(DOVI_LOGGER_DEFINE)

vuruvi::CAInterface* DoviLogger::ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                                 vuruvi::if_rev_t* actualRev) {
    static const OperationRow row = makeRow("ObtainInterface", "", "(ifName, minRev, actualRev)");
    const ArgView views[] = {viewOf(ifName), viewOf(minRev), viewOf(actualRev)};
    // The proxy stands for the target's Dovi interface; other interfaces are the target's own.
    auto forward = [&]() -> vuruvi::CAInterface* {
        if (ifName && std::strcmp(ifName, vuruvi::Dovi::IFNAME()) == 0 && minRev == 0) {
            if (actualRev)
                *actualRev = 0;
            return static_cast<vuruvi::Dovi*>(this);
        }
        return wrapped_->ObtainInterface(ifName, minRev, actualRev);
    };
    return logCall<vuruvi::CAInterface*>(row, forward, views, 3);
}

vuruvi::DoviReturn_t DoviLogger::forward_DoviXfaceAddCallback(vuruvi::DoviCallbackObj* callback, const char* enable) {
    if (!callback)
        return wrapped_->DoviXfaceAddCallback(callback, enable);
    DoviCallbackLogger* logger = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        for (auto& existing : callbackLoggers_)
            if (existing->wrapped() == callback)
                logger = existing.get();
        if (!logger) {
            callbackLoggers_.push_back(std::make_unique<DoviCallbackLogger>(*this, callback));
            logger = callbackLoggers_.back().get();
        }
    }
    return wrapped_->DoviXfaceAddCallback(logger, enable);
}

// A callback object that was never added through the proxy is passed on as null.
vuruvi::DoviReturn_t DoviLogger::forward_DoviXfaceRemoveCallback(vuruvi::DoviCallbackObj* callback) {
    vuruvi::DoviCallbackObj* passed = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        for (auto it = callbackLoggers_.begin(); it != callbackLoggers_.end(); ++it)
            if ((*it)->wrapped() == callback) {
                passed = it->get();
                // Kept until the proxy dies: the target may be raising a callback on it right now.
                removedCallbackLoggers_.splice(removedCallbackLoggers_.end(), callbackLoggers_, it);
                break;
            }
    }
    return wrapped_->DoviXfaceRemoveCallback(passed);
}

vuruvi::DoviDisassembler* DoviLogger::forward_DoviGetDisassembler() {
    vuruvi::DoviDisassembler* disassembler = wrapped_->DoviGetDisassembler();
    if (!disassembler)
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto& logger = disassemblerLoggers_[disassembler];
    if (!logger)
        logger = std::make_unique<DoviDisassemblerLogger>(*this, disassembler);
    return logger.get();
}

vuruvi::DoviReturn_t DoviLogger::forward_DoviGetCacheInfo(uint32_t spaceId, vuruvi::DoviCacheInfo_t* info) {
    const vuruvi::DoviReturn_t status = wrapped_->DoviGetCacheInfo(spaceId, info);
    if (info) {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        cacheInfos_[spaceId] = *info;
    }
    return status;
}

vuruvi::DoviReturn_t DoviLogger::forward_DoviRegGetMap(uint32_t groupId, uint32_t startIndex, uint32_t desiredNumber,
                                                       uint32_t* actualNumber, vuruvi::DoviRegInfo_t* registers) {
    const vuruvi::DoviReturn_t status =
        wrapped_->DoviRegGetMap(groupId, startIndex, desiredNumber, actualNumber, registers);
    // Whatever the result: a target may fill what it has and still report an error.
    if (actualNumber && registers) {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        for (uint32_t i = 0; i < std::min(*actualNumber, desiredNumber); ++i)
            registerNames_[registers[i].regNumber] =
                std::string(registers[i].name, strnlen(registers[i].name, sizeof registers[i].name));
    }
    return status;
}

vuruvi::DoviReturn_t DoviLogger::forward_DoviMemGetSpaces(uint32_t startIndex, uint32_t desiredNumber,
                                                          uint32_t* actualNumber, vuruvi::DoviMemSpaceInfo_t* spaces) {
    const vuruvi::DoviReturn_t status = wrapped_->DoviMemGetSpaces(startIndex, desiredNumber, actualNumber, spaces);
    if (actualNumber && spaces) {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        for (uint32_t i = 0; i < std::min(*actualNumber, desiredNumber); ++i)
            memSpaceNames_[spaces[i].memSpaceId] =
                std::string(spaces[i].memSpaceName, strnlen(spaces[i].memSpaceName, sizeof spaces[i].memSpaceName));
    }
    return status;
}

namespace {

struct SharedProxies {
    std::mutex lock;
    std::map<vuruvi::Dovi*, DoviLogger*> byTarget;
};

SharedProxies& sharedProxies() {
    static SharedProxies* proxies = new SharedProxies;  // outlives every static user
    return *proxies;
}

} // namespace

DoviLogger* sharedProxy(vuruvi::Dovi* target, const std::string& logName) {
    if (!target)
        return nullptr;
    SharedProxies& proxies = sharedProxies();
    std::lock_guard<std::mutex> guard(proxies.lock);
    // A proxy handed in again stands for its target.
    for (auto& [wrapped, proxy] : proxies.byTarget)
        if (proxy == target) {
            proxy->addRef();
            return proxy;
        }
    DoviLogger*& proxy = proxies.byTarget[target];
    if (!proxy)
        proxy = new DoviLogger(target, logName, "");
    proxy->addRef();
    return proxy;
}

void releaseSharedProxy(DoviLogger* proxy) {
    if (!proxy)
        return;
    SharedProxies& proxies = sharedProxies();
    {
        std::lock_guard<std::mutex> guard(proxies.lock);
        if (!proxy->dropReference())
            return;
        auto found = proxies.byTarget.find(proxy->wrapped());
        if (found != proxies.byTarget.end() && found->second == proxy)
            proxies.byTarget.erase(found);
    }
    // Closes the log; the target is the creator's.
    delete proxy;
}

} // namespace Dovi2Logger
