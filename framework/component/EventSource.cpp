#include "framework/component/EventSource.h"

#include <algorithm>

namespace zt {

EventSourceBase::EventSourceBase(const char* name, const char* description)
    : name_(name ? name : ""), description_(description ? description : "") {}

EventSourceBase::~EventSourceBase() = default;

void EventSourceBase::setName(const char* name) { name_ = name ? name : ""; }

void EventSourceBase::setDescription(const char* description) { description_ = description ? description : ""; }

uint32_t EventSourceBase::addField(const char* name, const char* description, int32_t type, uint16_t size,
                                   uint16_t maxSize) {
    fields_.push_back({name ? name : "", description ? description : "", type, size, maxSize ? maxSize : size});
    return static_cast<uint32_t>(fields_.size() - 1);
}

void EventSourceBase::addConsumer(Consumer* consumer) {
    if (!consumer || std::find(consumers_.begin(), consumers_.end(), consumer) != consumers_.end()) return;
    consumers_.push_back(consumer);
    if (consumers_.size() == 1) onActivityChanged(true);
}

void EventSourceBase::removeConsumer(Consumer* consumer) {
    auto it = std::find(consumers_.begin(), consumers_.end(), consumer);
    if (it == consumers_.end()) return;
    consumers_.erase(it);
    if (consumers_.empty()) onActivityChanged(false);
}

void EventSourceBase::emit(const std::vector<std::string>& values) {
    ++events_;
    // A consumer may detach itself while handling the event.
    const std::vector<Consumer*> consumers = consumers_;
    for (Consumer* consumer : consumers) consumer->onEvent(*this, values);
}

void EventSource<const char*>::fire(const char* text) {
    std::string value = text ? text : "";
    if (getNumberOfFields() > 0 && value.size() > getFieldMaxSize(0)) value.resize(getFieldMaxSize(0));
    emit({value});
}

}  // namespace zt
