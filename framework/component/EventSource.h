#pragma once
// Trace sources: named sources with typed fields, event classes that select fields by mask and
// carry consumer callbacks, counter and flag cells, and the fixed record layout consumers read.
// Everything runs on the simulation thread; re-entrancy from callbacks is handled, locking is not.
// An unobserved trace point costs a test of the activity flag and of the bypass state.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "vuruvi/CAInterface.h"

// A text value of at most N characters.
template <unsigned N>
struct trace_fixed_length_string {
    trace_fixed_length_string(const char* t = "") : text(t) {}
    const char* text;
};

namespace zt {
class EventSourceBase;
class ComponentTrace;
}  // namespace zt

namespace Zub {
namespace v1 {

class TraceSource;
class EventClass;

// Called as callback(user data, event class, record); the record is valid during the call only.
typedef void (*EventCallback)(void* userData, const EventClass* eventClass, const uint8_t* record);

struct EnumElement {
    uint32_t value;
    const char* name;
};

class EventFieldType {
public:
    virtual ~EventFieldType() = default;
    virtual const TraceSource* getSource() const = 0;
    virtual int32_t getIndex() const = 0;
    virtual const char* getName() const = 0;
    virtual const char* getDescription() const = 0;
    virtual uint32_t getType() const = 0;
    virtual uint16_t getSize() const = 0;
    virtual uint16_t getMaxSize() const = 0;
    virtual uint32_t getNumberOfEnumElements() const = 0;
    virtual EnumElement getEnumElement(uint32_t i) const = 0;
    virtual const char* lookupEnum(uint32_t value) const = 0;
};

class EventClass {
public:
    virtual ~EventClass() = default;
    virtual uint16_t getId() const = 0;
    virtual const TraceSource* getSource() const = 0;
    virtual uint32_t getFieldMask() const = 0;
    virtual uint64_t getRecordSize() const = 0;
    virtual uint32_t getNumberOfFields() const = 0;
    virtual const EventFieldType* getField(uint32_t k) const = 0;
    virtual int32_t getFieldIndex(const char* name) const = 0;
    virtual uint64_t getFieldOffset(uint32_t k) const = 0;
    virtual uint32_t registerCallback(EventCallback callback, void* userData) = 0;
    virtual uint32_t unregisterCallback(EventCallback callback, void* userData) = 0;
    virtual uint32_t forwardRequest(EventCallback callback, void* userData) = 0;
};

class TraceSource {
public:
    virtual ~TraceSource() = default;
    virtual int32_t getIndex() const = 0;
    virtual const char* getName() const = 0;
    virtual const char* getDescription() const = 0;
    virtual uint32_t getNumberOfFields() const = 0;
    virtual const EventFieldType* findField(const char* name) const = 0;
    virtual const EventFieldType* getFieldByIndex(uint32_t index) const = 0;
    virtual EventClass* createEventClass(uint32_t mask) = 0;
    virtual uint32_t registerCounter32(uint32_t* cell) = 0;
    virtual uint32_t registerCounter64(uint64_t* cell) = 0;
    virtual uint32_t unregisterCounter32(uint32_t* cell) = 0;
    virtual uint32_t unregisterCounter64(uint64_t* cell) = 0;
    virtual void detachAll() {}
};

// "ComponentTraceInterface1": one component's trace sources.
class ComponentTraceInterface : public vuruvi::CAInterface {
public:
    static const char* IFNAME() { return "ComponentTraceInterface1"; }
    static vuruvi::if_rev_t IFREVISION() { return 2; }
    virtual uint32_t getNumberOfTraceSources() = 0;
    virtual TraceSource* findTraceSource(const char* name) = 0;
    virtual TraceSource* getTraceSource(uint32_t index) = 0;
    virtual uint32_t reserved() { return 0; }
    virtual const char* getComponentTypeName() = 0;
    virtual const char* getComponentVersion() = 0;
};

// "SystemTraceInterface1": every component that has trace sources, by hierarchical path.
class SystemTraceInterface : public vuruvi::CAInterface {
public:
    static const char* IFNAME() { return "SystemTraceInterface1"; }
    static vuruvi::if_rev_t IFREVISION() { return 0; }
    virtual uint32_t getNumberOfComponents() = 0;
    virtual const char* getComponentName(uint32_t index) = 0;
    virtual ComponentTraceInterface* getComponentTrace(const char* path) = 0;
    virtual ComponentTraceInterface* getComponentTraceByIndex(uint32_t index) = 0;
};

}  // namespace v1
}  // namespace Zub

