#pragma once
// One row per register of a device: where it sits, what it is called, how a write changes it,
// and the member functions that do the device's own work. A block is a constant array of rows;
// `RegisterFile` serves it on the bus and to the debugger.

#include "framework/registers/ReportPolicy.h"

#include <cstdint>

namespace zt {
namespace registers {

// How the window treats an access to the register, before any hook.
enum class Kind : uint8_t {
    ReadWrite,       // the mask's bits take the written value
    ReadOnly,        // writes are refused
    WriteOnly,       // reads are refused and return 0
    WriteOneToClear, // written ones clear the mask's bits
    Set,             // written ones set bits of the register (or of its partner)
    Clear,           // written ones clear bits of its partner, the Set row it names
    Reserved,        // refused both ways, with the reason text
    Unimplemented,   // refused both ways, with the reason text
    Abort,           // answered with a bus error, with the reason text
};

// What a debugger's access does, where it must differ from the bus.
enum class DebugRule : uint8_t {
    AsBus,  // the same effects as a bus access
    Peek,   // reads give the stored value, writes store it; no hook runs
    Refuse, // the debugger may not touch the register
};

constexpr uint32_t kNoPartner = 0xFFFFFFFFu;
constexpr uint32_t kAllStates = 0xFFFFFFFFu;

// Everything a hook learns about the access it serves.
struct RegisterAccess {
    uint32_t offset = 0;   // of the register (the channel's instance)
    uint32_t channel = 0;  // 0 for single registers
    uint64_t value = 0;    // read: the stored value; write: the value after the kind's rule
    uint64_t previous = 0; // write: the value before
    uint64_t written = 0;  // write: the data as written, in the register's byte lanes
    uint32_t size = 0;     // bytes of the bus access (the whole register for a debugger's)
    bool debug = false;
    bool view = false;     // the debugger's register view, not a debug access of the bus
};

// The row fields that do not depend on the device type.
struct RowInfo {
    uint32_t offset = 0;
    const char* name = "";
    uint32_t count = 1;   // per-channel registers: the most instances the block holds
    uint32_t stride = 4;  // bytes between instances
    uint32_t nameBase = 0; // number of the first instance in its name
    const char* group = nullptr; // the block's group when null
    const char* description = "";
    uint8_t width = 32;   // bits; 64-bit registers take 8 bytes of the window
    Kind kind = Kind::ReadWrite;
    uint64_t resetValue = 0;
    const uint64_t* channelResets = nullptr; // per-instance reset values, `count` of them
    uint64_t writeMask = ~uint64_t(0);       // restricted to the width
    uint32_t partner = kNoPartner;           // Set/Clear rows: offset of the row whose value they change
    const char* reason = nullptr;            // reserved, unimplemented and abort rows
    DebugRule debug = DebugRule::AsBus;
    bool shown = true;     // in the debug view
    bool readsZero = false; // reads give 0 whatever is stored (the Clear half of many pairs)
    uint32_t readStates = kAllStates;  // bit n: allowed while the owner is in state n
    uint32_t writeStates = kAllStates;

    constexpr uint32_t bytes() const { return width > 32 ? 8 : 4; }
    constexpr uint64_t widthMask() const { return width >= 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1; }
    constexpr bool hasStorage() const {
        return partner == kNoPartner && kind != Kind::Reserved && kind != Kind::Unimplemented && kind != Kind::Abort;
    }
};

// A row with the device's hooks; built with the chained setters below so that a table reads
// like the device's register map.
template <class Device>
struct Row : RowInfo {
    using ReadHook = uint64_t (Device::*)(const RegisterAccess&);
    using WriteHook = void (Device::*)(const RegisterAccess&);
    // Decides at run time whether the access is refused, and as what (the device's own access
    // state, beyond what `states` can say); true refuses. Runs after the kind's own checks.
    using GateHook = bool (Device::*)(const RegisterAccess&, Refusal&);

    ReadHook readHook = nullptr;
    WriteHook writeHook = nullptr;
    GateHook gateHook = nullptr;

    constexpr Row(uint32_t offset_, const char* name_) : RowInfo() {
        offset = offset_;
        name = name_;
    }

    constexpr Row rw() const { return with([](Row& r) { r.kind = Kind::ReadWrite; }); }
    constexpr Row ro() const { return with([](Row& r) { r.kind = Kind::ReadOnly; }); }
    constexpr Row wo() const { return with([](Row& r) { r.kind = Kind::WriteOnly; }); }
    constexpr Row w1c() const { return with([](Row& r) { r.kind = Kind::WriteOneToClear; }); }
    // Sets bits of its own value, or of the row at `partnerOffset`.
    constexpr Row set(uint32_t partnerOffset = kNoPartner) const {
        return with([=](Row& r) { r.kind = Kind::Set; r.partner = partnerOffset; });
    }
    constexpr Row clear(uint32_t partnerOffset) const {
        return with([=](Row& r) { r.kind = Kind::Clear; r.partner = partnerOffset; });
    }
    constexpr Row reserved(const char* why) const { return refused(Kind::Reserved, why); }
    constexpr Row unimplemented(const char* why) const { return refused(Kind::Unimplemented, why); }
    constexpr Row abort(const char* why) const { return refused(Kind::Abort, why); }

    constexpr Row reset(uint64_t value) const { return with([=](Row& r) { r.resetValue = value; }); }
    constexpr Row resets(const uint64_t* values) const { return with([=](Row& r) { r.channelResets = values; }); }
    constexpr Row mask(uint64_t bits) const { return with([=](Row& r) { r.writeMask = bits; }); }
    constexpr Row bits(uint8_t w) const { return with([=](Row& r) { r.width = w; }); }
    constexpr Row channels(uint32_t n, uint32_t step, uint32_t firstNumber = 0) const {
        return with([=](Row& r) { r.count = n; r.stride = step; r.nameBase = firstNumber; });
    }
    constexpr Row in(const char* groupName) const { return with([=](Row& r) { r.group = groupName; }); }
    constexpr Row describe(const char* text) const { return with([=](Row& r) { r.description = text; }); }
    constexpr Row debugRule(DebugRule rule) const { return with([=](Row& r) { r.debug = rule; }); }
    constexpr Row hidden() const { return with([](Row& r) { r.shown = false; }); }
    constexpr Row raz() const { return with([](Row& r) { r.readsZero = true; }); }
    constexpr Row states(uint32_t readable, uint32_t writable) const {
        return with([=](Row& r) { r.readStates = readable; r.writeStates = writable; });
    }
    constexpr Row onRead(ReadHook hook) const { return with([=](Row& r) { r.readHook = hook; }); }
    constexpr Row onWrite(WriteHook hook) const { return with([=](Row& r) { r.writeHook = hook; }); }
    constexpr Row gate(GateHook hook) const { return with([=](Row& r) { r.gateHook = hook; }); }

private:
    template <class F>
    constexpr Row with(F f) const {
        Row r = *this;
        f(r);
        return r;
    }
    constexpr Row refused(Kind k, const char* why) const {
        return with([=](Row& r) {
            r.kind = k;
            r.reason = why;
        });
    }
};

} // namespace registers
} // namespace zt
