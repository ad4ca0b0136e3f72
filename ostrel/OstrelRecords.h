#pragma once
// Records that instances exchange, each described by a table of members {key, field, when it is
// written, mandatory}; one codec reads and writes every record from its table. A member's value
// may be a number, Boolean, string, value, word list, map of values, another record, a list of
// records or a map of records.

#include "ostrel/ResourceInfo.h"
#include "ostrel/U64Json.h"

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace ostrel::r0main {

struct InstanceInfo {
    uint64_t instId = kNoId;
    std::string instName;
    std::map<std::string, OstrelValue> properties;
};

struct PingResult {
    OstrelValue payload;
    uint64_t seqNr = kNoId;
    uint64_t recursive = kNoId;
    uint64_t numCallsOk = kNoId;
    std::vector<uint64_t> errors;
};

struct CppInterfacePointer {
    uint64_t pointer = 0;
    std::string typeidName;
    uint64_t typeidHashCode = 0;
    uint64_t size = 0;
    uint64_t pid = 0;
};

struct ArgumentInfo {
    std::string type;
    std::string description;
    std::vector<EnumElementInfo> enums;
    bool optional = false;
    OstrelValue defval;
};

struct FunctionInfo {
    std::string description;
    std::map<std::string, ArgumentInfo> args;
    ArgumentInfo retval;
};

struct EventSourceFieldInfo {
    std::string name;
    std::string type;
    uint64_t size = 0;
    std::string description;
    std::vector<EnumElementInfo> enums;
};

struct EventSourceInfo {
    std::string name;
    std::vector<EventSourceFieldInfo> fields;
    uint64_t evSrcId = kNoId;
    std::string description;
    std::string format;
    bool counter = false;
    bool hasSideEffects = false;
    std::map<std::string, ArgumentInfo> options;
};

struct EventCounterMode {
    bool overflowReload = false;
    bool overflowDisableTrace = false;
    bool overflowStopSim = false;
    bool overflowTrace = false;
    bool nonOverflowTrace = false;
};

struct SimulationTimeObject {
    uint64_t ticks = 0;
    uint64_t tickHz = 0;
    bool running = false;
};

// When a member is written: always, unless all ones, unless empty, unless Null, unless false.
enum class WriteWhen { Always, NotNone, NotEmpty, NotNull, WhenTrue };

template <class Record>
struct RecordMember {
    OstrelU64JsonKey key;
    void (*write)(OstrelU64JsonObjectWriter& object, const OstrelU64JsonKey& key, const Record& record, WriteWhen when);
    // Mandatory: a missing member raises OstrelErrorUnknownMember. Optional: the record's value stays.
    void (*read)(OstrelU64JsonObjectReader& object, const OstrelU64JsonKey& key, Record& record, bool mandatory);
    WriteWhen when;
    bool mandatory;
};

template <class Record>
struct RecordTable;

template <class Record>
void writeRecord(OstrelU64JsonWriter& writer, const Record& record);
template <class Record>
void readRecord(OstrelU64JsonReader& reader, Record& record);

namespace records {

template <class T>
struct IsRecord {
    template <class U>
    static std::true_type test(decltype(&RecordTable<U>::members));
    template <class U>
    static std::false_type test(...);
    static constexpr bool value = decltype(test<T>(nullptr))::value;
};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class T>
struct IsMap<std::map<std::string, T>> : std::true_type {};

template <class T>
bool skipped(const T& value, WriteWhen when) {
    if constexpr (std::is_same_v<T, uint64_t>)
        return when == WriteWhen::NotNone && value == kNoId;
    else if constexpr (std::is_same_v<T, bool>)
        return when == WriteWhen::WhenTrue && !value;
    else if constexpr (std::is_same_v<T, OstrelValue>)
        return when == WriteWhen::NotNull && value.getKind() == U64JSON_NULL;
    else if constexpr (IsRecord<T>::value)
        return false;
    else
        return when == WriteWhen::NotEmpty && value.empty();
}

template <class T>
void writeValue(OstrelU64JsonWriter& writer, const T& value) {
    if constexpr (std::is_same_v<T, uint64_t>)
        writer.writeNumberU64(value);
    else if constexpr (std::is_same_v<T, bool>)
        writer.writeBoolean(value);
    else if constexpr (std::is_same_v<T, std::string>)
        writer.writeString(value);
    else if constexpr (std::is_same_v<T, OstrelValue>)
        writer.writeValue(value);
    else if constexpr (std::is_same_v<T, std::vector<uint64_t>>)
        writer.writeU64Array(value);
    else if constexpr (IsRecord<T>::value)
        writeRecord(writer, value);
    else if constexpr (IsVector<T>::value) {
        OstrelU64JsonArrayWriter array = writer.openArray();
        for (const auto& element : value) {
            writeValue(writer, element);
            array.count();
        }
    } else {
        static_assert(IsMap<T>::value, "no U64JSON form for this member type");
        OstrelU64JsonObjectWriter object = writer.openObject();
        for (const auto& entry : value)
            object.member(entry.first, [&](OstrelU64JsonWriter& w) { writeValue(w, entry.second); });
    }
}

template <class T>
void readValue(OstrelU64JsonReader& reader, T& value) {
    if constexpr (IsRecord<T>::value) {
        readRecord(reader, value);
    } else if constexpr (IsVector<T>::value && !std::is_same_v<T, std::vector<uint64_t>>) {
        OstrelU64JsonArrayReader array = reader.openArray();
        // Elements take at least a word each: a count beyond the data is not believed.
        value.resize(array.count() <= static_cast<uint64_t>(reader.end() - reader.position())
                         ? static_cast<size_t>(array.count())
                         : 0);
        for (auto& element : value)
            readValue(reader, element);
    } else if constexpr (IsMap<T>::value && !std::is_same_v<T, std::map<std::string, OstrelValue>>) {
        OstrelU64JsonObjectReader object = reader.openObject();
        value.clear();
        while (!object.atEnd()) {
            const std::string name = reader.readString(true);
            typename T::mapped_type element{};
            readValue(reader, element);
            value[name] = std::move(element);
        }
    } else {
        reader.read(value);
    }
}

template <auto Field>
struct FieldCodec;

template <class Record, class T, T Record::*Field>
struct FieldCodec<Field> {
    static void write(OstrelU64JsonObjectWriter& object, const OstrelU64JsonKey& key, const Record& record,
                      WriteWhen when) {
        const T& value = record.*Field;
        if (skipped(value, when))
            return;
        object.member(key, [&](OstrelU64JsonWriter& w) { writeValue(w, value); });
    }
    static void read(OstrelU64JsonObjectReader& object, const OstrelU64JsonKey& key, Record& record, bool mandatory) {
        if (!object.findMember(key)) {
            if (mandatory)
                throw OstrelErrorUnknownMember(key.name());
            return;
        }
        try {
            readValue(object.reader(), record.*Field);
        } catch (OstrelErrorTypeMismatch& error) {
            error.setMemberName(key.name());
            throw;
        }
    }
};

// A member that is there or not as a flag of the record says.
template <auto Field, auto Flag>
struct PresentFieldCodec;

template <class Record, class T, T Record::*Field, bool Record::*Flag>
struct PresentFieldCodec<Field, Flag> {
    static void write(OstrelU64JsonObjectWriter& object, const OstrelU64JsonKey& key, const Record& record, WriteWhen) {
        if (record.*Flag)
            object.member(key, [&](OstrelU64JsonWriter& w) { writeValue(w, record.*Field); });
    }
    static void read(OstrelU64JsonObjectReader& object, const OstrelU64JsonKey& key, Record& record, bool) {
        record.*Flag = object.findMember(key);
        if (!(record.*Flag))
            return;
        try {
            readValue(object.reader(), record.*Field);
        } catch (OstrelErrorTypeMismatch& error) {
            error.setMemberName(key.name());
            throw;
        }
    }
};

} // namespace records

template <auto Field, auto Flag>
struct PresentMemberOf;
template <class Record, class T, T Record::*Field, bool Record::*Flag>
struct PresentMemberOf<Field, Flag> {
    static constexpr RecordMember<Record> row(const OstrelU64JsonKey& key) {
        return {key, &records::PresentFieldCodec<Field, Flag>::write, &records::PresentFieldCodec<Field, Flag>::read,
                WriteWhen::Always, false};
    }
};
#define OSTREL_PRESENT_MEMBER(Record, field, flag, name) \
    PresentMemberOf<&Record::field, &Record::flag>::row(makeU64JsonKey(name))

// One row of a record's table.
template <auto Field>
struct MemberOf;
template <class Record, class T, T Record::*Field>
struct MemberOf<Field> {
    static constexpr RecordMember<Record> row(const OstrelU64JsonKey& key, WriteWhen when, bool mandatory) {
        return {key, &records::FieldCodec<Field>::write, &records::FieldCodec<Field>::read, when, mandatory};
    }
};
#define OSTREL_MEMBER(Record, field, name, when, mandatory) \
    MemberOf<&Record::field>::row(makeU64JsonKey(name), WriteWhen::when, mandatory)

template <>
struct RecordTable<InstanceInfo> {
    static constexpr RecordMember<InstanceInfo> members[] = {
        OSTREL_MEMBER(InstanceInfo, instId, "instId", Always, true),
        OSTREL_MEMBER(InstanceInfo, instName, "instName", Always, true),
        OSTREL_MEMBER(InstanceInfo, properties, "properties", NotEmpty, false),
    };
};

template <>
struct RecordTable<PingResult> {
    static constexpr RecordMember<PingResult> members[] = {
        OSTREL_MEMBER(PingResult, payload, "payload", NotNull, false),
        OSTREL_MEMBER(PingResult, seqNr, "seqNr", NotNone, false),
        OSTREL_MEMBER(PingResult, recursive, "recursive", NotNone, false),
        OSTREL_MEMBER(PingResult, numCallsOk, "numCallsOk", NotNone, false),
        OSTREL_MEMBER(PingResult, errors, "errors", NotEmpty, false),
    };
};

template <>
struct RecordTable<CppInterfacePointer> {
    static constexpr RecordMember<CppInterfacePointer> members[] = {
        OSTREL_MEMBER(CppInterfacePointer, pointer, "pointer", Always, true),
        OSTREL_MEMBER(CppInterfacePointer, typeidName, "typeidName", Always, true),
        OSTREL_MEMBER(CppInterfacePointer, typeidHashCode, "typeidHashCode", Always, true),
        OSTREL_MEMBER(CppInterfacePointer, size, "sizeof", Always, true),
        OSTREL_MEMBER(CppInterfacePointer, pid, "pid", Always, true),
    };
};

template <>
struct RecordTable<EnumElementInfo> {
    static constexpr RecordMember<EnumElementInfo> members[] = {
        OSTREL_MEMBER(EnumElementInfo, value, "value", Always, true),
        OSTREL_MEMBER(EnumElementInfo, symbol, "symbol", NotEmpty, false),
        OSTREL_MEMBER(EnumElementInfo, description, "description", NotEmpty, false),
    };
};

template <>
struct RecordTable<ArgumentInfo> {
    static constexpr RecordMember<ArgumentInfo> members[] = {
        OSTREL_MEMBER(ArgumentInfo, type, "type", Always, true),
        OSTREL_MEMBER(ArgumentInfo, description, "description", NotEmpty, false),
        OSTREL_MEMBER(ArgumentInfo, enums, "enums", NotEmpty, false),
        OSTREL_MEMBER(ArgumentInfo, optional, "optional", WhenTrue, false),
        OSTREL_MEMBER(ArgumentInfo, defval, "defval", NotNull, false),
    };
};

template <>
struct RecordTable<FunctionInfo> {
    static constexpr RecordMember<FunctionInfo> members[] = {
        OSTREL_MEMBER(FunctionInfo, description, "description", Always, true),
        OSTREL_MEMBER(FunctionInfo, args, "args", Always, true),
        OSTREL_MEMBER(FunctionInfo, retval, "retval", Always, true),
    };
};

template <>
struct RecordTable<EventSourceFieldInfo> {
    static constexpr RecordMember<EventSourceFieldInfo> members[] = {
        OSTREL_MEMBER(EventSourceFieldInfo, name, "name", Always, true),
        OSTREL_MEMBER(EventSourceFieldInfo, type, "type", Always, true),
        OSTREL_MEMBER(EventSourceFieldInfo, size, "size", Always, true),
        OSTREL_MEMBER(EventSourceFieldInfo, description, "description", NotEmpty, false),
        OSTREL_MEMBER(EventSourceFieldInfo, enums, "enums", NotEmpty, false),
    };
};

template <>
struct RecordTable<EventSourceInfo> {
    static constexpr RecordMember<EventSourceInfo> members[] = {
        OSTREL_MEMBER(EventSourceInfo, name, "name", Always, true),
        OSTREL_MEMBER(EventSourceInfo, fields, "fields", Always, true),
        OSTREL_MEMBER(EventSourceInfo, evSrcId, "evSrcId", Always, true),
        OSTREL_MEMBER(EventSourceInfo, description, "description", NotEmpty, false),
        OSTREL_MEMBER(EventSourceInfo, format, "format", NotEmpty, false),
        OSTREL_MEMBER(EventSourceInfo, counter, "counter", WhenTrue, false),
        OSTREL_MEMBER(EventSourceInfo, hasSideEffects, "hasSideEffects", WhenTrue, false),
        OSTREL_MEMBER(EventSourceInfo, options, "options", NotEmpty, false),
    };
};

template <>
struct RecordTable<EventCounterMode> {
    static constexpr RecordMember<EventCounterMode> members[] = {
        OSTREL_MEMBER(EventCounterMode, overflowReload, "overflowReload", WhenTrue, false),
        OSTREL_MEMBER(EventCounterMode, overflowDisableTrace, "overflowDisableTrace", WhenTrue, false),
        OSTREL_MEMBER(EventCounterMode, overflowStopSim, "overflowStopSim", WhenTrue, false),
        OSTREL_MEMBER(EventCounterMode, overflowTrace, "overflowTrace", WhenTrue, false),
        OSTREL_MEMBER(EventCounterMode, nonOverflowTrace, "nonOverflowTrace", WhenTrue, false),
    };
};

template <>
struct RecordTable<SimulationTimeObject> {
    static constexpr RecordMember<SimulationTimeObject> members[] = {
        OSTREL_MEMBER(SimulationTimeObject, ticks, "ticks", Always, true),
        OSTREL_MEMBER(SimulationTimeObject, tickHz, "tickHz", Always, true),
        OSTREL_MEMBER(SimulationTimeObject, running, "running", Always, true),
    };
};

template <>
struct RecordTable<ParameterInfo> {
    static constexpr RecordMember<ParameterInfo> members[] = {
        OSTREL_MEMBER(ParameterInfo, defaultData, "defaultData", NotEmpty, false),
        OSTREL_MEMBER(ParameterInfo, defaultString, "defaultString", NotEmpty, false),
        OSTREL_MEMBER(ParameterInfo, min, "min", NotEmpty, false),
        OSTREL_MEMBER(ParameterInfo, max, "max", NotEmpty, false),
        OSTREL_MEMBER(ParameterInfo, initOnly, "initOnly", WhenTrue, false),
        OSTREL_MEMBER(ParameterInfo, topology, "topology", WhenTrue, false),
    };
};

template <>
struct RecordTable<RegisterInfo> {
    static constexpr RecordMember<RegisterInfo> members[] = {
        OSTREL_PRESENT_MEMBER(RegisterInfo, canonicalRn, hasCanonicalRn, "canonicalRn"),
        OSTREL_MEMBER(RegisterInfo, lsbOffset, "lsbOffset", NotNone, false),
        OSTREL_MEMBER(RegisterInfo, writeMask, "writeMask", NotEmpty, false),
        OSTREL_MEMBER(RegisterInfo, resetData, "resetData", NotEmpty, false),
        OSTREL_MEMBER(RegisterInfo, resetString, "resetString", NotEmpty, false),
        OSTREL_PRESENT_MEMBER(RegisterInfo, addressOffset, hasAddressOffset, "addressOffset"),
    };
};

// Resources are written by writeResourceInfo (whose rscId rule is its own) and read from this table.
template <>
struct RecordTable<ResourceInfo> {
    static constexpr RecordMember<ResourceInfo> members[] = {
        OSTREL_MEMBER(ResourceInfo, rscId, "rscId", NotNone, false),
        OSTREL_MEMBER(ResourceInfo, name, "name", Always, true),
        OSTREL_MEMBER(ResourceInfo, cname, "cname", Always, true),
        OSTREL_MEMBER(ResourceInfo, description, "description", NotEmpty, false),
        OSTREL_MEMBER(ResourceInfo, format, "format", NotEmpty, false),
        OSTREL_MEMBER(ResourceInfo, bitWidth, "bitWidth", Always, true),
        OSTREL_MEMBER(ResourceInfo, type, "type", NotEmpty, false),
        OSTREL_MEMBER(ResourceInfo, enums, "enums", NotEmpty, false),
        OSTREL_MEMBER(ResourceInfo, rwMode, "rwMode", NotEmpty, false),
        OSTREL_MEMBER(ResourceInfo, subRscId, "subRscId", NotNone, false),
        OSTREL_MEMBER(ResourceInfo, tags, "tags", NotEmpty, false),
        OSTREL_MEMBER(ResourceInfo, parentRscId, "parentRscId", NotNone, false),
        OSTREL_PRESENT_MEMBER(ResourceInfo, parameterInfo, isParameter, "parameterInfo"),
        OSTREL_PRESENT_MEMBER(ResourceInfo, registerInfo, isRegister, "registerInfo"),
    };
};

#undef OSTREL_MEMBER
#undef OSTREL_PRESENT_MEMBER

template <class Record>
void writeRecord(OstrelU64JsonWriter& writer, const Record& record) {
    OstrelU64JsonObjectWriter object = writer.openObject();
    for (const RecordMember<Record>& member : RecordTable<Record>::members)
        member.write(object, member.key, record, member.when);
}

template <class Record>
void readRecord(OstrelU64JsonReader& reader, Record& record) {
    OstrelU64JsonObjectReader object = reader.openObject();
    for (const RecordMember<Record>& member : RecordTable<Record>::members)
        member.read(object, member.key, record, member.mandatory);
}

template <class Record>
void readRecordList(OstrelU64JsonReader& reader, std::vector<Record>& records) {
    records::readValue(reader, records);
}

void writeMapValue(OstrelU64JsonWriter& writer, const std::map<std::string, OstrelValue>& map);

} // namespace ostrel::r0main