namespace zt {

// Field kinds.
enum : uint32_t {
    kFieldUnsigned = 0,  // or a byte block when the size is 0
    kFieldSigned = 1,
    kFieldBool = 2,
    kFieldEnum = 3,
    kFieldFloat = 4,
    kFieldText = 5,
};

// Copies a text into storage that lives until the process ends; trace fields point at value
// names beyond the life of any one source or description.
const char* keepTraceString(const char* text);

// A byte block value: at most N bytes are recorded.
template <unsigned N>
struct size_and_pointer {
    int32_t size;
    const void* pointer;
};

class ZTEventFieldType : public Zub::v1::EventFieldType {
public:
    ZTEventFieldType(EventSourceBase* source, int32_t index, const char* name, const char* description,
                     uint32_t kind, uint16_t size, uint16_t maxSize);
    const Zub::v1::TraceSource* getSource() const override;
    int32_t getIndex() const override { return index_; }
    const char* getName() const override { return name_.c_str(); }
    const char* getDescription() const override { return description_.c_str(); }
    uint32_t getType() const override { return kind_; }
    uint16_t getSize() const override { return size_; }
    uint16_t getMaxSize() const override { return maxSize_; }
    uint32_t getNumberOfEnumElements() const override { return static_cast<uint32_t>(enums_.size()); }
    Zub::v1::EnumElement getEnumElement(uint32_t i) const override;
    const char* lookupEnum(uint32_t value) const override;
    // Names are not copied; false when the value is already present.
    bool addEnumElement(uint32_t value, const char* name);

private:
    EventSourceBase* source_;
    int32_t index_;
    std::string name_;
    std::string description_;
    uint32_t kind_;
    uint16_t size_;
    uint16_t maxSize_;
    std::vector<Zub::v1::EnumElement> enums_;  // sorted by value, unique
};

class ZTEventClass : public Zub::v1::EventClass {
public:
    ZTEventClass(EventSourceBase* source, uint32_t mask);
    uint16_t getId() const override { return id_; }
    const Zub::v1::TraceSource* getSource() const override;
    uint32_t getFieldMask() const override { return mask_; }
    uint64_t getRecordSize() const override { return recordSize_; }
    uint32_t getNumberOfFields() const override { return count_; }
    const Zub::v1::EventFieldType* getField(uint32_t k) const override;
    int32_t getFieldIndex(const char* name) const override;
    uint64_t getFieldOffset(uint32_t k) const override { return k < count_ ? offsets_[k] : 0; }
    uint32_t registerCallback(Zub::v1::EventCallback callback, void* userData) override;
    uint32_t unregisterCallback(Zub::v1::EventCallback callback, void* userData) override;
    uint32_t forwardRequest(Zub::v1::EventCallback callback, void* userData) override;

    void dispatchEvent(const uint8_t* record);
    bool hasCallback(Zub::v1::EventCallback callback, void* userData) const;
    // Live entries: the entries minus those emptied by a dispatch still in progress.
    bool hasCallbacks() const { return callbacks_.size() > pendingRemovals_; }
    void clearCallbacks();

private:
    struct Entry {
        Zub::v1::EventCallback callback;
        void* userData;
    };
    EventSourceBase* source_;
    uint32_t mask_;
    uint16_t id_;
    uint32_t count_ = 0;
    uint64_t recordSize_ = 2;
    const ZTEventFieldType* fields_[32] = {};
    uint64_t offsets_[32] = {};
    std::vector<Entry> callbacks_;
    uint32_t depth_ = 0;
    uint64_t pendingRemovals_ = 0;
};

class EventCounter {
public:
    virtual ~EventCounter() = default;
    // Called with 0 when a watching counter's value reaches zero.
    virtual void onCountReached(uint32_t) {}
    uint32_t value() const;

