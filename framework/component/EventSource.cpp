#include "framework/component/EventSource.h"

#include <cstdlib>
#include <deque>
#include <mutex>
#include <sstream>

#include "framework/component/EnvironmentVariables.h"

namespace zt {

namespace {

// Class ids come from one process-wide counter; 16 bits, as the record header holds them.
uint16_t nextClassId = 1;

struct BypassSettings {
    int32_t mode = 0;  // 0 undecided, 1 on, 2 off
    int32_t format = 0;
    BypassTraceConsumer* consumer = nullptr;
    BypassConsumerMaker maker = nullptr;
};

BypassSettings& bypassSettings() {
    static BypassSettings settings;
    return settings;
}

// A number with its base taken from its prefix; anything else reads as 0.
int64_t envNumber(const char* name, bool& present) {
    std::string value;
    present = QZEnvironmentVariables::try_get_env(name, value, true);
    return present ? std::strtoll(value.c_str(), nullptr, 0) : 0;
}

uint32_t popCount(uint32_t mask) {
    static const auto table = [] {
        struct T {
            uint8_t bits[256];
        } t{};
        for (int i = 0; i < 256; ++i) t.bits[i] = static_cast<uint8_t>((i & 1) + t.bits[i / 2]);
        return t;
    }();
    return table.bits[mask & 0xff] + table.bits[(mask >> 8) & 0xff] + table.bits[(mask >> 16) & 0xff] +
           table.bits[mask >> 24];
}

void putLittleEndian(uint8_t* at, uint64_t value, unsigned size) {
    for (unsigned i = 0; i < size; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

const char* keepTraceString(const char* text) {
    // Never destroyed, so no static destructor pulls a name from under a source alive at exit.
    static std::mutex& lock = *new std::mutex;
    static std::deque<std::string>& store = *new std::deque<std::string>;
    std::lock_guard<std::mutex> guard(lock);
    return store.emplace_back(text ? text : "").c_str();
}

void setBypassConsumerMaker(BypassConsumerMaker maker) { bypassSettings().maker = maker; }

// ---- fields -------------------------------------------------------------------------------------

ZTEventFieldType::ZTEventFieldType(EventSourceBase* source, int32_t index, const char* name,
                                   const char* description, uint32_t kind, uint16_t size, uint16_t maxSize)
    : source_(source),
      index_(index),
      name_(name ? name : ""),
      description_(description ? description : ""),
      kind_(kind),
      size_(size),
      maxSize_(maxSize == 0 && size != 0 ? size : maxSize) {}

const Zub::v1::TraceSource* ZTEventFieldType::getSource() const { return source_; }

Zub::v1::EnumElement ZTEventFieldType::getEnumElement(uint32_t i) const {
    return i < enums_.size() ? enums_[i] : Zub::v1::EnumElement{0, nullptr};
}

const char* ZTEventFieldType::lookupEnum(uint32_t value) const {
    auto it = std::lower_bound(enums_.begin(), enums_.end(), value,
                               [](const Zub::v1::EnumElement& e, uint32_t v) { return e.value < v; });
    return it != enums_.end() && it->value == value ? it->name : nullptr;
}

bool ZTEventFieldType::addEnumElement(uint32_t value, const char* name) {
    auto it = std::lower_bound(enums_.begin(), enums_.end(), value,
                               [](const Zub::v1::EnumElement& e, uint32_t v) { return e.value < v; });
    if (it != enums_.end() && it->value == value) return false;
    enums_.insert(it, {value, name});
    return true;
}

// ---- event classes ------------------------------------------------------------------------------

ZTEventClass::ZTEventClass(EventSourceBase* source, uint32_t mask)
    : source_(source), mask_(mask), id_(nextClassId++), count_(popCount(mask)) {
    uint64_t offset = 2;
    uint32_t k = 0;
    for (uint32_t i = 0; i < source->getNumberOfFields(); ++i) {
        if (!(mask & (1u << (i % 32))) || k >= 32) continue;
        const ZTEventFieldType& f = source->field(i);
        fields_[k] = &f;
        if (f.getSize() == 0) {
            offset += 2;
            offsets_[k] = offset;
            offset += f.getMaxSize();
        } else {
            offsets_[k] = offset;
            offset += f.getSize();
        }
        ++k;
    }
    recordSize_ = offset;
}

const Zub::v1::TraceSource* ZTEventClass::getSource() const { return source_; }

const Zub::v1::EventFieldType* ZTEventClass::getField(uint32_t k) const { return k < count_ ? fields_[k] : nullptr; }

int32_t ZTEventClass::getFieldIndex(const char* name) const {
    const Zub::v1::EventFieldType* f = name ? source_->findField(name) : nullptr;
    if (!f) return -1;
    const uint32_t bit = 1u << (f->getIndex() % 32);
    if (!(mask_ & bit)) return -1;
    return static_cast<int32_t>(popCount(mask_ & (bit - 1)));
}

uint32_t ZTEventClass::registerCallback(Zub::v1::EventCallback callback, void* userData) {
    callbacks_.push_back({callback, userData});
    source_->updateActivityAfterCallbacks();
    return 0;
}

uint32_t ZTEventClass::unregisterCallback(Zub::v1::EventCallback callback, void* userData) {
    auto it = std::find_if(callbacks_.begin(), callbacks_.end(), [&](const Entry& e) {
        return e.callback == callback && e.userData == userData;
    });
    if (it == callbacks_.end() || !callback) return 3;
    if (depth_ > 0) {
        // Entries are emptied, never moved, while a dispatch walks the list.
        it->callback = nullptr;
        ++pendingRemovals_;
    } else {
        callbacks_.erase(it);
    }
    source_->updateActivityAfterCallbacks();
    return 0;
}

uint32_t ZTEventClass::forwardRequest(Zub::v1::EventCallback callback, void* userData) {
    return source_->eventClassRequest(this, callback, userData);
}

bool ZTEventClass::hasCallback(Zub::v1::EventCallback callback, void* userData) const {
    for (const Entry& e : callbacks_)
        if (e.callback == callback && e.userData == userData) return true;
    return false;
}

void ZTEventClass::clearCallbacks() {
    if (depth_ > 0) {
        for (Entry& e : callbacks_)
            if (e.callback) e = {nullptr, nullptr}, ++pendingRemovals_;
        return;
    }
    callbacks_.clear();
    pendingRemovals_ = 0;
}

void ZTEventClass::dispatchEvent(const uint8_t* record) {
    ++depth_;
    const size_t n = callbacks_.size();
    for (size_t i = 0; i < n; ++i) {
        const Entry e = callbacks_[i];
        if (e.callback) e.callback(e.userData, this, record);
    }
    if (depth_ == 1 && pendingRemovals_) {
        callbacks_.erase(std::remove_if(callbacks_.begin(), callbacks_.end(),
                                        [](const Entry& e) { return e.callback == nullptr; }),
                         callbacks_.end());
        pendingRemovals_ = 0;
    }
    --depth_;
}

// ---- counters and flags -------------------------------------------------------------------------

uint32_t EventCounter::value() const {
    return linked ? linked->getEventCount() + offset - start : count;
}

ActivityFlag::~ActivityFlag() {
    for (Listener* l : listeners_)
        if (l) l->onFlagDestroyed();
}

void ActivityFlag::set(bool value) {
    if (value == value_) return;
    value_ = value;
    ++depth_;
    const size_t n = listeners_.size();
    for (size_t i = 0; i < n; ++i)
        if (listeners_[i]) listeners_[i]->onChanged(value);
    if (--depth_ == 0 && removed_) {
        listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), nullptr), listeners_.end());
        removed_ = false;
    }
}

void ActivityFlag::removeListener(Listener* listener) {
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it == listeners_.end()) return;
    if (depth_ > 0) {
        *it = nullptr;
        removed_ = true;
    } else {
        listeners_.erase(it);
    }
}

