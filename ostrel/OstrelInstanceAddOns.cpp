#include "ostrel/OstrelInstanceAddOns.h"

#include "ostrel/OstrelFunctionRows.h"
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
constexpr OstrelU64JsonKey kRscId = makeU64JsonKey("rscId");
constexpr OstrelU64JsonKey kName = makeU64JsonKey("name");
constexpr OstrelU64JsonKey kCName = makeU64JsonKey("cname");
constexpr OstrelU64JsonKey kDescription = makeU64JsonKey("description");
constexpr OstrelU64JsonKey kResourceList = makeU64JsonKey("resourceList");
constexpr OstrelU64JsonKey kUndefinedBits = makeU64JsonKey("undefinedBits");
constexpr OstrelU64JsonKey kError = makeU64JsonKey("error");

bool isString(const ResourceInfo& info) { return info.type == "string"; }

} // namespace

void answerDelegateResult(OstrelU64JsonRequestReader& request, int32_t code, const char* failure) {
    if (code != E_ok)
        throw OstrelErrorExceptionString(code, failure);
    request.setNullResult();
}

OstrelInstanceResource::OstrelInstanceResource(OstrelInstance* instance) : instance_(instance) {
    using Row = AddOnFunctionRow<OstrelInstanceResource>;
    static const FunctionArgumentRow kTargetInstId{"instId", "NumberU64", false,
                                                   "Opaque number uniquely identifying the target instance."};
    static const Row kRows[] = {
        {"resource_getList",
         &OstrelInstanceResource::getList,
         "Retrieves the static aspects of a resource. Debuggers usually call this function only once, after "
         "connecting to the target. If neither 'group' nor 'rscId' arguments are specified, all resources are "
         "returned.",
         {{"group", "String", true,
           "Return information just for resources that are part of this resource group. If no such group is known, "
           "E_unknown_resource_group is returned. If a valid rscId is also specified, in addition to a group, only a "
           "single matching resource or an empty array (and no error) is returned."},
          kTargetInstId,
          {"rscId", "NumberU64", true,
           "Return information just for the resource with 'rscId'. The return value is an array with a single "
           "element. If 'rscId' is not known, E_unknown_resource_id is returned. If 'group' is also specified, the "
           "resource is just searched for in the group. If a valid 'rscId' is not part of the specified group, an "
           "empty array and no error is returned."}},
         {"E_unknown_instance_id", "E_unknown_resource_id", "E_unknown_resource_group"},
         "ResourceInfo[]",
         "Zero or more ResourceInfo Objects."},
        {"resource_getListOfResourceGroups",
         &OstrelInstanceResource::getListOfResourceGroups,
         "Gets the meta information of all resource groups. Each resource group has a name, a description, and a "
         "list of ids of the resources in the group.",
         {kTargetInstId},
         {"E_unknown_instance_id"},
         "ResourceGroupInfo[]",
         "Zero or more ResourceGroupInfo Objects."},
        {"resource_getResourceInfo",
         &OstrelInstanceResource::getResourceInfo,
         "Get the ResourceInfo object from a specific resource that belongs to a specific group.",
         {kTargetInstId,
          {"name", "String", false, "Name of the resource."},
          {"group", "String", false, "Group which the resource belongs to."}},
         {"E_unknown_resource_group", "E_unknown_resource_name"},
         "ResourceInfo",
         "Object that contains the resource information for the specified instId, name and group name."},
        {"resource_read",
         &OstrelInstanceResource::read,
         "Reads the values of a set of resources. The semantics are 'peek' rather than architectural read.",
         {kTargetInstId,
          {"rscIds", "NumberU64[]", false,
           "List of opaque resource ids uniquely identifying the resources within the target instance to be read. "
           "An empty array is valid and results in an empty result array. An rscId can occur multiple times, in "
           "which case the same resource is read multiple times."}},
         {"E_unknown_instance_id", "E_unknown_resource_id"},
         "ResourceReadResult",
         "Resource data, undefined bits, and errors."},
        {"resource_write",
         &OstrelInstanceResource::write,
         "Writes values to a set of resources. The semantics are 'poke' rather than architectural write.",
         {{"data", "NumberU64[]", false,
           "List of numeric resource values to be written, in the order they are specified in the \"rscIds\" "
           "argument. See ResourceReadResult.data for the encoding. If this array does not match the number of "
           "resources being written, E_data_size_error is returned."},
          kTargetInstId,
          {"rscIds", "NumberU64[]", false,
           "List of opaque resource ids uniquely identifying the resources within the target instance to be "
           "written. An empty array is valid. The same rscId can occur more than once, in which case the same "
           "resource is written multiple times."},
          {"strings", "String[]", true,
           "List of string resource values. Missing if no string resources are written. See "
           "ResourceReadResult.strings for the encoding. If this array does not match the number of resources being "
           "written, E_data_size_error is returned."}},
         {"E_unknown_instance_id", "E_unknown_resource_id", "E_data_size_error"},
         "ResourceWriteResult",
         "Write errors."},
    };
    registerFunctionRows(instance->getDecoder(), this, kRows, "OstrelInstanceResource");
}

