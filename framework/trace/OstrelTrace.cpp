#include "framework/trace/OstrelTrace.h"

#include "framework/component/SchedulerInterface.h"
#include "framework/trace/ComponentTrace.h"
#include "ostrel/OstrelInstanceAddOns.h"
#include "ostrel/OstrelInstance.h"

#include <cstdio>
#include <cstring>

namespace zt {

namespace {

using namespace ostrel::r0main;

const char* typeName(uint32_t type) {
    switch (type) {
    case kFieldUnsigned:
    case kFieldEnum: return "uint";
    case kFieldSigned: return "int";
    case kFieldBool: return "bool";
    case kFieldFloat: return "float";
    case kFieldText: return "string";
    default: return "(invalid Zub field type)";
    }
}

uint64_t readLittleEndian(const uint8_t* data, size_t size) {
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i) value |= uint64_t(data[i]) << (8 * i);
    return value;
}

// The length word before a variable-size field, never more than the room the record has for it.
size_t variableLength(const Zub::v1::EventFieldType& field, const uint8_t* data) {
    return std::min<size_t>(readLittleEndian(data - 2, 2), field.getMaxSize());
}

class ZubEventStream : public OstrelZubEventStream {
public:
    ZubEventStream(Zub::v1::EventClass* eventClass, v1_scheduler::SchedulerInterfaceForComponents* scheduler)
        : eventClass_(eventClass), scheduler_(scheduler) {}

    int32_t enable() override {
        if (eventClass_->registerCallback(&ZubEventStream::onEvent, this) != 0) return E_error_enabling_event_stream;
        enabled_ = true;
        return E_ok;
    }
    int32_t disable() override {
        if (eventClass_->unregisterCallback(&ZubEventStream::onEvent, this) != 0)
            return E_error_disabling_event_stream;
        enabled_ = false;
        return E_ok;
    }
    int32_t setOptions(const std::map<std::string, OstrelValue>& options, bool, std::string& errorMessage) override {
        for (const auto& [name, value] : options) {
            if (name != "useByteArray") {
                errorMessage = "Unknown option '" + name + "'";
                return E_unsupported_option_name;
            }
            useByteArray_ = value.getAsBool(false);
        }
        return E_ok;
    }

private:
    static void onEvent(void* userData, const Zub::v1::EventClass* eventClass, const uint8_t* record) {
        static_cast<ZubEventStream*>(userData)->send(eventClass, record);
    }

    void send(const Zub::v1::EventClass* eventClass, const uint8_t* record) {
        OstrelPendingRequest request;
        beginEvent(&request, scheduler_ ? scheduler_->getCurrentTicks() : 0, kNoId);
        for (uint32_t i = 0; i < eventClass->getNumberOfFields(); ++i) {
            const Zub::v1::EventFieldType* field = eventClass->getField(i);
            if (field) writeField(*field, record + eventClass->getFieldOffset(i));
        }
        endEvent(true);
    }

    void writeBytes(const std::string& name, const uint8_t* data, size_t count) {
        if (useByteArray_) {
            fields().member(name, [&](OstrelU64JsonWriter& w) { w.writeByteArray(data, count); });
            return;
        }
        std::vector<uint64_t> words((count + 7) / 8, 0);
        if (count) std::memcpy(words.data(), data, count);
        fields().member(name, [&](OstrelU64JsonWriter& w) { w.writeU64Array(words); });
    }