// ---- sources ------------------------------------------------------------------------------------

EventSourceBase::EventSourceBase(const char* name, const char* description)
    : name_(name ? name : ""), description_(description ? description : "") {}

EventSourceBase::~EventSourceBase() {
    for (ZTEventClass* c : classes_) delete c;
    if (bypassRegistered_ && bypass_) bypass_->unregisterSource(this, bypassHandle_);
}

int32_t EventSourceBase::getIndex() const { return owner_ ? owner_->visibleIndexOf(this) : -1; }

const Zub::v1::EventFieldType* EventSourceBase::findField(const char* name) const {
    if (!name) return nullptr;
    for (const ZTEventFieldType& f : fields_)
        if (std::strcmp(f.getName(), name) == 0) return &f;
    return nullptr;
}

const Zub::v1::EventFieldType* EventSourceBase::getFieldByIndex(uint32_t index) const {
    return index < fields_.size() ? &fields_[index] : nullptr;
}

ZTEventClass* EventSourceBase::createEventClass(uint32_t mask) {
    for (ZTEventClass* c : classes_)
        if (c->getFieldMask() == mask) return c;
    classes_.push_back(new ZTEventClass(this, mask));
    return classes_.back();
}

uint32_t EventSourceBase::registerCounter32(uint32_t* cell) {
    counters32_.push_back(cell);
    countersChanged_ = true;
    updateActivity();
    return 0;
}

