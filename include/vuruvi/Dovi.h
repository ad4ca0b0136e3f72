#pragma once
// The per-target debug interface, its records, codes and the debugger callback interface.
// Hosts compile against these declarations: slot order and record layout are ABI.

#include "vuruvi/CAInterface.h"
#include "vuruvi/DoviParameterInfo.h"
#include "vuruvi/DoviReturn.h"

#include <cstddef>
#include <cstdint>

namespace vuruvi {

enum DoviExecMode_e : uint32_t {
    DOVI_EXECMODE_Stop = 0,
    DOVI_EXECMODE_Run = 1,
    DOVI_EXECMODE_Bpt = 2,
    DOVI_EXECMODE_Error = 3,
    DOVI_EXECMODE_HighLevelStep = 4,
    DOVI_EXECMODE_RunUnconditionally = 5,
};

enum DoviBptType_e : uint32_t {
    DOVI_BPT_PROGRAM = 0,
    DOVI_BPT_MEMORY = 1,
    DOVI_BPT_REGISTER = 2,
    DOVI_BPT_INST_STEP = 3,
    DOVI_BPT_PROGRAM_RANGE = 4,
    DOVI_BPT_EXCEPTION = 5,
    DOVI_BPT_USER_DEFINED = 0x8000,
};

// Bit n stands for breakpoint type n.
enum DoviTargetFeatureBpt_e : uint16_t {
    DOVI_TARGET_FEATURE_BPT_PROGRAM = 0x01,
    DOVI_TARGET_FEATURE_BPT_MEMORY = 0x02,
    DOVI_TARGET_FEATURE_BPT_REGISTER = 0x04,
    DOVI_TARGET_FEATURE_BPT_INST_STEP = 0x08,
    DOVI_TARGET_FEATURE_BPT_PROGRAM_RANGE = 0x10,
    DOVI_TARGET_FEATURE_BPT_EXCEPTION = 0x20,
};

enum DoviBptTrigger_e : uint8_t {
    DOVI_BPT_TRIGGER_ON_READ = 1,
    DOVI_BPT_TRIGGER_ON_WRITE = 2,
    DOVI_BPT_TRIGGER_ON_MODIFY = 4,
};

enum DoviBptCondOperator_e : uint32_t {
    DOVI_BPT_COND_UNCONDITIONAL = 0,
    DOVI_BPT_COND_EQUALS = 1,
    DOVI_BPT_COND_NOT_EQUALS = 2,
    DOVI_BPT_COND_GREATER_THAN_SIGNED = 3,
    DOVI_BPT_COND_GREATER_THAN_OR_EQUALS_SIGNED = 4,
    DOVI_BPT_COND_LESS_THAN_SIGNED = 5,
    DOVI_BPT_COND_LESS_THAN_OR_EQUALS_SIGNED = 6,
    DOVI_BPT_COND_GREATER_THAN_UNSIGNED = 7,
    DOVI_BPT_COND_GREATER_THAN_OR_EQUALS_UNSIGNED = 8,
    DOVI_BPT_COND_LESS_THAN_UNSIGNED = 9,
    DOVI_BPT_COND_LESS_THAN_OR_EQUALS_UNSIGNED = 10,
};

enum DoviBptConfigure_t : uint32_t {
    DOVI_BPT_Disable = 0,
    DOVI_BPT_Enable = 1,
};

enum DoviExceptionAction_e : uint32_t {
    DOVI_EXCEPTION_Raise = 0,
    DOVI_EXCEPTION_Lower = 1,
    DOVI_EXCEPTION_Pulse = 2,
};

enum DoviRegAttribute_e : uint32_t {
    DOVI_REG_READ_WRITE = 0,
    DOVI_REG_READ_ONLY = 1,
    DOVI_REG_WRITE_ONLY = 2,
    DOVI_REG_READ_WRITE_RESTRICTED = 3,
    DOVI_REG_READ_ONLY_RESTRICTED = 4,
    DOVI_REG_WRITE_ONLY_RESTRICTED = 5,
};

enum DoviRegDisplay_e : uint32_t {
    DOVI_REGTYPE_HEX = 0,
    DOVI_REGTYPE_UINT = 1,
    DOVI_REGTYPE_INT = 2,
    DOVI_REGTYPE_BOOL = 3,
    DOVI_REGTYPE_FLOAT = 4,
    DOVI_REGTYPE_SYMBOL = 5,
    DOVI_REGTYPE_STRING = 6,
    DOVI_REGTYPE_PC = 7,
    DOVI_REGTYPE_BIN = 8,
    DOVI_REGTYPE_OCT = 9,
};

enum DoviRegKind_e : uint32_t {
    DOVI_REGTYPE_Simple = 0,
    DOVI_REGTYPE_Compound = 1,
};

enum DoviMemAccess_e : uint32_t {
    DOVI_MEM_ReadOnly = 0,
    DOVI_MEM_WriteOnly = 1,
    DOVI_MEM_ReadWrite = 2,
};

// 0 has no name of its own.
enum DoviDisassemblerType_e : uint32_t {
    DOVI_DISASSEMBLER_TYPE_STANDARD = 1,
    DOVI_DISASSEMBLER_TYPE_SOURCELEVEL = 2,
    DOVI_DISASSEMBLER_TYPE_INTERPRETER = 3,
};
enum DoviDisassemblerStatus_e : uint32_t {
    DOVI_DISASSEMBLER_STATUS_OK,
    DOVI_DISASSEMBLER_STATUS_NO_INSTRUCTION,
    DOVI_DISASSEMBLER_STATUS_ILLEGAL_ADDRESS,
    DOVI_DISASSEMBLER_STATUS_ERROR,
};
enum DoviDisassemblerInstructionType_e : uint32_t {
    DOVI_DISASSEMBLER_INSTRUCTION_TYPE_NOCALL,
    DOVI_DISASSEMBLER_INSTRUCTION_TYPE_CALL,
};

// Indices into the enable array given with a callback object.
enum DoviCallbackKind_e : uint32_t {
    DOVI_CB_AppliOpen = 0,
    DOVI_CB_AppliInput = 1,
    DOVI_CB_AppliOutput = 2,
    DOVI_CB_AppliClose = 3,
    DOVI_CB_String = 4,
    DOVI_CB_ModeChange = 5,
    DOVI_CB_Reset = 6,
    DOVI_CB_CycleTick = 7,
    DOVI_CB_KillInterface = 8,
    DOVI_CB_Bypass = 9,
    DOVI_CB_LookupSymbol = 10,
    DOVI_CB_DisasmNotifyModeChange = 11,
    DOVI_CB_DisasmNotifyFileChange = 12,
    DOVI_CB_Refresh = 13,
    DOVI_CB_ProfileResourceAccess = 14,
    DOVI_CB_ProfileRegisterHazard = 15,
    DOVI_CB_Count = 16,
};

enum DoviRefreshReason_e : uint32_t {
    DOVI_REFRESH_Memory = 1,
    DOVI_REFRESH_Registers = 2,
    DOVI_REFRESH_Breakpoints = 4,
    DOVI_REFRESH_Parameters = 8,
};

struct DoviTargetInfo_t {
    uint32_t id = 0;
    char targetName[1024] = {};
    char instanceName[1024] = {};
    char version[1024] = {};
    char description[1024] = {};
    char componentType[1024] = {};
    uint32_t numberOfParameters = 0;
    bool executesSoftware = false;
    uint32_t isHardwareModel = 0;
    char systemName[1024] = {};
    uint32_t systemID = 0;
    char systemDescription[1024] = {};
    bool canRunInBackground = false;