void OstrelInstanceResource::beginResourceGroup(const std::string& name, const std::string& description,
                                                uint64_t startSubRscId, const std::string& cname) {
    auto found = groupIndex_.find(name);
    if (found != groupIndex_.end()) {
        currentGroup_ = &groups_[found->second];
    } else {
        groups_.push_back({name, cname.empty() ? makeCName(name) : cname, description, {}});
        groupIndex_[name] = groups_.size() - 1;
        currentGroup_ = &groups_.back();
    }
    nextSubRscId_ = startSubRscId;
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
    info.subRscId = nextSubRscId_;
    if (nextSubRscId_ != kNoId)
        ++nextSubRscId_;
    currentGroup_->resourceList.push_back(info.rscId);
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
        throw OstrelErrorExceptionString(E_unknown_resource_id, "Unknown resource id.");
    return resources_[rscId];
}

void OstrelInstanceResource::getList(OstrelU64JsonRequestReader& request) {
    uint64_t rscId = kNoId;
    const bool oneId = readOptionalArgument(request, kRscId, rscId);
    std::string group;
    const bool inGroup = readOptionalArgument(request, kGroup, group);
    if (oneId && rscId >= resources_.size())
        throw OstrelErrorExceptionString(E_unknown_resource_id, "Unknown resource id.");
    std::vector<ResourceInfo> infos;
    if (inGroup) {
        auto found = groupIndex_.find(group);
        if (found == groupIndex_.end())
            throw OstrelErrorExceptionString(E_unknown_resource_group, "Unknown resource group.");
        for (uint64_t id : groups_[found->second].resourceList)
            if (!oneId || id == rscId)
                infos.push_back(resources_[id].info);
    } else {
        for (const Entry& e : resources_)
            if (!oneId || e.info.rscId == rscId)
                infos.push_back(e.info);
    }
    writeResourceInfoList(request.beginResult(), infos);
}

void OstrelInstanceResource::getListOfResourceGroups(OstrelU64JsonRequestReader& request) {
    OstrelU64JsonArrayWriter array = request.beginResult().openArray();
    for (const ResourceGroupInfo& group : groups_) {
        OstrelU64JsonObjectWriter object = array.writer().openObject();
        object.writeMember(kName, group.name);
        object.writeMember(kCName, group.cname);
        if (!group.description.empty())
            object.writeMember(kDescription, group.description);
        object.writeMember(kResourceList, group.resourceList);
        array.count();
    }
}

void OstrelInstanceResource::getResourceInfo(OstrelU64JsonRequestReader& request) {
    const std::string name = readArgument<std::string>(request, kName);
    const std::string group = readArgument<std::string>(request, kGroup);
    auto found = groupIndex_.find(group);
    if (found == groupIndex_.end())
        throw OstrelErrorExceptionString(E_unknown_resource_group, "Unknown resource group.");
    const ResourceInfo* match = nullptr;
    for (uint64_t id : groups_[found->second].resourceList)
        if (resources_[id].info.name == name)
            match = &resources_[id].info;
    if (!match)
        throw OstrelErrorExceptionString(E_unknown_resource_name, "Unknown resource name.");
    writeResourceInfo(request.beginResult(), *match);
}

