#include "debug/server/DoviWireCodec.h"

#include <algorithm>
#include <cstddef>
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

// ---- Reading ----

uint64_t WireReader::little(int count) {
    if (!ok_ || remaining() < static_cast<size_t>(count)) {
        fail();
        return 0;
    }
    uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value |= static_cast<uint64_t>(at_[i]) << (8 * i);
    at_ += count;
    return value;
}

bool WireReader::raw(void* into, size_t count) {
    const uint8_t* from = view(count);
    if (!from) {
        if (count)
            std::memset(into, 0, count);
        return false;
    }
    if (count)
        std::memcpy(into, from, count);
    return true;
}

const uint8_t* WireReader::view(size_t count) {
    if (!ok_ || remaining() < count) {
        fail();
        return nullptr;
    }
    const uint8_t* from = at_;
    at_ += count;
    return from;
}

bool WireReader::text(char* into, size_t capacity, size_t bound) {
    if (capacity)
        into[0] = 0;
    if (!ok_)
        return false;
    const size_t window = std::min(bound, remaining());
    const auto* nul = static_cast<const uint8_t*>(std::memchr(at_, 0, window));
    size_t taken;
    if (nul)
        taken = static_cast<size_t>(nul - at_) + 1;
    else if (window == bound)
        taken = bound;
    else {
        fail();
        return false;
    }
    if (capacity) {
        const size_t kept = std::min(taken, capacity - 1);
        std::memcpy(into, at_, kept);
        into[kept] = 0;
    }
    at_ += taken;
    return true;
}

// ---- Primitives ----

void DoviWireCodec::writeAddress(WireWriter& out, uint64_t value) const {
    if (is2_0())
        out.u32(static_cast<uint32_t>(value));
    else
        out.u64(value);
}

uint64_t DoviWireCodec::readAddress(WireReader& in) const { return is2_0() ? in.u32() : in.u64(); }

bool DoviWireCodec::readCountedString(WireReader& in, std::string& text) {
    const uint32_t count = in.u32();
    const uint8_t* bytes = in.view(count);
    if (!bytes) {
        text.clear();
        return false;
    }
    const void* nul = std::memchr(bytes, 0, count);
    text.assign(reinterpret_cast<const char*>(bytes), nul ? static_cast<const uint8_t*>(nul) - bytes : count);
    return true;
}

// ---- Records ----

bool DoviWireCodec::holds(When when) const {
    switch (when) {
    case When::Always:
        return true;
    case When::Above2:
        return peerVersion_ > kVersion2_0;
    case When::Below6:
        return peerVersion_ < kVersion6_0;
    case When::Above2Below6:
        return peerVersion_ > kVersion2_0 && peerVersion_ < kVersion6_0;
    case When::Exactly2Or3:
        return peerVersion_ == kVersion2_0 || peerVersion_ == kVersion3_0;
    case When::From6:
        return peerVersion_ >= kVersion6_0;
    case When::From7:
        return peerVersion_ >= kVersion7_0;
    }
    return false;
}

namespace {

uint64_t loadField(const uint8_t* field, uint32_t size) {
    uint64_t value = 0;
    std::memcpy(&value, field, std::min<uint32_t>(size, 8));
    return value;
}

void storeField(uint8_t* field, uint32_t size, uint64_t value) { std::memcpy(field, &value, std::min<uint32_t>(size, 8)); }

// The field as a text of its array, never past the array even when the target left it unterminated.
const char* fieldText(const uint8_t* field, uint32_t size, std::string& scratch) {
    const auto* text = reinterpret_cast<const char*>(field);
    scratch.assign(text, strnlen(text, size));
    return scratch.c_str();
}

} // namespace

