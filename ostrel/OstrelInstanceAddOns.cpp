#include "ostrel/OstrelInstanceAddOns.h"

#include "ostrel/OstrelInstance.h"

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

// Add-ons go before the resources whose functions they may still name.
OstrelInstanceAddOns::~OstrelInstanceAddOns() {
    checkpoint_.reset();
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

OstrelInstanceResource& OstrelInstanceAddOns::getResourceAddOn() {
    if (!resource_)
        resource_ = std::make_unique<OstrelInstanceResource>(instance_);
    return *resource_;
}

void OstrelInstanceAddOns::beginResourceGroup(const std::string& name, const std::string& description,
                                              uint64_t startSubRscId, const std::string& cname) {
    getResourceAddOn().beginResourceGroup(name, description, startSubRscId, cname);
}

ResourceInfo& OstrelInstanceAddOns::addStringRegister(const std::string& name, const std::string& description) {
    ResourceInfo& info = getResourceAddOn().addResource("string", name, description, defaultRead_, defaultWrite_);
    info.isRegister = true;
    return info;
}

} // namespace ostrel::r0main