    DoviTargetInfo_t() = default;
    DoviTargetInfo_t(uint32_t id_, const char* targetName_, const char* instanceName_, const char* version_,
                     const char* description_, const char* componentType_, uint32_t numberOfParameters_,
                     bool executesSoftware_, uint32_t isHardwareModel_, const char* systemName_,
                     uint32_t systemID_, const char* systemDescription_, bool canRunInBackground_) {
        id = id_;
        setDoviText(targetName, targetName_);
        setDoviText(instanceName, instanceName_);
        setDoviText(version, version_);
        setDoviText(description, description_);
        setDoviText(componentType, componentType_);
        numberOfParameters = numberOfParameters_;
        executesSoftware = executesSoftware_;
        isHardwareModel = isHardwareModel_;
        setDoviText(systemName, systemName_);
        systemID = systemID_;
        setDoviText(systemDescription, systemDescription_);
        canRunInBackground = canRunInBackground_;
    }
};

struct DoviTargetFeatures_t {
    char targetName[1024] = {};
    char targetVersion[1024] = {};
    uint32_t nrBreakpointsAvailable = 0;
    bool fOverlaySupportAvailable = false;
    bool fProfilingAvailable = false;
    uint32_t nrResetLevels = 0;
    uint32_t nrExecModes = 0;
    uint32_t nrExceptions = 0;
    uint32_t nrMemSpaces = 0;
    uint32_t nrRegisterGroups = 0;
    uint32_t nrPipeStages = 0;
    uint32_t nPCRegNum = 0xFFFFFFFFu;
    uint16_t handledBreakpoints = 0;
    uint32_t nrOfHWThreads = 0;
    bool nExtendedTargetFeaturesRegNumValid = false;
    uint32_t nExtendedTargetFeaturesRegNum = 0xFFFFFFFFu;
    char canonicalRegisterDescription[1024] = {};
    char canonicalMemoryDescription[1024] = {};
    bool canCompleteMultipleInstructionsPerCycle = false;