    EventSourceBase* linked = nullptr;
    uint32_t count = 0;
    uint32_t start = 0;
    uint32_t offset = 0;
    bool enabled = true;
};

// A Boolean whose listeners hear every change; a listener may detach itself while notified.
class ActivityFlag {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void onChanged(bool value) = 0;
        virtual void onFlagDestroyed() {}
    };
    ~ActivityFlag();
    bool get() const { return value_; }
    void set(bool value);
    void addListener(Listener* listener) { listeners_.push_back(listener); }
    void removeListener(Listener* listener);

private:
    bool value_ = false;
    std::vector<Listener*> listeners_;
    uint32_t depth_ = 0;
    bool removed_ = false;
};

// Where unobserved sources print when bypass printing is on. The handle is the consumer's own
// per-source record, given back to it with every value.
class BypassTraceConsumer {
public:
    virtual ~BypassTraceConsumer() = default;
    virtual void writePointer(void* handle, uint32_t field, const void* value) = 0;
    virtual void writeText(void* handle, uint32_t field, const char* value) = 0;
    virtual void writeBytes(void* handle, uint32_t field, const void* bytes, uint64_t length) = 0;
    virtual void writeUint64(void* handle, uint32_t field, uint64_t value) = 0;
    virtual void writeInt64(void* handle, uint32_t field, int64_t value) = 0;
    virtual void writeUlong(void* handle, uint32_t field, uint32_t value) = 0;
    virtual void writeLong(void* handle, uint32_t field, int32_t value) = 0;
    virtual void writeUint32(void* handle, uint32_t field, uint32_t value) = 0;
    virtual void writeInt32(void* handle, uint32_t field, int32_t value) = 0;
    virtual void writeUint16(void* handle, uint32_t field, uint16_t value) = 0;
    virtual void writeInt16(void* handle, uint32_t field, int16_t value) = 0;
    virtual void writeUint8(void* handle, uint32_t field, uint8_t value) = 0;
    virtual void writeChar(void* handle, uint32_t field, char value) = 0;
    virtual void writeInt8(void* handle, uint32_t field, int8_t value) = 0;
    virtual void writeBool(void* handle, uint32_t field, bool value) = 0;
    virtual void writeEnum(void* handle, uint32_t field, uint64_t value, uint32_t size) = 0;
    virtual void endEvent(void* handle) = 0;
    virtual void registerSource(EventSourceBase* source) = 0;
    virtual void unregisterSource(EventSourceBase* source, void* handle) = 0;
};

// The process-wide printer that QZ_TRACE_BYPASS switches on lives above this layer; it installs
// its maker here. Without a maker bypass printing prints nothing.
typedef BypassTraceConsumer* (*BypassConsumerMaker)(int32_t format);
void setBypassConsumerMaker(BypassConsumerMaker maker);

class EventSourceBase : public Zub::v1::TraceSource {
public:
    // An observer that receives every event's values as texts, in field order (integers in
    // decimal); it is called through an event class of every field.
    class Consumer {
    public:
        virtual ~Consumer() = default;
        virtual void onEvent(const EventSourceBase& source, const std::vector<std::string>& values) = 0;
    };

    static constexpr uint32_t kEnumFieldType = kFieldEnum;
    static constexpr uint32_t kStringFieldType = kFieldText;

    EventSourceBase(const char* name, const char* description);
    ~EventSourceBase() override;
    EventSourceBase(const EventSourceBase&) = delete;
    EventSourceBase& operator=(const EventSourceBase&) = delete;

    // Zub::v1::TraceSource
    int32_t getIndex() const override;
    const char* getName() const override { return name_.c_str(); }
    const char* getDescription() const override { return description_.c_str(); }
    uint32_t getNumberOfFields() const override { return static_cast<uint32_t>(fields_.size()); }
    const Zub::v1::EventFieldType* findField(const char* name) const override;
    const Zub::v1::EventFieldType* getFieldByIndex(uint32_t index) const override;
    ZTEventClass* createEventClass(uint32_t mask) override;
    uint32_t registerCounter32(uint32_t* cell) override;
    uint32_t registerCounter64(uint64_t* cell) override;
    uint32_t unregisterCounter32(uint32_t* cell) override;
    uint32_t unregisterCounter64(uint64_t* cell) override;
    void detachAll() override;

    virtual void updateActivity();
    // Callbacks of one of this source's classes were added or removed.
    void updateActivityAfterCallbacks();
    // A state dump request; no source here can give one.
    virtual uint32_t eventClassRequest(ZTEventClass*, Zub::v1::EventCallback, void*) { return 1; }
    virtual void onActivityChanged(bool) {}
    virtual void onObserversChanged(bool /*countersChanged*/, bool /*callbacksChanged*/) {}

