#pragma once
// Base of every checkpoint object. A derived class writes one routine, serialize, that opens
// named streams and saves or restores its state through them; the base checks the header of
// each JSON stream on restore, writes the documents out once a save is done, and reports
// progress and errors on its trace sources.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/component/CheckpointInterface.h"
#include "framework/component/EventSource.h"
#include "framework/component/JSONSerialization.h"
#include "framework/component/SerializationInterface.h"

namespace cp {

// Written into every JSON stream and required on restore: major, minor, patch.
constexpr uint32_t kReleaseNumber[3] = {4, 0, 0};

// While one lives, every message of a checkpoint object saving or restoring on this thread is
// kept in it as well, so that whoever drives the checkpoint can say why an object failed.
// Collectors nest; the innermost hears.
class MessageCollector {
public:
    MessageCollector();
    ~MessageCollector();
    MessageCollector(const MessageCollector&) = delete;
    MessageCollector& operator=(const MessageCollector&) = delete;

    const std::vector<std::string>& messages() const { return messages_; }
    // The messages joined by "; ", or `none` when there were none.
    std::string text(const std::string& none) const;

    // The collector of this thread, or null.
    static MessageCollector* current();
    // Line ends at the end of a message are dropped: the texts are joined on one line.
    void add(std::string message);

private:
    MessageCollector* previous_;
    std::vector<std::string> messages_;
};

class BaseCheckpoint : public CheckpointInterface, public SerializationInterface::Callback {
public:
    // The owner is the debug object of the component; not owned. The trace sources are
    // registered with the owner's "zt.ComponentTrace" when it has one.
    explicit BaseCheckpoint(vuruvi::CAInterface* owner);
    ~BaseCheckpoint() override;
    BaseCheckpoint(const BaseCheckpoint&) = delete;
    BaseCheckpoint& operator=(const BaseCheckpoint&) = delete;

    // Answers every interface the owner answers.
    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                         vuruvi::if_rev_t* actualRev) override;
    bool save(StreamInterface* streams) override;
    bool restore(StreamInterface* streams) override;
    // Opens streams with openStream (JSON) or through streams directly (raw bytes: mode 1
    // when saving, 0 when restoring). Raises zt::JSONValue::SerializationException on error.
    virtual void serialize(StreamInterface* streams, bool restoring) = 0;
    // Written into, and on restore compared with, each JSON stream's "preconditions" object.
    virtual void preconditions(const std::string& streamName, SerializationInterface* serializer);
    // Written into, and on restore compared with, each JSON stream's "component" member.
    virtual std::string getTargetName();

    // Reaches the "CHECKPOINT_MESSAGE" trace source, and nothing else.
    void message(const char* text) override;

    bool restoring() const { return restoring_ != 0; }

    zt::EventSource<>& saveStartSource() { return saveStart_; }
    zt::EventSource<>& saveEndSource() { return saveEnd_; }
    zt::EventSource<>& restoreStartSource() { return restoreStart_; }
    zt::EventSource<>& restoreEndSource() { return restoreEnd_; }
    zt::EventSource<const char*>& messageSource() { return message_; }

protected:
    // Inside serialize only: the serializer of a JSON stream, kept by this object until the
    // save or restore ends. A save serializer when saving, a restore serializer when restoring.
    SerializationInterface* openStream(const std::string& name);

private:
    bool run(StreamInterface* streams, bool restoring);
    std::unique_ptr<JSONSerializationBase> openForSave(const std::string& name);
    std::unique_ptr<JSONSerializationBase> openForRestore(const std::string& name);
    template <typename Serializer>
    void header(const std::string& name, Serializer& serializer);
    bool writeOut();

    int32_t restoring_ = 0;
    StreamInterface* streams_ = nullptr;
    vuruvi::CAInterface* owner_;
    std::map<std::string, std::unique_ptr<JSONSerializationBase>> openStreams_;
    zt::EventSource<> saveStart_;
    zt::EventSource<> saveEnd_;
    zt::EventSource<> restoreStart_;
    zt::EventSource<> restoreEnd_;
    zt::EventSource<const char*> message_;
};

}  // namespace cp