    DoviTargetFeatures_t() = default;
    DoviTargetFeatures_t(const char* targetName_, const char* targetVersion_, uint32_t nrBreakpointsAvailable_,
                         bool fOverlaySupportAvailable_, bool fProfilingAvailable_, uint32_t nrResetLevels_,
                         uint32_t nrExecModes_, uint32_t nrExceptions_, uint32_t nrMemSpaces_,
                         uint32_t nrRegisterGroups_, uint32_t nrPipeStages_, uint32_t nPCRegNum_,
                         uint16_t handledBreakpoints_, uint32_t nrOfHWThreads_,
                         uint32_t nExtendedTargetFeaturesRegNum_, const char* canonicalRegisterDescription_,
                         const char* canonicalMemoryDescription_, bool canCompleteMultipleInstructionsPerCycle_) {
        setDoviText(targetName, targetName_);
        setDoviText(targetVersion, targetVersion_);
        nrBreakpointsAvailable = nrBreakpointsAvailable_;
        fOverlaySupportAvailable = fOverlaySupportAvailable_;
        fProfilingAvailable = fProfilingAvailable_;
        nrResetLevels = nrResetLevels_;
        nrExecModes = nrExecModes_;
        nrExceptions = nrExceptions_;
        nrMemSpaces = nrMemSpaces_;
        nrRegisterGroups = nrRegisterGroups_;
        nrPipeStages = nrPipeStages_;
        nPCRegNum = nPCRegNum_;
        handledBreakpoints = handledBreakpoints_;
        nrOfHWThreads = nrOfHWThreads_;
        nExtendedTargetFeaturesRegNumValid = nExtendedTargetFeaturesRegNum_ != 0xFFFFFFFFu;
        nExtendedTargetFeaturesRegNum = nExtendedTargetFeaturesRegNum_;
        setDoviText(canonicalRegisterDescription, canonicalRegisterDescription_);
        setDoviText(canonicalMemoryDescription, canonicalMemoryDescription_);
        canCompleteMultipleInstructionsPerCycle = canCompleteMultipleInstructionsPerCycle_;
    }
};

struct DoviFactoryErrorMessage_t {
    uint32_t errorCode = 0;
    uint32_t erroneousParameterId = 0xFFFFFFFFu;
    char message[16384] = {};
    uint32_t severity = DOVIFACT_SEVERITY_OK;
};

struct DoviExecMode_t {
    uint32_t number = 0;
    char name[1024] = {};
};

struct DoviResetLevel_t {
    uint32_t number = 0;
    char name[1024] = {};
};

struct DoviRegGroup_t {
    uint32_t groupID = 0;
    char name[1024] = {};
    uint32_t numRegsInGroup = 0;
    char description[1024] = {};
    bool groupFlag = false;
};

struct DoviRegDetails_t {
    uint32_t type = DOVI_REGTYPE_Simple;
    uint32_t count = 0;
};

struct DoviRegInfo_t {
    char name[1024] = {};
    char description[1024] = {};
    uint32_t regNumber = 0;
    uint32_t bitsWide = 0;
    uint32_t hasSideEffects = 0;
    DoviRegDetails_t details;
    uint32_t display = DOVI_REGTYPE_HEX;
    uint32_t numSymbols = 0;
    const char** symbols = nullptr;
    char fpFormat[1024] = {};
    uint32_t lsbOffset = 0;
    int32_t dwarfIndex = -1;
    bool isProfiled = false;
    bool isPipeStageField = false;
    uint32_t threadID = 0;
    uint32_t attribute = DOVI_REG_READ_WRITE;
    uint32_t canonicalRegisterNumber = 0;
};

struct DoviReg_t {
    uint32_t regNumber = 0;
    uint8_t bytes[16] = {};
    uint16_t offset128 = 0;
    bool isUndefined = false;
    uint32_t attribute = DOVI_REG_READ_WRITE;
};

struct DoviAddr_t {
    uint32_t spaceId = 0;
    uint64_t addr = 0;
};

struct DoviAddrComplete_t {
    uint32_t overlay = 0;
    DoviAddr_t location;
};

struct DoviMemSpaceInfo_t {
    char memSpaceName[1024] = {};
    char description[1024] = {};
    uint32_t memSpaceId = 0;
    uint32_t bitsPerMau = 0;
    uint64_t maxAddress = 0;
    uint32_t nrMemBlocks = 0;
    uint32_t isProgramMemory = 0;
    uint64_t minAddress = 0;
    uint32_t isVirtualMemory = 0;
    uint32_t isCache = 0;
    uint8_t endianness = 0;
    uint8_t invariance = 0;
    uint32_t dwarfMemSpaceId = 0;
    uint32_t canonicalMemoryNumber = 0;