    void setName(const char* name);
    void setName(const std::string& name) { setName(name.c_str()); }
    void setDescription(const char* description);
    void setDescription(const std::string& description) { setDescription(description.c_str()); }
    // A zero maxSize with a non-zero size means the size. Returns the new field's index.
    uint32_t addField(const char* name, const char* description, uint32_t kind, uint16_t size, uint16_t maxSize);
    uint32_t addField(const std::string& name, const std::string& description, uint32_t kind, uint16_t size,
                      uint16_t maxSize) {
        return addField(name.c_str(), description.c_str(), kind, size, maxSize);
    }
    bool addEnumElement(uint32_t field, uint32_t value, const char* name);
    const char* getFieldName(uint32_t index) const { return fields_.at(index).getName(); }
    uint32_t getFieldType(uint32_t index) const { return fields_.at(index).getType(); }
    uint16_t getFieldMaxSize(uint32_t index) const { return fields_.at(index).getMaxSize(); }
    const ZTEventFieldType& field(uint32_t index) const { return fields_[index]; }
    // Size of the record buffer without its slack.
    size_t maxRecordSize() const;

    // A byte the owner tests itself; mirrors the activity flag from now on. Null is ignored.
    void registerActivityFlag(uint8_t* cell);
    ActivityFlag& activityFlag() { return activity_; }
    bool isActive() const { return activity_.get(); }
    // True when observed, or when the source prints through the bypass consumer.
    bool isEnabled();
    uint32_t getEventCount() const { return counter_.value(); }
    void addWatcher(EventCounter* watcher);

    void addConsumer(Consumer* consumer);
    void removeConsumer(Consumer* consumer);

    // Set by the component trace that lists the source.
    void setOwner(ComponentTrace* owner, bool hidden) { owner_ = owner; hidden_ = hidden; }
    ComponentTrace* getOwner() const { return owner_; }
    bool isHidden() const { return hidden_; }

    // Bypass printing.
    void setupBypass();
    void setBypassConsumer(BypassTraceConsumer* consumer, void* handle, bool printing);
    BypassTraceConsumer* bypassConsumer() const { return bypass_; }
    int32_t bypassState() const { return bypassState_; }
    std::string getFullName() const;

    // The record builder of the firing front-ends.
    void incrementCounters();
    void beginEvent(ZTEventClass* eventClass);
    void writeFieldValue(uint64_t value);
    void writeFieldValue(int32_t value);
    void appendFieldValue(const void* pointer);
    void countEvent();
    const std::vector<ZTEventClass*>& eventClasses() const { return classes_; }
    const uint8_t* record() const { return record_.data(); }

protected:
    // Record and print one event; the fire templates call these.
    template <class... Ts>
    void emit(const Ts&... values) {
        if (activity_.get()) {
            incrementCounters();
            for (ZTEventClass* c : classes_) {
                beginEvent(c);
                (write(values), ...);
                c->dispatchEvent(record_.data());
            }
            countEvent();
        }
        if (bypassState_ >= 2) setupBypass();
        if (bypassState_ != 1) return;
        nextField_ = 0;
        (print(values), ...);
        bypass_->endEvent(bypassHandle_);
    }

private:
    void write(bool v) { writeFieldValue(uint64_t(v)); }
    void write(uint8_t v) { writeFieldValue(uint64_t(v)); }
    void write(uint16_t v) { writeFieldValue(uint64_t(v)); }
    void write(uint32_t v) { writeFieldValue(uint64_t(v)); }
    void write(int32_t v) { writeFieldValue(v); }
    void write(uint64_t v) { writeFieldValue(v); }
    void write(const char* v) { appendFieldValue(v ? v : ""); }
    void write(const std::string& v) { appendFieldValue(v.c_str()); }
    template <unsigned N>
    void write(const trace_fixed_length_string<N>& v) { write(v.text); }
    template <unsigned N>
    void write(const size_and_pointer<N>& v) {
        writeFieldValue(v.size);
        appendFieldValue(v.pointer);
    }

