#include "debug/logger/DoviLoggerItems.h"

#include <algorithm>
#include <cstring>

namespace Dovi2Logger {

namespace {

const uint32_t* countPointer(const ArgView* views, size_t count, int at) {
    if (at < 0 || static_cast<size_t>(at) >= count || views[at].kind != ArgKind::U32Ptr)
        return nullptr;
    return static_cast<const uint32_t*>(views[at].at);
}

uint32_t countValue(const ArgView* views, size_t count, int at) {
    if (at < 0 || static_cast<size_t>(at) >= count || views[at].kind != ArgKind::Number)
        return 0;
    return static_cast<uint32_t>(views[at].number);
}

void writeEntries(Dovi2LoggerXmlGenRun& gen, const std::string& name, const ArgView& view, uint32_t entries,
                  ItemWriter writer) {
    switch (view.kind) {
    case ArgKind::U32Ptr:
        if (writer == ItemWriter::OverlayIds)
            gen.writeOverlayIdList(name, static_cast<const uint32_t*>(view.at), entries);
        else
            gen.writeU32Array(name, static_cast<const uint32_t*>(view.at), entries, false);
        break;
    case ArgKind::U64Ptr: gen.writeU64Array(name, static_cast<const uint64_t*>(view.at), entries, false); break;
    case ArgKind::BoolPtr: gen.writeBoolArray(name, static_cast<const bool*>(view.at), entries); break;
    case ArgKind::Record: writeRecordList(gen, name, "item", *view.table, view.at, view.stride, entries); break;
    case ArgKind::BytePtr: gen.writeByteArray(name, static_cast<const uint8_t*>(view.at), entries, true); break;
    default:
        // Untyped data is bytes; records without a table of their own go by address.
        if (view.stride == 1)
            gen.writeByteArray(name, static_cast<const uint8_t*>(view.at), entries, true);
        else
            gen.writePointer(name, reinterpret_cast<uint64_t>(view.at));
        break;
    }
}

void writeAuto(Dovi2LoggerXmlGenRun& gen, const std::string& label, const ArgView& view) {
    switch (view.kind) {
    case ArgKind::Number: gen.writeUInt(label, view.number); break;
    case ArgKind::Bool: gen.writeBool(label, view.number != 0); break;
    case ArgKind::Text: gen.writeCString(label, static_cast<const char*>(view.at)); break;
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

} // namespace

std::string countedArrayName(const std::string& name, const uint32_t* actual, uint32_t desired) {
    if (!actual)
        return name;
    return name + (*actual <= desired ? "[actualNumber]" : "[desiredNumber]");
}

void writeItems(Dovi2LoggerXmlGenRun& gen, const std::vector<ItemSpec>& items, const ArgView* views, size_t count,
                const std::function<bool(uint32_t)>& cacheInfoKnown) {
    for (size_t i = 0; i < count && i < items.size(); ++i) {
        const ItemSpec& item = items[i];
        const ArgView& view = views[i];
        const std::string label = item.label;
        switch (item.writer) {
        case ItemWriter::Auto: writeAuto(gen, label, view); break;
        case ItemWriter::UInt: gen.writeUInt(label, view.number); break;
        case ItemWriter::Enum:
            if (view.kind == ArgKind::Number)
                gen.writeEnum(label, *item.names, static_cast<uint32_t>(view.number));
            else if (view.at)
                gen.writeEnum(label, *item.names, *static_cast<const uint32_t*>(view.at));
            else
                gen.writeNull(label);
            break;
        case ItemWriter::Text:
            // Up to the first NUL, never past the length given beside the buffer.
            if (!view.at)
                gen.writeNull(label);
            else {
                const char* text = static_cast<const char*>(view.at);
                gen.writeText(label, std::string(text, strnlen(text, countValue(views, count, item.count))));
            }
            break;
        case ItemWriter::CharList:
            gen.writeCharArray(label, static_cast<const char*>(view.at), vuruvi::DOVI_CB_Count);
            break;
        case ItemWriter::List:
        case ItemWriter::OverlayIds: {
            const uint32_t desired = countValue(views, count, item.count);
            if (item.actual < 0) {
                writeEntries(gen, label, view, desired, item.writer);
                break;
            }
            // Counted: the entries the target reports, never more than the caller asked for.
            const uint32_t* actual = countPointer(views, count, item.actual);
            writeEntries(gen, countedArrayName(label, actual, desired), view, actual ? std::min(*actual, desired) : 0,
                         item.writer);
            break;
        }
        case ItemWriter::Location:
            gen.writeAddr(label, static_cast<const vuruvi::DoviAddrComplete_t*>(views[i].at)->location);
            break;
        case ItemWriter::CacheBytes: {
            // The cache address is the operation's first argument.
            if (!countPointer(views, count, item.actual))
                break;
            const bool known = views[0].kind == ArgKind::AddrComplete && cacheInfoKnown &&
                               cacheInfoKnown(static_cast<const vuruvi::DoviAddrComplete_t*>(views[0].at)->location.spaceId);
            if (!known)
                gen.writeText(label, "unknown ChacheInfo");
            break;
        }
        case ItemWriter::CacheLines:
            if (const uint32_t* lines = countPointer(views, count, item.actual))
                gen.writeBoolArray(label, static_cast<const bool*>(view.at),
                                   std::min(*lines, countValue(views, count, item.count)));
            break;
        }
    }
}

} // namespace Dovi2Logger