    DoviMemSpaceInfo_t() = default;
    DoviMemSpaceInfo_t(const char* memSpaceName_, const char* description_, uint32_t memSpaceId_,
                       uint32_t bitsPerMau_, uint64_t maxAddress_, uint32_t nrMemBlocks_, uint32_t isProgramMemory_,
                       uint64_t minAddress_, uint32_t isVirtualMemory_, uint32_t isCache_, uint8_t endianness_,
                       uint8_t invariance_, uint32_t dwarfMemSpaceId_, uint32_t canonicalMemoryNumber_) {
        setDoviText(memSpaceName, memSpaceName_);
        setDoviText(description, description_);
        memSpaceId = memSpaceId_;
        bitsPerMau = bitsPerMau_;
        maxAddress = maxAddress_;
        nrMemBlocks = nrMemBlocks_;
        isProgramMemory = isProgramMemory_;
        minAddress = minAddress_;
        isVirtualMemory = isVirtualMemory_;
        isCache = isCache_;
        endianness = endianness_;
        invariance = invariance_;
        dwarfMemSpaceId = dwarfMemSpaceId_;
        canonicalMemoryNumber = canonicalMemoryNumber_;
    }
};

struct DoviMemBlockInfo_t {
    char name[1024] = {};
    char description[1024] = {};
    uint16_t id = 0;
    uint16_t parentID = 0xFFFF;
    uint64_t startAddr = 0;
    uint64_t endAddr = 0;
    uint32_t cyclesToAccess = 0;
    uint32_t readWrite = DOVI_MEM_ReadWrite;
    uint32_t supportedMultiplesOfMAU[32] = {};
    uint8_t endianness = 0;
    uint8_t invariance = 0;
};

struct DoviBptCondition_t {
    uint32_t conditionOperator = DOVI_BPT_COND_UNCONDITIONAL;
    uint64_t comparisonValue = 0;
    uint32_t threadID = 0;
    uint32_t ignoreCount = 0;
    uint32_t bitwidth = 0;
};

struct DoviBptRequest_t {
    DoviAddrComplete_t address;
    uint64_t sizeOfAddressRange = 0;
    uint32_t enabled = 0;
    char conditions[1024] = {};
    bool useFormalCondition = false;
    DoviBptCondition_t formalCondition;
    uint32_t type = DOVI_BPT_PROGRAM;
    uint32_t regNumber = 0;
    uint32_t temporary = 0;
    uint8_t triggerType = 0;
    uint32_t continueExecution = 0;
};

struct DoviBptDescription_t {
    uint32_t bptNumber = 0;
    DoviBptRequest_t bptInfo;
};

struct DoviCacheInfo_t {
    uint16_t cacheLineSize = 0;
    uint16_t cacheTagBits = 0;
    uint16_t associativity = 0;
    bool writeThrough = false;
};

struct DoviException_t {
    uint32_t number = 0;
    char name[1024] = {};
    DoviAddr_t vector;
};

struct DoviPipeStage_t {
    uint32_t id = 0;
    char name[1024] = {};
    uint32_t contentInfoRegisterId = 0;
};

struct DoviPipeStageField_t {
    uint32_t pipeStageId = 0;
    uint32_t registerId = 0;
};

// Natural x86-64 layouts, as a host compiled against these declarations expects.
static_assert(sizeof(DoviTargetInfo_t) == 7192, "DoviTargetInfo_t layout is host ABI");
static_assert(offsetof(DoviTargetInfo_t, numberOfParameters) == 5124);
static_assert(offsetof(DoviTargetInfo_t, systemName) == 5136);
static_assert(sizeof(DoviTargetFeatures_t) == 4152, "DoviTargetFeatures_t layout is host ABI");
static_assert(offsetof(DoviTargetFeatures_t, nrResetLevels) == 2056);
static_assert(offsetof(DoviTargetFeatures_t, handledBreakpoints) == 2084);
static_assert(sizeof(DoviTargetFeatures_t::handledBreakpoints) == 2 && DOVI_TARGET_FEATURE_BPT_EXCEPTION == 1u << 5);
static_assert(offsetof(DoviTargetFeatures_t, nExtendedTargetFeaturesRegNum) == 2096);
static_assert(offsetof(DoviTargetFeatures_t, canCompleteMultipleInstructionsPerCycle) == 4148);
static_assert(sizeof(DoviFactoryErrorMessage_t) == 16396, "DoviFactoryErrorMessage_t layout is host ABI");
static_assert(sizeof(DoviExecMode_t) == 1028 && sizeof(DoviResetLevel_t) == 1028);
static_assert(sizeof(DoviRegGroup_t) == 2060, "DoviRegGroup_t layout is host ABI");
static_assert(sizeof(DoviRegInfo_t) == 3136, "DoviRegInfo_t layout is host ABI");
static_assert(offsetof(DoviRegInfo_t, details) == 2060);
static_assert(offsetof(DoviRegInfo_t, symbols) == 2080);
static_assert(offsetof(DoviRegInfo_t, lsbOffset) == 3112);
static_assert(offsetof(DoviRegInfo_t, canonicalRegisterNumber) == 3132);
static_assert(sizeof(DoviReg_t) == 28, "DoviReg_t layout is host ABI");
static_assert(offsetof(DoviReg_t, offset128) == 20 && offsetof(DoviReg_t, attribute) == 24);
static_assert(sizeof(DoviAddr_t) == 16 && sizeof(DoviAddrComplete_t) == 24);
static_assert(sizeof(DoviMemSpaceInfo_t) == 2104, "DoviMemSpaceInfo_t layout is host ABI");
static_assert(offsetof(DoviMemSpaceInfo_t, minAddress) == 2072);
static_assert(offsetof(DoviMemSpaceInfo_t, canonicalMemoryNumber) == 2096);
static_assert(sizeof(DoviMemBlockInfo_t) == 2216, "DoviMemBlockInfo_t layout is host ABI");
static_assert(offsetof(DoviMemBlockInfo_t, startAddr) == 2056);
static_assert(offsetof(DoviMemBlockInfo_t, supportedMultiplesOfMAU) == 2080);
static_assert(sizeof(DoviBptCondition_t) == 32);
static_assert(sizeof(DoviBptRequest_t) == 1120, "DoviBptRequest_t layout is host ABI");
static_assert(offsetof(DoviBptRequest_t, formalCondition) == 1064);
static_assert(offsetof(DoviBptRequest_t, triggerType) == 1108);
static_assert(sizeof(DoviBptDescription_t) == 1128);
static_assert(sizeof(DoviCacheInfo_t) == 8 && sizeof(DoviException_t) == 1048);
static_assert(sizeof(DoviPipeStage_t) == 1032 && sizeof(DoviPipeStageField_t) == 8);

class DoviDisassembler;

// What a debugger registers with DoviXfaceAddCallback to hear from a target.
class DoviCallbackObj : public CAInterface {
public:
    static const char* IFNAME() { return "vuruvi.DoviCallbackObj2"; }
    static if_rev_t IFREVISION() { return 0; }

