#include "debug/logger/DoviLoggerItems.h"

#include <algorithm>
#include <cstring>

namespace Dovi2Logger {

namespace {

const char* const kActualCounts[] = {"actualNumber", "returned", "countRead", "linesRead", "linesWritten",
                                     "actualCount", "read", "written"};
const char* const kDesiredCounts[] = {"desiredNumber", "count", "lines", "desiredCount"};

template <size_t N> int findName(const std::vector<std::string>& names, const char* const (&wanted)[N]) {
    for (size_t i = 0; i < names.size(); ++i)
        for (const char* name : wanted)
            if (names[i] == name)
                return static_cast<int>(i);
    return -1;
}

// Items written by their enumeration's names.
struct NamedItem {
    const char* label;
    const EnumTable* names;
};
const NamedItem kNamedItems[] = {
    {"execMode", &Enums::execModes}, {"configuration", &Enums::bptConfigure}, {"action", &Enums::exceptionActions}};

const EnumTable* namesOf(const std::string& label) {
    for (const NamedItem& item : kNamedItems)
        if (label == item.label)
            return item.names;
    return nullptr;
}

bool isArray(ArgKind kind) {
    return kind == ArgKind::U32Ptr || kind == ArgKind::U64Ptr || kind == ArgKind::BoolPtr || kind == ArgKind::BytePtr ||
           kind == ArgKind::Record;
}

void writeEntries(Dovi2LoggerXmlGenRun& gen, const std::string& name, const ArgView& view, uint32_t entries) {
    switch (view.kind) {
    case ArgKind::U32Ptr: gen.writeU32Array(name, static_cast<const uint32_t*>(view.at), entries, false); break;
    case ArgKind::U64Ptr: gen.writeU64Array(name, static_cast<const uint64_t*>(view.at), entries, true); break;
    case ArgKind::BoolPtr: gen.writeBoolArray(name, static_cast<const bool*>(view.at), entries); break;
    case ArgKind::BytePtr: gen.writeByteArray(name, static_cast<const uint8_t*>(view.at), entries, true); break;
    default: writeRecordList(gen, name, "item", *view.table, view.at, view.stride, entries); break;
    }
}

} // namespace

std::vector<std::string> argumentNames(const char* argsText) {
    std::vector<std::string> names;
    std::string name;
    for (const char* p = argsText; *p; ++p) {
        if (*p == ',' || *p == ')') {
            if (!name.empty())
                names.push_back(name);
            name.clear();
        } else if (*p != '(' && *p != ' ') {
            name += *p;
        }
    }
    return names;
}

std::string countedArrayName(const std::string& name, const uint32_t* actual, uint32_t desired) {
    if (!actual)
        return name;
    return name + (*actual <= desired ? "[actualNumber]" : "[desiredNumber]");
}

void writeItems(Dovi2LoggerXmlGenRun& gen, const std::vector<std::string>& names, const ArgView* views, size_t count,
                const std::vector<std::string>* labels) {
    const int actualAt = findName(names, kActualCounts);
    const int desiredAt = findName(names, kDesiredCounts);
    const uint32_t* actual =
        actualAt >= 0 && views[actualAt].kind == ArgKind::U32Ptr ? static_cast<const uint32_t*>(views[actualAt].at) : nullptr;
    const bool hasDesired = desiredAt >= 0 && views[desiredAt].kind == ArgKind::Number;
    const uint32_t desired = hasDesired ? static_cast<uint32_t>(views[desiredAt].number) : 0;
    for (size_t i = 0; i < count && i < names.size(); ++i) {
        const ArgView& view = views[i];
        if (view.kind == ArgKind::Omitted)
            continue;
        const std::string& shown = labels && i < labels->size() ? (*labels)[i] : names[i];
        const std::string label = shown + (view.out ? "[out]" : "[in]");
        if (const EnumTable* enumeration = labels ? namesOf(shown) : nullptr) {
            if (view.kind == ArgKind::Number) {
                gen.writeEnum(label, *enumeration, static_cast<uint32_t>(view.number));
                continue;
            }
            if (view.kind == ArgKind::U32Ptr) {
                if (view.at)
                    gen.writeEnum(label, *enumeration, *static_cast<const uint32_t*>(view.at));
                else
                    gen.writeNull(label);
                continue;
            }
        }
        const bool counter = static_cast<int>(i) == actualAt || static_cast<int>(i) == desiredAt;
        // Out-arrays are counted by what the target reports, in-arrays by what the caller gives; a
        // record array with only the caller's count (the values a caller sets) holds that many.
        const bool callerCounted = view.kind == ArgKind::Record && actualAt < 0 && hasDesired;
        if (!counter && isArray(view.kind) && (view.out ? actualAt >= 0 || callerCounted : hasDesired)) {
            if (!view.at) {
                gen.writeNull(label);
            } else if (view.out && actualAt >= 0) {
                // Out-arrays: the entries the target reports, never more than the caller asked for.
                const uint32_t entries = actual ? std::min(*actual, desired) : 0;
                writeEntries(gen, countedArrayName(label, actual, desired), view, hasDesired ? entries : 0);
            } else {
                writeEntries(gen, label, view, desired);
            }
            continue;
        }
        switch (view.kind) {
        case ArgKind::Buffer: {
            // Read only within the length the caller gives beside it.
            const auto lengthAt = [&](size_t at) {
                return at < count && at < names.size() && views[at].kind == ArgKind::Number && names[at].size() > 6 &&
                       names[at].compare(names[at].size() - 6, 6, "Length") == 0;
            };
            const size_t length = lengthAt(i + 1) ? i + 1 : (i > 0 && lengthAt(i - 1) ? i - 1 : count);
            const char* text = static_cast<const char*>(view.at);
            if (!text)
                gen.writeNull(label);
            else if (length < count)
                gen.writeText(label, std::string(text, strnlen(text, views[length].number)));
            else
                gen.writePointer(label, reinterpret_cast<uint64_t>(text));
            break;
        }
        case ArgKind::Number: gen.writeUInt(label, view.number); break;
        case ArgKind::Bool: gen.writeBool(label, view.number != 0); break;
        case ArgKind::Text:
            if (names[i] == "enable" && view.at) {
                // The callback switches: one byte per callback kind, not a text.
                gen.writeByteArray(label, static_cast<const uint8_t*>(view.at), vuruvi::DOVI_CB_Count, true);
            } else if (i > 0 && views[i - 1].kind == ArgKind::Number && names[i - 1].size() > 6 &&
                       names[i - 1].compare(names[i - 1].size() - 6, 6, "Length") == 0 && view.at) {
                // A counted text need not end with a zero.
                const char* text = static_cast<const char*>(view.at);
                gen.writeText(label, std::string(text, strnlen(text, views[i - 1].number)));
            } else {
                gen.writeCString(label, static_cast<const char*>(view.at));
            }
            break;
        case ArgKind::U32Ptr: gen.writeUIntPtr(label, static_cast<const uint32_t*>(view.at)); break;
        case ArgKind::U64Ptr: gen.writeU64Ptr(label, static_cast<const uint64_t*>(view.at)); break;
        case ArgKind::BoolPtr: gen.writeBoolPtr(label, static_cast<const bool*>(view.at)); break;
        case ArgKind::Addr: gen.writeAddr(label, *static_cast<const vuruvi::DoviAddr_t*>(view.at)); break;
        case ArgKind::AddrPtr: gen.writeAddrPtr(label, static_cast<const vuruvi::DoviAddr_t*>(view.at)); break;
        case ArgKind::AddrComplete:
            gen.writeAddrComplete(label, *static_cast<const vuruvi::DoviAddrComplete_t*>(view.at));
            break;
        case ArgKind::Record: writeRecordPtr(gen, label, *view.table, view.at); break;
        default: gen.writePointer(label, reinterpret_cast<uint64_t>(view.at)); break;
        }
    }
}

} // namespace Dovi2Logger
