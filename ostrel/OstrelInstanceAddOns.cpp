#include "ostrel/OstrelInstanceAddOns.h"

#include "ostrel/OstrelInstance.h"
#include "ostrel/OstrelInstanceMemory.h"

#include <algorithm>

namespace ostrel::r0main {

namespace {

constexpr OstrelU64JsonKey kRscIds = makeU64JsonKey("rscIds");
constexpr OstrelU64JsonKey kGroup = makeU64JsonKey("group");
constexpr OstrelU64JsonKey kData = makeU64JsonKey("data");
constexpr OstrelU64JsonKey kStrings = makeU64JsonKey("strings");
constexpr OstrelU64JsonKey kCheckpointDir = makeU64JsonKey("checkpointDir");

bool isString(const ResourceInfo& info) { return info.type == "string"; }

} // namespace

void answerDelegateResult(OstrelU64JsonRequestReader& request, int32_t code, const char* failure) {
    if (code != E_ok)
        throw OstrelErrorExceptionString(code, failure);
    request.setNullResult();
}

OstrelInstanceResource::OstrelInstanceResource(OstrelInstance* instance) : instance_(instance) {
    OstrelFunctionDecoder& decoder = instance->getDecoder();
    decoder.registerFunction("resource_getList", [this](OstrelU64JsonRequestReader& r) { getList(r); },
                             "Gets the list of resources of an instance.");
    decoder.registerFunction("resource_read", [this](OstrelU64JsonRequestReader& r) { read(r); },
                             "Reads the values of resources.");
    decoder.registerFunction("resource_write", [this](OstrelU64JsonRequestReader& r) { write(r); },
                             "Writes the values of resources.");
}

void OstrelInstanceResource::beginResourceGroup(const std::string& name, const std::string& description,
                                                uint64_t startSubRscId, const std::string& cname) {
    for (Group& group : groups_)
        if (group.name == name) {
            currentGroup_ = &group;
            return;
        }
    groups_.push_back({name, cname.empty() ? makeCName(name) : cname, description, startSubRscId, {}});
    currentGroup_ = &groups_.back();
}

ResourceInfo& OstrelInstanceResource::addResource(const std::string& type, const std::string& name,
                                                  const std::string& description, ResourceReadDelegate read,
                                                  ResourceWriteDelegate write) {
    if (!currentGroup_)
        throw OstrelInternalError("Please call OstrelInstanceResource::beginResourceGroup() before calling "
                                  "addResource(). All resources must be in (at least one) resource group.");
    Entry entry{ResourceInfo{}, std::move(read), std::move(write)};
    ResourceInfo& info = entry.info;
    info.rscId = resources_.size();
    info.name = name;
    info.cname = makeCName(name);
    info.description = description;
    info.type = type;
    if (currentGroup_->nextSubRscId != kNoId)
        info.subRscId = currentGroup_->nextSubRscId++;
    currentGroup_->resources.push_back(info.rscId);
    resources_.push_back(std::move(entry));
    return resources_.back().info;
}

const ResourceInfo* OstrelInstanceResource::findResource(uint64_t rscId) const {
    return rscId < resources_.size() ? &resources_[rscId].info : nullptr;
}

ResourceInfo* OstrelInstanceResource::findResource(uint64_t rscId) {
    return rscId < resources_.size() ? &resources_[rscId].info : nullptr;
}

void OstrelInstanceResource::setReadDelegate(uint64_t rscId, ResourceReadDelegate read) {
    if (rscId < resources_.size())
        resources_[rscId].read = std::move(read);
}

void OstrelInstanceResource::setWriteDelegate(uint64_t rscId, ResourceWriteDelegate write) {
    if (rscId < resources_.size())
        resources_[rscId].write = std::move(write);
}

void OstrelInstanceResource::copyDelegates(uint64_t fromRscId, uint64_t toRscId) {
    if (fromRscId < resources_.size() && toRscId < resources_.size()) {
        resources_[toRscId].read = resources_[fromRscId].read;
        resources_[toRscId].write = resources_[fromRscId].write;
    }
}

OstrelInstanceResource::Entry& OstrelInstanceResource::entry(uint64_t rscId) {
    if (rscId >= resources_.size())
        throw OstrelErrorExceptionString(E_unknown_resource_id, "Unknown resource id " + std::to_string(rscId));
    return resources_[rscId];
}

void OstrelInstanceResource::getList(OstrelU64JsonRequestReader& request) {
    const std::string group = readOptionalArgument<std::string>(request, kGroup, {});
    std::vector<ResourceInfo> infos;
    for (const Entry& e : resources_)
        infos.push_back(e.info);
    if (!group.empty()) {
        infos.clear();
        auto found = std::find_if(groups_.begin(), groups_.end(), [&](const Group& g) { return g.name == group; });
        if (found == groups_.end())
            throw OstrelErrorExceptionString(E_unknown_resource_group, "Unknown resource group '" + group + "'");
        for (uint64_t rscId : found->resources)
            infos.push_back(resources_[rscId].info);
    }
    writeResourceInfoList(request.beginResult(), infos);
}

void OstrelInstanceResource::read(OstrelU64JsonRequestReader& request) {
    const std::vector<uint64_t> rscIds = readArgument<std::vector<uint64_t>>(request, kRscIds);
    std::vector<uint64_t> data;
    std::vector<std::string> strings;
    for (uint64_t rscId : rscIds) {
        Entry& e = entry(rscId);
        ResourceValue value;
        if (int32_t code = e.read(e.info, value))
            throw OstrelErrorExceptionString(code, "Failed to read resource");
        if (isString(e.info))
            strings.push_back(value.text);
        else
            data.insert(data.end(), value.data.begin(), value.data.end());
    }
    OstrelU64JsonWriter& writer = request.beginResult();
    OstrelU64JsonObjectWriter result = writer.openObject();
    result.writeMember(kData, data);
    if (!strings.empty())
        result.member(kStrings, [&](OstrelU64JsonWriter& w) {
            OstrelU64JsonArrayWriter array = w.openArray();
            for (const std::string& text : strings) {
                w.writeString(text);
                array.count();
            }
        });
}

void OstrelInstanceResource::write(OstrelU64JsonRequestReader& request) {
    const std::vector<uint64_t> rscIds = readArgument<std::vector<uint64_t>>(request, kRscIds);
    const std::vector<uint64_t> data = readOptionalArgument<std::vector<uint64_t>>(request, kData, {});
    std::vector<std::string> strings;
    if (request.params().findMember(kStrings)) {
        OstrelU64JsonArrayReader array = request.params().reader().openArray();
        for (uint64_t i = 0; i < array.count(); ++i)
            strings.push_back(array.reader().readString());
    }
    size_t nextWord = 0;
    size_t nextString = 0;
    for (uint64_t rscId : rscIds) {
        Entry& e = entry(rscId);
        ResourceValue value;
        if (isString(e.info)) {
            if (nextString >= strings.size())
                throw OstrelErrorExceptionString(E_data_size_error, "Not enough strings for the resources");
            value.text = strings[nextString++];
        } else {
            const size_t words = (e.info.bitWidth + 63) / 64;
            if (nextWord + words > data.size())
                throw OstrelErrorExceptionString(E_data_size_error, "Not enough data for the resources");
            value.data.assign(data.begin() + static_cast<std::ptrdiff_t>(nextWord),
                              data.begin() + static_cast<std::ptrdiff_t>(nextWord + words));
            nextWord += words;
        }
        if (int32_t code = e.write(e.info, value))
            throw OstrelErrorExceptionString(code, "Failed to write resource");
    }
    request.setNullResult();
}

OstrelInstanceCheckpoint::OstrelInstanceCheckpoint(OstrelInstance* instance) {
    if (instance)
        attachTo(instance);
}

void OstrelInstanceCheckpoint::attachTo(OstrelInstance* instance) {
    if (instance_)
        throw OstrelInternalError("Checkpoint add-on already attached to an Ostrel instance");
    instance_ = instance;
    using Row = DelegateFunction<OstrelInstanceCheckpoint, Delegate>;
    static const Row kRows[] = {
        {"checkpoint_save", "Saves a checkpoint on a specific instance.", &OstrelInstanceCheckpoint::save_,
         "Failed to save checkpoint"},
        {"checkpoint_restore", "Restores a checkpoint on a specific instance.", &OstrelInstanceCheckpoint::restore_,
         "Failed to restore checkpoint"},
    };
    registerDelegateFunctions(instance->getDecoder(), this, kRows,
                              [](OstrelU64JsonRequestReader& request, const Delegate& delegate) {
                                  return delegate(readArgument<std::string>(request, kCheckpointDir));
                              });
}

OstrelInstanceAddOns::OstrelInstanceAddOns(OstrelInstance* instance) : instance_(instance) { createEventAddOn(); }

// Pending register events are dropped unpublished; add-ons go before the resources whose
// functions they may still name.
OstrelInstanceAddOns::~OstrelInstanceAddOns() {
    registerEventMap_.clear();
    pendingReadEvents_.clear();
    pendingUpdateEvents_.clear();
    table_.reset();
    checkpoint_.reset();
    memory_.reset();
    breakpoint_.reset();
    event_.reset();
    resource_.reset();
}

OstrelInstanceEvent& OstrelInstanceAddOns::createEventAddOn() {
    if (!event_) {
        event_ = std::make_unique<OstrelInstanceEvent>(instance_);
        instance_->setEventAddOn(event_.get());
    }
    return *event_;
}

OstrelInstanceCheckpoint& OstrelInstanceAddOns::createCheckpointAddOn() {
    if (!checkpoint_)
        checkpoint_ = std::make_unique<OstrelInstanceCheckpoint>(instance_);
    return *checkpoint_;
}

OstrelInstanceMemory& OstrelInstanceAddOns::createMemoryAddOn() {
    if (!memory_)
        memory_ = std::make_unique<OstrelInstanceMemory>(instance_);
    return *memory_;
}

OstrelInstanceResource& OstrelInstanceAddOns::getResourceAddOn() {
    if (!resource_)
        resource_ = std::make_unique<OstrelInstanceResource>(instance_);
    return *resource_;
}

OstrelInstanceTable& OstrelInstanceAddOns::getTableAddOn() {
    if (!table_)
        table_ = std::make_unique<OstrelInstanceTable>(instance_);
    return *table_;
}

void OstrelInstanceAddOns::beginResourceGroup(const std::string& name, const std::string& description,
                                              uint64_t startSubRscId, const std::string& cname) {
    getResourceAddOn().beginResourceGroup(name, description, startSubRscId, cname);
}

ResourceInfo& OstrelInstanceAddOns::addResource(const std::string& type, const std::string& name,
                                                const std::string& description) {
    return getResourceAddOn().addResource(type, name, description, defaultRead_, defaultWrite_);
}

ResourceInfo& OstrelInstanceAddOns::addParameter(const std::string& name, uint64_t bitWidth,
                                                 const std::string& description) {
    ResourceInfo& info = addResource({}, name, description);
    info.bitWidth = bitWidth;
    info.isParameter = true;
    return info;
}

ResourceInfo& OstrelInstanceAddOns::addStringParameter(const std::string& name, const std::string& description) {
    ResourceInfo& info = addResource("string", name, description);
    info.isParameter = true;
    return info;
}

RegisterBuilder OstrelInstanceAddOns::addRegister(const std::string& name, uint64_t bitWidth,
                                                  const std::string& description, uint64_t addressOffset,
                                                  uint64_t canonicalRn) {
    ResourceInfo& info = addResource({}, name, description);
    info.bitWidth = bitWidth;
    info.isRegister = true;
    if (addressOffset != kNoId) {
        info.registerInfo.addressOffset = addressOffset;
        info.registerInfo.hasAddressOffset = true;
    }
    if (canonicalRn != kNoId) {
        info.registerInfo.canonicalRn = canonicalRn;
        info.registerInfo.hasCanonicalRn = true;
    }
    for (RegisterEventRecord* event : {currentReadEvent_, currentUpdateEvent_})
        if (event)
            event->rscIds.push_back(info.rscId);
    return RegisterBuilder(info, *resource_, *this);
}

RegisterBuilder OstrelInstanceAddOns::addStringRegister(const std::string& name, const std::string& description) {
    ResourceInfo& info = addResource("string", name, description);
    info.isRegister = true;
    for (RegisterEventRecord* event : {currentReadEvent_, currentUpdateEvent_})
        if (event)
            event->rscIds.push_back(info.rscId);
    return RegisterBuilder(info, *resource_, *this);
}

FieldBuilder RegisterBuilder::addField(const std::string& name, uint64_t lsbOffset, uint64_t bitWidth,
                                       const std::string& description) {
    const uint64_t parentRscId = register_->rscId;
    ResourceInfo& field = resources_->addResource({}, name, description, addOns_->defaultResourceReadDelegate(),
                                                  addOns_->defaultResourceWriteDelegate());
    // Look the register up again: the list grew.
    register_ = resources_->findResource(parentRscId);
    field.parentRscId = parentRscId;
    field.rwMode = register_->rwMode;
    resources_->copyDelegates(parentRscId, field.rscId);
    field.bitWidth = bitWidth;
    field.registerInfo.lsbOffset = lsbOffset;
    field.isRegister = true;
    return FieldBuilder(field, *this);
}

// --- Register events ---

namespace {

std::vector<EventFieldInfo> registerEventFields(bool update) {
    std::vector<EventFieldInfo> fields = {
        {"REGISTER", "uint", 8, "The Ostrel rscId of the register accessed.", {}},
        {"DEBUG", "bool", 1,
         update ? "True if the update originated from a debug access." : "True if the read originated from a debug access.",
         {}},
    };
    if (update) {
        fields.push_back({"OLD_VALUE", {}, 0, "The value that would have been read before the access was made.", {}});
        fields.push_back({"NEW_VALUE", {}, 0, "The value that would be read after the access was made.", {}});
    } else {
        fields.push_back({"VALUE", {}, 0, "The value that was read.", {}});
    }
    return fields;
}

} // namespace

std::string mapResourceType(const std::string& resourceType) {
    if (resourceType.empty() || resourceType == "numeric" || resourceType == "noValue")
        return "uint";
    if (resourceType == "numericSigned")
        return "int";
    if (resourceType == "numericFp")
        return "float";
    if (resourceType == "string")
        return "string";
    throw OstrelInternalError("Invalid resource type");
}

uint64_t registerValueFieldSize(uint64_t bitWidth) {
    static const uint64_t kSizes[] = {0, 1, 2, 4, 4, 8, 8, 8, 8};
    const uint64_t bytes = bitWidth / 8;
    return bytes <= 8 ? kSizes[bytes] : 0;
}

void OstrelEventEmitter::addBreakpoint(const OstrelBreakpointRecord& breakpoint) {
    if (breakpoint.rscId == kNoId)
        throw OstrelInternalError("Tried to set a register breakpoint with an invalid rscId");
    if (breakpoint.rwMode != "rw" && breakpoint.rwMode != "r" && breakpoint.rwMode != "w")
        throw OstrelInternalError("Invalid read/write mode for a register breakpoint");
    breakpoints_.push_back(breakpoint);
}

void OstrelEventEmitter::removeBreakpoint(uint64_t bptId) {
    breakpoints_.erase(std::remove_if(breakpoints_.begin(), breakpoints_.end(),
                                      [&](const OstrelBreakpointRecord& b) { return b.bptId == bptId; }),
                       breakpoints_.end());
}

namespace {
constexpr OstrelU64JsonKey kRegisterField = makeU64JsonKey("REGISTER");
constexpr OstrelU64JsonKey kDebugField = makeU64JsonKey("DEBUG");
constexpr OstrelU64JsonKey kValueField = makeU64JsonKey("VALUE");
constexpr OstrelU64JsonKey kOldValueField = makeU64JsonKey("OLD_VALUE");
constexpr OstrelU64JsonKey kNewValueField = makeU64JsonKey("NEW_VALUE");
constexpr uint64_t kSimulationInstId = 1;
} // namespace

OstrelEventStreamSet* OstrelEventEmitter::streams() const {
    if (!instance || evSrcId == kNoId || !instance->getEventAddOn())
        return nullptr;
    OstrelEventStreamSet& set = instance->getEventAddOn()->streamSet(evSrcId);
    return set.empty() ? nullptr : &set;
}

uint64_t OstrelEventEmitter::getSimulationTicks() const {
    SimulationTimeObject time;
    time.ticks = kNoId;
    try {
        if (instance->nonThrowingCaller().simulationTime_get(kSimulationInstId, time) != E_ok)
            return kNoId;
    } catch (const OstrelErrorException&) {
        return kNoId;
    }
    return time.ticks;
}

void OstrelEventEmitter::reportRead(uint64_t rscId, uint64_t value, bool debug) {
    if (OstrelEventStreamSet* set = streams()) {
        set->beginEvent(getSimulationTicks(), kNoId);
        set->writeField(kRegisterField, rscId);
        set->writeField(kDebugField, debug);
        set->writeField(kValueField, value);
        set->endEvent();
    }
    if (!breakpoints_.empty())
        checkRegisterBreakpoints(rscId, false, value);
}

void OstrelEventEmitter::reportUpdate(uint64_t rscId, uint64_t oldValue, uint64_t newValue, bool debug) {
    if (OstrelEventStreamSet* set = streams()) {
        set->beginEvent(getSimulationTicks(), kNoId);
        set->writeField(kRegisterField, rscId);
        set->writeField(kDebugField, debug);
        set->writeField(kOldValueField, oldValue);
        set->writeField(kNewValueField, newValue);
        set->endEvent();
    }
    if (!breakpoints_.empty())
        checkRegisterBreakpoints(rscId, true, newValue);
}

void OstrelEventEmitter::checkRegisterBreakpoints(uint64_t rscId, bool write, uint64_t value) {
    if (!breakpointAddOn)
        return;
    const char* direction = write ? "w" : "r";
    // A failing action deletes its breakpoint from this list meanwhile: walk a copy.
    const std::vector<OstrelBreakpointRecord> walk = breakpoints_;
    for (const OstrelBreakpointRecord& b : walk) {
        if (b.rscId != rscId || (b.rwMode != "rw" && b.rwMode != direction))
            continue;
        breakpointAddOn->reportRegisterBreakpointHit(b.bptId, kNoId, kNoId, kNoId, direction, {value});
        // The access that hit must complete whatever the stop answers.
        try {
            breakpointAddOn->handleBreakpointHit(b);
        } catch (const std::exception& error) {
            instance->getLogger().error("Stopping the simulation at register breakpoint %llu failed: %s\n",
                                        static_cast<unsigned long long>(b.bptId), error.what());
        }
    }
}

RegisterEventRecord& OstrelInstanceAddOns::registerReadEvent(const std::string& name, OstrelEventEmitter* emitter) {
    return registerEvent(pendingReadEvents_, currentReadEvent_, name, emitter, false);
}

RegisterEventRecord& OstrelInstanceAddOns::registerUpdateEvent(const std::string& name, OstrelEventEmitter* emitter) {
    return registerEvent(pendingUpdateEvents_, currentUpdateEvent_, name, emitter, true);
}

RegisterEventRecord& OstrelInstanceAddOns::registerEvent(std::vector<std::unique_ptr<RegisterEventRecord>>& pending,
                                                         RegisterEventRecord*& current, const std::string& name,
                                                         OstrelEventEmitter* emitter, bool update) {
    RegisterEventRecord* record = nullptr;
    for (auto& candidate : pending)
        if (candidate->name == name) {
            record = candidate.get();
            break;
        }
    if (!record) {
        pending.push_back(std::make_unique<RegisterEventRecord>());
        record = pending.back().get();
        record->name = name;
        record->fields = registerEventFields(update);
    }
    record->emitter = emitter;
    if (emitter)
        emitter->instance = instance_;
    if (!breakpoint_) {
        breakpoint_ = std::make_unique<OstrelInstanceBreakpoint>(instance_);
        breakpoint_->addBreakpointHitEventSource(createEventAddOn());
        breakpoint_->setBreakpointSetDelegate([this](OstrelBreakpointRecord& b) { return setRegisterBreakpoint(b); });
        breakpoint_->setBreakpointDeleteDelegate(
            [this](OstrelBreakpointRecord& b) { return deleteRegisterBreakpoint(b); });
    }
    if (emitter)
        emitter->breakpointAddOn = breakpoint_.get();
    current = record;
    return *record;
}

void OstrelInstanceAddOns::finalizeReadEvents() { finalizeEvents(pendingReadEvents_, currentReadEvent_, false); }

void OstrelInstanceAddOns::finalizeUpdateEvents() { finalizeEvents(pendingUpdateEvents_, currentUpdateEvent_, true); }

void OstrelInstanceAddOns::finalizeEvents(std::vector<std::unique_ptr<RegisterEventRecord>>& pending,
                                          RegisterEventRecord*& current, bool update) {
    for (auto& record : pending)
        finalizeEvent(record.get(), update);
    pending.clear();
    current = nullptr;
}

void OstrelInstanceAddOns::finalizeEvent(RegisterEventRecord* record, bool update) {
    if (!record)
        throw OstrelInternalError("No register event to finalize.");
    if (record->rscIds.empty())
        return;
    RegisterEventRecord event = *record;
    EventFieldInfo& registerField = event.fields[0];
    // Update events carry two value fields that always agree.
    EventFieldInfo& value = event.fields[2];
    EventFieldInfo* second = update ? &event.fields[3] : nullptr;
    OstrelInstanceResource& resources = getResourceAddOn();
    for (uint64_t rscId : event.rscIds) {
        const ResourceInfo* reg = resources.findResource(rscId);
        if (!reg)
            throw OstrelInternalError("Register event is associated with invalid resource");
        registerField.enums.push_back({OstrelValue::numberU64(rscId), reg->name, reg->description});
        std::string type = mapResourceType(reg->type);
        uint64_t size = registerValueFieldSize(reg->bitWidth);
        if (reg->bitWidth >= 72) {
            type = "uint[]";
            size = 0;
            for (EventFieldInfo* field : {&value, second})
                if (field) {
                    field->type.clear();
                    field->size = 0;
                }
        }
        if (value.type.empty()) {
            for (EventFieldInfo* field : {&value, second})
                if (field)
                    field->type = type;
        } else if (value.type != type && !(value.type == "uint[]" && (type == "uint" || type == "int"))) {
            throw OstrelInternalError("Register event has mismatched resource types");
        }
        if (value.size < size && value.type != "uint[]")
            for (EventFieldInfo* field : {&value, second})
                if (field)
                    field->size = size;
        if (event.emitter) {
            Emitters& emitters = registerEventMap_[rscId];
            (update ? emitters.update : emitters.read) = event.emitter;
        }
    }
    event.evSrcId = createEventAddOn().addEventSource(event.name, {});
    if (event.emitter)
        event.emitter->evSrcId = event.evSrcId;
    publishedEvents_.push_back(std::move(event));
}

int32_t OstrelInstanceAddOns::setRegisterBreakpoint(OstrelBreakpointRecord& breakpoint) {
    auto found = breakpoint.type == "register" ? registerEventMap_.find(breakpoint.rscId) : registerEventMap_.end();
    if (found == registerEventMap_.end())
        return fallbackSet_ ? fallbackSet_(breakpoint) : int32_t(E_not_implemented);
    bool wantRead = false;
    bool wantUpdate = false;
    if (breakpoint.rwMode.empty() || breakpoint.rwMode == "rw")
        wantRead = wantUpdate = true;
    else if (breakpoint.rwMode == "r")
        wantRead = true;
    else if (breakpoint.rwMode == "w")
        wantUpdate = true;
    else
        return E_invalid_rwMode;
    const bool read = wantRead && found->second.read;
    const bool update = wantUpdate && found->second.update;
    if (read) {
        breakpoint.rwMode = update ? "rw" : "r";
        found->second.read->addBreakpoint(breakpoint);
        if (update)
            found->second.update->addBreakpoint(breakpoint);
    } else if (update) {
        breakpoint.rwMode = "w";
        found->second.update->addBreakpoint(breakpoint);
    } else {
        return E_error_setting_breakpoint;
    }
    return E_ok;
}

int32_t OstrelInstanceAddOns::deleteRegisterBreakpoint(OstrelBreakpointRecord& breakpoint) {
    auto found = breakpoint.type == "register" ? registerEventMap_.find(breakpoint.rscId) : registerEventMap_.end();
    if (found == registerEventMap_.end())
        return fallbackDelete_ ? fallbackDelete_(breakpoint) : int32_t(E_not_implemented);
    bool read = false;
    bool update = false;
    if (breakpoint.rwMode.empty() || breakpoint.rwMode == "rw")
        read = update = true;
    else if (breakpoint.rwMode == "r")
        read = true;
    else if (breakpoint.rwMode == "w")
        update = true;
    else
        return E_invalid_rwMode;
    if (read && found->second.read)
        found->second.read->removeBreakpoint(breakpoint.bptId);
    if (update && found->second.update)
        found->second.update->removeBreakpoint(breakpoint.bptId);
    return E_ok;
}

} // namespace ostrel::r0main
