#pragma once
// Event streams: one source's events delivered to one callback function of one client
// instance, each event written as U64JSON straight into the ec_ request that is sent. A stream
// may count events instead and may be gated by trace ranges on the pc or on one field.

#include "ostrel/OstrelMessage.h"
#include "ostrel/OstrelRecords.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ostrel::r0main {

class OstrelInstance;
struct EventSourceEntry;

// What an eventStream_action asks for.
struct BreakpointAction {
    std::string action;
    uint64_t esId = kNoId;
};

class EventStream {
public:
    EventStream();
    // Closes an open event. A stream is always disabled before it is deleted.
    virtual ~EventStream();
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    virtual int32_t enable() = 0;
    virtual int32_t disable() = 0;
    virtual int32_t getState(std::map<std::string, OstrelValue>& state);
    virtual int32_t flush(uint64_t requestId);
    // E_not_supported_for_event_source for any option; none is fine.
    virtual int32_t setOptions(const std::map<std::string, OstrelValue>& options, bool atCreation,
                               std::string& errorMessage);
    virtual int32_t action(const BreakpointAction& action);
    virtual int32_t reserved();

    void init(OstrelInstance* owner, EventSourceEntry* source, uint64_t ecInstId, const std::string& ecFunc,
              uint64_t esId, bool syncEc);
    int32_t setTraceRanges(const std::string& aspect, const std::vector<uint64_t>& ranges);
    void setCounter(uint64_t startVal, const EventCounterMode& mode);

    // Starts the ec_ call of one event in `request`; the producer then writes the fields.
    // `pc` is all ones for an event without a program counter.
    void beginEvent(OstrelPendingRequest* request, uint64_t time, uint64_t pc);
    // The open fields object of the event being built.
    OstrelU64JsonObjectWriter& fields() { return *fieldsObject_; }
    // A field whose name is the stream's aspect gates the event with its value.
    void noteFieldValue(const std::string& name, uint64_t value) {
        if (name == aspect_) {
            rangeActive_ = true;
            rangeValue_ = value;
        }
    }
    // Finishes the event and, with `send` and when the ranges and counter let it through, sends
    // it. True when the stream deleted itself (it was destroyed during its synchronous callback).
    bool endEvent(bool send);
    // One counted event; true when it is to be sent.
    bool stepCounter();

    OstrelInstance* owner() const { return owner_; }
    EventSourceEntry* source() const { return source_; }
    uint64_t ecInstId() const { return ecInstId_; }
    const std::string& ecFunc() const { return ecFunc_; }
    uint64_t esId() const { return esId_; }
    bool syncEc() const { return syncEc_; }
    bool isEnabled() const { return enabled_; }
    bool isCounter() const { return counter_; }
    uint64_t counterValue() const { return counterValue_; }
    const std::string& aspect() const { return aspect_; }
    bool isProxyStream() const { return isProxyStream_; }
    void setProxyStream(bool on) { isProxyStream_ = on; }
    void setSInstIdOverride(uint64_t id) { sInstIdOverride_ = id; }
    bool inSyncCall() const { return inSyncCall_; }
    void setDeletePending() { deletePending_ = true; }

protected:
    bool enabled_ = false;

private:
    void closeEvent();

    OstrelInstance* owner_ = nullptr;
    EventSourceEntry* source_ = nullptr;
    uint64_t ecInstId_ = 0;
    std::string ecFunc_;
    uint64_t esId_ = 0;
    bool syncEc_ = false;
    OstrelPendingRequest* request_ = nullptr;
    std::unique_ptr<OstrelPendingRequest> ownedRequest_;
    std::optional<OstrelU64JsonObjectWriter> fieldsObject_;
    bool counter_ = false;
    uint64_t startVal_ = 0;
    uint64_t counterValue_ = 0;
    EventCounterMode counterMode_;
    std::string aspect_;
    std::vector<uint64_t> ranges_;
    bool rangeActive_ = false;
    uint64_t rangeValue_ = 0;
    bool isProxyStream_ = false;
    uint64_t sInstIdOverride_ = kNoId;
    bool inSyncCall_ = false;
    bool deletePending_ = false;

    friend class OstrelEventStreamSet;
    void adoptRequest(std::unique_ptr<OstrelPendingRequest> request) { ownedRequest_ = std::move(request); }
};

class OstrelEventStreamSet;

// The stream of a source whose producer emits through a stream set: enabled means in the set.
class OstrelEventStream : public EventStream {
public:
    explicit OstrelEventStream(OstrelEventStreamSet* set) : set_(set) {}
    int32_t enable() override;
    int32_t disable() override;

private:
    OstrelEventStreamSet* set_;
};

// The enabled streams of one source, in a fixed order; the producer owns it. Between beginEvent
// and endEvent the producer writes each field into every stream of the set.
class OstrelEventStreamSet {
public:
    bool insert(EventStream* stream) { return streams_.insert(stream).second; }
    bool erase(EventStream* stream) { return streams_.erase(stream) != 0; }
    bool contains(EventStream* stream) const { return streams_.count(stream) != 0; }
    bool empty() const { return streams_.empty(); }
    const std::set<EventStream*>& streams() const { return streams_; }

    void beginEvent(uint64_t time, uint64_t pc);
    void writeField(const OstrelU64JsonKey& key, uint64_t value);
    void writeField(const OstrelU64JsonKey& key, const std::string& value);
    void writeField(const OstrelU64JsonKey& key, bool value);
    // Any other value; `name` is the member name.
    void writeField(const std::string& name, const OstrelValue& value);
    // An array of NumberU64, as register breakpoint hits carry their access data.
    void addFieldU64Array(const std::string& name, const std::vector<uint64_t>& values) {
        writeField(name, OstrelValue::u64Array(values));
    }
    // Sends on every stream that is still in the set: a synchronous callback may disable or
    // destroy streams meanwhile.
    void endEvent();

private:
    std::set<EventStream*> streams_;
};

} // namespace ostrel::r0main