void DoviWireCodec::writeRows(WireWriter& out, const void* record, Rows rows) const {
    const auto* base = static_cast<const uint8_t*>(record);
    std::string scratch;
    for (const Field* f = rows.begin; f != rows.end; ++f) {
        if (!holds(f->when))
            continue;
        const uint8_t* field = base + f->offset;
        switch (f->encoding) {
        case Encoding::U8:
        case Encoding::Bool:
            out.u8(field[0]);
            break;
        case Encoding::U16:
            out.u16(static_cast<uint16_t>(loadField(field, 2)));
            break;
        case Encoding::U32:
            out.u32(static_cast<uint32_t>(loadField(field, 4)));
            break;
        case Encoding::U64:
            out.u64(loadField(field, 8));
            break;
        case Encoding::Address:
            writeAddress(out, loadField(field, f->size));
            break;
        case Encoding::Name:
            writeText(out, fieldText(field, f->size, scratch), nameLimit_);
            break;
        case Encoding::Text1024:
            writeText(out, fieldText(field, f->size, scratch), 1024);
            break;
        case Encoding::CString:
            writeCString(out, fieldText(field, f->size, scratch));
            break;
        case Encoding::Fixed:
            out.raw(field, f->size);
            break;
        case Encoding::U32Array:
            for (uint32_t i = 0; i < f->size; ++i)
                out.u32(static_cast<uint32_t>(loadField(field + 4 * i, 4)));
            break;
        case Encoding::Zero32:
            out.u32(0);
            break;
        case Encoding::Filler:
            for (int i = 0; i < 32; ++i)
                out.u8(0xFF);
            break;
        case Encoding::RegGroupName: {
            const char* name = fieldText(field, f->size, scratch);
            const size_t length = std::strlen(name);
            const size_t limit = static_cast<size_t>(nameLimit_);
            out.raw(name, std::min(length, limit));
            if (length < limit)
                out.u8(0);
            break;
        }
        case Encoding::IsCache:
            if (peerVersion_ > kVersion3_0)
                out.u32(static_cast<uint32_t>(loadField(field, 4)));
            else
                out.u8(static_cast<uint8_t>(loadField(field, 4) != 0));
            break;
        case Encoding::RegDetails: {
            const auto& details = *reinterpret_cast<const vuruvi::DoviRegDetails_t*>(field);
            out.u32(details.type);
            if (details.type == vuruvi::DOVI_REGTYPE_Compound)
                out.u32(details.count);
            break;
        }
        case Encoding::RegDisplay: {
            const auto& info = *reinterpret_cast<const vuruvi::DoviRegInfo_t*>(base);
            out.u32(info.display);
            if (info.display == vuruvi::DOVI_REGTYPE_SYMBOL) {
                const uint32_t count = info.symbols ? info.numSymbols : 0;
                out.u32(count);
                for (uint32_t i = 0; i < count; ++i)
                    writeCString(out, info.symbols[i]);
            } else if (info.display == vuruvi::DOVI_REGTYPE_FLOAT)
                writeCString(out, fieldText(reinterpret_cast<const uint8_t*>(info.fpFormat), sizeof info.fpFormat, scratch));
            break;
        }
        case Encoding::TraceBody: {
            const auto& entry = *reinterpret_cast<const vuruvi::DoviProfileTraceEntry_t*>(base);
            if (entry.kind == 0) {
                out.u32(entry.location.spaceId);
                writeAddress(out, entry.location.addr);
            } else if (entry.kind == 1)
                out.u32(entry.value);
            break;
        }
        }
    }
}

void DoviWireCodec::readRows(WireReader& in, void* record, Rows rows) const {
    auto* base = static_cast<uint8_t*>(record);
    for (const Field* f = rows.begin; f != rows.end; ++f) {
        if (!holds(f->when))
            continue;
        uint8_t* field = base + f->offset;
        switch (f->encoding) {
        case Encoding::U8:
            field[0] = in.u8();
            break;
        case Encoding::Bool:
            *reinterpret_cast<bool*>(field) = in.boolean();
            break;
        case Encoding::U16:
            storeField(field, 2, in.u16());
            break;
        case Encoding::U32:
            storeField(field, 4, in.u32());
            break;
        case Encoding::U64:
            storeField(field, 8, in.u64());
            break;
        case Encoding::Address:
            storeField(field, f->size, readAddress(in));
            break;
        case Encoding::Name:
            in.text(reinterpret_cast<char*>(field), f->size, static_cast<size_t>(nameLimit_));
            break;
        case Encoding::Text1024:
            in.text(reinterpret_cast<char*>(field), f->size, 1024);
            break;
        case Encoding::CString:
            in.text(reinterpret_cast<char*>(field), f->size, f->size);
            break;
        case Encoding::Fixed:
            in.raw(field, f->size);
            break;
        case Encoding::U32Array:
            for (uint32_t i = 0; i < f->size; ++i)
                storeField(field + 4 * i, 4, in.u32());
            break;
        case Encoding::Zero32:
            in.u32();
            break;
        case Encoding::Filler:
            in.view(32);
            break;
        case Encoding::IsCache:
            storeField(field, 4, peerVersion_ > kVersion3_0 ? in.u32() : in.u8());
            break;
        case Encoding::TraceBody: {
            auto& entry = *reinterpret_cast<vuruvi::DoviProfileTraceEntry_t*>(base);
            if (entry.kind == 0) {
                entry.location.spaceId = in.u32();
                entry.location.addr = readAddress(in);
            } else if (entry.kind == 1)
                entry.value = in.u32();
            break;
        }
        case Encoding::RegGroupName:
        case Encoding::RegDetails:
        case Encoding::RegDisplay:
            // Only sent by the server, never read by it.
            in.fail();
            break;
        }
    }
}

