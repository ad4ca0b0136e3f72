#pragma once
// The per-target debug interface and its records. Hosts compile against these declarations:
// slot order and record layout are ABI.

#include "vuruvi/CAInterface.h"
#include "vuruvi/DoviParameterInfo.h"
#include "vuruvi/DoviReturn.h"

#include <cstddef>
#include <cstdint>

namespace vuruvi {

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
static_assert(sizeof(DoviTargetInfo_t) == 7192, "DoviTargetInfo_t layout is host ABI");
static_assert(offsetof(DoviTargetInfo_t, numberOfParameters) == 5124);
static_assert(offsetof(DoviTargetInfo_t, systemName) == 5136);

struct DoviFactoryErrorMessage_t {
    uint32_t errorCode = 0;
    uint32_t erroneousParameterId = 0xFFFFFFFFu;
    char message[16384] = {};
    uint32_t severity = DOVIFACT_SEVERITY_OK;
};

struct DoviAddr_t {
    uint32_t spaceId = 0;
    uint64_t addr = 0;
};

struct DoviAddrComplete_t {
    uint32_t overlay = 0;
    DoviAddr_t location;
};

// Records only passed by pointer; their layouts belong to the debug adaptor base.
struct DoviTargetFeatures_t;
struct DoviExecMode_t;
struct DoviResetLevel_t;
struct DoviException_t;
struct DoviPipeStage_t;
struct DoviPipeStageField_t;
struct DoviRegGroup_t;
struct DoviRegInfo_t;
struct DoviReg_t;
struct DoviMemSpaceInfo_t;
struct DoviMemBlockInfo_t;
struct DoviBptDescription_t;
struct DoviBptRequest_t;
struct DoviBptConfigure_t;
struct DoviCacheInfo_t;
class DoviCallbackObj;
class DoviDisassembler;

// The operations of slots 2 to 52, in slot order, as one table: the interface, the
// all-unsupported implementation and the forwarding proxy are all generated from it.
// X(result, name, (parameters), (arguments), answer when unsupported, how a component's reduced
// interface serves it: B forwarded to its adaptor base, S served by hand, N unsupported)
#define VURUVI_DOVI_OPERATIONS(X)                                                                              \
    X(::vuruvi::DoviReturn_t, DoviXfaceGetFeatures, (::vuruvi::DoviTargetFeatures_t * features), (features), ::vuruvi::DOVI_STATUS_CmdNotSupported, B) \
    X(::vuruvi::DoviReturn_t, DoviXfaceGetError, (uint32_t maxLength, uint32_t* actualLength, char* message),           \
      (maxLength, actualLength, message), ::vuruvi::DOVI_STATUS_CmdNotSupported, B)                                         \
    X(::vuruvi::DoviReturn_t, DoviXfaceAddCallback, (::vuruvi::DoviCallbackObj * callback, const char* enable), (callback, enable), \
      ::vuruvi::DOVI_STATUS_CmdNotSupported, N)                                                                             \
    X(::vuruvi::DoviReturn_t, DoviXfaceRemoveCallback, (::vuruvi::DoviCallbackObj * callback), (callback), ::vuruvi::DOVI_STATUS_CmdNotSupported, N) \
    X(::vuruvi::DoviReturn_t, DoviXfaceBypass,                                                                           \
      (uint32_t commandLength, const char* command, uint32_t maxResponseLength, char* response),               \
      (commandLength, command, maxResponseLength, response), ::vuruvi::DOVI_STATUS_CmdNotSupported, N)                      \
    X(::vuruvi::DoviReturn_t, DoviGetTargetInfo, (::vuruvi::DoviTargetInfo_t * info), (info), ::vuruvi::DOVI_STATUS_CmdNotSupported, B)        \
    X(::vuruvi::DoviReturn_t, DoviGetParameters,                                                                         \
      (uint32_t startIndex, uint32_t desiredNumber, uint32_t* actualNumber, ::vuruvi::DoviParameterInfo_t* params),      \
      (startIndex, desiredNumber, actualNumber, params), ::vuruvi::DOVI_STATUS_CmdNotSupported, B)                          \
    X(::vuruvi::DoviReturn_t, DoviGetParameterInfo, (const char* name, ::vuruvi::DoviParameterInfo_t* param), (name, param),       \
      ::vuruvi::DOVI_STATUS_CmdNotSupported, B)                                                                             \
    X(::vuruvi::DoviReturn_t, DoviGetParameterValues, (uint32_t count, uint32_t* countRead, ::vuruvi::DoviParameterValue_t* values), \
      (count, countRead, values), ::vuruvi::DOVI_STATUS_CmdNotSupported, B)                                                 \
    X(::vuruvi::DoviReturn_t, DoviSetParameters,                                                                         \
      (uint32_t count, ::vuruvi::DoviParameterValue_t* values, ::vuruvi::DoviFactoryErrorMessage_t* error), (count, values, error), \
      ::vuruvi::DOVI_STATUS_CmdNotSupported, B)                                                                             \
    X(::vuruvi::DoviReturn_t, DoviExecGetModes,                                                                          \
      (uint32_t startIndex, uint32_t desiredNumber, uint32_t* actualNumber, ::vuruvi::DoviExecMode_t* modes),            \
      (startIndex, desiredNumber, actualNumber, modes), ::vuruvi::DOVI_STATUS_CmdNotSupported, N)                           \
    X(::vuruvi::DoviReturn_t, DoviExecGetResetLevels,                                                                    \
      (uint32_t startIndex, uint32_t desiredNumber, uint32_t* actualNumber, ::vuruvi::DoviResetLevel_t* levels),         \
      (startIndex, desiredNumber, actualNumber, levels), ::vuruvi::DOVI_STATUS_CmdNotSupported, N)                          \
    X(::vuruvi::DoviReturn_t, DoviExecSetMode, (uint32_t mode), (mode), ::vuruvi::DOVI_STATUS_CmdNotSupported, N)                     \
    X(::vuruvi::DoviReturn_t, DoviExecGetMode, (uint32_t * mode), (mode), ::vuruvi::DOVI_STATUS_CmdNotSupported, N)                   \
    X(::vuruvi::DoviReturn_t, DoviExecSingleStep, (uint32_t count, bool stepCycle, bool stepOver),                       \
      (count, stepCycle, stepOver), ::vuruvi::DOVI_STATUS_CmdNotSupported, N)                                               \
    X(::vuruvi::DoviReturn_t, DoviExecReset, (uint32_t resetLevel), (resetLevel), ::vuruvi::DOVI_STATUS_CmdNotSupported, N)           \
    X(::vuruvi::DoviReturn_t, DoviExecContinue, (), (), ::vuruvi::DOVI_STATUS_CmdNotSupported, N)                                     \
    X(::vuruvi::DoviReturn_t, DoviExecStop, (), (), ::vuruvi::DOVI_STATUS_CmdNotSupported, S)                                         \
    X(::vuruvi::DoviReturn_t, DoviExecGetExceptions,                                                                     \
      (uint32_t startIndex, uint32_t desiredNumber, uint32_t* actualNumber, ::vuruvi::DoviException_t* exceptions),       \
      (startIndex, desiredNumber, actualNumber, exceptions), ::vuruvi::DOVI_STATUS_CmdNotSupported, N)                      \
    X(::vuruvi::DoviReturn_t, DoviExecAssertException, (uint32_t exception, uint32_t action), (exception, action),       \
      ::vuruvi::DOVI_STATUS_CmdNotSupported, N)                                                                             \
    X(::vuruvi::DoviReturn_t, DoviExecGetPipeStages,                                                                     \
      (uint32_t startIndex, uint32_t desiredNumber, uint32_t* actualNumber, ::vuruvi::DoviPipeStage_t* stages),          \
      (startIndex, desiredNumber, actualNumber, stages), ::vuruvi::DOVI_STATUS_CmdNotSupported, N)                          \
    X(::vuruvi::DoviReturn_t, DoviExecGetPipeStageFields,                                                                \
      (uint32_t startIndex, uint32_t desiredNumber, uint32_t* actualNumber, ::vuruvi::DoviPipeStageField_t* fields),     \
      (startIndex, desiredNumber, actualNumber, fields), ::vuruvi::DOVI_STATUS_CmdNotSupported, N)                          \
    X(::vuruvi::DoviReturn_t, DoviExecLoadApplication,                                                                   \
      (const char* fileName, bool loadDataOnly, bool verbose, const char* parameters),                         \
      (fileName, loadDataOnly, verbose, parameters), ::vuruvi::DOVI_STATUS_CmdNotSupported, N)                              \
    X(::vuruvi::DoviReturn_t, DoviExecUnloadApplication, (const char* fileName), (fileName), ::vuruvi::DOVI_STATUS_CmdNotSupported, N) \
    X(::vuruvi::DoviReturn_t, DoviExecGetLoadedApplications,                                                             \
      (uint32_t startIndex, uint32_t desiredNumber, uint32_t* returned, char* fileNames,                       \
       uint32_t fileNamesLength, char* parameters, uint32_t parametersLength),                                 \
      (startIndex, desiredNumber, returned, fileNames, fileNamesLength, parameters, parametersLength),         \
      ::vuruvi::DOVI_STATUS_CmdNotSupported, N)                                                                             \
    X(::vuruvi::DoviReturn_t, DoviGetInstructionCount, (uint64_t * count), (count), ::vuruvi::DOVI_STATUS_CmdNotSupported, B)         \
    X(::vuruvi::DoviReturn_t, DoviGetCycleCount, (uint64_t * count, bool systemCycles), (count, systemCycles),           \
      ::vuruvi::DOVI_STATUS_CmdNotSupported, N)                                                                             \
    X(::vuruvi::DoviReturn_t, DoviRegGetGroups,                                                                          \
      (uint32_t groupIndex, uint32_t desiredNumber, uint32_t* actualNumber, ::vuruvi::DoviRegGroup_t* groups),           \
      (groupIndex, desiredNumber, actualNumber, groups), ::vuruvi::DOVI_STATUS_CmdNotSupported, B)                          \
    X(::vuruvi::DoviReturn_t, DoviRegGetMap,                                                                             \
      (uint32_t groupId, uint32_t startIndex, uint32_t desiredNumber, uint32_t* actualNumber,                  \
       ::vuruvi::DoviRegInfo_t* registers),                                                                              \
      (groupId, startIndex, desiredNumber, actualNumber, registers), ::vuruvi::DOVI_STATUS_CmdNotSupported, B)              \
    X(::vuruvi::DoviReturn_t, DoviRegGetCompound,                                                                        \
      (uint32_t compound, uint32_t componentIndex, uint32_t desiredNumber, uint32_t* actualNumber,             \
       uint32_t* registers),                                                                                   \
      (compound, componentIndex, desiredNumber, actualNumber, registers), ::vuruvi::DOVI_STATUS_CmdNotSupported, B)         \
    X(::vuruvi::DoviReturn_t, DoviRegWrite, (uint32_t count, const ::vuruvi::DoviReg_t* registers, uint32_t* written, bool sideEffects), \
      (count, registers, written, sideEffects), ::vuruvi::DOVI_STATUS_CmdNotSupported, B)                                   \
    X(::vuruvi::DoviReturn_t, DoviRegRead, (uint32_t count, ::vuruvi::DoviReg_t* registers, uint32_t* read, bool sideEffects),     \
      (count, registers, read, sideEffects), ::vuruvi::DOVI_STATUS_CmdNotSupported, B)                                      \
    X(uint64_t, DoviGetPC, (bool* isVirtual), (isVirtual), 0, B)                                                  \
    X(uint64_t, DoviGetPC, (), (), 0, B)                                                                          \
    X(::vuruvi::DoviReturn_t, DoviGetCommitedPCs,                                                                        \
      (uint32_t startIndex, uint32_t desiredNumber, uint32_t* actualNumber, uint64_t* pcs),                    \
      (startIndex, desiredNumber, actualNumber, pcs), ::vuruvi::DOVI_STATUS_CmdNotSupported, N)                             \
    X(::vuruvi::DoviReturn_t, DoviMemGetSpaces,                                                                          \
      (uint32_t startIndex, uint32_t desiredNumber, uint32_t* actualNumber, ::vuruvi::DoviMemSpaceInfo_t* spaces),       \
      (startIndex, desiredNumber, actualNumber, spaces), ::vuruvi::DOVI_STATUS_CmdNotSupported, B)                          \
    X(::vuruvi::DoviReturn_t, DoviMemGetBlocks,                                                                          \
      (uint32_t spaceId, uint32_t startIndex, uint32_t desiredNumber, uint32_t* actualNumber,                  \
       ::vuruvi::DoviMemBlockInfo_t* blocks),                                                                            \
      (spaceId, startIndex, desiredNumber, actualNumber, blocks), ::vuruvi::DOVI_STATUS_CmdNotSupported, B)                 \
    X(::vuruvi::DoviReturn_t, DoviMemWrite,                                                                              \
      (::vuruvi::DoviAddrComplete_t start, uint32_t units, uint32_t unitSize, const void* data, uint32_t* written,       \
       bool sideEffects),                                                                                      \
      (start, units, unitSize, data, written, sideEffects), ::vuruvi::DOVI_STATUS_CmdNotSupported, S)                       \
    X(::vuruvi::DoviReturn_t, DoviMemRead,                                                                               \
      (::vuruvi::DoviAddrComplete_t start, uint32_t units, uint32_t unitSize, void* data, uint32_t* read, bool sideEffects), \
      (start, units, unitSize, data, read, sideEffects), ::vuruvi::DOVI_STATUS_CmdNotSupported, S)                          \
    X(::vuruvi::DoviReturn_t, DoviMemGetOverlays,                                                                        \
      (uint32_t startIndex, uint32_t desiredNumber, uint32_t* actualNumber, uint32_t* overlays),               \
      (startIndex, desiredNumber, actualNumber, overlays), ::vuruvi::DOVI_STATUS_CmdNotSupported, N)                        \
    X(::vuruvi::DoviReturn_t, DoviBptGetList,                                                                            \
      (uint32_t startIndex, uint32_t desiredNumber, uint32_t* actualNumber, ::vuruvi::DoviBptDescription_t* list),       \
      (startIndex, desiredNumber, actualNumber, list), ::vuruvi::DOVI_STATUS_CmdNotSupported, B)                            \
    X(::vuruvi::DoviReturn_t, DoviBptRead, (uint32_t id, ::vuruvi::DoviBptRequest_t* request), (id, request), ::vuruvi::DOVI_STATUS_CmdNotSupported, B) \
    X(::vuruvi::DoviReturn_t, DoviBptSet, (const ::vuruvi::DoviBptRequest_t* request, uint32_t* id), (request, id),                \
      ::vuruvi::DOVI_STATUS_CmdNotSupported, B)                                                                             \
    X(::vuruvi::DoviReturn_t, DoviBptClear, (uint32_t id), (id), ::vuruvi::DOVI_STATUS_CmdNotSupported, B)                            \
    X(::vuruvi::DoviReturn_t, DoviBptConfigure, (uint32_t id, const ::vuruvi::DoviBptConfigure_t* configure), (id, configure),     \
      ::vuruvi::DOVI_STATUS_CmdNotSupported, B)                                                                             \
    X(::vuruvi::DoviReturn_t, DoviGetCacheInfo, (uint32_t spaceId, ::vuruvi::DoviCacheInfo_t * info), (spaceId, info),             \
      ::vuruvi::DOVI_STATUS_CmdNotSupported, N)                                                                             \
    X(::vuruvi::DoviReturn_t, DoviCacheRead,                                                                             \
      (::vuruvi::DoviAddrComplete_t address, uint32_t lines, uint8_t* data, uint8_t* tags, bool* dirty, bool* valid,     \
       uint32_t* linesRead, bool sideEffects),                                                                 \
      (address, lines, data, tags, dirty, valid, linesRead, sideEffects), ::vuruvi::DOVI_STATUS_CmdNotSupported, N)         \
    X(::vuruvi::DoviReturn_t, DoviCacheWrite,                                                                            \
      (::vuruvi::DoviAddrComplete_t address, uint32_t lines, const uint8_t* data, const uint8_t* tags, bool* dirty,      \
       bool* valid, uint32_t* linesWritten, bool sideEffects),                                                 \
      (address, lines, data, tags, dirty, valid, linesWritten, sideEffects), ::vuruvi::DOVI_STATUS_CmdNotSupported, N)      \
    X(::vuruvi::DoviDisassembler*, DoviGetDisassembler, (), (), nullptr, S)                                                 \
    X(::vuruvi::DoviAddrComplete_t, DoviVirtualToPhysical, (::vuruvi::DoviAddrComplete_t address), (address), ::vuruvi::DoviAddrComplete_t{}, N) \
    X(::vuruvi::DoviAddrComplete_t, DoviPhysicalToVirtual, (::vuruvi::DoviAddrComplete_t address), (address), ::vuruvi::DoviAddrComplete_t{}, N)

class Dovi : public CAInterface {
public:
    static const char* IFNAME() { return "vuruvi.Dovi2"; }
    static if_rev_t IFREVISION() { return 0; }

#define VURUVI_DOVI_DECLARE(R, name, params, args, unsupported, kind) virtual R name params = 0;
    VURUVI_DOVI_OPERATIONS(VURUVI_DOVI_DECLARE)
#undef VURUVI_DOVI_DECLARE
};

// Every operation answers "not supported"; ObtainInterface offers nothing.
class DoviAllUnsupported : public Dovi {
public:
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
    CAInterface* ObtainInterface(const char*, if_rev_t, if_rev_t*) override { return nullptr; }

#define VURUVI_DOVI_UNSUPPORTED(R, name, params, args, unsupported, kind) \
    R name params override { return unsupported; }
    VURUVI_DOVI_OPERATIONS(VURUVI_DOVI_UNSUPPORTED)
#undef VURUVI_DOVI_UNSUPPORTED
#pragma GCC diagnostic pop
};

} // namespace vuruvi
