#pragma once
// Trace sources as framework code fires them: a name, a description, typed fields and the
// consumers listening. A source is fired only while it is enabled, so an unobserved source
// costs one test.

#include <cstdint>
#include <string>
#include <vector>

#include "vuruvi/CAInterface.h"

namespace zt {

class EventSourceBase {
public:
    static constexpr int32_t kEnumFieldType = 3;
    static constexpr int32_t kStringFieldType = 5;

    class Consumer {
    public:
        virtual ~Consumer() = default;
        // The field values as text, in field order.
        virtual void onEvent(const EventSourceBase& source, const std::vector<std::string>& values) = 0;
    };

    // Either text may be empty and set later.
    EventSourceBase(const char* name, const char* description);
    virtual ~EventSourceBase();
    EventSourceBase(const EventSourceBase&) = delete;
    EventSourceBase& operator=(const EventSourceBase&) = delete;

    void setName(const char* name);
    void setDescription(const char* description);
    const char* getName() const { return name_.c_str(); }
    const char* getDescription() const { return description_.c_str(); }
    uint32_t getNumberOfFields() const { return static_cast<uint32_t>(fields_.size()); }

    // maxSize 0 means the size. Returns the new field's index.
    uint32_t addField(const char* name, const char* description, int32_t type, uint16_t size, uint16_t maxSize);
    const char* getFieldName(uint32_t index) const { return fields_.at(index).name.c_str(); }
    int32_t getFieldType(uint32_t index) const { return fields_.at(index).type; }
    uint16_t getFieldMaxSize(uint32_t index) const { return fields_.at(index).maxSize; }

    bool isEnabled() const { return !consumers_.empty(); }
    uint64_t getEventCount() const { return events_; }

    // Attaching the first consumer and detaching the last change the activity.
    void addConsumer(Consumer* consumer);
    void removeConsumer(Consumer* consumer);

protected:
    virtual void onActivityChanged(bool /*active*/) {}
    void emit(const std::vector<std::string>& values);

private:
    struct Field {
        std::string name;
        std::string description;
        int32_t type;
        uint16_t size;
        uint16_t maxSize;
    };

    std::string name_;
    std::string description_;
    std::vector<Field> fields_;
    std::vector<Consumer*> consumers_;
    uint64_t events_ = 0;
};

template <typename... Fields>
class EventSource;

// A source without fields.
template <>
class EventSource<> : public EventSourceBase {
public:
    using EventSourceBase::EventSourceBase;
    void fire() { emit({}); }
};

// A source with one string field, which the owner adds; texts are cut to its maximum size.
template <>
class EventSource<const char*> : public EventSourceBase {
public:
    using EventSourceBase::EventSourceBase;
    void fire(const char* text);
};

// A component's set of visible trace sources, found through its debug object.
class ComponentTrace : public vuruvi::CAInterface {
public:
    static const char* IFNAME() { return "zt.ComponentTrace"; }
    static vuruvi::if_rev_t IFREVISION() { return 0; }

    virtual void registerEventSource(EventSourceBase* source) = 0;
};

}  // namespace zt
