#include "debug/server/DoviWireCodec.h"

#include <cstring>

namespace {

struct CallRow {
    uint32_t code;
    const char* name;
};

// Calls (kind 0), by code.
const CallRow kCalls[] = {
    {0, "TUVO_XFACE_ADDREF"}, {1, "TUVO_XFACE_RELEASE"}, {2, "TUVO_XFACE_GETFEATURES"},
    {3, "TUVO_XFACE_GETERROR"}, {4, "TUVO_XFACE_ADDCALLBACK"}, {5, "TUVO_XFACE_REMOVECALLBACK"},
    {6, "TUVO_XFACE_BYPASS"}, {7, "TUVO_BPT_GETLIST"}, {8, "TUVO_BPT_SET"}, {9, "TUVO_BPT_CLEAR"},
    {10, "TUVO_BPT_CONFIGURE"}, {11, "TUVO_EXEC_GETMODES"}, {12, "TUVO_EXEC_GETRESETLEVELS"},
    {13, "TUVO_EXEC_SETMODE"}, {14, "TUVO_EXEC_GETMODE"}, {15, "TUVO_EXEC_SINGLESTEP"}, {16, "TUVO_EXEC_RESET"},
    {17, "TUVO_EXEC_CONTINUE"}, {18, "TUVO_EXEC_STOP"}, {19, "TUVO_EXEC_GETEXCEPTIONS"},
    {20, "TUVO_EXEC_ASSERTEXCEPTION"}, {21, "TUVO_EXEC_GETPIPESTAGES"}, {22, "TUVO_MEM_GETSPACES"},
    {23, "TUVO_MEM_GETBLOCKS"}, {24, "TUVO_MEM_WRITE"}, {25, "TUVO_MEM_READ"}, {26, "TUVO_MEM_GETOVERLAYS"},
    {27, "TUVO_REG_GETGROUPS"}, {28, "TUVO_REG_GETMAP"}, {29, "TUVO_REG_GETCOMPOUND"}, {30, "TUVO_REG_WRITE"},
    {31, "TUVO_REG_READ"}, {32, "TUVO_PROFILE_SETUP"}, {33, "TUVO_PROFILE_CONTROL"},
    {34, "TUVO_PROFILE_TRACECONTROL"}, {35, "TUVO_PROFILE_GETEXECUTION"}, {36, "TUVO_PROFILE_GETMEMORY"},
    {37, "TUVO_PROFILE_GETTRACE"}, {98, "TUVO_CACHE_GETINFO"}, {99, "TUVO_CACHE_READ"},
    {100, "TUVO_CACHE_WRITE"}, {102, "TUVO_GET_PARAMETERS"}, {103, "TUVO_SET_PARAMETERS"},
    {104, "TUVO_SEMI_HOSTING_GET_INPUT_CHANNELS"}, {105, "TUVO_SEMI_HOSTING_SEND_INPUT"},
    {106, "TUVO_CONSOLE_GET_CHANNELS"}, {107, "TUVO_CONSOLE_NOTIFY_INPUT"}, {108, "TUVO_EXEC_TO"},
    {109, "TUVO_EXEC_WHILE"}, {110, "TUVO_EXEC_GET_PIPE_STAGE_FIELDS"}, {111, "TUVO_EXEC_SET_APPLICATION"},
    {112, "TUVO_EXEC_SET_APPLICATION_PARAMETERS"}, {113, "TUVO_EXEC_GET_INSTRUCTION_COUNT"},
    {114, "TUVO_EXEC_GET_CYCLE_COUNT"}, {115, "TUVO_GET_PC"}, {116, "TUVO_GET_PC2"},
    {117, "TUVO_VIRTUAL_TO_PHYSICAL"}, {118, "TUVO_PHYSICAL_TO_VIRTUAL"}, {119, "TUVO_PROFILE_GET_REG_ACCESSES"},
    {120, "TUVO_PROFILE_SET_REG_ACCESSES"}, {121, "TUVO_PROFILE_GET_MEM_ACCESSES"},
    {122, "TUVO_PROFILE_SET_MEM_ACCESSES"}, {123, "TUVO_PROFILE_GET_ADDR_EXECUTION_FREQUENCY"},
    {124, "TUVO_PROFILE_SET_ADDR_EXECUTION_FREQUENCY"}, {125, "TUVO_GET_NUMBER_OF_INSTRUCTIONS"},
    {126, "TUVO_PROFILE_INIT_INSTRUCTION_RESULT_ARRAY"}, {127, "TUVO_PROFILE_GET_INSTRUCTION_EXECUTION_FREQUENCY"},
    {128, "TUVO_PROFILE_SET_INSTRUCTION_EXECUTION_FREQUENCY"}, {129, "TUVO_GET_DISASSEMBLER"},
    {138, "DOVI_BPT_READ"}, {139, "DOVI_EXEC_GET_LOADED_APPLICATIONS"}, {140, "DOVI_EXEC_LOAD_APPLICATION"},
    {141, "DOVI_EXEC_UNLOAD_APPLICATION"}, {142, "DOVI_GET_COMMITED_PCS"}, {143, "DOVI_GET_PARAMETER_INFO"},
    {144, "DOVI_GET_PARAMETER_VALUES"}, {145, "DOVI_GET_TARGET_INFO"},
    {146, "DOVI_DoviRegisterProfileResourceAccess"}, {147, "DoviUnregisterProfileResourceAccess"},
    {148, "DoviProfileRegisterCallBack"}, {149, "DoviProfileUnregisterCallBack"},
    {150, "DOVIPROFILINGCBS_profileResourceAccess"}, {151, "DOVIPROFILINGCBS_profileRegisterHazard"},
    {152, "DOVIDISASM_GetType"}, {153, "DOVIDISASM_GetModeCount"}, {154, "DOVIDISASM_GetModeNames"},
    {155, "DOVIDISASM_GetCurrentMode"}, {156, "DOVIDISASM_GetSourceReferenceForAddress"},
    {157, "DOVIDISASM_GetAddressForSourceReference"}, {158, "DOVIDISASM_GetDisassembly"},
    {159, "DOVIDISASM_GetInstructionType"}, {160, "DV_XFACE_CONNECT"}, {161, "DOVI_SHUTDOWN"},
    {162, "DoviBroker_GetSimulationInfos"}, {163, "DoviBroker_SelectSimulation"},
    {164, "DoviSimulation_GetTargetInfos"}, {165, "DoviSimulation_Release"}, {166, "DoviErrorCallback_Error"},
    {167, "DoviSimulationCallback_simMessage"}, {168, "DoviSimulationCallback_simShutdown"},
    {169, "DoviSimulationCallback_simKilled"}, {170, "DoviSimulationFactory_GetParameterInfos"},
    {171, "DoviSimulationFactory_Instantiate"},
};

// Callbacks (kinds 1 and 2); the code is also the index of its flag in the enable array.
const char* const kCallbacks[] = {
    "DOVI_CB_AppliOpen",   "DOVI_CB_AppliInput",     "DOVI_CB_AppliOutput",  "DOVI_CB_AppliClose",
    "DOVI_CB_String",      "DOVI_CB_ModeChange",     "DOVI_CB_Reset",        "DOVI_CB_CycleTick",
    "DOVI_CB_KillInterface", "DOVI_CB_Bypass",       "DOVI_CB_LookupSymbol", "DOVI_CB_DisasmNotifyModeChange",
    "DOVI_CB_DisasmNotifyFileChange", "DOVI_CB_Refresh", "DOVI_CB_ProfileResourceAccess",
    "DOVI_CB_ProfileRegisterHazard",
};

uint32_t word(const uint8_t* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

} // namespace

void WireWriter::raw(const void* data, size_t count) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + count);
}

