#pragma once
// A call's items: each argument becomes a view {kind, address, direction}, and one interpreter
// writes them after the call as the operation's item rows say. Buffers are read only within the
// lengths given beside them.

#include "debug/logger/DoviLoggerRecords.h"

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace Dovi2Logger {

enum class ArgKind { Number, Bool, Text, Buffer, U32Ptr, U64Ptr, BoolPtr, BytePtr, AddrPtr, Addr, AddrComplete,
                     Record, Opaque };

struct ArgView {
    ArgKind kind = ArgKind::Opaque;
    bool out = false;
    const void* at = nullptr;      // the argument itself, or what a pointer argument designates
    uint64_t number = 0;           // Number and Bool: the value
    const RecordTable* table = nullptr;
    size_t stride = 0;
};

template <typename T> ArgView viewOf(const T& value) {
    ArgView view;
    using V = std::decay_t<T>;
    if constexpr (std::is_same_v<V, bool>) {
        view.kind = ArgKind::Bool;
        view.number = value;
    } else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>) {
        view.kind = ArgKind::Number;
        view.number = static_cast<uint64_t>(value);
    } else if constexpr (std::is_same_v<V, const char*>) {
        view.kind = ArgKind::Text;
        view.at = value;
    } else if constexpr (std::is_same_v<V, char*>) {
        view.kind = ArgKind::Buffer;
        view.out = true;
        view.at = value;
    } else if constexpr (std::is_same_v<V, vuruvi::DoviAddrComplete_t>) {
        view.kind = ArgKind::AddrComplete;
        view.at = &value;
    } else if constexpr (std::is_same_v<V, vuruvi::DoviAddr_t>) {
        view.kind = ArgKind::Addr;
        view.at = &value;
    } else if constexpr (std::is_pointer_v<V>) {
        using P = std::remove_pointer_t<V>;
        using U = std::remove_cv_t<P>;
        view.out = !std::is_const_v<P>;
        view.at = static_cast<const void*>(value);
        view.stride = sizeof(std::conditional_t<std::is_void_v<U>, char, U>);
        if constexpr (std::is_same_v<U, uint32_t>)
            view.kind = ArgKind::U32Ptr;
        else if constexpr (std::is_same_v<U, uint64_t>)
            view.kind = ArgKind::U64Ptr;
        else if constexpr (std::is_same_v<U, bool>)
            view.kind = ArgKind::BoolPtr;
        else if constexpr (std::is_same_v<U, uint8_t>)
            view.kind = ArgKind::BytePtr;
        else if constexpr (std::is_same_v<U, vuruvi::DoviAddr_t>)
            view.kind = ArgKind::AddrPtr;
        else if constexpr (!std::is_void_v<U> && RecordOf<U>::known) {
            view.kind = ArgKind::Record;
            view.table = RecordOf<U>::table;
        } else if constexpr (std::is_class_v<U> && std::is_polymorphic_v<U>) {
            view.out = false;  // an object handed over, such as a callback object
        }
    }
    return view;
}

// An operation without arguments: a view that no item names, so nothing is written.
inline ArgView viewOf() { return ArgView(); }

// How one item is written. Auto follows the argument's type: numbers in decimal, flags as
// true/false, texts, pointed-to values and records or NULL, addresses, other pointers by value.
enum class ItemWriter {
    Auto,
    UInt,        // a flag as the number 0 or 1
    Enum,        // a number, or the number a pointer designates, by its enumeration's names
    Text,        // a character buffer read as one text, never past the length in argument `count`
    CharList,    // the 16 callback switches, one element per byte
    List,        // `count` entries, or a counted list when `actual` is given
    OverlayIds,  // the same, with "overlayId" entries
    Location,    // the location of an address with overlay
    CacheBytes,  // cache data and tags: never written, "unknown ChacheInfo" while the space's
                 // cache information is unknown; nothing without the line count in `actual`
    CacheLines,  // per-line flags, as many as the smaller of `count` and what `actual` holds
};

// One item of a logged operation: its label as the log shows it (direction suffix included),
// its writer, and where its counts come from (argument positions, -1 for none). The item's
// argument is its position in the operation's argument list.
struct ItemSpec {
    const char* label;
    ItemWriter writer = ItemWriter::Auto;
    int count = -1;
    int actual = -1;
    const EnumTable* names = nullptr;
};

// Element name of a logged output array: the name, then "[actualNumber]" or "[desiredNumber]"
// as the reported count fits the desired one; unchanged without a count.
std::string countedArrayName(const std::string& name, const uint32_t* actual, uint32_t desired);

// Writes the items of one call. `cacheInfoKnown` tells whether a memory space's cache
// information was fetched through the proxy.
void writeItems(Dovi2LoggerXmlGenRun& gen, const std::vector<ItemSpec>& items, const ArgView* views, size_t count,
                const std::function<bool(uint32_t)>& cacheInfoKnown = nullptr);

} // namespace Dovi2Logger
