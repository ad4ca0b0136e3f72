#pragma once
// Records that instances exchange, each described by a table of members {key, field, when it is
// written, mandatory}; one codec reads and writes every record from its table.

#include "ostrel/U64Json.h"

#include <cstdint>
#include <map>
#include <string>
#include <variant>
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

enum class WriteWhen { Always, NotNone, NotEmpty, NotNull };

template <class Record>
struct RecordMember {
    using Field = std::variant<uint64_t Record::*, std::string Record::*, OstrelValue Record::*,
                               std::vector<uint64_t> Record::*, std::map<std::string, OstrelValue> Record::*>;
    OstrelU64JsonKey key;
    Field field;
    WriteWhen when;
    bool mandatory;
};

template <class Record>
struct RecordTable;

template <>
struct RecordTable<InstanceInfo> {
    static constexpr RecordMember<InstanceInfo> members[] = {
        {makeU64JsonKey("instId"), &InstanceInfo::instId, WriteWhen::Always, true},
        {makeU64JsonKey("instName"), &InstanceInfo::instName, WriteWhen::Always, true},
        {makeU64JsonKey("properties"), &InstanceInfo::properties, WriteWhen::NotEmpty, false},
    };
};

template <>
struct RecordTable<PingResult> {
    static constexpr RecordMember<PingResult> members[] = {
        {makeU64JsonKey("payload"), &PingResult::payload, WriteWhen::NotNull, false},
        {makeU64JsonKey("seqNr"), &PingResult::seqNr, WriteWhen::NotNone, false},
        {makeU64JsonKey("recursive"), &PingResult::recursive, WriteWhen::NotNone, false},
        {makeU64JsonKey("numCallsOk"), &PingResult::numCallsOk, WriteWhen::NotNone, false},
        {makeU64JsonKey("errors"), &PingResult::errors, WriteWhen::NotEmpty, false},
    };
};

template <>
struct RecordTable<CppInterfacePointer> {
    static constexpr RecordMember<CppInterfacePointer> members[] = {
        {makeU64JsonKey("pointer"), &CppInterfacePointer::pointer, WriteWhen::Always, true},
        {makeU64JsonKey("typeidName"), &CppInterfacePointer::typeidName, WriteWhen::Always, true},
        {makeU64JsonKey("typeidHashCode"), &CppInterfacePointer::typeidHashCode, WriteWhen::Always, true},
        {makeU64JsonKey("sizeof"), &CppInterfacePointer::size, WriteWhen::Always, true},
        {makeU64JsonKey("pid"), &CppInterfacePointer::pid, WriteWhen::Always, true},
    };
};

void writeMapValue(OstrelU64JsonWriter& writer, const std::map<std::string, OstrelValue>& map);

template <class Record>
void writeRecord(OstrelU64JsonWriter& writer, const Record& record) {
    OstrelU64JsonObjectWriter object = writer.openObject();
    for (const RecordMember<Record>& member : RecordTable<Record>::members) {
        std::visit(
            [&](auto field) {
                const auto& value = record.*field;
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, uint64_t>) {
                    if (member.when == WriteWhen::NotNone && value == kNoId)
                        return;
                    object.writeMember(member.key, value);
                } else if constexpr (std::is_same_v<T, OstrelValue>) {
                    if (member.when == WriteWhen::NotNull && value.getKind() == U64JSON_NULL)
                        return;
                    object.writeMember(member.key, value);
                } else if constexpr (std::is_same_v<T, std::map<std::string, OstrelValue>>) {
                    if (member.when == WriteWhen::NotEmpty && value.empty())
                        return;
                    object.member(member.key, [&](OstrelU64JsonWriter& w) { writeMapValue(w, value); });
                } else {
                    if (member.when == WriteWhen::NotEmpty && value.empty())
                        return;
                    object.writeMember(member.key, value);
                }
            },
            member.field);
    }
}

// Mandatory members missing raise OstrelErrorUnknownMember; optional ones keep the record's value.
template <class Record>
void readRecord(OstrelU64JsonReader& reader, Record& record) {
    OstrelU64JsonObjectReader object = reader.openObject();
    for (const RecordMember<Record>& member : RecordTable<Record>::members) {
        std::visit(
            [&](auto field) {
                auto& value = record.*field;
                if (member.mandatory)
                    object.readMember(member.key, value);
                else
                    object.readOptionalMember(member.key, value, value);
            },
            member.field);
    }
}

template <class Record>
void readRecordList(OstrelU64JsonReader& reader, std::vector<Record>& records) {
    OstrelU64JsonArrayReader array = reader.openArray();
    records.resize(array.count() < (uint64_t(1) << 20) ? array.count() : 0);
    for (Record& record : records)
        readRecord(array.reader(), record);
}

} // namespace ostrel::r0main