void DoviWireCodec::write(WireWriter& out, const vuruvi::DoviBptDescription_t& description) const {
    out.u32(description.bptNumber);
    write(out, description.bptInfo);
}

using vuruvi::DoviAddr_t;

#define DOVI_FIELD(R, member, encoding, when) \
    DoviWireCodec::Field { DoviWireCodec::Encoding::encoding, DoviWireCodec::When::when, \
        static_cast<uint32_t>(offsetof(R, member)), static_cast<uint32_t>(sizeof(R::member)) }
#define DOVI_ROWS(R, ...)                                                                      \
    template <> DoviWireCodec::Rows DoviWireCodec::rowsOf<vuruvi::R>() {                       \
        using Rec = vuruvi::R;                                                                 \
        static const Field rows[] = {__VA_ARGS__};                                             \
        return {rows, rows + sizeof rows / sizeof rows[0]};                                    \
    }
#define F(member, encoding, when) DOVI_FIELD(Rec, member, encoding, when)

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

DOVI_ROWS(DoviAddr_t, F(spaceId, U32, Always), F(addr, Address, Always))
DOVI_ROWS(DoviAddrComplete_t, F(overlay, U32, Always), F(location.spaceId, U32, Always),
          F(location.addr, Address, Always))
DOVI_ROWS(DoviReg_t, F(regNumber, U32, Always), F(bytes, Fixed, Always), F(offset128, U16, From6),
          F(isUndefined, Bool, Above2), F(attribute, U32, From6))
DOVI_ROWS(DoviCacheInfo_t, F(cacheLineSize, U16, Above2), F(cacheTagBits, U16, Above2),
          F(associativity, U16, Above2), F(writeThrough, Bool, Above2))
DOVI_ROWS(DoviTargetFeatures_t, F(targetName, CString, Below6), F(targetName, Name, From6),
          F(targetVersion, CString, Below6), F(targetVersion, Name, From6), F(nrBreakpointsAvailable, U32, Always),
          F(fOverlaySupportAvailable, Bool, Always), F(fProfilingAvailable, Bool, Always),
          F(nrResetLevels, Filler, Exactly2Or3), F(nrResetLevels, U32, Always), F(nrExecModes, U32, Always),
          F(nrExceptions, U32, Always), F(nrMemSpaces, U32, Always), F(nrRegisterGroups, U32, Always),
          F(nrPipeStages, U32, Always), F(nPCRegNum, U32, Always), F(handledBreakpoints, U16, From6),
          F(nrOfHWThreads, U32, From6), F(nExtendedTargetFeaturesRegNumValid, Bool, From7),
          F(nExtendedTargetFeaturesRegNum, U32, From7), F(canonicalRegisterDescription, Text1024, From7),
          F(canonicalMemoryDescription, Text1024, From7), F(canCompleteMultipleInstructionsPerCycle, Bool, From7))
DOVI_ROWS(DoviTargetInfo_t, F(id, U32, Always), F(targetName, Name, Always), F(instanceName, Name, Always),
          F(version, Text1024, Always), F(description, Text1024, Always), F(componentType, Name, Always),
          F(numberOfParameters, U32, Always), F(executesSoftware, Bool, Always), F(isHardwareModel, U32, Always),
          F(systemName, Name, Always), F(systemID, U32, Always), F(systemDescription, Text1024, Always),
          F(canRunInBackground, Bool, From7))
DOVI_ROWS(DoviParameterInfo_t, F(id, U32, From6), F(name, Name, From6), F(dataType, U32, From6),
          F(description, Text1024, From6), F(isRunTime, U32, From6), F(minValue, Address, From6),
          F(maxValue, Address, From6), F(defaultValue, Address, From6), F(defaultString, Text1024, From6))
DOVI_ROWS(DoviParameterValue_t, F(parameterID, U32, From6), F(dataType, U32, From6), F(intValue, Address, From6),
          F(stringValue, Text1024, From6))
