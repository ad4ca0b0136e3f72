#pragma once
// The event add-on of an instance: its event sources, the streams clients create on them and
// the event buffers that collect streams of several instances, with the eighteen event
// functions. Producers add their sources here and emit through the sources' stream sets.

#include "ostrel/OstrelDelegate.h"
#include "ostrel/OstrelEventStream.h"
#include "ostrel/OstrelFunctionDecoder.h"
#include "ostrel/OstrelLogger.h"
#include "ostrel/OstrelRecords.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace ostrel::r0main {

class OstrelInstance;

// Makes a new, not yet enabled stream for a source: (out stream, source, requested field names).
using EventStreamCreateDelegate =
    OstrelDelegate<EventStream*&, const EventSourceInfo&, const std::vector<std::string>&>;

struct EventSourceEntry {
    EventSourceInfo info;
    EventStreamCreateDelegate createDelegate;
    bool valid = true;
    bool isHidden = false;
    bool isProxySource = false;
    uint64_t proxyTargetInstId = kNoId;
    uint64_t proxyTargetEvSrcId = kNoId;
    // Streams made on the target through this proxy.
    std::vector<uint64_t> targetEsIds;
};

// Offers a Boolean option on streams of the source.
void addEventSourceOption(EventSourceInfo& info, const std::string& name, const std::string& type, bool defaultValue,
                          bool optional, const std::string& description);

// One requested stream of an event buffer.
struct EventStreamInfo {
    uint64_t sInstId = 0;
    uint64_t evSrcId = kNoId;
    std::string evSrcName;
    std::vector<std::string> fields;
    bool hasFields = false;
    std::map<std::string, OstrelValue> options;
    bool disable = false;
    bool counter = false;
    EventCounterMode counterMode;
    bool hasCounterMode = false;
    std::string ecFunc;
    uint64_t ecInstId = 0;
    uint64_t startVal = 0;
    bool stop = false;
    bool syncEc = false;
    uint64_t esId = 0;
};

class OstrelInstanceEvent;

// Events of several streams collected as U64JSON behind a header region that holds the two
// messages they are handed over in, pre-encoded and right-aligned, so that either is completed
// in place in front of the events.
class EventBuffer {
public:
    // `sizeWords` is the buffer size in 64-bit words.
    EventBuffer(OstrelInstanceEvent* owner, uint64_t ownerInstId, uint64_t evBufId, std::string mode,
                uint64_t sizeWords, std::string ebcFunc, uint64_t ebcInstId, bool syncEbc);

    // `fields` points at the encoded fields object, or is null.
    void addEvent(uint64_t esInfoId, uint64_t time, const uint64_t* fields);
    void dropOldestEvents(uint64_t limit);
    void send(bool flush);
    // The content as the success response to `requestId`; the events stay.
    std::vector<uint64_t> getContentAsResponse(uint64_t requestId);
    void clear();

    const std::string& mode() const { return mode_; }
    uint64_t ebcInstId() const { return ebcInstId_; }
    uint64_t eventCount() const { return eventCount_; }
    uint64_t sizeWords() const { return sizeWords_; }
    std::vector<std::pair<uint64_t, uint64_t>>& streams() { return streams_; }

private:
    // A pre-encoded message and where its variable words sit, relative to its offset.
    struct Template {
        std::vector<uint64_t> words;
        size_t offset = 0;
        size_t containerHeader = 0;
        size_t reason = 0;
        size_t eventsHeader = 0;
    };
    uint64_t content() const { return words_.size() - headerWords_; }
    // Copies the template in front of the events and adds their size to its containers.
    void complete(const Template& message);

    std::string mode_;
    uint64_t sizeWords_;
    std::string ebcFunc_;
    uint64_t ebcInstId_;
    bool syncEbc_;
    // (esId, source instance id); the position is the esInfoId.
    std::vector<std::pair<uint64_t, uint64_t>> streams_;
    std::vector<uint64_t> words_;
    uint64_t eventCount_ = 0;
    size_t headerWords_ = 0;
    Template response_;
    Template callback_;
    uint64_t sendWord_ = 0;
    uint64_t flushWord_ = 0;
    OstrelInstanceEvent* owner_;
};

class OstrelInstanceEvent {
public:
    explicit OstrelInstanceEvent(OstrelInstance* instance = nullptr);
    ~OstrelInstanceEvent();
    OstrelInstanceEvent(const OstrelInstanceEvent&) = delete;
    OstrelInstanceEvent& operator=(const OstrelInstanceEvent&) = delete;

    // Registers the event functions with the instance.
    void attachTo(OstrelInstance* instance);