uint32_t EventSourceBase::registerCounter64(uint64_t* cell) {
    counters64_.push_back(cell);
    countersChanged_ = true;
    updateActivity();
    return 0;
}

namespace {
template <class T>
uint32_t eraseFirst(std::vector<T*>& cells, T* cell) {
    auto it = std::find(cells.begin(), cells.end(), cell);
    if (it == cells.end()) return 3;
    cells.erase(it);
    return 0;
}
}  // namespace

uint32_t EventSourceBase::unregisterCounter32(uint32_t* cell) {
    if (eraseFirst(counters32_, cell)) return 3;
    countersChanged_ = true;
    updateActivity();
    return 0;
}

uint32_t EventSourceBase::unregisterCounter64(uint64_t* cell) {
    if (eraseFirst(counters64_, cell)) return 3;
    countersChanged_ = true;
    updateActivity();
    return 0;
}

void EventSourceBase::detachAll() {
    for (ZTEventClass* c : classes_) c->clearCallbacks();
    for (EventCounter* w : watchers_)
        if (w) w->linked = nullptr;
    watchers_.clear();
    counters32_.clear();
    counters64_.clear();
    pendingWatcherRemovals_ = 0;
}

void EventSourceBase::updateActivityAfterCallbacks() {
    callbacksChanged_ = true;
    updateActivity();
}

void EventSourceBase::updateActivity() {
    const bool was = activity_.get();
    ensureRecord();
    bool active = !counters64_.empty() || !counters32_.empty() || watchers_.size() > pendingWatcherRemovals_;
    for (size_t i = 0; !active && i < classes_.size(); ++i) active = classes_[i]->hasCallbacks();
    activity_.set(active);
    onObserversChanged(countersChanged_, callbacksChanged_);
    countersChanged_ = callbacksChanged_ = false;
    if (active != was) {
        for (uint8_t* cell : flagCells_) *cell = active;
        onActivityChanged(active);
    }
}

void EventSourceBase::setName(const char* name) { name_ = name ? name : ""; }

void EventSourceBase::setDescription(const char* description) { description_ = description ? description : ""; }

uint32_t EventSourceBase::addField(const char* name, const char* description, uint32_t kind, uint16_t size,
                                   uint16_t maxSize) {
    const auto index = static_cast<int32_t>(fields_.size());
    fields_.emplace_back(this, index, name, description, kind, size, maxSize);
    if (!record_.empty()) record_.resize(maxRecordSize() + 8, 0);
    return static_cast<uint32_t>(index);
}

bool EventSourceBase::addEnumElement(uint32_t field, uint32_t value, const char* name) {
    return field < fields_.size() && fields_[field].addEnumElement(value, name);
}

size_t EventSourceBase::maxRecordSize() const {
    size_t size = 2;
    for (const ZTEventFieldType& f : fields_) size += f.getMaxSize() + (f.getSize() == 0 ? 2 : 0);
    return size;
}

void EventSourceBase::ensureRecord() {
    if (record_.empty()) record_.assign(maxRecordSize() + 8, 0);
}

void EventSourceBase::registerActivityFlag(uint8_t* cell) {
    if (!cell) return;
    flagCells_.insert(cell);
    *cell = activity_.get();
}

bool EventSourceBase::isEnabled() {
    if (activity_.get()) return true;
    if (bypassState_ >= 2) setupBypass();
    return bypassState_ == 1;
}

