#pragma once
// Register read and update events as the add-on set describes them while an owner adds its
// registers, the emitters that report the accesses, and register breakpoints on those emitters.

#include "ostrel/OstrelErrors.h"
#include "ostrel/ResourceInfo.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ostrel::r0main {

class OstrelInstance;
class OstrelInstanceBreakpoint;

// One field of an event source description.
struct EventFieldInfo {
    std::string name;
    std::string type;
    uint64_t size = 0;
    std::string description;
    std::vector<EnumElementInfo> enums;
};

// A breakpoint as the breakpoint add-on hands it to its delegates.
struct OstrelBreakpointRecord {
    uint64_t bptId = kNoId;
    std::string type;
    uint64_t rscId = kNoId;
    std::string rwMode;
};

// The component's reporter of register accesses: it keeps the register breakpoints set on it.
class OstrelEventEmitter {
public:
    // OstrelInternalError for rscId all ones or an rwMode other than "rw", "r" and "w".
    void addBreakpoint(const OstrelBreakpointRecord& breakpoint);
    void removeBreakpoint(uint64_t bptId);
    const std::vector<OstrelBreakpointRecord>& breakpoints() const { return breakpoints_; }

    OstrelInstance* instance = nullptr;
    uint64_t evSrcId = kNoId;
    OstrelInstanceBreakpoint* breakpointAddOn = nullptr;

private:
    std::vector<OstrelBreakpointRecord> breakpoints_;
};

// A register event source while it is declared, and as published.
struct RegisterEventRecord {
    std::string name;
    std::vector<EventFieldInfo> fields;
    std::vector<uint64_t> rscIds;
    OstrelEventEmitter* emitter = nullptr;
    uint64_t evSrcId = kNoId;
};

// The value field type of a register's resource type; OstrelInternalError "Invalid resource type".
std::string mapResourceType(const std::string& resourceType);
// The value field size of a register of `bitWidth` bits (0 from 72 bits up: those are "uint[]").
uint64_t registerValueFieldSize(uint64_t bitWidth);

// Holds the owner's breakpoint delegates; each gets the record and may change its rwMode.
class OstrelInstanceBreakpoint {
public:
    using Delegate = std::function<int32_t(OstrelBreakpointRecord&)>;
    explicit OstrelInstanceBreakpoint(OstrelInstance* instance) : instance_(instance) {}
    void setBreakpointSetDelegate(Delegate delegate) { set_ = std::move(delegate); }
    void setBreakpointDeleteDelegate(Delegate delegate) { delete_ = std::move(delegate); }
    // E_not_implemented while the delegate is unset.
    int32_t setBreakpoint(OstrelBreakpointRecord& breakpoint) const {
        return set_ ? set_(breakpoint) : E_not_implemented;
    }
    int32_t deleteBreakpoint(OstrelBreakpointRecord& breakpoint) const {
        return delete_ ? delete_(breakpoint) : E_not_implemented;
    }
    OstrelInstance* instance() const { return instance_; }

private:
    OstrelInstance* instance_;
    Delegate set_;
    Delegate delete_;
};

} // namespace ostrel::r0main
