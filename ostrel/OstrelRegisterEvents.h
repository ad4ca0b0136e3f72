#pragma once
// Register read and update events as the add-on set describes them while an owner adds its
// registers, the emitters that report the accesses, and register breakpoints on those emitters.

#include "ostrel/OstrelErrors.h"
#include "ostrel/OstrelEventStream.h"
#include "ostrel/OstrelRecords.h"
#include "ostrel/ResourceInfo.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ostrel::r0main {

class OstrelInstance;
class OstrelInstanceBreakpoint;

// One field of an event source description.
using EventFieldInfo = EventSourceFieldInfo;

// A breakpoint as the breakpoint add-on hands it to its delegates.
struct OstrelBreakpointRecord {
    uint64_t bptId = kNoId;
    std::string type;
    uint64_t rscId = kNoId;
    std::string rwMode;
};

// The component's reporter of register accesses: the streams of its event source, how many of
// them want each field, and the register breakpoints set on it. It must outlive the instance
// whose streams join it.
class OstrelEventEmitter {
public:
    OstrelEventEmitter() = default;
    OstrelEventEmitter(const OstrelEventEmitter&) = delete;
    OstrelEventEmitter& operator=(const OstrelEventEmitter&) = delete;

    // The source's stream factory: a new, disabled stream that joins streams() when enabled.
    int32_t createEventStream(EventStream*& stream, const EventSourceInfo& source,
                              const std::vector<std::string>& requested);
    // Whether an enabled stream asked for the field (fields in the source's order); a producer
    // may skip the work of a field nobody wants.
    bool isFieldWanted(size_t field) const { return field < wanted_.size() && wanted_[field] != 0; }
    OstrelEventStreamSet& streams() { return streams_; }

    // OstrelInternalError for rscId all ones or an rwMode other than "rw", "r" and "w".
    void addBreakpoint(const OstrelBreakpointRecord& breakpoint);
    void removeBreakpoint(uint64_t bptId);
    const std::vector<OstrelBreakpointRecord>& breakpoints() const { return breakpoints_; }

    OstrelInstance* instance = nullptr;
    uint64_t evSrcId = kNoId;
    OstrelInstanceBreakpoint* breakpointAddOn = nullptr;

private:
    friend class EventEmitterEventStream;
    // E_unknown_event_field, with nothing counted, when a name is not a field of the source.
    int32_t want(const std::vector<std::string>& requested, int step);

    std::vector<std::string> fieldNames_;
    std::vector<uint32_t> wanted_;
    OstrelEventStreamSet streams_;
    std::vector<OstrelBreakpointRecord> breakpoints_;
};

// A stream of an emitter's source: while enabled, the fields it asked for (all when none) count
// as wanted.
class EventEmitterEventStream : public OstrelEventStream {
public:
    EventEmitterEventStream(OstrelEventEmitter* emitter, std::vector<std::string> requested)
        : OstrelEventStream(&emitter->streams_), emitter_(emitter), requested_(std::move(requested)) {}
    int32_t enable() override;
    int32_t disable() override;

private:
    OstrelEventEmitter* emitter_;
    std::vector<std::string> requested_;
};

// A register event source while it is declared.
struct RegisterEventRecord {
    std::string name;
    std::vector<EventFieldInfo> fields;
    std::vector<uint64_t> rscIds;
    OstrelEventEmitter* emitter = nullptr;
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