void EventSourceBase::addWatcher(EventCounter* watcher) {
    if (!watcher) return;
    watcher->linked = this;
    watchers_.push_back(watcher);
    nextThreshold_ = counter_.value();
    updateActivity();
}

// ---- record builder -----------------------------------------------------------------------------

void EventSourceBase::incrementCounters() {
    for (uint64_t* c : counters64_) ++*c;
    for (uint32_t* c : counters32_) ++*c;
    if (counter_.enabled) ++counter_.count;
}

void EventSourceBase::beginEvent(ZTEventClass* eventClass) {
    ensureRecord();
    putLittleEndian(record_.data(), eventClass->getId(), 2);
    writePos_ = record_.data() + 2;
    buildMask_ = eventClass->getFieldMask();
    nextField_ = 0;
    pendingLength_ = 0;
    pendingLengthValid_ = false;
}

void EventSourceBase::writeFieldValue(int32_t value) {
    // Sign-extended into wider fields; the other writers zero-extend.
    writeFieldValue(static_cast<uint64_t>(static_cast<int64_t>(value)));
}

void EventSourceBase::writeFieldValue(uint64_t value) {
    if (nextField_ >= fields_.size()) return;
    const ZTEventFieldType& f = fields_[nextField_];
    const bool selected = buildMask_ & (1u << (nextField_ % 32));
    switch (f.getSize()) {
    case 0:
        if (f.getType() == kFieldText) return;
        pendingLength_ = static_cast<int32_t>(value);
        pendingLengthValid_ = true;
        return;
    case 1:
    case 2:
    case 4:
    case 8:
        if (selected) {
            putLittleEndian(writePos_, value, f.getSize());
            writePos_ += f.getSize();
        }
        ++nextField_;
        return;
    case 16:
        // Two values make one field, the first in the low bytes.
        if (pendingLength_ == 0) pendingLength_ = 16;
        if (selected) {
            putLittleEndian(writePos_, value, 8);
            writePos_ += 8;
        }
        pendingLength_ -= 8;
        if (pendingLength_ == 0) ++nextField_;
        return;
    default:
        return;
    }
}

void EventSourceBase::appendFieldValue(const void* pointer) {
    if (nextField_ >= fields_.size()) return;
    const ZTEventFieldType& f = fields_[nextField_];
    const bool selected = buildMask_ & (1u << (nextField_ % 32));
    const uint16_t room = f.getMaxSize();
    if (f.getSize() == 8) {
        if (selected) {
            putLittleEndian(writePos_, reinterpret_cast<uintptr_t>(pointer), 8);
            writePos_ += 8;
        }
        ++nextField_;
        return;
    }
    if (f.getSize() != 0) return;
    if (f.getType() == kFieldText) {
        if (selected) {
            // A field without room records an empty length: nothing may go past the buffer.
            const char* text = pointer ? static_cast<const char*>(pointer) : "";
            const size_t n = room ? std::min<size_t>(std::strlen(text) + 1, room) : 0;
            putLittleEndian(writePos_, n, 2);
            if (n) {
                std::memcpy(writePos_ + 2, text, n - 1);
                writePos_[2 + n - 1] = 0;
            }
            writePos_ += 2 + room;
        }
        ++nextField_;
        return;
    }
    if (pendingLengthValid_ && pendingLength_ >= 0) {
        if (selected) {
            const size_t n = std::min<size_t>(size_t(pendingLength_), room);
            putLittleEndian(writePos_, n, 2);
            if (n) std::memcpy(writePos_ + 2, pointer, n);
            writePos_ += 2 + room;
        }
    }
    pendingLength_ = 0;
    pendingLengthValid_ = false;
    ++nextField_;
}

void EventSourceBase::countEvent() {
    ++watcherDepth_;
    const uint32_t v = counter_.value();
    if (v == nextThreshold_ && !watchers_.empty()) {
        for (EventCounter* w : watchers_)
            if (w && w->enabled && v + w->offset - w->start == 0) w->onCountReached(0);
        uint32_t distance = 0;
        for (EventCounter* w : watchers_) {
            if (!w) continue;
            const uint32_t d = w->start - w->offset - v;
            if (d && (!distance || d < distance)) distance = d;
        }
        nextThreshold_ = v + (distance ? distance : 4294967295u);
    }
    if (watcherDepth_ == 1 && pendingWatcherRemovals_) {
        watchers_.erase(std::remove(watchers_.begin(), watchers_.end(), nullptr), watchers_.end());
        pendingWatcherRemovals_ = 0;
    }
    --watcherDepth_;
}

