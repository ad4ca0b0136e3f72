#pragma once
// A call's items, derived from its declaration: each argument becomes a view {kind, address,
// direction} and one interpreter writes them after the call, labelled by the argument's name with
// "[in]" or "[out]". Out-buffers of unknown length are written by address, never read.

#include "debug/logger/DoviLoggerRecords.h"

#include <string>
#include <type_traits>
#include <vector>

namespace Dovi2Logger {

enum class ArgKind { Number, Bool, Text, Buffer, U32Ptr, U64Ptr, BoolPtr, BytePtr, AddrPtr, Addr, AddrComplete,
                     Record, Opaque, Omitted };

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

// An operation without arguments: a view that no name labels, so nothing is written.
inline ArgView viewOf() { return ArgView(); }

// The argument names of a declaration's argument list text, "(a, b, c)".
std::vector<std::string> argumentNames(const char* argsText);

// Element name of a logged output array: the name, then "[actualNumber]" or "[desiredNumber]"
// as the reported count fits the desired one; unchanged without a count.
std::string countedArrayName(const std::string& name, const uint32_t* actual, uint32_t desired);

// Writes every argument as one item. Arrays with a reported count (actualNumber, returned, ...) or
// a desired count (desiredNumber, count, lines) are written as lists of that many entries.
// `labels`, when given, name the items in place of the argument names.
void writeItems(Dovi2LoggerXmlGenRun& gen, const std::vector<std::string>& names, const ArgView* views, size_t count,
                const std::vector<std::string>* labels = nullptr);

} // namespace Dovi2Logger