    // A new entry under `name` with the default create delegate; an existing source of that name
    // is not looked for: the name then maps to the new one.
    template <class Hidden, std::enable_if_t<std::is_same_v<Hidden, bool>, int> = 0>
    EventSourceEntry& addEventSource(const std::string& name, Hidden isHidden) {
        return addSource(name, isHidden);
    }
    // A copy of a complete entry; "Duplicate event source added" for a name that is taken.
    uint64_t addEventSource(const EventSourceEntry& entry);
    // A visible source whose streams join a stream set kept here (streamSet()).
    uint64_t addEventSource(const std::string& name, const std::string& description);
    void deleteEventSource(const std::string& name);
    void renameEventSource(const std::string& oldName, const std::string& newName);
    EventSourceEntry& enhanceEventSource(const std::string& name);
    bool hasEventSource(const std::string& name) const { return sourceIndex_.count(name) != 0; }
    void setDefaultEsCreateDelegate(EventStreamCreateDelegate delegate) { defaultCreate_ = std::move(delegate); }
    const EventStreamCreateDelegate& defaultEsCreateDelegate() const { return defaultCreate_; }

    // The stream set of a source added with a description; OstrelInternalError for any other.
    OstrelEventStreamSet& streamSet(uint64_t evSrcId);
    const std::deque<EventSourceEntry>& sources() const { return sources_; }
    // Streams that exist on the source, enabled or not.
    size_t streamCount(uint64_t evSrcId) const;
    OstrelInstance* instance() const { return owner_; }
    OstrelLogger& logger() { return logger_; }

    // Synchronous stepping: a buffer's content as the response to `requestId` (false for an
    // unknown id), and dropping it.
    bool getBufferContentAsResponse(uint64_t evBufId, uint64_t requestId, std::vector<uint64_t>& response);
    void clearBuffer(uint64_t evBufId);

private:
    EventSourceEntry& addSource(const std::string& name, bool isHidden);
    void removeFromIndex(const std::string& name);
    void registerFunctions();
    EventStream& streamOf(OstrelU64JsonRequestReader& request, uint64_t& esId);
    EventSourceEntry& targetOf(const EventStream& stream);
    uint64_t callerOf(OstrelU64JsonRequestReader& request) const;
    uint64_t takeEsId(uint64_t minEsId);
    void storeStream(uint64_t esId, EventStream* stream);
    void releaseStream(uint64_t esId);
    void checkCallbackInstance(uint64_t ecInstId);
    void subscribeToRegistry();
    void instanceRemoved(uint64_t instId);
    void destroyBuffer(uint64_t evBufId, bool throwFirstError);
    void forward(OstrelU64JsonRequestReader& request, uint64_t target);

    void getEventSources(OstrelU64JsonRequestReader& request);
    void getEventSource(OstrelU64JsonRequestReader& request);
    void registerProxyEventSource(OstrelU64JsonRequestReader& request);
    void unregisterProxyEventSource(OstrelU64JsonRequestReader& request);
    void createStream(OstrelU64JsonRequestReader& request);
    void createProxyStream(OstrelU64JsonRequestReader& request, EventSourceEntry& entry);
    void destroyStream(OstrelU64JsonRequestReader& request);
    void enableStream(OstrelU64JsonRequestReader& request);
    void disableStream(OstrelU64JsonRequestReader& request);
    void getCounter(OstrelU64JsonRequestReader& request);
    void setTraceRanges(OstrelU64JsonRequestReader& request);
    void getState(OstrelU64JsonRequestReader& request);
    void flushStream(OstrelU64JsonRequestReader& request);
    void setOptions(OstrelU64JsonRequestReader& request);
    void actionStream(OstrelU64JsonRequestReader& request);
    void createBuffer(OstrelU64JsonRequestReader& request);
    void flushBuffer(OstrelU64JsonRequestReader& request);
    void destroyBufferFunction(OstrelU64JsonRequestReader& request);
    void ecEventBuffer(OstrelU64JsonRequestReader& request);

    OstrelInstance* owner_ = nullptr;
    // Entries never move and are never removed: streams and producers keep pointers to them.
    std::deque<EventSourceEntry> sources_;
    std::map<std::string, uint64_t> sourceIndex_;
    std::vector<EventStream*> streams_;
    std::vector<uint64_t> freeEsIds_;
    EventStreamCreateDelegate defaultCreate_;
    OstrelLogger logger_{"unattached OstrelInstanceEvent"};
    bool registrySubscribed_ = false;
    // Cleared when the add-on goes, so that a registry callback kept by the instance does nothing.
    std::shared_ptr<OstrelInstanceEvent*> self_;
    std::vector<std::unique_ptr<EventBuffer>> buffers_;
    std::vector<uint64_t> freeEvBufIds_;
    struct Route {
        EventBuffer* buffer;
        uint64_t esInfoId;
    };
    // By (source instance id, esId); ids from clients only ever look up.
    std::map<std::pair<uint64_t, uint64_t>, Route> bufferRoutes_;
    std::map<uint64_t, std::unique_ptr<OstrelEventStreamSet>> ownedSets_;
};

} // namespace ostrel::r0main