// ---- text consumers -----------------------------------------------------------------------------

void EventSourceBase::consumerCallback(void* userData, const Zub::v1::EventClass* eventClass,
                                       const uint8_t* record) {
    auto* consumer = static_cast<Consumer*>(userData);
    std::vector<std::string> values;
    for (uint32_t k = 0; k < eventClass->getNumberOfFields(); ++k) {
        const Zub::v1::EventFieldType* f = eventClass->getField(k);
        const uint8_t* at = record + eventClass->getFieldOffset(k);
        if (f->getSize() == 0) {
            const size_t length = at[-2] | (at[-1] << 8);
            if (f->getType() == kFieldText)
                values.emplace_back(reinterpret_cast<const char*>(at), length ? length - 1 : 0);
            else
                values.emplace_back(reinterpret_cast<const char*>(at), length);
            continue;
        }
        uint64_t v = 0;
        for (unsigned i = 0; i < std::min<unsigned>(f->getSize(), 8); ++i) v |= uint64_t(at[i]) << (8 * i);
        values.push_back(std::to_string(v));
    }
    const auto* source = static_cast<const EventSourceBase*>(eventClass->getSource());
    consumer->onEvent(*source, values);
}

void EventSourceBase::addConsumer(Consumer* consumer) {
    const uint32_t n = getNumberOfFields();
    if (!consumerClass_) consumerClass_ = createEventClass(n >= 32 ? ~0u : (1u << n) - 1);
    if (!consumer || consumerClass_->hasCallback(&consumerCallback, consumer)) return;
    consumerClass_->registerCallback(&consumerCallback, consumer);
}

void EventSourceBase::removeConsumer(Consumer* consumer) {
    if (consumerClass_) consumerClass_->unregisterCallback(&consumerCallback, consumer);
}

// ---- bypass -------------------------------------------------------------------------------------

void EventSourceBase::setupBypass() {
    BypassSettings& s = bypassSettings();
    if (bypassState_ == 2) {
        if (s.mode == 0) {
            bool present = false;
            s.mode = envNumber("QZ_TRACE_BYPASS", present) != 0 ? 1 : 2;
        }
        if (s.mode != 1) {
            bypassState_ = 0;
            return;
        }
        if (!s.consumer && s.maker) {
            bool present = false;
            const int64_t format = envNumber("QZ_TRACE_BYPASS_FORMAT", present);
            if (present) s.format = static_cast<int32_t>(format);
            s.consumer = s.maker(s.format);
        }
        if (!s.consumer) {
            bypassState_ = 0;
            return;
        }
        bypass_ = s.consumer;
        bypassHandle_ = nullptr;
        bypassState_ = 3;
    }
    // A source with neither name nor fields waits until it has one.
    if (bypassState_ == 3 && (!name_.empty() || !fields_.empty())) bypass_->registerSource(this);
}

void EventSourceBase::setBypassConsumer(BypassTraceConsumer* consumer, void* handle, bool printing) {
    if (bypassRegistered_ && bypass_ && bypass_ != consumer) bypass_->unregisterSource(this, bypassHandle_);
    bypass_ = consumer;
    bypassHandle_ = handle;
    bypassRegistered_ = consumer != nullptr;
    if (consumer)
        bypassState_ = handle ? (printing ? 1 : 0) : 3;
    else
        bypassState_ = 0;
}

std::string EventSourceBase::getFullName() const {
    std::string full;
    if (owner_) {
        full = owner_->getInstanceName();
        if (full.empty()) {
            const char* type = owner_->getComponentTypeName();
            full = std::string("<UNKNOWN ") + (type ? type : "") + ">";
        }
    } else {
        full = "<UNKNOWN COMPONENT>";
    }
    return full + "." + (name_.empty() ? "<UNNAMED TRACE>" : name_);
}

}  // namespace zt