void DoviWireCodec::setPeerVersion(uint32_t version) {
    peerVersion_ = version;
    nameLimit_ = version >= kVersion7_0 ? 1024 : 64;
}

const char* DoviWireCodec::typeName(uint32_t kind, uint32_t callType) {
    if (kind == 0) {
        for (const CallRow& row : kCalls)
            if (row.code == callType)
                return row.name;
        return "Unknown Call";
    }
    if (kind == 1 || kind == 2)
        return callType < sizeof kCallbacks / sizeof kCallbacks[0] ? kCallbacks[callType] : "Unknown Call";
    return "Unknown Call Type";
}

const char* DoviWireCodec::callName(const uint8_t* message, size_t length) {
    const size_t first = length >= 4 && word(message) == 3 ? 2 : 0;
    if (length < (first + 2) * 4)
        return "Unknown Call Type";
    return typeName(word(message + 4 * first), word(message + 4 * first + 4));
}

void DoviWireCodec::writeCString(WireWriter& out, const char* text) {
    if (text)
        out.raw(text, std::strlen(text));
    out.u8(0);
}

void DoviWireCodec::writeText(WireWriter& out, const char* text, int32_t limit) {
    if (text && limit > 1)
        out.raw(text, strnlen(text, static_cast<size_t>(limit - 1)));
    out.u8(0);
}

void DoviWireCodec::writeCountedString(WireWriter& out, const char* text) {
    const size_t length = text ? std::strlen(text) : 0;
    out.u32(static_cast<uint32_t>(length + 1));
    if (length)
        out.raw(text, length);
    out.u8(0);
}