void OstrelInstanceResource::read(OstrelU64JsonRequestReader& request) {
    const std::vector<uint64_t> rscIds = readArgument<std::vector<uint64_t>>(request, kRscIds);
    ResourceReadResult result;
    for (uint64_t rscId : rscIds) {
        Entry& e = entry(rscId);
        if (isString(e.info)) {
            ResourceValue value;
            const int32_t code = e.read(e.info, value);
            if (code != E_ok)
                result.error.insert(result.error.end(), {rscId, static_cast<uint64_t>(static_cast<int64_t>(code))});
            result.strings.push_back(code == E_ok ? value.text : std::string());
            continue;
        }
        if (e.info.bitWidth > kMaxResourceBits) {
            result.error.insert(result.error.end(), {rscId, uint64_t(E_data_size_error)});
            continue;
        }
        const size_t words = static_cast<size_t>(resourceWords(e.info.bitWidth));
        const size_t before = result.data.size();
        ResourceValue value;
        const int32_t code = e.read(e.info, value);
        if (code != E_ok) {
            result.error.insert(result.error.end(), {rscId, static_cast<uint64_t>(static_cast<int64_t>(code))});
            value = ResourceValue{};
        }
        value.data.resize(words, 0);
        result.data.insert(result.data.end(), value.data.begin(), value.data.end());
        // Once any resource reports undefined bits, the mask runs parallel to data.
        if (!result.undefinedBits.empty() || !value.undefinedBits.empty()) {
            result.undefinedBits.resize(before, 0);
            value.undefinedBits.resize(words, 0);
            result.undefinedBits.insert(result.undefinedBits.end(), value.undefinedBits.begin(),
                                        value.undefinedBits.end());
        }
    }
    OstrelU64JsonObjectWriter object = request.beginResult().openObject();
    object.writeMember(kData, result.data);
    if (!result.strings.empty())
        object.member(kStrings, [&](OstrelU64JsonWriter& w) { records::writeValue(w, result.strings); });
    if (!result.undefinedBits.empty())
        object.writeMember(kUndefinedBits, result.undefinedBits);
    if (!result.error.empty())
        object.writeMember(kError, result.error);
}