    bool nextPrintable() { return nextField_ < fields_.size(); }
    void print(bool v) { if (nextPrintable()) bypass_->writeBool(bypassHandle_, nextField_++, v); }
    void print(uint8_t v) { if (nextPrintable()) bypass_->writeUint8(bypassHandle_, nextField_++, v); }
    void print(uint16_t v) { if (nextPrintable()) bypass_->writeUint16(bypassHandle_, nextField_++, v); }
    void print(uint32_t v) { if (nextPrintable()) bypass_->writeUint32(bypassHandle_, nextField_++, v); }
    void print(int32_t v) { if (nextPrintable()) bypass_->writeInt32(bypassHandle_, nextField_++, v); }
    void print(uint64_t v) { if (nextPrintable()) bypass_->writeUint64(bypassHandle_, nextField_++, v); }
    void print(const char* v) { if (nextPrintable()) bypass_->writeText(bypassHandle_, nextField_++, v ? v : ""); }
    void print(const std::string& v) { print(v.c_str()); }
    template <unsigned N>
    void print(const trace_fixed_length_string<N>& v) { print(v.text); }
    template <unsigned N>
    void print(const size_and_pointer<N>& v) {
        if (!nextPrintable()) return;
        uint64_t length = v.size < 0 ? 0 : std::min<uint64_t>(uint64_t(v.size), N);
        bypass_->writeBytes(bypassHandle_, nextField_++, v.pointer, length);
    }

    void ensureRecord();
    static void consumerCallback(void* userData, const Zub::v1::EventClass* eventClass, const uint8_t* record);

    BypassTraceConsumer* bypass_ = nullptr;
    void* bypassHandle_ = nullptr;
    int32_t bypassState_ = 2;
    bool bypassRegistered_ = false;
    uint32_t watcherDepth_ = 0;
    uint64_t pendingWatcherRemovals_ = 0;
    std::string name_;
    std::string description_;
    std::deque<ZTEventFieldType> fields_;  // stable addresses: classes point at fields
    std::vector<ZTEventClass*> classes_;
    std::vector<uint64_t*> counters64_;
    std::vector<uint32_t*> counters32_;
    bool countersChanged_ = false;
    bool callbacksChanged_ = false;
    // Record builder.
    uint8_t* writePos_ = nullptr;
    uint32_t buildMask_ = 0;
    uint32_t nextField_ = 0;
    int32_t pendingLength_ = 0;
    bool pendingLengthValid_ = false;
    std::vector<uint8_t> record_;
    ActivityFlag activity_;
    std::set<uint8_t*> flagCells_;
    std::vector<EventCounter*> watchers_;
    EventCounter counter_;
    uint32_t nextThreshold_ = 0;
    ComponentTrace* owner_ = nullptr;
    bool hidden_ = false;
    ZTEventClass* consumerClass_ = nullptr;
};

// The typed firing front-end: one value per field, in field order. Texts are `const char*`,
// byte blocks `size_and_pointer<N>`; a 16-byte field takes two `uint64_t` values.
template <class... Ts>
class EventSource : public EventSourceBase {
public:
    using EventSourceBase::EventSourceBase;
    void fire(Ts... values) { emit(values...); }
};

// A component's list of trace sources as the framework below the trace layer sees it; the
// trace layer implements it. The defaults answer for a component that lists nothing.
class ComponentTrace : public Zub::v1::ComponentTraceInterface {
public:
    static const char* IFNAME() { return "zt.ComponentTrace"; }
    static vuruvi::if_rev_t IFREVISION() { return 0; }

    virtual void registerEventSource(EventSourceBase* source) = 0;
    virtual void registerHiddenEventSource(EventSourceBase* source) { registerEventSource(source); }

    uint32_t getNumberOfTraceSources() override { return 0; }
    Zub::v1::TraceSource* findTraceSource(const char*) override { return nullptr; }
    Zub::v1::TraceSource* getTraceSource(uint32_t) override { return nullptr; }
    const char* getComponentTypeName() override { return ""; }
    const char* getComponentVersion() override { return ""; }

    // Position among the visible sources in name order, -1 when not visible.
    virtual int32_t visibleIndexOf(const EventSourceBase*) { return -1; }
    // The component's instance name; empty when unknown.
    virtual std::string getInstanceName() { return std::string(); }
    // Removes every consumer from every source listed, hidden ones included.
    virtual void detachAllSources() {}
};

}  // namespace zt
