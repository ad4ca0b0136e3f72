#pragma once
// Register read and update events as the add-on set describes them while an owner adds its
// registers, the emitters that report the accesses, and register breakpoints on those emitters.

#include "ostrel/OstrelErrors.h"
#include "ostrel/OstrelEventStream.h"
#include "ostrel/OstrelRecords.h"
#include "ostrel/OstrelValue.h"
#include "ostrel/ResourceInfo.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ostrel::r0main {

class OstrelInstance;
class OstrelInstanceBreakpoint;

// One field of an event source description.
using EventFieldInfo = EventSourceFieldInfo;

// One breakpoint as the breakpoint add-on keeps it and hands it to its delegates; a bptId of all
// ones marks a free slot.
struct BreakpointInfo {
    BreakpointInfo() = default;
    // A register breakpoint as its emitters keep it.
    BreakpointInfo(uint64_t id, std::string bptType, uint64_t resource, std::string mode)
        : bptId(id), type(std::move(bptType)), rscId(resource), rwMode(std::move(mode)) {}

    uint64_t bptId = kNoId;
    std::string type;
    uint64_t rscId = kNoId;
    std::string rwMode;
    uint64_t address = kNoId;
    uint64_t size = 0;
    uint64_t spaceId = kNoId;
    bool dontStop = false;
    bool noCallback = false;
    // The instance that set it.
    uint64_t instId = 0;
    std::map<std::string, OstrelValue> conditions;
    bool interception = false;
    // An address of the caller's process: kept for the delegate, never called here.
    uint64_t callback = 0;
    uint64_t userData = 0;
    uint64_t pattern = 0;
    uint64_t mask = 0;
    std::string instructionSet;
};
using OstrelBreakpointRecord = BreakpointInfo;

class OstrelInstanceEvent;

// How many enabled streams of an emitter asked for one field of its source.
struct FieldUsage {
    std::string name;
    int32_t count = 0;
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
    int32_t createStream(EventStream*& stream, const EventSourceInfo& source,
                         const std::vector<std::string>& requested);
    // Whether an enabled stream asked for the field (fields in the source's order); a producer
    // may skip the work of a field nobody wants.
    bool isFieldWanted(size_t field) const { return field < fieldUsage_.size() && fieldUsage_[field].count > 0; }
    // The same by the field's name.
    bool isFieldUsed(const std::string& name) const;
    const std::vector<FieldUsage>& fieldUsage() const { return fieldUsage_; }
    OstrelEventStreamSet& streams() { return streams_; }
    // Makes this emitter the stream factory of source `sourceId` of `events`, for a source the
    // owner declared itself rather than through register events.
    void bindTo(OstrelInstanceEvent& events, uint64_t sourceId);

    // OstrelInternalError for rscId all ones or an rwMode other than "rw", "r" and "w".
    void addRegisterBreakpoint(const OstrelBreakpointRecord& breakpoint);
    void removeRegisterBreakpoint(uint64_t bptId);
    const std::vector<OstrelBreakpointRecord>& breakpoints() const { return breakpoints_; }

    // A register access of the component: its event when a stream listens, then the walk over the
    // register breakpoints. A breakpoint that stops the simulation does not fail the access.
    void reportRead(uint64_t rscId, uint64_t value, bool debug);
    void reportUpdate(uint64_t rscId, uint64_t oldValue, uint64_t newValue, bool debug);
    // Reports and stops for every breakpoint on the register that matches the direction.
    void checkRegisterBreakpoints(uint64_t rscId, bool write, uint64_t value);

    // The simulation time for an event's time stamp; all ones when it cannot be had.
    uint64_t getSimulationTicks() const;

    OstrelInstance* instance = nullptr;
    uint64_t evSrcId = kNoId;
    OstrelInstanceBreakpoint* breakpointAddOn = nullptr;

private:
    friend class EventEmitterEventStream;
    // E_unknown_event_field, with nothing counted, when a name is not a field of the source.
    int32_t want(const std::vector<std::string>& requested, int step);

    // Every field of the source in its order, with how many enabled streams asked for it.
    std::vector<FieldUsage> fieldUsage_;
    OstrelEventStreamSet streams_;
    // Whether an access of `rscId` may hit a breakpoint: one bit per rscId modulo 64, so that
    // accesses of unwatched registers skip the walk.
    bool mayHit(uint64_t rscId) const { return (watched_ >> (rscId & 63)) & 1; }

    std::vector<OstrelBreakpointRecord> breakpoints_;
    uint64_t watched_ = 0;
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

} // namespace ostrel::r0main
