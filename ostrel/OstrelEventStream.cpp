#include "ostrel/OstrelEventStream.h"

#include "ostrel/OstrelInstance.h"
#include "ostrel/OstrelInstanceEvent.h"

namespace ostrel::r0main {

namespace {

constexpr OstrelU64JsonKey kSyncEc = makeU64JsonKey("syncEc");
constexpr OstrelU64JsonKey kTime = makeU64JsonKey("time");
constexpr OstrelU64JsonKey kFields = makeU64JsonKey("fields");
constexpr OstrelU64JsonKey kEsId = makeU64JsonKey("esId");
constexpr OstrelU64JsonKey kSInstId = makeU64JsonKey("sInstId");

// The instance the global instance keeps for the simulation engine.
constexpr uint64_t kEngineInstId = 1;

} // namespace

EventStream::EventStream() = default;

EventStream::~EventStream() { closeEvent(); }

// The fields writer refers into the request, so it goes first.
void EventStream::closeEvent() {
    fieldsObject_.reset();
    request_ = nullptr;
    ownedRequest_.reset();
}

int32_t EventStream::getState(std::map<std::string, OstrelValue>&) { return E_not_supported_for_event_source; }
int32_t EventStream::flush(uint64_t) { return E_not_supported_for_event_source; }
int32_t EventStream::setOptions(const std::map<std::string, OstrelValue>& options, bool, std::string&) {
    return options.empty() ? E_ok : E_not_supported_for_event_source;
}
int32_t EventStream::action(const BreakpointAction&) { return E_not_supported_for_event_source; }
int32_t EventStream::reserved() { return E_not_supported_for_event_source; }

void EventStream::init(OstrelInstance* owner, EventSourceEntry* source, uint64_t ecInstId, const std::string& ecFunc,
                       uint64_t esId, bool syncEc) {
    owner_ = owner;
    source_ = source;
    ecInstId_ = ecInstId;
    ecFunc_ = ecFunc;
    esId_ = esId;
    syncEc_ = syncEc;
}

void EventStream::setCounter(uint64_t startVal, const EventCounterMode& mode) {
    counter_ = true;
    startVal_ = startVal;
    counterValue_ = startVal;
    counterMode_ = mode;
}

int32_t EventStream::setTraceRanges(const std::string& aspect, const std::vector<uint64_t>& ranges) {
    if (ranges.size() % 3 != 0)
        return E_not_supported_for_event_source;
    if (aspect != ":pc") {
        const EventSourceFieldInfo* field = nullptr;
        if (source_)
            for (const EventSourceFieldInfo& f : source_->info.fields)
                if (f.name == aspect) {
                    field = &f;
                    break;
                }
        if (!field || (field->type != "uint" && field->type != "int" && field->type != "bool"))
            return E_not_supported_for_event_source;
    }
    ranges_ = ranges;
    aspect_ = ranges.empty() ? std::string() : aspect;
    return E_ok;
}

void EventStream::beginEvent(OstrelPendingRequest* request, uint64_t time, uint64_t pc) {
    fieldsObject_.reset();
    request_ = request;
    request->setExpectsResponse(syncEc_);
    request->startRequest(ecFunc_, ecInstId_);
    OstrelU64JsonObjectWriter& params = request->params();
    if (syncEc_)
        params.writeMember(kSyncEc, true);
    params.writeMember(kTime, time);
    params.writer().writeKey(kFields);
    fieldsObject_.emplace(params.writer().openObject());
    rangeActive_ = aspect_ == ":pc" && pc != kNoId;
    rangeValue_ = pc;
}

bool EventStream::stepCounter() {
    if (++counterValue_ != 0)
        return counterMode_.nonOverflowTrace;
    if (counterMode_.overflowDisableTrace)
        disable();
    if (counterMode_.overflowReload)
        counterValue_ = startVal_;
    if (counterMode_.overflowStopSim) {
        // The producer is a trace point or a framework hook: a refused stop is reported, not thrown.
        try {
            OstrelPendingRequest stop("simulationTime_stop", kEngineInstId);
            owner_->throwingCaller().call(stop);
        } catch (const OstrelErrorException& error) {
            owner_->getLogger().warning("Event stream %llu could not stop the simulation on counter overflow: %s\n",
                                        static_cast<unsigned long long>(esId_), error.toString().c_str());
        }
    }
    return counterMode_.overflowTrace;
}

bool EventStream::endEvent(bool send) {
    if (!request_)
        return false;
    fieldsObject_.reset();
    OstrelU64JsonObjectWriter& params = request_->params();
    params.count();
    bool emit = true;
    if (rangeActive_ && !ranges_.empty()) {
        emit = false;
        for (size_t i = 0; i + 2 < ranges_.size(); i += 3) {
            const uint64_t mask = ranges_[i + 2];
            const uint64_t value = rangeValue_ & mask;
            if ((ranges_[i] & mask) <= value && value <= (ranges_[i + 1] & mask)) {
                emit = true;
                break;
            }
        }
    }
    if (emit)
        emit = counter_ ? stepCounter() && send : send;
    params.writeMember(kEsId, esId_);
    params.writeMember(kSInstId, sInstIdOverride_ != kNoId ? sInstIdOverride_ : owner_->getInstId());
    if (emit) {
        inSyncCall_ = syncEc_;
        try {
            owner_->nonThrowingCaller().call(*request_);
        } catch (const OstrelErrorException& error) {
            owner_->getLogger().warning("Event callback %s could not be sent: %s\n", ecFunc_.c_str(),
                                        error.toString().c_str());
        }
        inSyncCall_ = false;
        if (deletePending_) {
            delete this;
            return true;
        }
    }
    request_ = nullptr;
    ownedRequest_.reset();
    return false;
}

int32_t OstrelEventStream::enable() {
    if (enabled_)
        return E_ok;
    if (!set_ || !set_->insert(this))
        return E_error_enabling_event_stream;
    enabled_ = true;
    return E_ok;
}

int32_t OstrelEventStream::disable() {
    if (!enabled_)
        return E_ok;
    if (!set_ || !set_->erase(this))
        return E_error_disabling_event_stream;
    enabled_ = false;
    return E_ok;
}

void OstrelEventStreamSet::beginEvent(uint64_t time, uint64_t pc) {
    for (EventStream* stream : streams_) {
        auto request = std::make_unique<OstrelPendingRequest>();
        OstrelPendingRequest* record = request.get();
        stream->fieldsObject_.reset();
        stream->adoptRequest(std::move(request));
        stream->beginEvent(record, time, pc);
    }
}

void OstrelEventStreamSet::writeField(const OstrelU64JsonKey& key, uint64_t value) {
    if (streams_.empty())
        return;
    const std::string name = key.name();
    for (EventStream* stream : streams_) {
        stream->fields().writeMember(key, value);
        stream->noteFieldValue(name, value);
    }
}

void OstrelEventStreamSet::writeField(const OstrelU64JsonKey& key, const std::string& value) {
    for (EventStream* stream : streams_)
        stream->fields().writeMember(key, value);
}

void OstrelEventStreamSet::writeField(const OstrelU64JsonKey& key, bool value) {
    if (streams_.empty())
        return;
    const std::string name = key.name();
    for (EventStream* stream : streams_) {
        stream->fields().writeMember(key, value);
        stream->noteFieldValue(name, value ? 1 : 0);
    }
}

void OstrelEventStreamSet::writeField(const std::string& name, const OstrelValue& value) {
    for (EventStream* stream : streams_) {
        stream->fields().writeMember(name, value);
        const int kind = value.getKind();
        if (kind == U64JSON_NUMBER_U64 || kind == U64JSON_NUMBER_S64 || kind == U64JSON_BOOLEAN)
            stream->noteFieldValue(name, value.getNumber());
    }
}

void OstrelEventStreamSet::endEvent() {
    const std::vector<EventStream*> copy(streams_.begin(), streams_.end());
    for (EventStream* stream : copy)
        if (streams_.count(stream))
            stream->endEvent(true);
}

} // namespace ostrel::r0main