DOVI_ROWS(DoviBptRequest_t, F(address.overlay, U32, Always), F(address.location.spaceId, U32, Always),
          F(address.location.addr, Address, Always), F(sizeOfAddressRange, Address, From6),
          F(enabled, U32, Always), DoviWireCodec::Field{Encoding::Fixed, When::Below6, static_cast<uint32_t>(offsetof(Rec, conditions)), 256},
          F(conditions, Fixed, From6),
          F(useFormalCondition, Bool, From6), F(formalCondition.conditionOperator, U32, From6),
          F(formalCondition.comparisonValue, Address, From6), F(formalCondition.threadID, U32, From6),
          F(formalCondition.ignoreCount, U32, From6), F(formalCondition.bitwidth, U32, From7),
          F(type, U32, Above2), F(regNumber, U32, Above2), F(temporary, U32, Above2),
          F(triggerType, U8, From6), F(continueExecution, U32, From6))
DOVI_ROWS(DoviExecMode_t, F(number, U32, Always), F(name, CString, Always))
DOVI_ROWS(DoviResetLevel_t, F(number, U32, Always), F(name, Name, Always))
DOVI_ROWS(DoviException_t, F(number, U32, Always), F(name, Name, Always), F(vector.spaceId, U32, Always),
          F(vector.addr, Address, Always))
DOVI_ROWS(DoviPipeStage_t, F(id, U32, From6), F(name, CString, Below6), F(name, Name, From6),
          F(id, Zero32, Always), F(contentInfoRegisterId, U32, From6))
DOVI_ROWS(DoviPipeStageField_t, F(pipeStageId, U32, From6), F(registerId, U32, From6))
DOVI_ROWS(DoviRegGroup_t, F(groupID, U32, Always), F(description, Text1024, Always),
          F(numRegsInGroup, U32, Always), F(name, RegGroupName, Above2), F(groupFlag, Bool, Above2))
DOVI_ROWS(DoviRegInfo_t, F(name, Name, Always), F(description, Text1024, Always), F(regNumber, U32, Always),
          F(bitsWide, U32, Always), F(hasSideEffects, U32, Always), F(details, RegDetails, Always),
          F(display, RegDisplay, Above2), F(lsbOffset, U32, From6), F(dwarfIndex, U32, From6),
          F(isProfiled, Bool, From6), F(isPipeStageField, Bool, From6), F(threadID, U32, From6),
          F(attribute, U32, From6), F(canonicalRegisterNumber, U32, From7))
DOVI_ROWS(DoviMemSpaceInfo_t, F(memSpaceName, CString, Always), F(description, CString, Always),
          F(memSpaceId, U32, Always), F(bitsPerMau, U32, Always), F(maxAddress, Address, Always),
          F(nrMemBlocks, U32, Always), F(isProgramMemory, U32, Always), F(minAddress, U64, Above2),
          F(isVirtualMemory, U32, Above2), F(isCache, IsCache, Above2), F(endianness, U8, From6),
          F(invariance, U8, From6), F(dwarfMemSpaceId, U32, From7), F(canonicalMemoryNumber, U32, From7))
DOVI_ROWS(DoviMemBlockInfo_t, F(name, Name, Always), F(description, Text1024, Always), F(id, U16, Always),
          F(parentID, U16, Always), F(startAddr, Address, Always), F(endAddr, Address, Always),
          F(cyclesToAccess, U32, Always), F(readWrite, U32, Always),
          DoviWireCodec::Field{Encoding::U32Array, When::From6,
                               static_cast<uint32_t>(offsetof(Rec, supportedMultiplesOfMAU)), 32},
          F(endianness, U8, From6), F(invariance, U8, From6))
DOVI_ROWS(DoviProfileSetup_t, F(word1, U32, Always), F(word2, U32, Always), F(word3, U32, Always),
          F(address1, Address, Always), F(address2, Address, Always))
DOVI_ROWS(DoviProfileRegAccess_t, F(id, U32, From6), F(count1, Address, From6), F(count2, Address, From6))
DOVI_ROWS(DoviProfileMemAccess_t, F(address, U64, From6), F(count1, Address, From6), F(count2, Address, From6))
DOVI_ROWS(DoviProfileTraceEntry_t, F(kind, U32, Always), F(location, TraceBody, Always))
DOVI_ROWS(DoviProfileInstruction_t, F(instructionId, U32, From6), F(text1, Text1024, From6),
          F(text2, Text1024, From6), F(frequency, Address, From6))

#pragma GCC diagnostic pop
