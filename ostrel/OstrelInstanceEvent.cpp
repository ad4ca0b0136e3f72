#include "ostrel/OstrelInstanceEvent.h"

#include "ostrel/OstrelInstance.h"
#include "ostrel/OstrelUtilities.h"

#include <algorithm>
#include <sstream>

namespace ostrel::r0main {

template <>
struct RecordTable<EventStreamInfo> {
    static constexpr RecordMember<EventStreamInfo> members[] = {
        MemberOf<&EventStreamInfo::sInstId>::row(makeU64JsonKey("sInstId"), WriteWhen::Always, true),
        MemberOf<&EventStreamInfo::evSrcId>::row(makeU64JsonKey("evSrcId"), WriteWhen::NotNone, false),
        MemberOf<&EventStreamInfo::evSrcName>::row(makeU64JsonKey("evSrcName"), WriteWhen::NotEmpty, false),
        PresentMemberOf<&EventStreamInfo::fields, &EventStreamInfo::hasFields>::row(makeU64JsonKey("fields")),
        MemberOf<&EventStreamInfo::options>::row(makeU64JsonKey("options"), WriteWhen::NotEmpty, false),
        MemberOf<&EventStreamInfo::disable>::row(makeU64JsonKey("disable"), WriteWhen::WhenTrue, false),
        MemberOf<&EventStreamInfo::counter>::row(makeU64JsonKey("counter"), WriteWhen::WhenTrue, false),
        PresentMemberOf<&EventStreamInfo::counterMode, &EventStreamInfo::hasCounterMode>::row(
            makeU64JsonKey("counterMode")),
        MemberOf<&EventStreamInfo::ecFunc>::row(makeU64JsonKey("ecFunc"), WriteWhen::NotEmpty, false),
        MemberOf<&EventStreamInfo::ecInstId>::row(makeU64JsonKey("ecInstId"), WriteWhen::NotNone, false),
        MemberOf<&EventStreamInfo::startVal>::row(makeU64JsonKey("startVal"), WriteWhen::NotNone, false),
        MemberOf<&EventStreamInfo::stop>::row(makeU64JsonKey("stop"), WriteWhen::WhenTrue, false),
        MemberOf<&EventStreamInfo::syncEc>::row(makeU64JsonKey("syncEc"), WriteWhen::WhenTrue, false),
        MemberOf<&EventStreamInfo::esId>::row(makeU64JsonKey("esId"), WriteWhen::NotNone, false),
    };
};

template <>
struct RecordTable<BreakpointAction> {
    static constexpr RecordMember<BreakpointAction> members[] = {
        MemberOf<&BreakpointAction::action>::row(makeU64JsonKey("action"), WriteWhen::Always, true),
        MemberOf<&BreakpointAction::esId>::row(makeU64JsonKey("esId"), WriteWhen::NotNone, false),
    };
};

namespace {

constexpr OstrelU64JsonKey kName = makeU64JsonKey("name");
constexpr OstrelU64JsonKey kTargetInstId = makeU64JsonKey("targetInstId");
constexpr OstrelU64JsonKey kEvSrcId = makeU64JsonKey("evSrcId");
constexpr OstrelU64JsonKey kEcInstId = makeU64JsonKey("ecInstId");
constexpr OstrelU64JsonKey kFields = makeU64JsonKey("fields");
constexpr OstrelU64JsonKey kEcFunc = makeU64JsonKey("ecFunc");
constexpr OstrelU64JsonKey kSyncEc = makeU64JsonKey("syncEc");
constexpr OstrelU64JsonKey kCounter = makeU64JsonKey("counter");
constexpr OstrelU64JsonKey kDisable = makeU64JsonKey("disable");
constexpr OstrelU64JsonKey kOptions = makeU64JsonKey("options");
constexpr OstrelU64JsonKey kIsProxy = makeU64JsonKey("isProxy");
constexpr OstrelU64JsonKey kStartVal = makeU64JsonKey("startVal");
constexpr OstrelU64JsonKey kCounterMode = makeU64JsonKey("counterMode");
constexpr OstrelU64JsonKey kMinEsId = makeU64JsonKey("minEsId");
constexpr OstrelU64JsonKey kEsId = makeU64JsonKey("esId");
constexpr OstrelU64JsonKey kRanges = makeU64JsonKey("ranges");
constexpr OstrelU64JsonKey kAspect = makeU64JsonKey("aspect");
constexpr OstrelU64JsonKey kAction = makeU64JsonKey("action");
constexpr OstrelU64JsonKey kEventStreamInfos = makeU64JsonKey("eventStreamInfos");
constexpr OstrelU64JsonKey kMode = makeU64JsonKey("mode");
constexpr OstrelU64JsonKey kBufferSize = makeU64JsonKey("bufferSize");
constexpr OstrelU64JsonKey kEbcFunc = makeU64JsonKey("ebcFunc");
constexpr OstrelU64JsonKey kEbcInstId = makeU64JsonKey("ebcInstId");
constexpr OstrelU64JsonKey kSyncEbc = makeU64JsonKey("syncEbc");
constexpr OstrelU64JsonKey kEvBufId = makeU64JsonKey("evBufId");
constexpr OstrelU64JsonKey kSInstId = makeU64JsonKey("sInstId");
constexpr OstrelU64JsonKey kTime = makeU64JsonKey("time");
constexpr OstrelU64JsonKey kInstId = makeU64JsonKey("instId");
constexpr OstrelU64JsonKey kReason = makeU64JsonKey("reason");
constexpr OstrelU64JsonKey kEvents = makeU64JsonKey("events");
constexpr OstrelU64JsonKey kEsInfoId = makeU64JsonKey("esInfoId");
constexpr OstrelU64JsonKey kAInstId = makeU64JsonKey("aInstId");

// A client may ask for ids beyond the table, but not for a table it would take gigabytes to hold.
constexpr uint64_t kMaxEsIdsBeyondTable = 65536;
// Largest event buffer a client may ask for, in bytes.
constexpr uint64_t kMaxBufferBytes = uint64_t(256) << 20;
constexpr uint64_t kDefaultBufferBytes = 0x100000;

const char kClass[] = "OstrelInstanceEvent";

// One argument of a function-information text.
struct ArgumentRow {
    const char* name;
    const char* type;
    bool optional;
    const char* description;
};

struct FunctionRow {
    const char* name;
    void (OstrelInstanceEvent::*handler)(OstrelU64JsonRequestReader&);
    const char* description;
    std::vector<ArgumentRow> args;
    std::vector<const char*> errors;
    const char* retval;
};

const ArgumentRow kInstIdArg{"instId", "NumberU64", false, "Opaque number uniquely identifying the target instance."};
const ArgumentRow kEsIdArg{"esId", "NumberU64", false, "Event stream id as returned by eventStream_create()."};

std::string functionInfoText(const FunctionRow& row) {
    std::ostringstream text;
    text << "{\"description\": " << writeJsonString(row.description) << ", \"args\": {";
    bool first = true;
    for (const ArgumentRow& arg : row.args) {
        text << (first ? "" : ", ") << writeJsonString(arg.name) << ": {\"description\": "
             << writeJsonString(arg.description) << ", \"type\": " << writeJsonString(arg.type)
             << (arg.optional ? ", \"optional\": true" : "") << "}";
        first = false;
    }
    text << "}, \"errors\": [";
    first = true;
    for (const char* error : row.errors) {
        text << (first ? "" : ", ") << writeJsonString(error);
        first = false;
    }
    text << "], \"retval\": {\"type\": " << writeJsonString(row.retval) << "}}";
    return text.str();
}

// The one-word encoding of a short string.
uint64_t stringWord(const std::string& text) {
    OstrelU64JsonWriter writer;
    writer.writeString(text);
    if (writer.size() != 1)
        throw OstrelInternalError("a pre-encoded word holds at most six characters");
    return writer.words()[0];
}

// An optional String[] argument; false when absent.
bool readStringList(OstrelU64JsonRequestReader& request, const OstrelU64JsonKey& key, std::vector<std::string>& out) {
    if (!request.params().findMember(key))
        return false;
    try {
        records::readValue(request.params().reader(), out);
    } catch (OstrelErrorTypeMismatch& mismatch) {
        mismatch.setErrorCode(E_argument_type_mismatch);
        mismatch.setMemberName(key.name());
        throw;
    }
    return true;
}

int32_t createOstrelEventStream(OstrelEventStreamSet* set, EventStream*& stream) {
    stream = new OstrelEventStream(set);
    return E_ok;
}

} // namespace

void addEventSourceOption(EventSourceInfo& info, const std::string& name, const std::string& type, bool defaultValue,
                          bool optional, const std::string& description) {
    info.options[name] = ArgumentInfo{type, description, {}, optional, OstrelValue::boolean(defaultValue)};
}

// --- Event buffers ----------------------------------------------------------------------------

EventBuffer::EventBuffer(OstrelInstanceEvent* owner, uint64_t ownerInstId, uint64_t evBufId, std::string mode,
                         uint64_t sizeWords, std::string ebcFunc, uint64_t ebcInstId, bool syncEbc)
    : mode_(std::move(mode)),
      sizeWords_(sizeWords),
      ebcFunc_(std::move(ebcFunc)),
      ebcInstId_(ebcInstId),
      syncEbc_(syncEbc),
      sendWord_(stringWord("send")),
      flushWord_(stringWord("flush")),
      owner_(owner) {
    {
        OstrelU64JsonWriter w;
        w.push(u64json::kOpenContainer);
        w.push(0);
        w.push(ebcInstId_);
        w.writeString(ebcFunc_);
        callback_.containerHeader = w.size();
        OstrelU64JsonObjectWriter params = w.openObject();
        params.writeMember(kInstId, ebcInstId_);
        params.writeMember(kSInstId, ownerInstId);
        params.writeMember(kEvBufId, evBufId);
        w.writeKey(kReason);
        callback_.reason = w.size();
        w.writeString("");
        params.count();
        w.writeKey(kEvents);
        callback_.eventsHeader = w.size();
        w.openArray().close();
        params.count();
        params.close();
        const uint64_t type = syncEbc_ ? message::kRequest : message::kNotification;
        w.words()[0] = (type << 56) | message::kJsonRpc2;
        callback_.words = std::move(w.words());
    }
    {
        OstrelU64JsonWriter w;
        startResponse(w, 0, 0);
        w.words().resize(4);
        response_.containerHeader = w.size();
        OstrelU64JsonObjectWriter result = w.openObject();
        w.writeKey(kEvents);
        response_.eventsHeader = w.size();
        w.openArray().close();
        result.count();
        result.close();
        w.words()[0] = (message::kResponse << 56) | message::kJsonRpc2;
        response_.words = std::move(w.words());
    }
    headerWords_ = std::max(callback_.words.size(), response_.words.size());
    callback_.offset = headerWords_ - callback_.words.size();
    response_.offset = headerWords_ - response_.words.size();
    words_.assign(headerWords_, 0);
}

void EventBuffer::complete(const Template& message) {
    std::copy(message.words.begin(), message.words.end(), words_.begin() + static_cast<std::ptrdiff_t>(message.offset));
    const uint64_t events = content();
    uint64_t* base = words_.data() + message.offset;
    base[0] += message.words.size() + events;
    base[message.containerHeader] += events;
    base[message.eventsHeader] += events;
    base[message.eventsHeader + 1] = eventCount_;
}

void EventBuffer::addEvent(uint64_t esInfoId, uint64_t time, const uint64_t* fields) {
    if (mode_ == "drop" && content() >= sizeWords_)
        return;
    OstrelU64JsonWriter event;
    event.words().swap(words_);
    {
        OstrelU64JsonObjectWriter object = event.openObject();
        if (fields) {
            event.writeKey(kFields);
            event.appendValue(fields);
            object.count();
        }
        object.writeMember(kTime, time);
        object.writeMember(kEsInfoId, esInfoId);
    }
    words_.swap(event.words());
    ++eventCount_;
    if (mode_ == "overwrite" && content() >= 2 * sizeWords_)
        dropOldestEvents(sizeWords_);
    else if (mode_ == "send" && content() >= sizeWords_)
        send(false);
}

void EventBuffer::dropOldestEvents(uint64_t limit) {
    uint64_t total = content();
    if (total <= limit)
        return;
    size_t position = headerWords_;
    uint64_t dropped = 0;
    while (position < words_.size()) {
        const size_t size = getU64JsonValueSize(&words_[position]);
        if (size > words_.size() - position)
            throw OstrelErrorU64JsonEncodingError("Out of data.");
        if (total - size <= limit)
            break;
        total -= size;
        position += size;
        ++dropped;
    }
    words_.erase(words_.begin() + static_cast<std::ptrdiff_t>(headerWords_),
                 words_.begin() + static_cast<std::ptrdiff_t>(position));
    eventCount_ -= dropped;
}

void EventBuffer::send(bool flush) {
    complete(callback_);
    words_[callback_.offset + callback_.reason] = flush ? flushWord_ : sendWord_;
    OstrelPendingRequest request;
    request.setRequestWords(words_.data() + callback_.offset, words_.size() - callback_.offset, syncEbc_);
    clear();
    if (OstrelInstance* instance = owner_->instance()) {
        try {
            instance->nonThrowingCaller().call(request);
        } catch (const OstrelErrorException& error) {
            owner_->logger().warning("Event buffer callback %s could not be sent: %s\n", ebcFunc_.c_str(),
                                     error.toString().c_str());
        }
    }
}

std::vector<uint64_t> EventBuffer::getContentAsResponse(uint64_t requestId) {
    complete(response_);
    words_[response_.offset + 1] = requestId;
    words_[response_.offset + 2] = requestId >> 32;
    return std::vector<uint64_t>(words_.begin() + static_cast<std::ptrdiff_t>(response_.offset), words_.end());
}

void EventBuffer::clear() {
    words_.resize(headerWords_);
    eventCount_ = 0;
}

// --- Event add-on -----------------------------------------------------------------------------

OstrelInstanceEvent::OstrelInstanceEvent(OstrelInstance* instance)
    : self_(std::make_shared<OstrelInstanceEvent*>(this)) {
    if (instance)
        attachTo(instance);
}

OstrelInstanceEvent::~OstrelInstanceEvent() {
    *self_ = nullptr;
    for (EventStream*& stream : streams_) {
        if (!stream)
            continue;
        if (stream->isEnabled())
            stream->disable();
        if (stream->inSyncCall())
            stream->setDeletePending();
        else
            delete stream;
        stream = nullptr;
    }
}

void OstrelInstanceEvent::attachTo(OstrelInstance* instance) {
    if (owner_)
        throw OstrelInternalError("OstrelInstanceEvent is already attached to an Ostrel instance");
    owner_ = instance;
    logger_.name = instance->getName();
    registerFunctions();
}

EventSourceEntry& OstrelInstanceEvent::addSource(const std::string& name, bool isHidden) {
    EventSourceEntry& entry = sources_.emplace_back();
    entry.info.name = name;
    entry.info.evSrcId = sources_.size() - 1;
    entry.isHidden = isHidden;
    entry.createDelegate = defaultCreate_;
    sourceIndex_[name] = entry.info.evSrcId;
    return entry;
}

uint64_t OstrelInstanceEvent::addEventSource(const EventSourceEntry& entry) {
    if (hasEventSource(entry.info.name))
        throw OstrelInternalError("Duplicate event source added");
    EventSourceEntry& added = sources_.emplace_back(entry);
    added.info.evSrcId = sources_.size() - 1;
    sourceIndex_[added.info.name] = added.info.evSrcId;
    return added.info.evSrcId;
}

uint64_t OstrelInstanceEvent::addEventSource(const std::string& name, const std::string& description) {
    EventSourceEntry& entry = addSource(name, false);
    entry.info.description = description;
    OstrelEventStreamSet* set = (ownedSets_[entry.info.evSrcId] = std::make_unique<OstrelEventStreamSet>()).get();
    entry.createDelegate = [set](EventStream*& stream, const EventSourceInfo&, const std::vector<std::string>&) {
        return createOstrelEventStream(set, stream);
    };
    return entry.info.evSrcId;
}

OstrelEventStreamSet& OstrelInstanceEvent::streamSet(uint64_t evSrcId) {
    auto found = ownedSets_.find(evSrcId);
    if (found == ownedSets_.end())
        throw OstrelInternalError("Event source " + std::to_string(evSrcId) + " has no stream set of its add-on");
    return *found->second;
}

void OstrelInstanceEvent::removeFromIndex(const std::string& name) {
    auto found = sourceIndex_.find(name);
    EventSourceEntry& entry = sources_[found->second];
    entry.isProxySource = false;
    entry.valid = false;
    sourceIndex_.erase(found);
}

void OstrelInstanceEvent::deleteEventSource(const std::string& name) {
    if (!hasEventSource(name))
        throw OstrelInternalError("Internal Error: Unknown event in deleteEventSource, instance name = " +
                                  (owner_ ? owner_->getName() : std::string()) + ", event name = " + name);
    removeFromIndex(name);
}

void OstrelInstanceEvent::renameEventSource(const std::string& oldName, const std::string& newName) {
    auto found = sourceIndex_.find(oldName);
    if (found == sourceIndex_.end())
        throw OstrelInternalError("renameEventSource(" + oldName + ", " + newName + "): Unknown event source");
    if (oldName == newName)
        return;
    const uint64_t id = found->second;
    if (hasEventSource(newName))
        removeFromIndex(newName);
    sourceIndex_.erase(oldName);
    sources_[id].info.name = newName;
    sourceIndex_[newName] = id;
}

EventSourceEntry& OstrelInstanceEvent::enhanceEventSource(const std::string& name) {
    auto found = sourceIndex_.find(name);
    if (found == sourceIndex_.end())
        throw OstrelInternalError("enhanceEventSource(" + name + "): Unknown event source");
    return sources_[found->second];
}

size_t OstrelInstanceEvent::streamCount(uint64_t evSrcId) const {
    if (evSrcId >= sources_.size())
        return 0;
    const EventSourceEntry* entry = &sources_[evSrcId];
    return static_cast<size_t>(std::count_if(streams_.begin(), streams_.end(), [entry](const EventStream* s) {
        return s && s->source() == entry;
    }));
}

bool OstrelInstanceEvent::getBufferContentAsResponse(uint64_t evBufId, uint64_t requestId,
                                                     std::vector<uint64_t>& response) {
    if (evBufId >= buffers_.size() || !buffers_[evBufId])
        return false;
    response = buffers_[evBufId]->getContentAsResponse(requestId);
    return true;
}

void OstrelInstanceEvent::clearBuffer(uint64_t evBufId) {
    if (evBufId < buffers_.size() && buffers_[evBufId])
        buffers_[evBufId]->clear();
}

void OstrelInstanceEvent::registerFunctions() {
    using Self = OstrelInstanceEvent;
    const std::vector<const char*> unknownInstance{"E_unknown_instance_id"};
    const std::vector<const char*> streamErrors{"E_unknown_instance_id", "E_unknown_event_stream_id"};
    const std::vector<const char*> notSupported{"E_unknown_instance_id", "E_unknown_event_stream_id",
                                                "E_not_supported_for_event_source"};
    const std::vector<const char*> createErrors{
        "E_unknown_instance_id",           "E_unknown_event_source_id",      "E_unknown_event_field",
        "E_unknown_callback_instance_id",  "E_unsupported_option_name",      "E_unsupported_option_value",
        "E_unsupported_option_combination", "E_syncEc_mode_not_supported",   "E_counter_mode_not_supported",
        "E_error_creating_event_stream",   "E_error_enabling_event_stream"};
    std::vector<const char*> bufferErrors = createErrors;
    bufferErrors[8] = "E_unknown_mode";
    const ArgumentRow name{"name", "String", false, "Name of the event source."};
    const ArgumentRow options{"options", "Map[String]Value", false, "Options of the event stream."};
    const FunctionRow rows[] = {
        {"event_getEventSources", &Self::getEventSources,
         "Retrieves a list of all event sources that are supported by a target instance.", {kInstIdArg},
         unknownInstance, "EventSourceInfo[]"},
        {"event_getEventSource", &Self::getEventSource, "Gets information about an event source by its name.",
         {kInstIdArg, name}, {"E_unknown_instance_id", "E_unknown_event_source"}, "EventSourceInfo"},
        {"event_registerProxyEventSource", &Self::registerProxyEventSource,
         "Register a proxy event which transparently forwards all calls on such events to a target instance.",
         {kInstIdArg, name,
          {"targetInstId", "NumberU64", true, "Instance implementing the event source; the caller when absent."}},
         {"E_unknown_instance_id", "E_unknown_event_source", "E_event_source_already_registered"}, "Null"},
        {"event_unregisterProxyEventSource", &Self::unregisterProxyEventSource, "Unregister proxy event.",
         {kInstIdArg, name}, {"E_unknown_instance_id", "E_unknown_event_source"}, "Null"},
        {"eventStream_create", &Self::createStream, "Creates a new event stream and returns its esId.",
         {{"instId", "NumberU64", true, "Opaque number uniquely identifying the target instance."},
          {"evSrcId", "NumberU64", false, "Event source id as returned by event_getEventSource()."},
          {"ecInstId", "NumberU64", false, "Instance which receives the event callbacks."},
          {"counter", "Boolean", true, "Count events instead of sending each."},
          {"counterMode", "EventCounterMode", true, "What happens when the counter overflows."},
          {"disable", "Boolean", true, "Create the stream disabled."},
          {"ecFunc", "String", true, "Event callback function; must start with 'ec_'. Default: 'ec_' + source name."},
          {"fields", "String[]", true, "Fields to send; all fields when absent."},
          {"startVal", "NumberU64", true, "Counter start and reload value."},
          {"stop", "Boolean", true, "Stop simulation time at each event."},
          {"syncEc", "Boolean", true, "Synchronous callbacks: each event waits for its answer."},
          {"options", "Map[String]Value", true, "Options of the event source."},
          {"minEsId", "NumberU64", true, "Smallest esId to hand out."},
          {"isProxy", "Boolean", true, "The stream is created on behalf of a proxy instance."}},
         createErrors, "NumberU64"},
        {"eventStream_destroy", &Self::destroyStream,
         "Stops generating events for a specific event stream and destroys the event stream.",
         {{"instId", "NumberU64", true, kInstIdArg.description}, kEsIdArg},
         {"E_unknown_instance_id", "E_unknown_event_stream_id", "E_error_destroying_event_stream"}, "Null"},
        {"eventStream_enable", &Self::enableStream, "Enables an existing event stream.",
         {{"instId", "NumberU64", true, kInstIdArg.description}, kEsIdArg}, streamErrors, "Null"},
        {"eventStream_disable", &Self::disableStream, "Disables an existing event stream.",
         {{"instId", "NumberU64", true, kInstIdArg.description}, kEsIdArg}, streamErrors, "Null"},
        {"eventStream_getCounter", &Self::getCounter,
         "Gets the current event counter value for a specific event stream.", {kInstIdArg, kEsIdArg},
         {"E_unknown_instance_id", "E_unknown_event_stream_id", "E_not_a_counter"}, "NumberU64"},
        {"eventStream_setTraceRanges", &Self::setTraceRanges,
         "Sets a number of ranges and masks/values for an event stream.",
         {kInstIdArg, kEsIdArg,
          {"aspect", "String", false, "':pc' or the name of a uint, int or bool field."},
          {"ranges", "NumberU64[]", false, "Triples of start, end and mask; empty removes the gating."}},
         {"E_unknown_instance_id", "E_unknown_event_stream_id", "E_not_supported_for_event_source",
          "E_unknown_event_field"},
         "Null"},
        {"eventStream_getState", &Self::getState,
         "Queries the current state of the resource associated with an event stream.",
         {{"instId", "NumberU64", true, kInstIdArg.description}, kEsIdArg}, notSupported, "EventState"},
        {"eventStream_flush", &Self::flushStream,
         "Flushes any potentially buffered data for an event stream by emitting all pending data via an event "
         "callback.",
         {{"instId", "NumberU64", true, kInstIdArg.description}, kEsIdArg}, notSupported, "Null"},
        {"eventStream_setOptions", &Self::setOptions, "Set options for an event stream.",
         {{"instId", "NumberU64", true, kInstIdArg.description}, kEsIdArg, options},
         {"E_unknown_instance_id", "E_unknown_event_stream_id", "E_not_supported_for_event_source",
          "E_unsupported_option_name", "E_unsupported_option_value", "E_unsupported_option_combination"},
         "Null"},
        {"eventStream_action", &Self::actionStream, "Execute an action on the event stream.",
         {{"instId", "NumberU64", true, kInstIdArg.description}, kEsIdArg,
          {"action", "BreakpointAction", false, "The action to execute."}},
         notSupported, "Null"},
        {"eventBuffer_create", &Self::createBuffer,
         "Creates a new event buffer and enables the requested event streams to fill the newly created buffer.",
         {{"instId", "NumberU64", true, kInstIdArg.description},
          {"eventStreamInfos", "EventStreamInfo[]", false, "The streams to create; each element's index is the "
                                                           "esInfoId of its events."},
          {"mode", "String", true, "'send' (default), 'overwrite' or 'drop'."},
          {"bufferSize", "NumberU64", true, "Size of the buffer in bytes (default 1 MiB, at most 256 MiB)."},
          {"ebcFunc", "String", true, "Callback function (default 'ebc_default')."},
          {"ebcInstId", "NumberU64", true, "Callback instance (default: the caller)."},
          {"syncEbc", "Boolean", true, "Synchronous callbacks."}},
         bufferErrors, "EventBufferInfo"},
        {"eventBuffer_flush", &Self::flushBuffer, "Flushes the content of the event buffer.",
         {{"instId", "NumberU64", true, kInstIdArg.description},
          {"evBufId", "NumberU64", false, "Event buffer id."},
          {"mode", "String", true, "Not read."}},
         {"E_unknown_instance_id", "E_unknown_event_buffer_id", "E_unknown_mode"}, "Null"},
        {"eventBuffer_destroy", &Self::destroyBufferFunction,
         "Destroys the event buffer and all internally-created event streams in it.",
         {{"instId", "NumberU64", true, kInstIdArg.description}, {"evBufId", "NumberU64", false, "Event buffer id."}},
         {"E_unknown_instance_id", "E_unknown_event_buffer_id", "E_unknown_event_stream_id",
          "E_error_destroying_event_stream"},
         "Null"},
    };
    OstrelFunctionDecoder& decoder = owner_->getDecoder();
    for (const FunctionRow& row : rows)
        decoder.registerFunction(
            row.name, [this, handler = row.handler](OstrelU64JsonRequestReader& r) { (this->*handler)(r); },
            functionInfoText(row), kClass);
    decoder.registerEventCallbackFunction(
        "ec_eventBuffer", [this](OstrelU64JsonRequestReader& r) { ecEventBuffer(r); }, "Event buffer ingress port.",
        kClass);
}

uint64_t OstrelInstanceEvent::callerOf(OstrelU64JsonRequestReader& request) const {
    return request.isNotification() ? 0 : request.getRequestId() >> 32;
}

// --- Sources ---

void OstrelInstanceEvent::getEventSources(OstrelU64JsonRequestReader& request) {
    OstrelU64JsonArrayWriter array = request.beginResult().openArray();
    for (const EventSourceEntry& entry : sources_)
        if (entry.valid && !entry.isHidden) {
            writeRecord(array.writer(), entry.info);
            array.count();
        }
}

void OstrelInstanceEvent::getEventSource(OstrelU64JsonRequestReader& request) {
    const std::string name = readArgument<std::string>(request, kName);
    auto found = sourceIndex_.find(name);
    if (found == sourceIndex_.end())
        throw OstrelErrorExceptionString(E_unknown_event_source, "Unknown event source");
    writeRecord(request.beginResult(), sources_[found->second].info);
}

void OstrelInstanceEvent::registerProxyEventSource(OstrelU64JsonRequestReader& request) {
    const std::string name = readArgument<std::string>(request, kName);
    const uint64_t target = readOptionalArgument<uint64_t>(request, kTargetInstId, callerOf(request));
    if (hasEventSource(name))
        throw OstrelErrorExceptionString(E_event_source_already_registered,
                                         "Event already registered with instance Id = " +
                                             std::to_string(owner_->getInstId()));
    EventSourceInfo info;
    owner_->throwingCaller().event_getEventSource(target, name, info);
    EventSourceEntry& entry = addSource(name, false);
    entry.isProxySource = true;
    entry.proxyTargetInstId = target;
    entry.proxyTargetEvSrcId = info.evSrcId;
    request.setNullResult();
}

void OstrelInstanceEvent::unregisterProxyEventSource(OstrelU64JsonRequestReader& request) {
    const std::string name = readArgument<std::string>(request, kName);
    auto found = sourceIndex_.find(name);
    const std::string self = std::to_string(owner_->getInstId());
    if (found == sourceIndex_.end())
        throw OstrelErrorExceptionString(E_unknown_event_source, "Event is unknown to instance ID = " + self);
    if (!sources_[found->second].isProxySource)
        throw OstrelErrorExceptionString(E_unknown_event_source, "Event is not registered with instance ID = " + self);
    // Each stream goes through this instance's own eventStream_destroy, which forwards it; a
    // failure is kept (the last one answered) and the others still go.
    const std::vector<uint64_t> esIds = sources_[found->second].targetEsIds;
    int32_t code = E_ok;
    std::string message;
    for (uint64_t esId : esIds) {
        OstrelPendingRequest destroy("eventStream_destroy", owner_->getInstId());
        destroy.params().writeMember(kEsId, esId);
        if (owner_->nonThrowingCaller().call(destroy) != E_ok) {
            code = destroy.getErrorCode();
            message = destroy.getErrorMessage();
        }
    }
    removeFromIndex(name);
    if (code != E_ok)
        throw OstrelErrorExceptionString(code, message);
    request.setNullResult();
}

// --- Streams ---

EventStream& OstrelInstanceEvent::streamOf(OstrelU64JsonRequestReader& request, uint64_t& esId) {
    esId = readArgument<uint64_t>(request, kEsId);
    if (esId >= streams_.size() || !streams_[esId])
        throw OstrelErrorExceptionString(E_unknown_event_stream_id, "Unknown event stream id");
    return *streams_[esId];
}

EventSourceEntry& OstrelInstanceEvent::targetOf(const EventStream& stream) {
    const std::string name = stream.source() ? stream.source()->info.name : std::string();
    auto found = sourceIndex_.find(name);
    if (found == sourceIndex_.end())
        throw OstrelInternalError("Internal Error: Event stream has unknown event source name in this Ostrel "
                                  "instance. Ostrel instance = " +
                                  owner_->getName() + " Event name = " + name);
    return sources_[found->second];
}

// The same request, to the proxied instance; its answer becomes this one's.
void OstrelInstanceEvent::forward(OstrelU64JsonRequestReader& request, uint64_t target) {
    const std::vector<uint64_t> words = retargetRequest(request.words(), request.length(), target);
    OstrelPendingRequest call;
    call.setRequestWords(words.data(), words.size(), true);
    owner_->throwingCaller().call(call);
    OstrelU64JsonReader result = call.getResult();
    request.beginResult().appendValue(result.position());
}

uint64_t OstrelInstanceEvent::takeEsId(uint64_t minEsId) {
    for (auto it = freeEsIds_.begin(); it != freeEsIds_.end(); ++it)
        if (*it >= minEsId) {
            const uint64_t id = *it;
            freeEsIds_.erase(it);
            return id;
        }
    const uint64_t id = std::max<uint64_t>(streams_.size(), minEsId);
    for (uint64_t skipped = streams_.size(); skipped < id; ++skipped)
        freeEsIds_.push_back(skipped);
    streams_.resize(id + 1, nullptr);
    return id;
}

void OstrelInstanceEvent::storeStream(uint64_t esId, EventStream* stream) {
    freeEsIds_.erase(std::remove(freeEsIds_.begin(), freeEsIds_.end(), esId), freeEsIds_.end());
    if (streams_.size() <= esId) {
        for (uint64_t skipped = streams_.size(); skipped < esId; ++skipped)
            freeEsIds_.push_back(skipped);
        streams_.resize(esId + 1, nullptr);
    }
    streams_[esId] = stream;
}

// The slot is emptied and its id offered again; a stream inside its own synchronous callback
// deletes itself when the callback returns.
void OstrelInstanceEvent::releaseStream(uint64_t esId) {
    EventStream* stream = streams_[esId];
    streams_[esId] = nullptr;
    freeEsIds_.push_back(esId);
    if (stream->inSyncCall())
        stream->setDeletePending();
    else
        delete stream;
}

void OstrelInstanceEvent::checkCallbackInstance(uint64_t ecInstId) {
    if (ecInstId == owner_->getInstId())
        return;
    OstrelPendingRequest lookup("instanceRegistry_getInstanceInfoByInstId", 0);
    lookup.params().writeMember(kAInstId, ecInstId);
    if (owner_->nonThrowingCaller().call(lookup) != E_ok)
        throw OstrelErrorExceptionString(E_unknown_callback_instance_id,
                                         "Unknown callback instance id " + std::to_string(ecInstId));
}

void OstrelInstanceEvent::createStream(OstrelU64JsonRequestReader& request) {
    const uint64_t evSrcId = readArgument<uint64_t>(request, kEvSrcId);
    const uint64_t ecInstId = readArgument<uint64_t>(request, kEcInstId);
    if (evSrcId >= sources_.size() || !sources_[evSrcId].valid)
        throw OstrelErrorExceptionString(E_unknown_event_source_id, "Unknown event source id");
    EventSourceEntry& entry = sources_[evSrcId];
    if (entry.isProxySource)
        return createProxyStream(request, entry);
    std::vector<std::string> fields;
    if (!readStringList(request, kFields, fields))
        for (const EventSourceFieldInfo& field : entry.info.fields)
            fields.push_back(field.name);
    if (!registrySubscribed_)
        subscribeToRegistry();
    std::string ecFunc = readOptionalArgument<std::string>(request, kEcFunc, {});
    if (ecFunc.empty())
        ecFunc = "ec_" + entry.info.name;
    else if (ecFunc.compare(0, 3, "ec_") != 0)
        throw OstrelErrorExceptionString(E_unsupported_argument_value, "ecFunc must always start with 'ec_'");
    const bool syncEc = readOptionalArgument<bool>(request, kSyncEc, false);
    const bool counter = readOptionalArgument<bool>(request, kCounter, false);
    const bool disable = readOptionalArgument<bool>(request, kDisable, false);
    std::map<std::string, OstrelValue> options;
    const bool hasOptions = readOptionalArgument(request, kOptions, options);
    const bool isProxy = readOptionalArgument<bool>(request, kIsProxy, false);
    uint64_t startVal = 0;
    EventCounterMode counterMode;
    if (counter) {
        startVal = readOptionalArgument<uint64_t>(request, kStartVal, 0);
        if (request.params().findMember(kCounterMode))
            readRecord(request.params().reader(), counterMode);
    }
    const uint64_t minEsId = readOptionalArgument<uint64_t>(request, kMinEsId, 0);
    if (minEsId > streams_.size() + kMaxEsIdsBeyondTable)
        throw OstrelErrorExceptionString(E_unsupported_argument_value,
                                         "minEsId " + std::to_string(minEsId) + " is beyond the stream table (" +
                                             std::to_string(streams_.size()) + " streams) by more than 65536");
    checkCallbackInstance(ecInstId);

    EventStream* stream = nullptr;
    if (const int32_t code = entry.createDelegate(stream, entry.info, fields))
        throw OstrelErrorExceptionString(code, "Failed to create the event stream");
    if (!stream)
        throw OstrelErrorExceptionString(E_error_creating_event_stream, "Failed to create the event stream");
    const uint64_t esId = takeEsId(minEsId);
    streams_[esId] = stream;
    stream->init(owner_, &entry, ecInstId, ecFunc, esId, syncEc);
    if (counter)
        stream->setCounter(startVal, counterMode);
    if (isProxy)
        stream->setSInstIdOverride(callerOf(request));
    int32_t code = E_ok;
    std::string message;
    if (hasOptions) {
        std::string detail;
        code = stream->setOptions(options, true, detail);
        message = "Error setting options for event '" + entry.info.name + "': " + detail;
    }
    if (code == E_ok && !disable) {
        code = stream->enable();
        message = "Failed to enable event stream for event '" + entry.info.name + "'";
    }
    if (code != E_ok) {
        if (stream->isEnabled())
            stream->disable();
        releaseStream(esId);
        throw OstrelErrorExceptionString(code, message);
    }
    request.beginResult().writeNumberU64(esId);
}

void OstrelInstanceEvent::createProxyStream(OstrelU64JsonRequestReader& request, EventSourceEntry& entry) {
    EventStreamRequest create;
    create.evSrcId = entry.proxyTargetEvSrcId;
    create.ecInstId = readArgument<uint64_t>(request, kEcInstId);
    std::vector<std::string> fields;
    if (readStringList(request, kFields, fields))
        create.fields = &fields;
    create.ecFunc = readOptionalArgument<std::string>(request, kEcFunc, {});
    create.counter = readOptionalArgument<bool>(request, kCounter, false);
    create.startVal = readOptionalArgument<uint64_t>(request, kStartVal, 0);
    EventCounterMode counterMode;
    if (request.params().findMember(kCounterMode)) {
        readRecord(request.params().reader(), counterMode);
        create.counterMode = &counterMode;
    }
    create.disable = readOptionalArgument<bool>(request, kDisable, false);
    create.syncEc = readOptionalArgument<bool>(request, kSyncEc, false);
    std::map<std::string, OstrelValue> options;
    if (readOptionalArgument(request, kOptions, options))
        create.options = &options;
    const uint64_t requestedMin = readOptionalArgument<uint64_t>(request, kMinEsId, 0);
    create.isProxy = true;
    uint64_t esId = kNoId;
    // The target's first stream may make it subscribe to the registry here, taking the id this
    // request asked for: a taken id is given back and the next free one asked for.
    for (int attempt = 0;; ++attempt) {
        const uint64_t minEsId = std::max<uint64_t>(streams_.size(), requestedMin);
        create.minEsId = minEsId;
        owner_->throwingCaller().eventStream_create(entry.proxyTargetInstId, create, esId);
        const bool taken = esId < streams_.size() && streams_[esId];
        if (esId >= minEsId && esId <= streams_.size() + kMaxEsIdsBeyondTable && !taken)
            break;
        owner_->nonThrowingCaller().eventStream_destroy(entry.proxyTargetInstId, esId);
        if (esId < minEsId)
            throw OstrelErrorExceptionString(E_internal_error,
                                             "Error: Target event stream Id is less than the minimum requested");
        if (!taken || attempt == 3)
            throw OstrelErrorExceptionString(E_internal_error, "Error: Target event stream Id is out of range");
    }
    entry.targetEsIds.push_back(esId);
    auto* stream = new OstrelEventStream(nullptr);
    stream->setProxyStream(true);
    stream->init(owner_, &entry, create.ecInstId, create.ecFunc, esId, create.syncEc);
    storeStream(esId, stream);
    request.beginResult().writeNumberU64(esId);
}

void OstrelInstanceEvent::destroyStream(OstrelU64JsonRequestReader& request) {
    uint64_t esId = kNoId;
    EventStream& stream = streamOf(request, esId);
    if (stream.isProxyStream()) {
        EventSourceEntry& target = targetOf(stream);
        owner_->throwingCaller().eventStream_destroy(target.proxyTargetInstId, esId);
        auto& ids = target.targetEsIds;
        ids.erase(std::remove(ids.begin(), ids.end(), esId), ids.end());
    }
    if (stream.isEnabled())
        if (const int32_t code = stream.disable())
            throw OstrelErrorExceptionString(code, "Failed to disable event stream");
    releaseStream(esId);
    request.setNullResult();
}

void OstrelInstanceEvent::enableStream(OstrelU64JsonRequestReader& request) {
    uint64_t esId = kNoId;
    EventStream& stream = streamOf(request, esId);
    if (stream.isProxyStream())
        return forward(request, targetOf(stream).proxyTargetInstId);
    if (!stream.isEnabled())
        if (const int32_t code = stream.enable())
            throw OstrelErrorExceptionString(code, "Failed to enable event stream");
    request.setNullResult();
}

void OstrelInstanceEvent::disableStream(OstrelU64JsonRequestReader& request) {
    uint64_t esId = kNoId;
    EventStream& stream = streamOf(request, esId);
    if (stream.isProxyStream())
        return forward(request, targetOf(stream).proxyTargetInstId);
    if (stream.isEnabled())
        if (const int32_t code = stream.disable())
            throw OstrelErrorExceptionString(code, "Failed to disable event stream");
    request.setNullResult();
}

void OstrelInstanceEvent::getCounter(OstrelU64JsonRequestReader& request) {
    uint64_t esId = kNoId;
    EventStream& stream = streamOf(request, esId);
    if (stream.isProxyStream())
        return forward(request, targetOf(stream).proxyTargetInstId);
    if (!stream.isCounter())
        throw OstrelErrorExceptionString(E_not_a_counter, "Not a counter");
    request.beginResult().writeNumberU64(stream.counterValue());
}

void OstrelInstanceEvent::setTraceRanges(OstrelU64JsonRequestReader& request) {
    uint64_t esId = kNoId;
    EventStream& stream = streamOf(request, esId);
    if (stream.isProxyStream())
        return forward(request, targetOf(stream).proxyTargetInstId);
    const std::vector<uint64_t> ranges = readArgument<std::vector<uint64_t>>(request, kRanges);
    const std::string aspect = readArgument<std::string>(request, kAspect);
    if (const int32_t code = stream.setTraceRanges(aspect, ranges))
        throw OstrelErrorExceptionString(code, "Failed to set ranges for the given aspect");
    request.setNullResult();
}

void OstrelInstanceEvent::getState(OstrelU64JsonRequestReader& request) {
    uint64_t esId = kNoId;
    EventStream& stream = streamOf(request, esId);
    if (stream.isProxyStream())
        return forward(request, targetOf(stream).proxyTargetInstId);
    std::map<std::string, OstrelValue> state;
    if (const int32_t code = stream.getState(state))
        throw OstrelErrorExceptionString(code, "Failed to get the current state");
    writeMapValue(request.beginResult(), state);
}

void OstrelInstanceEvent::flushStream(OstrelU64JsonRequestReader& request) {
    uint64_t esId = kNoId;
    EventStream& stream = streamOf(request, esId);
    if (stream.isProxyStream())
        return forward(request, targetOf(stream).proxyTargetInstId);
    if (const int32_t code = stream.flush(request.isNotification() ? 0 : request.getRequestId()))
        throw OstrelErrorExceptionString(code, "Failed to flush event stream");
    request.setNullResult();
}

void OstrelInstanceEvent::setOptions(OstrelU64JsonRequestReader& request) {
    uint64_t esId = kNoId;
    EventStream& stream = streamOf(request, esId);
    if (stream.isProxyStream())
        return forward(request, targetOf(stream).proxyTargetInstId);
    const auto options = readArgument<std::map<std::string, OstrelValue>>(request, kOptions);
    std::string message = "Error setting options";
    if (const int32_t code = stream.setOptions(options, false, message))
        throw OstrelErrorExceptionString(code, message);
    request.setNullResult();
}

void OstrelInstanceEvent::actionStream(OstrelU64JsonRequestReader& request) {
    uint64_t esId = kNoId;
    EventStream& stream = streamOf(request, esId);
    if (stream.isProxyStream())
        return forward(request, targetOf(stream).proxyTargetInstId);
    if (!request.params().findMember(kAction)) {
        OstrelErrorUnknownMember missing(kAction.name());
        missing.setErrorCode(E_missing_mandatory_argument);
        missing.setMessage("Missing mandatory argument.");
        throw missing;
    }
    BreakpointAction action;
    readRecord(request.params().reader(), action);
    if (const int32_t code = stream.action(action))
        throw OstrelErrorExceptionString(code, "Error executing action");
    request.setNullResult();
}

// --- Registry changes ---

void OstrelInstanceEvent::subscribeToRegistry() {
    registrySubscribed_ = true;
    std::weak_ptr<OstrelInstanceEvent*> self = self_;
    try {
        owner_->addRegistryChangedCallback([self](uint64_t, const std::map<std::string, OstrelValue>& fields,
                                                  uint64_t, uint64_t, bool, std::string&) {
            auto alive = self.lock();
            if (!alive || !*alive)
                return int32_t(E_ok);
            auto event = fields.find("EVENT");
            auto instId = fields.find("INST_ID");
            if (event == fields.end() || instId == fields.end() || event->second.getKind() != U64JSON_STRING ||
                event->second.asString() != "removed")
                return int32_t(E_ok);
            const int kind = instId->second.getKind();
            if (kind != U64JSON_NUMBER_U64 && kind != U64JSON_NUMBER_S64)
                return int32_t(E_ok);
            (*alive)->instanceRemoved(instId->second.getNumber());
            return int32_t(E_ok);
        });
    } catch (const OstrelErrorException& error) {
        logger_.warning("Failed to create OSTREL_INSTANCE_REGISTRY_CHANGED event stream. GlobalInstance returned %s. "
                        "This instance will not be able to automatically destroy event streams for instances that "
                        "are unregistered.",
                        error.toString().c_str());
    }
}

void OstrelInstanceEvent::instanceRemoved(uint64_t instId) {
    for (uint64_t esId = 0; esId < streams_.size(); ++esId) {
        EventStream* stream = streams_[esId];
        if (!stream || stream->ecInstId() != instId)
            continue;
        if (stream->isEnabled())
            stream->disable();
        releaseStream(esId);
    }
    for (uint64_t evBufId = 0; evBufId < buffers_.size(); ++evBufId)
        if (buffers_[evBufId] && buffers_[evBufId]->ebcInstId() == instId)
            destroyBuffer(evBufId, false);
}

// --- Buffers ---

void OstrelInstanceEvent::createBuffer(OstrelU64JsonRequestReader& request) {
    std::vector<EventStreamInfo> infos;
    {
        if (!request.params().findMember(kEventStreamInfos)) {
            OstrelErrorUnknownMember missing(kEventStreamInfos.name());
            missing.setErrorCode(E_missing_mandatory_argument);
            missing.setMessage("Missing mandatory argument.");
            throw missing;
        }
        readRecordList(request.params().reader(), infos);
    }
    const std::string mode = readOptionalArgument<std::string>(request, kMode, "send");
    if (mode != "overwrite" && mode != "send" && mode != "drop")
        throw OstrelErrorExceptionString(E_unsupported_mode, "Unknown event buffer mode");
    const uint64_t bufferSize = readOptionalArgument<uint64_t>(request, kBufferSize, kDefaultBufferBytes);
    if (bufferSize > kMaxBufferBytes)
        throw OstrelErrorExceptionString(E_unsupported_argument_value,
                                         "bufferSize " + std::to_string(bufferSize) + " is above the limit of " +
                                             std::to_string(kMaxBufferBytes) + " bytes");
    const std::string ebcFunc = readOptionalArgument<std::string>(request, kEbcFunc, "ebc_default");
    const uint64_t ebcInstId = readOptionalArgument<uint64_t>(request, kEbcInstId, callerOf(request));
    const bool syncEbc = readOptionalArgument<bool>(request, kSyncEbc, false);

    uint64_t evBufId = buffers_.size();
    if (!freeEvBufIds_.empty()) {
        evBufId = freeEvBufIds_.back();
        freeEvBufIds_.pop_back();
    } else {
        buffers_.emplace_back();
    }
    buffers_[evBufId] = std::make_unique<EventBuffer>(this, owner_->getInstId(), evBufId, mode,
                                                      bufferSize / 8 + (bufferSize % 8 != 0), ebcFunc, ebcInstId,
                                                      syncEbc);
    EventBuffer* buffer = buffers_[evBufId].get();
    try {
        for (EventStreamInfo& info : infos) {
            if (info.evSrcId == kNoId) {
                if (info.evSrcName.empty())
                    throw OstrelErrorExceptionString(E_unknown_event_source_id, "Need either event source id or name");
                EventSourceInfo source;
                owner_->throwingCaller().event_getEventSource(info.sInstId, info.evSrcName, source);
                info.evSrcId = source.evSrcId;
            }
            EventStreamRequest create;
            create.evSrcId = info.evSrcId;
            create.ecInstId = owner_->getInstId();
            create.fields = info.hasFields ? &info.fields : nullptr;
            create.ecFunc = "ec_eventBuffer";
            create.options = &info.options;
            owner_->throwingCaller().eventStream_create(info.sInstId, create, info.esId);
            buffer->streams().emplace_back(info.esId, info.sInstId);
            bufferRoutes_[{info.sInstId, info.esId}] = Route{buffer, buffer->streams().size() - 1};
        }
    } catch (...) {
        destroyBuffer(evBufId, false);
        throw;
    }
    OstrelU64JsonObjectWriter result = request.beginResult().openObject();
    result.writeMember(kEvBufId, evBufId);
    result.member(kEventStreamInfos, [&](OstrelU64JsonWriter& w) { records::writeValue(w, infos); });
}

void OstrelInstanceEvent::destroyBuffer(uint64_t evBufId, bool throwFirstError) {
    std::unique_ptr<EventBuffer> buffer = std::move(buffers_[evBufId]);
    freeEvBufIds_.push_back(evBufId);
    // Every stream is destroyed, also after one refused: the buffer goes whatever its sources say.
    std::optional<OstrelErrorExceptionString> firstError;
    for (const auto& [esId, sInstId] : buffer->streams()) {
        bufferRoutes_.erase({sInstId, esId});
        try {
            owner_->throwingCaller().eventStream_destroy(sInstId, esId);
        } catch (const OstrelErrorException& error) {
            if (!firstError)
                firstError.emplace(error.getErrorCode(), error.getMessage());
        }
    }
    if (firstError && throwFirstError)
        throw *firstError;
}

void OstrelInstanceEvent::flushBuffer(OstrelU64JsonRequestReader& request) {
    const uint64_t evBufId = readArgument<uint64_t>(request, kEvBufId);
    if (evBufId >= buffers_.size() || !buffers_[evBufId])
        throw OstrelErrorExceptionString(E_unknown_event_buffer_id, "Unknown event buffer id (in eventBuffer_flush())");
    EventBuffer& buffer = *buffers_[evBufId];
    if (buffer.mode() == "overwrite")
        buffer.dropOldestEvents(buffer.sizeWords());
    request.setNullResult();
    buffer.send(true);
}

void OstrelInstanceEvent::destroyBufferFunction(OstrelU64JsonRequestReader& request) {
    const uint64_t evBufId = readArgument<uint64_t>(request, kEvBufId);
    if (evBufId >= buffers_.size() || !buffers_[evBufId])
        throw OstrelErrorExceptionString(E_unknown_event_buffer_id,
                                         "Unknown event buffer id (in eventBuffer_destroy())");
    destroyBuffer(evBufId, true);
    request.setNullResult();
}

void OstrelInstanceEvent::ecEventBuffer(OstrelU64JsonRequestReader& request) {
    const uint64_t sInstId = readOptionalArgument<uint64_t>(request, kSInstId, kNoId);
    const uint64_t esId = readOptionalArgument<uint64_t>(request, kEsId, kNoId);
    auto found = bufferRoutes_.find({sInstId, esId});
    if (found == bufferRoutes_.end() || !found->second.buffer) {
        logger_.warning("Ignoring stray ec_eventBuffer(sInstId=%lld, esId=%lld) call from unknown source instance or "
                        "unknown event stream.\n",
                        static_cast<long long>(sInstId), static_cast<long long>(esId));
        request.setNullResult();
        return;
    }
    const uint64_t time = readOptionalArgument<uint64_t>(request, kTime, kNoId);
    const uint64_t* fields = nullptr;
    if (request.params().findMember(kFields)) {
        const OstrelU64JsonReader& reader = request.params().reader();
        const uint64_t* at = reader.position();
        try {
            if (at < reader.end() && getU64JsonValueSize(at) <= static_cast<size_t>(reader.end() - at))
                fields = at;
        } catch (const OstrelErrorException&) {
        }
    }
    found->second.buffer->addEvent(found->second.esInfoId, time, fields);
    request.setNullResult();
}

} // namespace ostrel::r0main
