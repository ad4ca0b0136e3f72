#pragma once
// Records as data: each record kind is a table of children {name, field, writer kind}, written by
// one record writer.

#include "debug/logger/DoviLoggerXmlGen.h"

#include <cstddef>

namespace Dovi2Logger {

// Name: a text field that names the record's element and is not written as a child.
enum class FieldKind { U8, U16, U32, I32, U64, Hex64, Bool, BoolU32, Text, Name, Enum32, Flags8, Flags16, Addr,
                       AddrComplete, Record, RegBytes, U32Array, Symbols };

struct RecordChild;
struct RecordTable {
    const RecordChild* children;
    size_t count;
    const char* item = nullptr;  // list items and the null list's placeholder, else the caller's name
    int nameChild = -1;          // list items named by this text child, when set
    // A secret record has its concealed children written masked.
    bool (*isSecret)(const void* record) = nullptr;
};

struct RecordChild {
    const char* name;
    FieldKind kind;
    size_t offset;
    size_t size;                       // capacity of a text field
    const EnumTable* names = nullptr;  // Enum32 and flag sets
    const RecordTable* record = nullptr;
    bool concealed = false;  // masked in a secret record
};

// The enumerations of the log, each {names, invalid message, radix}.
namespace Enums {
extern const EnumTable execModes;
extern const EnumTable bptTypes;
extern const EnumTable bptConditionOperators;
extern const EnumTable bptConfigure;
extern const EnumTable exceptionActions;
extern const EnumTable regAttributes;
extern const EnumTable regTypes;
extern const EnumTable regDisplays;
extern const EnumTable memAccess;
extern const EnumTable endianness;
extern const EnumTable factorySeverities;
extern const EnumTable valueDataTypes;
extern const EnumTable disassemblerTypes;
extern const EnumTable disassemblerStatuses;
extern const EnumTable instructionTypes;
// Flag sets: names by bit.
extern const EnumTable bptFeatureFlags;
extern const EnumTable bptTriggerFlags;
} // namespace Enums

namespace Records {
extern const RecordTable bptCondition;
extern const RecordTable bptRequest;
extern const RecordTable bptDescription;
extern const RecordTable cacheInfo;
extern const RecordTable exception;
extern const RecordTable execMode;
extern const RecordTable resetLevel;
extern const RecordTable pipeStage;
extern const RecordTable pipeStageField;
extern const RecordTable regGroup;
extern const RecordTable memSpaceInfo;
extern const RecordTable memBlockInfo;
extern const RecordTable targetInfo;
extern const RecordTable targetFeatures;
extern const RecordTable factoryErrorMessage;
extern const RecordTable regDetails;
extern const RecordTable regInfo;
extern const RecordTable reg;
// Values and defaults of the platform's secret parameters are masked.
extern const RecordTable parameterInfo;
extern const RecordTable parameterValue;
} // namespace Records

// The element a list serialiser writes for a null array: {serialiser, placeholder}; a null
// placeholder stands for the list's own name.
struct NullPlaceholder {
    const char* serialiser;
    const char* element;
};
extern const NullPlaceholder kNullPlaceholders[18];
// The placeholder of `serialiser` for a list named `listName`.
std::string nullPlaceholder(const char* serialiser, const std::string& listName);

void writeRecord(Dovi2LoggerXmlGenRun& gen, const std::string& name, const RecordTable& table, const void* record);
// A null record is a NULL value element.
void writeRecordPtr(Dovi2LoggerXmlGenRun& gen, const std::string& name, const RecordTable& table, const void* record);
// `count` records of `stride` bytes as items named by the table (or `item`); a null array holds
// the table's null placeholder.
void writeRecordList(Dovi2LoggerXmlGenRun& gen, const std::string& name, const std::string& item,
                     const RecordTable& table, const void* records, size_t stride, uint32_t count);

// Which table serves a record type; none for other types.
template <typename T> struct RecordOf {
    static constexpr bool known = false;
    static constexpr const RecordTable* table = nullptr;
};
#define DOVI_LOGGER_RECORD_OF(type, tableName)                                   \
    template <> struct RecordOf<vuruvi::type> {                                  \
        static constexpr bool known = true;                                      \
        static constexpr const RecordTable* table = &Records::tableName;         \
    };
DOVI_LOGGER_RECORD_OF(DoviBptCondition_t, bptCondition)
DOVI_LOGGER_RECORD_OF(DoviBptRequest_t, bptRequest)
DOVI_LOGGER_RECORD_OF(DoviBptDescription_t, bptDescription)
DOVI_LOGGER_RECORD_OF(DoviCacheInfo_t, cacheInfo)
DOVI_LOGGER_RECORD_OF(DoviException_t, exception)
DOVI_LOGGER_RECORD_OF(DoviExecMode_t, execMode)
DOVI_LOGGER_RECORD_OF(DoviResetLevel_t, resetLevel)
DOVI_LOGGER_RECORD_OF(DoviPipeStage_t, pipeStage)
DOVI_LOGGER_RECORD_OF(DoviPipeStageField_t, pipeStageField)
DOVI_LOGGER_RECORD_OF(DoviRegGroup_t, regGroup)
DOVI_LOGGER_RECORD_OF(DoviMemSpaceInfo_t, memSpaceInfo)
DOVI_LOGGER_RECORD_OF(DoviTargetInfo_t, targetInfo)
DOVI_LOGGER_RECORD_OF(DoviMemBlockInfo_t, memBlockInfo)
DOVI_LOGGER_RECORD_OF(DoviTargetFeatures_t, targetFeatures)
DOVI_LOGGER_RECORD_OF(DoviFactoryErrorMessage_t, factoryErrorMessage)
DOVI_LOGGER_RECORD_OF(DoviRegInfo_t, regInfo)
DOVI_LOGGER_RECORD_OF(DoviReg_t, reg)
DOVI_LOGGER_RECORD_OF(DoviParameterInfo_t, parameterInfo)
DOVI_LOGGER_RECORD_OF(DoviParameterValue_t, parameterValue)
#undef DOVI_LOGGER_RECORD_OF

} // namespace Dovi2Logger
