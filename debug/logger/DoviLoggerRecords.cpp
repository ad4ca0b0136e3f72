#include "debug/logger/DoviLoggerRecords.h"

#include "framework/component/DescriptorParameterIds.h"

#include <cstring>

namespace Dovi2Logger {

namespace {

template <size_t N> constexpr EnumTable table(const char* const (&names)[N], const char* message, bool decimal = false,
                                              bool newline = false, uint32_t width = 1) {
    return EnumTable{names, N, message, decimal, newline, width};
}

const char* const kReturnCodes[] = {
    "DOVI_STATUS_OK", "DOVI_STATUS_GeneralError", "DOVI_STATUS_UnknownCommand", "DOVI_STATUS_IllegalArgument",
    "DOVI_STATUS_CmdNotSupported", "DOVI_STATUS_ArgNotSupported", "DOVI_STATUS_InsufficientResources",
    "DOVI_STATUS_TargetNotResponding", "DOVI_STATUS_TargetBusy", "DOVI_STATUS_BufferSize",
    "DOVI_STATUS_SecurityViolation", "DOVI_STATUS_PermissionDenied"};
// The factory error codes 0 to 13, as the factories report them.
const char* const kFactoryErrors[] = {
    "DOVIFACT_ERR_OK", "DOVIFACT_ERR_GENERAL", "DOVIFACT_ERR_UNKNOWN_PARAMETER", "DOVIFACT_ERR_ILLEGAL_VALUE",
    "DOVIFACT_ERR_OUT_OF_RANGE", "DOVIFACT_ERR_TYPE_MISMATCH", "DOVIFACT_ERR_READ_ONLY",
    "DOVIFACT_ERR_INIT_TIME_ONLY", "DOVIFACT_ERR_RUN_TIME_ONLY", "DOVIFACT_ERR_MISSING_PARAMETER",
    "DOVIFACT_ERR_LICENSE", "DOVIFACT_ERR_RESOURCES", "DOVIFACT_ERR_INSTANTIATION", "DOVIFACT_ERR_NOT_SUPPORTED"};
const char* const kExecModes[] = {"DOVI_EXECMODE_Stop",  "DOVI_EXECMODE_Run",           "DOVI_EXECMODE_Bpt",
                                  "DOVI_EXECMODE_Error", "DOVI_EXECMODE_HighLevelStep", "DOVI_EXECMODE_RunUnconditionally"};
const char* const kBptTypes[] = {"DOVI_BPT_PROGRAM",    "DOVI_BPT_MEMORY",        "DOVI_BPT_REGISTER",
                                 "DOVI_BPT_INST_STEP",  "DOVI_BPT_PROGRAM_RANGE", "DOVI_BPT_EXCEPTION"};
const char* const kBptOperators[] = {
    "DOVI_BPT_COND_UNCONDITIONAL", "DOVI_BPT_COND_EQUALS", "DOVI_BPT_COND_NOT_EQUALS",
    "DOVI_BPT_COND_GREATER_THAN_SIGNED", "DOVI_BPT_COND_GREATER_THAN_OR_EQUALS_SIGNED",
    "DOVI_BPT_COND_LESS_THAN_SIGNED", "DOVI_BPT_COND_LESS_THAN_OR_EQUALS_SIGNED",
    "DOVI_BPT_COND_GREATER_THAN_UNSIGNED", "DOVI_BPT_COND_GREATER_THAN_OR_EQUALS_UNSIGNED",
    "DOVI_BPT_COND_LESS_THAN_UNSIGNED", "DOVI_BPT_COND_LESS_THAN_OR_EQUALS_UNSIGNED"};
const char* const kBptConfigure[] = {"DOVI_BPT_Disable", "DOVI_BPT_Enable"};
const char* const kExceptionActions[] = {"DOVI_EXCEPTION_Raise", "DOVI_EXCEPTION_Lower", "DOVI_EXCEPTION_Pulse"};
const char* const kRegAttributes[] = {"DOVI_REG_READ_WRITE",            "DOVI_REG_READ_ONLY",
                                      "DOVI_REG_WRITE_ONLY",            "DOVI_REG_READ_WRITE_RESTRICTED",
                                      "DOVI_REG_READ_ONLY_RESTRICTED",  "DOVI_REG_WRITE_ONLY_RESTRICTED"};
const char* const kRegTypes[] = {"DOVI_REGTYPE_Simple", "DOVI_REGTYPE_Compound"};
const char* const kRegDisplays[] = {"DOVI_REGTYPE_HEX",    "DOVI_REGTYPE_UINT",   "DOVI_REGTYPE_INT",
                                    "DOVI_REGTYPE_BOOL",   "DOVI_REGTYPE_FLOAT",  "DOVI_REGTYPE_SYMBOL",
                                    "DOVI_REGTYPE_STRING", "DOVI_REGTYPE_PC",     "DOVI_REGTYPE_BIN",
                                    "DOVI_REGTYPE_OCT"};
const char* const kMemAccess[] = {"DOVI_MEM_ReadOnly", "DOVI_MEM_WriteOnly", "DOVI_MEM_ReadWrite"};
const char* const kEndianness[] = {"mono", "LE", "BE"};
const char* const kSeverities[] = {"DOVIFACT_SEVERITY_OK", "DOVIFACT_SEVERITY_WARNING", "DOVIFACT_SEVERITY_ERROR"};
// 0 has no name of its own and is written as the standard type.
const char* const kDisassemblerTypes[] = {"DOVI_DISASSEMBLER_TYPE_STANDARD", "DOVI_DISASSEMBLER_TYPE_STANDARD",
                                          "DOVI_DISASSEMBLER_TYPE_SOURCELEVEL", "DOVI_DISASSEMBLER_TYPE_INTERPRETER"};
const char* const kDisassemblerStatuses[] = {"DOVI_DISASSEMBLER_STATUS_OK", "DOVI_DISASSEMBLER_STATUS_NO_INSTRUCTION",
                                             "DOVI_DISASSEMBLER_STATUS_ILLEGAL_ADDRESS",
                                             "DOVI_DISASSEMBLER_STATUS_ERROR"};
const char* const kInstructionTypes[] = {"DOVI_DISASSEMBLER_INSTRUCTION_TYPE_NOCALL",
                                         "DOVI_DISASSEMBLER_INSTRUCTION_TYPE_CALL"};
const char* const kBptFeatureFlags[] = {"PROGRAM", "MEMORY", "REGISTER", "INST_STEP", "PROGRAM_RANGE", "EXCEPTION"};
const char* const kBptTriggerFlags[] = {"READ", "WRITE", "MODIFY"};

const char* const kValueDataTypes[] = {"DOVI_PARAM_INVALID", "DOVI_PARAM_STRING", "DOVI_PARAM_BOOL", "DOVI_PARAM_INT"};

const EnumTable kReturnCodeTable = table(kReturnCodes, "Invalid return type: 0x");
const EnumTable kFactoryErrorTable = table(kFactoryErrors, "Invalid factory error code: 0x");

} // namespace

namespace Enums {
const EnumTable execModes = table(kExecModes, "Unknown execution mode: ", true);
const EnumTable bptTypes = [] {
    EnumTable types = table(kBptTypes, "Invalid bpt type: 0x");
    types.extraValue = vuruvi::DOVI_BPT_USER_DEFINED;
    types.extraName = "DOVI_BPT_USER_DEFINED";
    return types;
}();
const EnumTable bptConditionOperators = table(kBptOperators, "Invalid breakpoint condition operator: 0x");
const EnumTable bptConfigure = table(kBptConfigure, "Invalid DoviBptConfigure value: 0x");
const EnumTable exceptionActions = table(kExceptionActions, "Invalid exception action: 0x");
const EnumTable regAttributes = table(kRegAttributes, "Invalid reg access attribute: 0x");
const EnumTable regTypes = table(kRegTypes, "Invalid reg type: 0x");
const EnumTable regDisplays = table(kRegDisplays, "Invalid reg display: 0x");
const EnumTable memAccess = table(kMemAccess, "Invalid mem read write: 0x");
const EnumTable endianness = table(kEndianness, "0x", false, false, 8);
const EnumTable factorySeverities = table(kSeverities, "Invalid factory severity code: 0x");
const EnumTable valueDataTypes = table(kValueDataTypes, "Invalid value data type: 0x");
const EnumTable disassemblerTypes = table(kDisassemblerTypes, "Invalid disassembler type: 0x", false, true);
const EnumTable disassemblerStatuses = table(kDisassemblerStatuses, "Invalid disassembler status value: 0x", false, true);
const EnumTable instructionTypes = table(kInstructionTypes, "Invalid disassembler instruction type: 0x");
const EnumTable bptFeatureFlags = table(kBptFeatureFlags, "DOVI_TARGET_FEATURE_BPT_");
const EnumTable bptTriggerFlags = table(kBptTriggerFlags, "DOVI_BPT_TRIGGER_ON_");
} // namespace Enums

const EnumTable& Dovi2LoggerXmlGenRun::returnCodes() { return kReturnCodeTable; }
const EnumTable& Dovi2LoggerXmlGenRun::factoryErrorNames() { return kFactoryErrorTable; }

namespace Records {

#define CHILD(T, field, kind) RecordChild{#field, FieldKind::kind, offsetof(vuruvi::T, field), sizeof(vuruvi::T::field)}
#define ENUM_CHILD(T, field, kind, names)                                                               \
    RecordChild{#field, FieldKind::kind, offsetof(vuruvi::T, field), sizeof(vuruvi::T::field), &Enums::names}
#define RECORD_CHILD(T, field, kind, rec)                                                               \
    RecordChild{#field, FieldKind::kind, offsetof(vuruvi::T, field), sizeof(vuruvi::T::field), nullptr, &rec}
// A table and how its lists are written: {item name, naming child}.
#define TABLE(name, form, rows)                                                                         \
    const RecordChild name##Rows[] = rows;                                                              \
    const RecordTable name{name##Rows, sizeof name##Rows / sizeof name##Rows[0], FORM form};
#define FORM(...) __VA_ARGS__
#define ROWS(...) {__VA_ARGS__}
#define PLAIN (nullptr, -1)

TABLE(bptCondition, PLAIN,
      ROWS(ENUM_CHILD(DoviBptCondition_t, conditionOperator, Enum32, bptConditionOperators),
           CHILD(DoviBptCondition_t, comparisonValue, U64), CHILD(DoviBptCondition_t, threadID, U32),
           CHILD(DoviBptCondition_t, ignoreCount, U32), CHILD(DoviBptCondition_t, bitwidth, U32)))
TABLE(bptRequest, PLAIN,
      ROWS(CHILD(DoviBptRequest_t, address, AddrComplete), CHILD(DoviBptRequest_t, sizeOfAddressRange, U64),
           CHILD(DoviBptRequest_t, enabled, U32), CHILD(DoviBptRequest_t, conditions, Text),
           CHILD(DoviBptRequest_t, useFormalCondition, Bool),
           RECORD_CHILD(DoviBptRequest_t, formalCondition, Record, bptCondition),
           ENUM_CHILD(DoviBptRequest_t, type, Enum32, bptTypes), CHILD(DoviBptRequest_t, regNumber, U32),
           CHILD(DoviBptRequest_t, temporary, U32), ENUM_CHILD(DoviBptRequest_t, triggerType, Flags8, bptTriggerFlags),
           CHILD(DoviBptRequest_t, continueExecution, BoolU32)))
TABLE(bptDescription, ("breakpoints", -1),
      ROWS(CHILD(DoviBptDescription_t, bptNumber, U32), RECORD_CHILD(DoviBptDescription_t, bptInfo, Record, bptRequest)))
TABLE(cacheInfo, PLAIN,
      ROWS(CHILD(DoviCacheInfo_t, cacheLineSize, U16), CHILD(DoviCacheInfo_t, cacheTagBits, U16),
           CHILD(DoviCacheInfo_t, associativity, U16), CHILD(DoviCacheInfo_t, writeThrough, Bool)))
TABLE(exception, ("exception", -1),
      ROWS(CHILD(DoviException_t, number, U32), CHILD(DoviException_t, name, Text), CHILD(DoviException_t, vector, Addr)))
TABLE(execMode, ("execMode", -1),
      ROWS(ENUM_CHILD(DoviExecMode_t, number, Enum32, execModes), CHILD(DoviExecMode_t, name, Text)))
TABLE(resetLevel, ("resetLevel", -1),
      ROWS(CHILD(DoviResetLevel_t, number, U32), CHILD(DoviResetLevel_t, name, Text)))
TABLE(pipeStage, ("pipeStage", -1),
      ROWS(CHILD(DoviPipeStage_t, id, U32), CHILD(DoviPipeStage_t, name, Text),
           CHILD(DoviPipeStage_t, contentInfoRegisterId, U32)))
TABLE(pipeStageField, ("pipeStageField", -1),
      ROWS(CHILD(DoviPipeStageField_t, pipeStageId, U32), CHILD(DoviPipeStageField_t, registerId, U32)))
TABLE(regGroup, (nullptr, 0),
      ROWS(CHILD(DoviRegGroup_t, name, Name), CHILD(DoviRegGroup_t, groupID, U32),
           CHILD(DoviRegGroup_t, description, Text), CHILD(DoviRegGroup_t, numRegsInGroup, U32)))
TABLE(memSpaceInfo, (nullptr, 0),
      ROWS(CHILD(DoviMemSpaceInfo_t, memSpaceName, Name), CHILD(DoviMemSpaceInfo_t, description, Text),
           CHILD(DoviMemSpaceInfo_t, memSpaceId, U32), CHILD(DoviMemSpaceInfo_t, bitsPerMau, U32),
           CHILD(DoviMemSpaceInfo_t, maxAddress, Hex64), CHILD(DoviMemSpaceInfo_t, nrMemBlocks, U32),
           CHILD(DoviMemSpaceInfo_t, isProgramMemory, U32), CHILD(DoviMemSpaceInfo_t, minAddress, U64),
           CHILD(DoviMemSpaceInfo_t, isVirtualMemory, BoolU32), CHILD(DoviMemSpaceInfo_t, isCache, BoolU32),
           ENUM_CHILD(DoviMemSpaceInfo_t, endianness, Enum32, endianness), CHILD(DoviMemSpaceInfo_t, invariance, U8),
           CHILD(DoviMemSpaceInfo_t, dwarfMemSpaceId, U32), CHILD(DoviMemSpaceInfo_t, canonicalMemoryNumber, U32)))
TABLE(memBlockInfo, (nullptr, 0),
      ROWS(CHILD(DoviMemBlockInfo_t, name, Name), CHILD(DoviMemBlockInfo_t, description, Text),
           CHILD(DoviMemBlockInfo_t, id, U16), CHILD(DoviMemBlockInfo_t, parentID, U16),
           CHILD(DoviMemBlockInfo_t, startAddr, Hex64), CHILD(DoviMemBlockInfo_t, endAddr, Hex64),
           CHILD(DoviMemBlockInfo_t, cyclesToAccess, U32), ENUM_CHILD(DoviMemBlockInfo_t, readWrite, Enum32, memAccess),
           CHILD(DoviMemBlockInfo_t, supportedMultiplesOfMAU, U32Array),
           ENUM_CHILD(DoviMemBlockInfo_t, endianness, Enum32, endianness), CHILD(DoviMemBlockInfo_t, invariance, U8)))
TABLE(targetInfo, PLAIN,
      ROWS(CHILD(DoviTargetInfo_t, id, U32), CHILD(DoviTargetInfo_t, targetName, Text),
           CHILD(DoviTargetInfo_t, instanceName, Text), CHILD(DoviTargetInfo_t, version, Text),
           CHILD(DoviTargetInfo_t, description, Text), CHILD(DoviTargetInfo_t, componentType, Text),
           CHILD(DoviTargetInfo_t, numberOfParameters, U32), CHILD(DoviTargetInfo_t, executesSoftware, Bool),
           CHILD(DoviTargetInfo_t, isHardwareModel, U32), CHILD(DoviTargetInfo_t, systemName, Text),
           CHILD(DoviTargetInfo_t, systemID, U32), CHILD(DoviTargetInfo_t, systemDescription, Text),
           CHILD(DoviTargetInfo_t, canRunInBackground, Bool)))
TABLE(targetFeatures, PLAIN,
      ROWS(CHILD(DoviTargetFeatures_t, targetName, Text), CHILD(DoviTargetFeatures_t, targetVersion, Text),
           CHILD(DoviTargetFeatures_t, nrBreakpointsAvailable, U32),
           CHILD(DoviTargetFeatures_t, fOverlaySupportAvailable, U8),
           CHILD(DoviTargetFeatures_t, fProfilingAvailable, U8), CHILD(DoviTargetFeatures_t, nrResetLevels, U32),
           CHILD(DoviTargetFeatures_t, nrExecModes, U32), CHILD(DoviTargetFeatures_t, nrExceptions, U32),
           CHILD(DoviTargetFeatures_t, nrMemSpaces, U32), CHILD(DoviTargetFeatures_t, nrRegisterGroups, U32),
           CHILD(DoviTargetFeatures_t, nrPipeStages, U32), CHILD(DoviTargetFeatures_t, nPCRegNum, U32),
           ENUM_CHILD(DoviTargetFeatures_t, handledBreakpoints, Flags16, bptFeatureFlags),
           CHILD(DoviTargetFeatures_t, nrOfHWThreads, U32),
           CHILD(DoviTargetFeatures_t, nExtendedTargetFeaturesRegNumValid, Bool),
           CHILD(DoviTargetFeatures_t, nExtendedTargetFeaturesRegNum, U32),
           CHILD(DoviTargetFeatures_t, canonicalRegisterDescription, Text),
           CHILD(DoviTargetFeatures_t, canonicalMemoryDescription, Text),
           CHILD(DoviTargetFeatures_t, canCompleteMultipleInstructionsPerCycle, U8)))
TABLE(factoryErrorMessage, PLAIN,
      ROWS(RecordChild{"errorCode", FieldKind::Enum32, offsetof(vuruvi::DoviFactoryErrorMessage_t, errorCode), 4,
                       &kFactoryErrorTable},
           CHILD(DoviFactoryErrorMessage_t, erroneousParameterId, U32), CHILD(DoviFactoryErrorMessage_t, message, Text),
           ENUM_CHILD(DoviFactoryErrorMessage_t, severity, Enum32, factorySeverities)))
TABLE(regDetails, PLAIN,
      ROWS(ENUM_CHILD(DoviRegDetails_t, type, Enum32, regTypes), CHILD(DoviRegDetails_t, count, U32)))
TABLE(regInfo, (nullptr, 0),
      ROWS(CHILD(DoviRegInfo_t, name, Name), CHILD(DoviRegInfo_t, description, Text), CHILD(DoviRegInfo_t, regNumber, U32),
           CHILD(DoviRegInfo_t, bitsWide, U32), CHILD(DoviRegInfo_t, hasSideEffects, I32),
           RECORD_CHILD(DoviRegInfo_t, details, Record, regDetails),
           ENUM_CHILD(DoviRegInfo_t, display, Enum32, regDisplays), CHILD(DoviRegInfo_t, numSymbols, Symbols),
           CHILD(DoviRegInfo_t, fpFormat, Text), CHILD(DoviRegInfo_t, lsbOffset, U32),
           CHILD(DoviRegInfo_t, dwarfIndex, U32), CHILD(DoviRegInfo_t, isProfiled, Bool),
           CHILD(DoviRegInfo_t, isPipeStageField, Bool), CHILD(DoviRegInfo_t, threadID, U32),
           ENUM_CHILD(DoviRegInfo_t, attribute, Enum32, regAttributes),
           CHILD(DoviRegInfo_t, canonicalRegisterNumber, U32)))
TABLE(reg, ("reg", -1),
      ROWS(CHILD(DoviReg_t, regNumber, U32), CHILD(DoviReg_t, bytes, RegBytes), CHILD(DoviReg_t, offset128, U16),
           CHILD(DoviReg_t, isUndefined, Bool), ENUM_CHILD(DoviReg_t, attribute, Enum32, regAttributes)))

#define SECRET_CHILD(T, field, kind)                                                                    \
    RecordChild{#field, FieldKind::kind, offsetof(vuruvi::T, field), sizeof(vuruvi::T::field), nullptr, nullptr, true}

const RecordChild parameterInfoRows[] = {
    CHILD(DoviParameterInfo_t, id, U32), CHILD(DoviParameterInfo_t, name, Text),
    ENUM_CHILD(DoviParameterInfo_t, dataType, Enum32, valueDataTypes), CHILD(DoviParameterInfo_t, description, Text),
    CHILD(DoviParameterInfo_t, isRunTime, U32), CHILD(DoviParameterInfo_t, minValue, U64),
    CHILD(DoviParameterInfo_t, maxValue, U64), SECRET_CHILD(DoviParameterInfo_t, defaultValue, U64),
    SECRET_CHILD(DoviParameterInfo_t, defaultString, Text)};
const RecordTable parameterInfo{
    parameterInfoRows, sizeof parameterInfoRows / sizeof parameterInfoRows[0], "param", 1, [](const void* record) {
        const auto& info = *static_cast<const vuruvi::DoviParameterInfo_t*>(record);
        return zt::isSecretParameter(std::string(info.name, strnlen(info.name, sizeof info.name)));
    }};

const RecordChild parameterValueRows[] = {
    CHILD(DoviParameterValue_t, parameterID, U32), ENUM_CHILD(DoviParameterValue_t, dataType, Enum32, valueDataTypes),
    SECRET_CHILD(DoviParameterValue_t, intValue, U64), SECRET_CHILD(DoviParameterValue_t, stringValue, Text)};
// A value carries only its id, which names one parameter across the platform.
const RecordTable parameterValue{
    parameterValueRows, sizeof parameterValueRows / sizeof parameterValueRows[0], "parameterValue", -1,
    [](const void* record) {
        return zt::isSecretParameterId(static_cast<const vuruvi::DoviParameterValue_t*>(record)->parameterID);
    }};

#undef SECRET_CHILD
#undef CHILD
#undef ENUM_CHILD
#undef RECORD_CHILD
#undef TABLE
#undef FORM
#undef ROWS
#undef PLAIN

} // namespace Records

namespace {

// The list serialiser of each record table that is written as a list, for its null placeholder.
const struct {
    const RecordTable* table;
    const char* serialiser;
} kListSerialisers[] = {
    {&Records::bptDescription, "writeBptDescriptionList"}, {&Records::exception, "writeExceptionList"},
    {&Records::execMode, "writeExecModeList"},             {&Records::memBlockInfo, "writeMemBlockInfoList"},
    {&Records::memSpaceInfo, "writeMemSpaceInfoList"},     {&Records::pipeStage, "writePipeStageList"},
    {&Records::pipeStageField, "writePipeStageFieldList"}, {&Records::reg, "writeRegList"},
    {&Records::regGroup, "writeRegGroupList"},             {&Records::regInfo, "writeRegInfoList"},
    {&Records::resetLevel, "writeResetLevelList"},         {&Records::parameterInfo, "writeParameterInfoList"},
    {&Records::parameterValue, "writeParameterValueList"},
};

const char* listSerialiser(const RecordTable& table) {
    for (const auto& row : kListSerialisers)
        if (row.table == &table)
            return row.serialiser;
    return nullptr;
}

} // namespace

namespace {

template <typename T> T field(const void* record, size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
    return value;
}

} // namespace

const NullPlaceholder kNullPlaceholders[18] = {
    {"writeBoolArray", "bool_array"},
    {"writeCharArray", "string"},
    {"writeU32Array, writeByteArray", nullptr},
    {"writeU64Array", "int"},
    {"writeBptDescriptionList", "breakpoints"},
    {"writeExceptionList", "exception"},
    {"writeExecModeList", "execMode"},
    {"writeMemBlockInfoList", "memBlockInfo"},
    {"writeMemSpaceInfoList", "memSpaceInfo"},
    {"writeOverlayIdList", "overlayId"},
    {"writeParameterInfoList", "param"},
    {"writeParameterValueList", "parameterValue"},
    {"writePipeStageList", "pipeStages"},
    {"writePipeStageFieldList", "pipeStageFields"},
    {"writeRegList", "reg"},
    {"writeRegGroupList", "regGroup"},
    {"writeRegInfoList", "regInfo"},
    {"writeResetLevelList", "resetLevel"},
};

std::string nullPlaceholder(const char* serialiser, const std::string& listName) {
    if (!serialiser)
        return listName;
    for (const NullPlaceholder& row : kNullPlaceholders) {
        // A row may serve several serialisers, listed with ", ".
        for (const char* at = row.serialiser; (at = std::strstr(at, serialiser)) != nullptr; at += 1) {
            const char end = at[std::strlen(serialiser)];
            if ((at == row.serialiser || at[-1] == ' ') && (end == '\0' || end == ','))
                return row.element ? row.element : listName;
        }
    }
    return listName;
}

namespace {

// The element name of a list item: its naming field, when its table has one, else `item`.
std::string itemName(const RecordTable& table, const std::string& item, const void* record) {
    if (table.nameChild < 0)
        return item;
    const RecordChild& child = table.children[table.nameChild];
    const char* at = static_cast<const char*>(record) + child.offset;
    return std::string(at, strnlen(at, child.size));
}

// The element name of one record: its register's name, or the caller's. A record handed over
// alone goes by the caller's name even where its list items go by a naming field.
std::string recordName(const Dovi2LoggerXmlGenRun& gen, const std::string& name, const RecordTable& table,
                       const void* record) {
    // Register values go by the names the proxy learnt from the register map.
    if (&table == &Records::reg) {
        const std::string known = gen.registerName(field<uint32_t>(record, table.children[0].offset));
        if (!known.empty())
            return known;
    }
    return name;
}

// Only a symbol display has symbols; their texts are not written.
void writeSymbols(Dovi2LoggerXmlGenRun& gen, const vuruvi::DoviRegInfo_t& info) {
    if (info.display != vuruvi::DOVI_REGTYPE_SYMBOL) {
        gen.writeText("symbols", "Register is not of type DOVI_REGTYPE_SYMBOL");
        return;
    }
    gen.writeTag("symbols", true, true);
    gen.writeUInt("numSymbols", info.numSymbols);
    if (!info.symbols)
        gen.writeNull("Symbols");
    gen.writeTag("symbols", false, true);
}

} // namespace

void writeRecord(Dovi2LoggerXmlGenRun& gen, const std::string& name, const RecordTable& table, const void* record) {
    const std::string element = recordName(gen, name, table, record);
    gen.writeTag(element, true, true);
    const bool secret = table.isSecret && table.isSecret(record);
    for (size_t i = 0; i < table.count; ++i) {
        const RecordChild& child = table.children[i];
        const char* at = static_cast<const char*>(record) + child.offset;
        if (secret && child.concealed) {
            gen.writeText(child.name, zt::kMaskedParameterValue);
            continue;
        }
        switch (child.kind) {
        case FieldKind::U8: gen.writeUInt(child.name, field<uint8_t>(record, child.offset)); break;
        case FieldKind::U16: gen.writeUInt(child.name, field<uint16_t>(record, child.offset)); break;
        case FieldKind::U32: gen.writeUInt(child.name, field<uint32_t>(record, child.offset)); break;
        case FieldKind::I32:
            gen.writeUInt(child.name, static_cast<uint64_t>(static_cast<int64_t>(field<int32_t>(record, child.offset))));
            break;
        case FieldKind::U64: gen.writeUInt(child.name, field<uint64_t>(record, child.offset)); break;
        case FieldKind::Hex64: gen.writeHex(child.name, field<uint64_t>(record, child.offset), 16); break;
        case FieldKind::Bool: gen.writeBool(child.name, field<uint8_t>(record, child.offset) != 0); break;
        case FieldKind::BoolU32: gen.writeBool(child.name, field<uint32_t>(record, child.offset) != 0); break;
        case FieldKind::Text: gen.writeTextField(child.name, at, child.size); break;
        case FieldKind::Name: break;
        case FieldKind::Enum32:
            gen.writeEnum(child.name, *child.names,
                          child.size == 1 ? field<uint8_t>(record, child.offset) : field<uint32_t>(record, child.offset));
            break;
        case FieldKind::Flags8: gen.writeFlags(child.name, *child.names, field<uint8_t>(record, child.offset)); break;
        case FieldKind::Flags16: gen.writeFlags(child.name, *child.names, field<uint16_t>(record, child.offset)); break;
        case FieldKind::Addr: gen.writeAddr(child.name, field<vuruvi::DoviAddr_t>(record, child.offset)); break;
        case FieldKind::AddrComplete:
            gen.writeAddrComplete(child.name, field<vuruvi::DoviAddrComplete_t>(record, child.offset));
            break;
        case FieldKind::Record: writeRecord(gen, child.name, *child.record, at); break;
        case FieldKind::RegBytes: {
            uint8_t bytes[16];
            std::memcpy(bytes, at, sizeof bytes);
            gen.writeRegBytes(child.name, bytes);
            break;
        }
        case FieldKind::U32Array:
            // Every entry, whatever its content.
            gen.writeTag(child.name, true, true);
            for (size_t entry = 0; entry < child.size / 4; ++entry)
                gen.writeUInt("value", field<uint32_t>(record, child.offset + entry * 4));
            gen.writeTag(child.name, false, true);
            break;
        case FieldKind::Symbols: writeSymbols(gen, *static_cast<const vuruvi::DoviRegInfo_t*>(record)); break;
        }
    }
    gen.writeTag(element, false, true);
}

void writeRecordPtr(Dovi2LoggerXmlGenRun& gen, const std::string& name, const RecordTable& table, const void* record) {
    if (record)
        writeRecord(gen, name, table, record);
    else
        gen.writeNull(name);
}

void writeRecordList(Dovi2LoggerXmlGenRun& gen, const std::string& name, const std::string& item,
                     const RecordTable& table, const void* records, size_t stride, uint32_t count) {
    gen.writeTag(name, true, true);
    const std::string placeholder = table.item ? table.item : item;
    if (!records)
        gen.writeNull(listSerialiser(table) ? nullPlaceholder(listSerialiser(table), name) : placeholder);
    else
        for (uint32_t i = 0; i < count; ++i) {
            const char* record = static_cast<const char*>(records) + i * stride;
            writeRecord(gen, itemName(table, placeholder, record), table, record);
        }
    gen.writeTag(name, false, true);
}

} // namespace Dovi2Logger