    virtual uint32_t appliOpen(const char* fileName, const char* mode) = 0;
    virtual void appliInput(uint32_t streamId, uint32_t count, uint32_t* actualCount, char* buffer) = 0;
    virtual void appliOutput(uint32_t streamId, uint32_t count, uint32_t* actualCount, const char* buffer) = 0;
    virtual uint32_t appliClose(uint32_t streamId) = 0;
    virtual void doString(const char* text) = 0;
    virtual void modeChange(uint32_t newMode, uint32_t breakpointId) = 0;
    virtual void reset(uint32_t resetLevel) = 0;
    virtual void cycleTick() = 0;
    virtual void killInterface() = 0;
    virtual uint32_t bypass(uint32_t commandLength, const char* command, uint32_t maxResponseLength,
                            char* response) = 0;
    virtual uint32_t lookupSymbol(uint32_t symbolLength, const char* symbol, uint32_t maxResponseLength,
                                  char* response) = 0;
    virtual void refresh(uint32_t reason) = 0;
};

// Delivers a disassembler's answers during the call that passed it.
class DoviDisassemblerCB : public CAInterface {
public:
    virtual void ReceiveModeName(uint32_t mode, const char* modeName) = 0;
    virtual void ReceiveSourceReference(const DoviAddr_t& addr, const char* sourceFile, uint32_t sourceLine) = 0;
    virtual void ReceiveDisassembly(const DoviAddr_t& addr, const char* opcodes, const char* disassembly) = 0;
};

// What a target's DoviGetDisassembler returns.
class DoviDisassembler : public CAInterface {
public:
    virtual uint32_t GetType() = 0;
    virtual uint32_t GetModeCount() = 0;
    virtual void GetModeNames(DoviDisassemblerCB* callback) = 0;
    virtual uint32_t GetCurrentMode() = 0;
    virtual uint32_t GetSourceReferenceForAddress(DoviDisassemblerCB* callback, const DoviAddr_t& address) = 0;
    virtual uint32_t GetAddressForSourceReference(const char* sourceFile, uint32_t sourceLine, DoviAddr_t* address) = 0;
    virtual uint32_t GetDisassembly(DoviDisassemblerCB* callback, const DoviAddr_t& address, DoviAddr_t* nextAddr,
                                    uint32_t mode, uint32_t desiredCount) = 0;
    virtual uint32_t GetInstructionType(const DoviAddr_t& address, uint32_t* instructionType) = 0;
};

// Passed through unchanged; its fields are the target's and the debugger's affair.
struct DoviProfileRegisterHazard_t {
    uint8_t bytes[2064];
};

// The profiling callbacks a target may call on its registered callback objects.
class DoviProfilingCallbacks : public CAInterface {
public:
    static const char* IFNAME() { return "vuruvi.DoviProfilingCallbacks2"; }
    static if_rev_t IFREVISION() { return 0; }

    virtual void profileResourceAccess(const char* resource, uint32_t value) = 0;
    virtual void profileRegisterHazard(const DoviProfileRegisterHazard_t* hazard) = 0;
};

struct DoviProfileSetup_t {
    uint32_t word1 = 0;
    uint32_t word2 = 0;
    uint32_t word3 = 0;
    uint64_t address1 = 0;
    uint64_t address2 = 0;
};

struct DoviProfileRegAccess_t {
    uint32_t id = 0;
    uint64_t count1 = 0;
    uint64_t count2 = 0;
};

struct DoviProfileMemAccess_t {
    uint64_t address = 0;
    uint64_t count1 = 0;
    uint64_t count2 = 0;
};

// kind 0 carries a location, kind 1 a value.
struct DoviProfileTraceEntry_t {
    uint32_t kind = 0;
    DoviAddr_t location;
    uint32_t value = 0;
};

struct DoviProfileInstruction_t {
    uint32_t instructionId = 0;
    char text1[1024] = {};
    char text2[1024] = {};
    uint64_t frequency = 0;
};

// The legacy profiling interface a target may publish; no target of this platform does.
class DoviProfiling : public CAInterface {
public:
    static const char* IFNAME() { return "vuruvi.DoviProfiling2"; }
    static if_rev_t IFREVISION() { return 0; }

