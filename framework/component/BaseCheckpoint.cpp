#include "framework/component/BaseCheckpoint.h"

#include <exception>
#include <sstream>

#include "framework/component/JSONReader.h"
#include "framework/component/JSONWriter.h"
#include "vuruvi/Dovi.h"

namespace cp {

namespace {

using Error = zt::JSONValue::SerializationException;

void fireIfActive(zt::EventSource<>& source) {
    if (source.isEnabled()) source.fire();
}

}  // namespace

namespace {
thread_local MessageCollector* currentCollector = nullptr;
}  // namespace

MessageCollector::MessageCollector() : previous_(currentCollector) { currentCollector = this; }

MessageCollector::~MessageCollector() { currentCollector = previous_; }

MessageCollector* MessageCollector::current() { return currentCollector; }

void MessageCollector::add(std::string message) {
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    messages_.push_back(std::move(message));
}

std::string MessageCollector::text(const std::string& none) const {
    std::string all;
    for (const std::string& message : messages_) all += (all.empty() ? "" : "; ") + message;
    return all.empty() ? none : all;
}

BaseCheckpoint::BaseCheckpoint(vuruvi::CAInterface* owner)
    : owner_(owner),
      saveStart_("CHECKPOINT_SAVE_START", "Checkpoint save about to start"),
      saveEnd_("CHECKPOINT_SAVE_END", "Checkpoint save completed"),
      restoreStart_("CHECKPOINT_RESTORE_START", "Checkpoint restore about to start"),
      restoreEnd_("CHECKPOINT_RESTORE_END", "Checkpoint restore completed"),
      message_("CHECKPOINT_MESSAGE", "Report error messages from the checkpointing process") {
    message_.addField("message", "Message contents.", zt::EventSourceBase::kStringFieldType, 0, 1024);
    auto* trace = static_cast<zt::ComponentTrace*>(ObtainInterface(zt::ComponentTrace::IFNAME(), 0, nullptr));
    if (!trace) return;
    zt::EventSourceBase* sources[] = {&saveStart_, &saveEnd_, &restoreStart_, &restoreEnd_, &message_};
    for (zt::EventSourceBase* source : sources)
        trace->registerEventSource(source);
}

BaseCheckpoint::~BaseCheckpoint() = default;

vuruvi::CAInterface* BaseCheckpoint::ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                                     vuruvi::if_rev_t* actualRev) {
    return owner_ ? owner_->ObtainInterface(ifName, minRev, actualRev) : nullptr;
}

bool BaseCheckpoint::save(StreamInterface* streams) {
    fireIfActive(saveStart_);
    const bool ok = run(streams, false);
    fireIfActive(saveEnd_);
    return ok;
}

bool BaseCheckpoint::restore(StreamInterface* streams) {
    fireIfActive(restoreStart_);
    const bool ok = run(streams, true);
    fireIfActive(restoreEnd_);
    return ok;
}

void BaseCheckpoint::preconditions(const std::string&, SerializationInterface*) {}

std::string BaseCheckpoint::getTargetName() {
    auto* dovi = static_cast<vuruvi::Dovi*>(ObtainInterface(vuruvi::Dovi::IFNAME(), 0, nullptr));
    vuruvi::DoviTargetFeatures_t features;
    if (!dovi || dovi->DoviXfaceGetFeatures(&features) != vuruvi::DOVI_STATUS_OK) return std::string();
    return features.targetName;
}

void BaseCheckpoint::message(const char* text) {
    if (MessageCollector* collector = MessageCollector::current()) collector->add(text ? text : "");
    if (message_.isEnabled()) message_.fire(text);
}

bool BaseCheckpoint::run(StreamInterface* streams, bool restoring) {
    restoring_ = restoring ? 1 : 0;
    streams_ = streams;
    // Whatever leaves serialize, the streams it opened are released, so a later save or
    // restore never finds a name still open.
    struct Reset {
        BaseCheckpoint& self;
        ~Reset() {
            self.openStreams_.clear();
            self.streams_ = nullptr;
            self.restoring_ = 0;
        }
    } reset{*this};

    bool ok = true;
    try {
        serialize(streams, restoring);
    } catch (const Error& e) {
        message((std::string("Error: ") + e.what()).c_str());
        ok = false;
    } catch (const std::exception& e) {
        // A restore reads outside input: any reader's error fails this object with its reason
        // rather than leaving restore() and ending the simulation.
        if (!restoring) throw;
        message((std::string("Error: ") + e.what()).c_str());
        ok = false;
    }
    // Streams opened before an error are still written.
    if (!restoring && !writeOut()) ok = false;
    return ok;
}

bool BaseCheckpoint::writeOut() {
    bool ok = true;
    for (const auto& [name, serializer] : openStreams_) {
        std::stringstream text;
        try {
            zt::JSONCheckpointWriter(false, true).write(text, serializer->document());
        } catch (const Error& e) {
            message((std::string("Error: ") + e.what()).c_str());
            ok = false;
            continue;
        }
        if (!streams_ || !streams_->writeStream(name, text)) ok = false;
    }
    return ok;
}

SerializationInterface* BaseCheckpoint::openStream(const std::string& name) {
    // Checked first, so a second open neither reads the stream again nor repeats its messages.
    if (openStreams_.count(name)) throw Error("Stream \"" + name + "\" is already open");
    auto serializer = restoring() ? openForRestore(name) : openForSave(name);
    SerializationInterface* result = serializer.get();
    openStreams_.emplace(name, std::move(serializer));
    return result;
}

std::unique_ptr<JSONSerializationBase> BaseCheckpoint::openForSave(const std::string& name) {
    auto serializer = std::make_unique<JSONSerialization<0>>(this);
    header(name, *serializer);
    return serializer;
}

std::unique_ptr<JSONSerializationBase> BaseCheckpoint::openForRestore(const std::string& name) {
    std::stringstream text;
    if (!streams_ || !streams_->readStream(name, text)) throw Error("Failed to read stream");
    zt::JSONValue document;
    if (!zt::JSONStreamReader(text).parse(document, false)) throw Error("Error parsing JSON");
    JSONSerialization<2> verifier(this, document);
    header(name, verifier);
    if (!verifier.isConsistent()) throw Error("Checkpointing preconditions do not hold true");
    return std::make_unique<JSONSerialization<1>>(this, document);
}

// The same calls write the header when saving and compare it when verifying.
template <typename Serializer>
void BaseCheckpoint::header(const std::string& name, Serializer& serializer) {
    std::string component = getTargetName();
    serializer.field("component", &component);
    serializer.start_array("version", nullptr);
    for (uint32_t number : kReleaseNumber) serializer.field(nullptr, &number);
    serializer.end_array("version");
    serializer.start_object("preconditions");
    preconditions(name, &serializer);
    serializer.end_object("preconditions");
}

}  // namespace cp