    void writeField(const Zub::v1::EventFieldType& field, const uint8_t* data) {
        const std::string name = field.getName();
        const uint32_t type = field.getType();
        const size_t size = field.getSize();
        if (type > kFieldText) return;
        if (type == kFieldBool) {
            const bool value = data[0] != 0;
            fields().member(name, [&](OstrelU64JsonWriter& w) { w.writeBoolean(value); });
            noteFieldValue(name, value ? 1 : 0);
            return;
        }
        if (type == kFieldFloat && (size == 4 || size == 8)) {
            double value = 0;
            if (size == 4) {
                float narrow;
                std::memcpy(&narrow, data, 4);
                value = narrow;
            } else {
                std::memcpy(&value, data, 8);
            }
            fields().member(name, [&](OstrelU64JsonWriter& w) { w.writeNumberDouble(value); });
            return;
        }
        if (type == kFieldText) {
            const size_t length = size ? size : variableLength(field, data);
            const char* text = reinterpret_cast<const char*>(data);
            const std::string value(text, strnlen(text, length));
            fields().member(name, [&](OstrelU64JsonWriter& w) { w.writeString(value); });
            return;
        }
        if (size >= 1 && size <= 8) {
            uint64_t value = readLittleEndian(data, size);
            if (type == kFieldSigned && size < 8 && (value >> (8 * size - 1)) & 1) value |= ~uint64_t(0) << (8 * size);
            if (type == kFieldSigned)
                fields().member(name, [&](OstrelU64JsonWriter& w) { w.writeNumberS64(static_cast<int64_t>(value)); });
            else
                fields().member(name, [&](OstrelU64JsonWriter& w) { w.writeNumberU64(value); });
            noteFieldValue(name, value);
            return;
        }
        if (size == 0) {
            const size_t length = variableLength(field, data);
            if (!useByteArray_) {
                fields().member(name + "__size", [&](OstrelU64JsonWriter& w) { w.writeNumberU64(length); });
                noteFieldValue(name + "__size", length);
            }
            writeBytes(name, data, length);
            return;
        }
        writeBytes(name, data, size);
    }

    Zub::v1::EventClass* eventClass_;
    bool useByteArray_ = true;
    v1_scheduler::SchedulerInterfaceForComponents* scheduler_;
};

}  // namespace

void createOstrelEventSource(EventSourceBase& source, OstrelInstanceEvent& events) {
    const std::string name = source.getName();
    if (events.hasEventSource(name)) {
        std::printf("Warning: EventSourceBase::createOstrelEventSource(): Overwriting existing event source '%s'\n",
                    name.c_str());
        events.deleteEventSource(name);
    }
    EventSourceEntry& entry = events.addEventSource(name, source.isHidden());
    entry.info.description = source.getDescription();
    bool wide = false;
    for (uint32_t i = 0; i < source.getNumberOfFields(); ++i) {
        const Zub::v1::EventFieldType* field = source.getFieldByIndex(i);
        EventSourceFieldInfo info{field->getName(), typeName(field->getType()), field->getSize(),
                                  field->getDescription(), {}};
        for (uint32_t e = 0; e < field->getNumberOfEnumElements(); ++e) {
            const Zub::v1::EnumElement element = field->getEnumElement(e);
            info.enums.push_back({OstrelValue::numberU64(element.value), element.name ? element.name : "", {}});
        }
        if ((field->getType() == kFieldUnsigned || field->getType() == kFieldSigned) &&
            (field->getSize() == 0 || field->getSize() > 8))
            wide = true;
        entry.info.fields.push_back(std::move(info));
    }
    if (wide)
        addEventSourceOption(entry.info, "useByteArray", "bool", true, true,
                             "Use byte array type for data (true, default) or use uint64_t[] array for data (false).");
}

EventStreamCreateDelegate makeZubEventStreamFactory(Zub::v1::ComponentTraceInterface* trace,
                                                    v1_scheduler::SchedulerInterfaceForComponents* scheduler) {
    return [trace, scheduler](EventStream*& stream, const EventSourceInfo& info,
                              const std::vector<std::string>& fieldNames) -> int32_t {
        Zub::v1::TraceSource* source = trace ? trace->findTraceSource(info.name.c_str()) : nullptr;
        if (!source) return E_internal_error;
        uint32_t mask = 0;
        for (const std::string& name : fieldNames) {
            const Zub::v1::EventFieldType* field = source->findField(name.c_str());
            if (!field) return E_unknown_event_field;
            mask |= 1u << (field->getIndex() % 32);
        }
        stream = new ZubEventStream(source->createEventClass(mask), scheduler);
        return E_ok;
    };
}

bool attachTraceToOstrelInstance(Zub::v1::ComponentTraceInterface* trace, OstrelInstance& instance,
                                 v1_scheduler::SchedulerInterfaceForComponents* scheduler) {
    instance.getAddOns().createEventAddOn().setDefaultEsCreateDelegate(makeZubEventStreamFactory(trace, scheduler));
    auto* own = dynamic_cast<ZTComponentTrace*>(trace);
    if (own) own->attachOstrelInstance(&instance);
    return own != nullptr;
}

void detachTraceFromOstrelInstance(Zub::v1::ComponentTraceInterface* trace, const OstrelInstance& instance) {
    if (auto* own = dynamic_cast<ZTComponentTrace*>(trace)) own->detachOstrelInstance(&instance);
}

}  // namespace zt