    virtual DoviReturn_t ProfileSetup(uint32_t word, uint32_t count, DoviProfileSetup_t* entries) = 0;
    virtual DoviReturn_t ProfileControl(uint32_t value) = 0;
    virtual DoviReturn_t ProfileTraceControl(uint32_t a, uint32_t b, uint32_t c) = 0;
    virtual DoviReturn_t ProfileGetExecution(uint32_t* resultWord, uint32_t start, uint32_t count, uint32_t* actual,
                                             uint64_t* values) = 0;
    virtual DoviReturn_t ProfileGetMemory(uint32_t* resultWord, uint32_t start, uint32_t count, uint32_t* actual,
                                          uint64_t* values) = 0;
    virtual DoviReturn_t ProfileGetTrace(uint32_t start, uint32_t count, uint32_t* actual,
                                         DoviProfileTraceEntry_t* entries) = 0;
    virtual DoviReturn_t ProfileGetRegAccesses(uint32_t id, uint32_t count, DoviProfileRegAccess_t* entries,
                                               uint32_t* actual) = 0;
    virtual DoviReturn_t ProfileSetRegAccesses(uint32_t id, uint32_t count, DoviProfileRegAccess_t* entries,
                                               uint32_t* result) = 0;
    virtual DoviReturn_t ProfileGetMemAccesses(DoviAddrComplete_t address, uint32_t count,
                                               DoviProfileMemAccess_t* entries, uint32_t* actual) = 0;
    virtual DoviReturn_t ProfileSetMemAccesses(DoviAddrComplete_t address, uint32_t count,
                                               DoviProfileMemAccess_t* entries, uint32_t* result) = 0;
    virtual DoviReturn_t ProfileGetAddrExecutionFrequency(uint64_t address, uint32_t count, uint64_t* values,
                                                          uint32_t* actual) = 0;
    virtual DoviReturn_t ProfileSetAddrExecutionFrequency(uint64_t address, uint32_t count, uint64_t* values,
                                                          uint32_t* result) = 0;
    virtual DoviReturn_t GetNumberOfInstructions(uint32_t* number) = 0;
    virtual DoviReturn_t ProfileInitInstructionResultArray(uint32_t count, DoviProfileInstruction_t* entries,
                                                           uint32_t* actual) = 0;
    virtual DoviReturn_t ProfileGetInstructionExecutionFrequency(uint32_t count, DoviProfileInstruction_t* entries,
                                                                 uint32_t* actual) = 0;
    virtual DoviReturn_t ProfileSetInstructionExecutionFrequency(uint32_t count, DoviProfileInstruction_t* entries,
                                                                 uint32_t* result) = 0;
    virtual DoviReturn_t RegisterProfileResourceAccess(const char* name, uint32_t value) = 0;
    virtual DoviReturn_t UnregisterProfileResourceAccess(const char* name) = 0;
    virtual DoviReturn_t ProfileRegisterCallBack(DoviProfilingCallbacks* callbacks) = 0;
    virtual DoviReturn_t ProfileUnregisterCallBack(DoviProfilingCallbacks* callbacks) = 0;
};

// The operations of slots 2 to 52, in slot order, as one table: the interface, the
// all-unsupported implementation and the forwarding proxies are all generated from it.
// X(result, name, (parameters), (arguments), answer when unsupported)
#define VURUVI_DOVI_OPERATIONS(X)                                                                              \
    X(::vuruvi::DoviReturn_t, DoviXfaceGetFeatures, (::vuruvi::DoviTargetFeatures_t * features), (features), ::vuruvi::DOVI_STATUS_CmdNotSupported) \
    X(::vuruvi::DoviReturn_t, DoviXfaceGetError, (uint32_t maxLength, uint32_t* actualLength, char* message),           \
      (maxLength, actualLength, message), ::vuruvi::DOVI_STATUS_CmdNotSupported)                                         \
    X(::vuruvi::DoviReturn_t, DoviXfaceAddCallback, (::vuruvi::DoviCallbackObj * callback, const char* enable), (callback, enable), \
      ::vuruvi::DOVI_STATUS_CmdNotSupported)                                                                             \
    X(::vuruvi::DoviReturn_t, DoviXfaceRemoveCallback, (::vuruvi::DoviCallbackObj * callback), (callback), ::vuruvi::DOVI_STATUS_CmdNotSupported) \
    X(::vuruvi::DoviReturn_t, DoviXfaceBypass,                                                                           \
      (uint32_t commandLength, const char* command, uint32_t maxResponseLength, char* response),               \
      (commandLength, command, maxResponseLength, response), ::vuruvi::DOVI_STATUS_CmdNotSupported)                      \
    X(::vuruvi::DoviReturn_t, DoviGetTargetInfo, (::vuruvi::DoviTargetInfo_t * info), (info), ::vuruvi::DOVI_STATUS_CmdNotSupported)        \
    X(::vuruvi::DoviReturn_t, DoviGetParameters,                                                                         \
      (uint32_t startIndex, uint32_t desiredNumber, uint32_t* actualNumber, ::vuruvi::DoviParameterInfo_t* params),      \
      (startIndex, desiredNumber, actualNumber, params), ::vuruvi::DOVI_STATUS_CmdNotSupported)                          \
    X(::vuruvi::DoviReturn_t, DoviGetParameterInfo, (const char* name, ::vuruvi::DoviParameterInfo_t* param), (name, param),       \
      ::vuruvi::DOVI_STATUS_CmdNotSupported)                                                                             \
    X(::vuruvi::DoviReturn_t, DoviGetParameterValues, (uint32_t count, uint32_t* countRead, ::vuruvi::DoviParameterValue_t* values), \
      (count, countRead, values), ::vuruvi::DOVI_STATUS_CmdNotSupported)                                                 \
    X(::vuruvi::DoviReturn_t, DoviSetParameters,                                                                         \
      (uint32_t count, ::vuruvi::DoviParameterValue_t* values, ::vuruvi::DoviFactoryErrorMessage_t* error), (count, values, error), \
      ::vuruvi::DOVI_STATUS_CmdNotSupported)                                                                             \
    X(::vuruvi::DoviReturn_t, DoviExecGetModes,                                                                          \
      (uint32_t startIndex, uint32_t desiredNumber, uint32_t* actualNumber, ::vuruvi::DoviExecMode_t* modes),            \
      (startIndex, desiredNumber, actualNumber, modes), ::vuruvi::DOVI_STATUS_CmdNotSupported)                           \
    X(::vuruvi::DoviReturn_t, DoviExecGetResetLevels,                                                                    \
      (uint32_t startIndex, uint32_t desiredNumber, uint32_t* actualNumber, ::vuruvi::DoviResetLevel_t* levels),         \
      (startIndex, desiredNumber, actualNumber, levels), ::vuruvi::DOVI_STATUS_CmdNotSupported)                          \
    X(::vuruvi::DoviReturn_t, DoviExecSetMode, (uint32_t mode), (mode), ::vuruvi::DOVI_STATUS_CmdNotSupported)                     \
    X(::vuruvi::DoviReturn_t, DoviExecGetMode, (uint32_t * mode), (mode), ::vuruvi::DOVI_STATUS_CmdNotSupported)                   \
    X(::vuruvi::DoviReturn_t, DoviExecSingleStep, (uint32_t count, bool stepCycle, bool stepOver),                       \
      (count, stepCycle, stepOver), ::vuruvi::DOVI_STATUS_CmdNotSupported)                                               \
    X(::vuruvi::DoviReturn_t, DoviExecReset, (uint32_t resetLevel), (resetLevel), ::vuruvi::DOVI_STATUS_CmdNotSupported)           \
    X(::vuruvi::DoviReturn_t, DoviExecContinue, (), (), ::vuruvi::DOVI_STATUS_CmdNotSupported)                                     \
    X(::vuruvi::DoviReturn_t, DoviExecStop, (), (), ::vuruvi::DOVI_STATUS_CmdNotSupported)                                         \
    X(::vuruvi::DoviReturn_t, DoviExecGetExceptions,                                                                     \
      (uint32_t startIndex, uint32_t desiredNumber, uint32_t* actualNumber, ::vuruvi::DoviException_t* exceptions),       \
      (startIndex, desiredNumber, actualNumber, exceptions), ::vuruvi::DOVI_STATUS_CmdNotSupported)                      \
    X(::vuruvi::DoviReturn_t, DoviExecAssertException, (uint32_t exception, uint32_t action), (exception, action),       \
      ::vuruvi::DOVI_STATUS_CmdNotSupported)                                                                             \
    X(::vuruvi::DoviReturn_t, DoviExecGetPipeStages,                                                                     \
      (uint32_t startIndex, uint32_t desiredNumber, uint32_t* actualNumber, ::vuruvi::DoviPipeStage_t* stages),          \
      (startIndex, desiredNumber, actualNumber, stages), ::vuruvi::DOVI_STATUS_CmdNotSupported)                          \
    X(::vuruvi::DoviReturn_t, DoviExecGetPipeStageFields,                                                                \
      (uint32_t startIndex, uint32_t desiredNumber, uint32_t* actualNumber, ::vuruvi::DoviPipeStageField_t* fields),     \
      (startIndex, desiredNumber, actualNumber, fields), ::vuruvi::DOVI_STATUS_CmdNotSupported)                          \
    X(::vuruvi::DoviReturn_t, DoviExecLoadApplication,                                                                   \
      (const char* fileName, bool loadDataOnly, bool verbose, const char* parameters),                         \
      (fileName, loadDataOnly, verbose, parameters), ::vuruvi::DOVI_STATUS_CmdNotSupported)                              \
    X(::vuruvi::DoviReturn_t, DoviExecUnloadApplication, (const char* fileName), (fileName), ::vuruvi::DOVI_STATUS_CmdNotSupported) \
    X(::vuruvi::DoviReturn_t, DoviExecGetLoadedApplications,                                                             \
      (uint32_t startIndex, uint32_t desiredNumber, uint32_t* returned, char* fileNames,                       \
       uint32_t fileNamesLength, char* parameters, uint32_t parametersLength),                                 \
      (startIndex, desiredNumber, returned, fileNames, fileNamesLength, parameters, parametersLength),         \
      ::vuruvi::DOVI_STATUS_CmdNotSupported)                                                                             \
    X(::vuruvi::DoviReturn_t, DoviGetInstructionCount, (uint64_t * count), (count), ::vuruvi::DOVI_STATUS_CmdNotSupported)         \
    X(::vuruvi::DoviReturn_t, DoviGetCycleCount, (uint64_t * count, bool systemCycles), (count, systemCycles),           \
      ::vuruvi::DOVI_STATUS_CmdNotSupported)                                                                             \
    X(::vuruvi::DoviReturn_t, DoviRegGetGroups,                                                                          \
      (uint32_t groupIndex, uint32_t desiredNumber, uint32_t* actualNumber, ::vuruvi::DoviRegGroup_t* groups),           \
      (groupIndex, desiredNumber, actualNumber, groups), ::vuruvi::DOVI_STATUS_CmdNotSupported)                          \
    X(::vuruvi::DoviReturn_t, DoviRegGetMap,                                                                             \
      (uint32_t groupId, uint32_t startIndex, uint32_t desiredNumber, uint32_t* actualNumber,                  \
       ::vuruvi::DoviRegInfo_t* registers),                                                                              \
      (groupId, startIndex, desiredNumber, actualNumber, registers), ::vuruvi::DOVI_STATUS_CmdNotSupported)              \
    X(::vuruvi::DoviReturn_t, DoviRegGetCompound,                                                                        \
      (uint32_t compound, uint32_t componentIndex, uint32_t desiredNumber, uint32_t* actualNumber,             \
       uint32_t* registers),                                                                                   \
      (compound, componentIndex, desiredNumber, actualNumber, registers), ::vuruvi::DOVI_STATUS_CmdNotSupported)         \
    X(::vuruvi::DoviReturn_t, DoviRegWrite, (uint32_t count, const ::vuruvi::DoviReg_t* registers, uint32_t* written, bool sideEffects), \
      (count, registers, written, sideEffects), ::vuruvi::DOVI_STATUS_CmdNotSupported)                                   \
    X(::vuruvi::DoviReturn_t, DoviRegRead, (uint32_t count, ::vuruvi::DoviReg_t* registers, uint32_t* read, bool sideEffects),     \
      (count, registers, read, sideEffects), ::vuruvi::DOVI_STATUS_CmdNotSupported)                                      \
    X(uint64_t, DoviGetPC, (bool* isVirtual), (isVirtual), 0)                                                  \
    X(uint64_t, DoviGetPC, (), (), 0)                                                                          \
    X(::vuruvi::DoviReturn_t, DoviGetCommitedPCs,                                                                        \
      (uint32_t startIndex, uint32_t desiredNumber, uint32_t* actualNumber, uint64_t* pcs),                    \
      (startIndex, desiredNumber, actualNumber, pcs), ::vuruvi::DOVI_STATUS_CmdNotSupported)                             \
    X(::vuruvi::DoviReturn_t, DoviMemGetSpaces,                                                                          \
      (uint32_t startIndex, uint32_t desiredNumber, uint32_t* actualNumber, ::vuruvi::DoviMemSpaceInfo_t* spaces),       \
      (startIndex, desiredNumber, actualNumber, spaces), ::vuruvi::DOVI_STATUS_CmdNotSupported)                          \
    X(::vuruvi::DoviReturn_t, DoviMemGetBlocks,                                                                          \
      (uint32_t spaceId, uint32_t startIndex, uint32_t desiredNumber, uint32_t* actualNumber,                  \
       ::vuruvi::DoviMemBlockInfo_t* blocks),                                                                            \
      (spaceId, startIndex, desiredNumber, actualNumber, blocks), ::vuruvi::DOVI_STATUS_CmdNotSupported)                 \
    X(::vuruvi::DoviReturn_t, DoviMemWrite,                                                                              \
      (::vuruvi::DoviAddrComplete_t start, uint32_t units, uint32_t unitSize, const void* data, uint32_t* written,       \
       bool sideEffects),                                                                                      \
      (start, units, unitSize, data, written, sideEffects), ::vuruvi::DOVI_STATUS_CmdNotSupported)                       \
    X(::vuruvi::DoviReturn_t, DoviMemRead,                                                                               \
      (::vuruvi::DoviAddrComplete_t start, uint32_t units, uint32_t unitSize, void* data, uint32_t* read, bool sideEffects), \
      (start, units, unitSize, data, read, sideEffects), ::vuruvi::DOVI_STATUS_CmdNotSupported)                          \
    X(::vuruvi::DoviReturn_t, DoviMemGetOverlays,                                                                        \
      (uint32_t startIndex, uint32_t desiredNumber, uint32_t* actualNumber, uint32_t* overlays),               \
      (startIndex, desiredNumber, actualNumber, overlays), ::vuruvi::DOVI_STATUS_CmdNotSupported)                        \
    X(::vuruvi::DoviReturn_t, DoviBptGetList,                                                                            \
      (uint32_t startIndex, uint32_t desiredNumber, uint32_t* actualNumber, ::vuruvi::DoviBptDescription_t* list),       \
      (startIndex, desiredNumber, actualNumber, list), ::vuruvi::DOVI_STATUS_CmdNotSupported)                            \
    X(::vuruvi::DoviReturn_t, DoviBptRead, (uint32_t id, ::vuruvi::DoviBptRequest_t* request), (id, request), ::vuruvi::DOVI_STATUS_CmdNotSupported) \
    X(::vuruvi::DoviReturn_t, DoviBptSet, (const ::vuruvi::DoviBptRequest_t* request, uint32_t* id), (request, id),                \
      ::vuruvi::DOVI_STATUS_CmdNotSupported)                                                                             \
    X(::vuruvi::DoviReturn_t, DoviBptClear, (uint32_t id), (id), ::vuruvi::DOVI_STATUS_CmdNotSupported)                            \
    X(::vuruvi::DoviReturn_t, DoviBptConfigure, (uint32_t id, ::vuruvi::DoviBptConfigure_t configure), (id, configure),     \
      ::vuruvi::DOVI_STATUS_CmdNotSupported)                                                                             \
    X(::vuruvi::DoviReturn_t, DoviGetCacheInfo, (uint32_t spaceId, ::vuruvi::DoviCacheInfo_t * info), (spaceId, info),             \
      ::vuruvi::DOVI_STATUS_CmdNotSupported)                                                                             \
    X(::vuruvi::DoviReturn_t, DoviCacheRead,                                                                             \
      (::vuruvi::DoviAddrComplete_t address, uint32_t lines, uint8_t* data, uint8_t* tags, bool* dirty, bool* valid,     \
       uint32_t* linesRead, bool sideEffects),                                                                 \
      (address, lines, data, tags, dirty, valid, linesRead, sideEffects), ::vuruvi::DOVI_STATUS_CmdNotSupported)         \
    X(::vuruvi::DoviReturn_t, DoviCacheWrite,                                                                            \
      (::vuruvi::DoviAddrComplete_t address, uint32_t lines, const uint8_t* data, const uint8_t* tags, bool* dirty,      \
       bool* valid, uint32_t* linesWritten, bool sideEffects),                                                 \
      (address, lines, data, tags, dirty, valid, linesWritten, sideEffects), ::vuruvi::DOVI_STATUS_CmdNotSupported)      \
    X(::vuruvi::DoviDisassembler*, DoviGetDisassembler, (), (), nullptr)                                                 \
    X(::vuruvi::DoviAddrComplete_t, DoviVirtualToPhysical, (::vuruvi::DoviAddrComplete_t address), (address), ::vuruvi::DoviAddrComplete_t{}) \
    X(::vuruvi::DoviAddrComplete_t, DoviPhysicalToVirtual, (::vuruvi::DoviAddrComplete_t address), (address), ::vuruvi::DoviAddrComplete_t{})

class Dovi : public CAInterface {
public:
    static const char* IFNAME() { return "vuruvi.Dovi2"; }
    static if_rev_t IFREVISION() { return 0; }

#define VURUVI_DOVI_DECLARE(R, name, params, args, unsupported) virtual R name params = 0;
    VURUVI_DOVI_OPERATIONS(VURUVI_DOVI_DECLARE)
#undef VURUVI_DOVI_DECLARE
};

// Every operation answers "not supported"; ObtainInterface offers nothing.
class DoviAllUnsupported : public Dovi {
public:
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
    CAInterface* ObtainInterface(const char*, if_rev_t, if_rev_t*) override { return nullptr; }

#define VURUVI_DOVI_UNSUPPORTED(R, name, params, args, unsupported) \
    R name params override { return unsupported; }
    VURUVI_DOVI_OPERATIONS(VURUVI_DOVI_UNSUPPORTED)
#undef VURUVI_DOVI_UNSUPPORTED
#pragma GCC diagnostic pop
};

} // namespace vuruvi