void OstrelInstanceResource::write(OstrelU64JsonRequestReader& request) {
    const std::vector<uint64_t> rscIds = readArgument<std::vector<uint64_t>>(request, kRscIds);
    // Callers that write strings only leave data out: an empty list.
    const std::vector<uint64_t> data = readOptionalArgument<std::vector<uint64_t>>(request, kData, {});
    std::vector<std::string> strings;
    if (request.params().findMember(kStrings)) {
        OstrelU64JsonArrayReader array = request.params().reader().openArray();
        for (uint64_t i = 0; i < array.count(); ++i)
            strings.push_back(array.reader().readString());
    }
    size_t nextWord = 0;
    size_t nextString = 0;
    std::vector<uint64_t> errors;
    for (uint64_t rscId : rscIds) {
        Entry& e = entry(rscId);
        ResourceValue value;
        size_t words = 0;
        if (isString(e.info)) {
            if (nextString >= strings.size())
                throw OstrelErrorExceptionString(E_data_size_error, "Not enough strings for specified resources.");
            value.text = strings[nextString];
        } else if (e.info.type != "noValue") {
            if (e.info.bitWidth > kMaxResourceBits) {
                errors.insert(errors.end(), {rscId, uint64_t(E_data_size_error)});
                continue;
            }
            words = static_cast<size_t>(resourceWords(e.info.bitWidth));
            if (words > data.size() - nextWord)
                throw OstrelErrorExceptionString(E_data_size_error, "Not enough data for specified resources.");
            value.data.assign(data.begin() + static_cast<std::ptrdiff_t>(nextWord),
                              data.begin() + static_cast<std::ptrdiff_t>(nextWord + words));
        } else {
            words = static_cast<size_t>(resourceWords(std::min(e.info.bitWidth, kMaxResourceBits)));
        }
        if (const int32_t code = e.write(e.info, value))
            errors.insert(errors.end(), {rscId, static_cast<uint64_t>(static_cast<int64_t>(code))});
        if (isString(e.info))
            ++nextString;
        else
            nextWord = std::min(data.size(), nextWord + words);
    }
    OstrelU64JsonObjectWriter object = request.beginResult().openObject();
    if (!errors.empty())
        object.writeMember(kError, errors);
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

void OstrelEventEmitter::addRegisterBreakpoint(const OstrelBreakpointRecord& breakpoint) {
    if (breakpoint.rscId == kNoId)
        throw OstrelInternalError("Tried to set a register breakpoint with an invalid rscId");
    if (breakpoint.rwMode != "rw" && breakpoint.rwMode != "r" && breakpoint.rwMode != "w")
        throw OstrelInternalError("Invalid read/write mode for a register breakpoint");
    breakpoints_.push_back(breakpoint);
    watched_ |= uint64_t(1) << (breakpoint.rscId & 63);
}

void OstrelEventEmitter::removeRegisterBreakpoint(uint64_t bptId) {
    breakpoints_.erase(std::remove_if(breakpoints_.begin(), breakpoints_.end(),
                                      [&](const OstrelBreakpointRecord& b) { return b.bptId == bptId; }),
                       breakpoints_.end());
    watched_ = 0;
    for (const OstrelBreakpointRecord& b : breakpoints_)
        watched_ |= uint64_t(1) << (b.rscId & 63);
}

namespace {
constexpr OstrelU64JsonKey kRegisterField = makeU64JsonKey("REGISTER");
constexpr OstrelU64JsonKey kDebugField = makeU64JsonKey("DEBUG");
constexpr OstrelU64JsonKey kValueField = makeU64JsonKey("VALUE");
constexpr OstrelU64JsonKey kOldValueField = makeU64JsonKey("OLD_VALUE");
constexpr OstrelU64JsonKey kNewValueField = makeU64JsonKey("NEW_VALUE");
// Field positions of the register events, as registerEventFields lists them.
constexpr size_t kRegisterIndex = 0;
constexpr size_t kDebugIndex = 1;
constexpr size_t kValueIndex = 2;
constexpr size_t kNewValueIndex = 3;
constexpr uint64_t kSimulationInstId = 1;
} // namespace

int32_t OstrelEventEmitter::createStream(EventStream*& stream, const EventSourceInfo& source,
                                         const std::vector<std::string>& requested) {
    if (fieldUsage_.empty())
        for (const EventSourceFieldInfo& field : source.fields)
            fieldUsage_.push_back({field.name, 0});
    stream = new EventEmitterEventStream(this, requested);
    return E_ok;
}

void OstrelEventEmitter::bindTo(OstrelInstanceEvent& events, uint64_t sourceId) {
    evSrcId = sourceId;
    const std::string name = events.sources().at(sourceId).info.name;
    events.enhanceEventSource(name).createDelegate =
        [this](EventStream*& stream, const EventSourceInfo& source, const std::vector<std::string>& requested) {
            return createStream(stream, source, requested);
        };
}

int32_t OstrelEventEmitter::want(const std::vector<std::string>& requested, int step) {
    std::vector<size_t> indices;
    if (requested.empty())
        for (size_t i = 0; i < fieldUsage_.size(); ++i)
            indices.push_back(i);
    // Every name is looked up before anything is counted, so a refused list takes nothing.
    for (const std::string& name : requested) {
        auto found = std::find_if(fieldUsage_.begin(), fieldUsage_.end(),
                                  [&](const FieldUsage& usage) { return usage.name == name; });
        if (found == fieldUsage_.end())
            return E_unknown_event_field;
        indices.push_back(static_cast<size_t>(found - fieldUsage_.begin()));
    }
    for (size_t i : indices)
        fieldUsage_[i].count += step;
    return E_ok;
}

bool OstrelEventEmitter::isFieldUsed(const std::string& name) const {
    for (const FieldUsage& usage : fieldUsage_)
        if (usage.name == name)
            return usage.count > 0;
    return false;
}

int32_t EventEmitterEventStream::enable() {
    if (enabled_)
        return E_ok;
    if (int32_t code = emitter_->want(requested_, +1))
        return code;
    const int32_t code = OstrelEventStream::enable();
    if (code != E_ok)
        emitter_->want(requested_, -1);
    return code;
}

int32_t EventEmitterEventStream::disable() {
    if (!enabled_)
        return E_ok;
    const int32_t code = OstrelEventStream::disable();
    if (code == E_ok)
        emitter_->want(requested_, -1);
    return code;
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
    if (!streams_.empty()) {
        streams_.beginEvent(getSimulationTicks(), kNoId);
        if (isFieldWanted(kRegisterIndex))
            streams_.writeField(kRegisterField, rscId);
        if (isFieldWanted(kDebugIndex))
            streams_.writeField(kDebugField, debug);
        if (isFieldWanted(kValueIndex))
            streams_.writeField(kValueField, value);
        streams_.endEvent();
    }
    if (mayHit(rscId))
        checkRegisterBreakpoints(rscId, false, value);
}

void OstrelEventEmitter::reportUpdate(uint64_t rscId, uint64_t oldValue, uint64_t newValue, bool debug) {
    if (!streams_.empty()) {
        streams_.beginEvent(getSimulationTicks(), kNoId);
        if (isFieldWanted(kRegisterIndex))
            streams_.writeField(kRegisterField, rscId);
        if (isFieldWanted(kDebugIndex))
            streams_.writeField(kDebugField, debug);
        if (isFieldWanted(kValueIndex))
            streams_.writeField(kOldValueField, oldValue);
        if (isFieldWanted(kNewValueIndex))
            streams_.writeField(kNewValueField, newValue);
        streams_.endEvent();
    }
    if (mayHit(rscId))
        checkRegisterBreakpoints(rscId, true, newValue);
}

void OstrelEventEmitter::checkRegisterBreakpoints(uint64_t rscId, bool write, uint64_t value) {
    if (!breakpointAddOn)
        return;
    const char* direction = write ? "w" : "r";
    const auto matches = [&](const OstrelBreakpointRecord& b) {
        return b.rscId == rscId && (b.rwMode == "rw" || b.rwMode == direction);
    };
    if (std::none_of(breakpoints_.begin(), breakpoints_.end(), matches))
        return;
    // A failing action deletes its breakpoint from this list meanwhile: walk a copy.
    const std::vector<OstrelBreakpointRecord> walk = breakpoints_;
    for (const OstrelBreakpointRecord& b : walk) {
        if (!matches(b))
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
    // Worked on a copy: a refused register leaves the pending record as it was.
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
    EventSourceEntry entry;
    entry.info.name = event.name;
    entry.info.fields = event.fields;
    if (OstrelEventEmitter* emitter = event.emitter)
        entry.createDelegate = [emitter](EventStream*& stream, const EventSourceInfo& source,
                                         const std::vector<std::string>& requested) {
            return emitter->createStream(stream, source, requested);
        };
    const uint64_t evSrcId = createEventAddOn().addEventSource(entry);
    if (event.emitter)
        event.emitter->evSrcId = evSrcId;
}

namespace {

// The access directions an rwMode names: empty or "rw" both, "r" reads, "w" updates.
bool directions(const std::string& rwMode, bool& read, bool& update) {
    read = rwMode.empty() || rwMode == "rw" || rwMode == "r";
    update = rwMode.empty() || rwMode == "rw" || rwMode == "w";
    return read || update;
}

} // namespace

int32_t OstrelInstanceAddOns::setRegisterBreakpoint(OstrelBreakpointRecord& breakpoint) {
    auto found = breakpoint.type == "register" ? registerEventMap_.find(breakpoint.rscId) : registerEventMap_.end();
    if (found == registerEventMap_.end())
        return fallbackSet_ ? fallbackSet_(breakpoint) : int32_t(E_not_implemented);
    bool wantRead = false;
    bool wantUpdate = false;
    if (!directions(breakpoint.rwMode, wantRead, wantUpdate))
        return E_invalid_rwMode;
    const bool read = wantRead && found->second.read;
    const bool update = wantUpdate && found->second.update;
    if (read) {
        breakpoint.rwMode = update ? "rw" : "r";
        found->second.read->addRegisterBreakpoint(breakpoint);
        if (update)
            found->second.update->addRegisterBreakpoint(breakpoint);
    } else if (update) {
        breakpoint.rwMode = "w";
        found->second.update->addRegisterBreakpoint(breakpoint);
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
    if (!directions(breakpoint.rwMode, read, update))
        return E_invalid_rwMode;
    if (read && found->second.read)
        found->second.read->removeRegisterBreakpoint(breakpoint.bptId);
    if (update && found->second.update)
        found->second.update->removeRegisterBreakpoint(breakpoint.bptId);
    return E_ok;
}

} // namespace ostrel::r0main
