#include "ostrel/adapter/OstrelClientCalls.h"

#include <typeinfo>
#include <unistd.h>

namespace ostrel::r0main {

namespace {

constexpr OstrelU64JsonKey kInstName = makeU64JsonKey("instName");
constexpr OstrelU64JsonKey kRscId = makeU64JsonKey("rscId");
constexpr OstrelU64JsonKey kRscIds = makeU64JsonKey("rscIds");
constexpr OstrelU64JsonKey kGroup = makeU64JsonKey("group");
constexpr OstrelU64JsonKey kName = makeU64JsonKey("name");
constexpr OstrelU64JsonKey kType = makeU64JsonKey("type");
constexpr OstrelU64JsonKey kBitWidth = makeU64JsonKey("bitWidth");
constexpr OstrelU64JsonKey kTags = makeU64JsonKey("tags");
constexpr OstrelU64JsonKey kData = makeU64JsonKey("data");
constexpr OstrelU64JsonKey kStrings = makeU64JsonKey("strings");
constexpr OstrelU64JsonKey kUndefinedBits = makeU64JsonKey("undefinedBits");
constexpr OstrelU64JsonKey kError = makeU64JsonKey("error");

template <class WriteArgs, class ReadResult>
int32_t invoke(OstrelFunctionCaller& caller, const std::string& method, uint64_t target, WriteArgs writeArgs,
               ReadResult readResult) {
    OstrelPendingRequest request(method, target);
    writeArgs(request.params());
    if (const int32_t code = caller.call(request); code != E_ok)
        return code;
    OstrelU64JsonReader result = request.getResult();
    readResult(result);
    return E_ok;
}

std::vector<std::string> readStrings(OstrelU64JsonReader& reader) {
    std::vector<std::string> strings;
    OstrelU64JsonArrayReader array = reader.openArray();
    for (uint64_t i = 0; i < array.count(); ++i)
        strings.push_back(reader.readString());
    return strings;
}

} // namespace

int32_t instanceRegistry_getInstanceInfoByName(OstrelFunctionCaller& caller, const std::string& instName,
                                               InstanceInfo& result) {
    return invoke(
        caller, "instanceRegistry_getInstanceInfoByName", 0,
        [&](OstrelU64JsonObjectWriter& params) { params.writeMember(kInstName, instName); },
        [&](OstrelU64JsonReader& reader) { readRecord(reader, result); });
}

int32_t instance_getCppInterface(OstrelFunctionCaller& caller, uint64_t instId, const std::string& name,
                                 CppInterfacePointer& result) {
    return invoke(
        caller, "instance_getCppInterface" + name, instId, [](OstrelU64JsonObjectWriter&) {},
        [&](OstrelU64JsonReader& reader) { readRecord(reader, result); });
}

int32_t getOstrelInstancePointer(OstrelFunctionCaller& caller, uint64_t instId, OstrelInstance*& result) {
    result = nullptr;
    CppInterfacePointer pointer;
    if (const int32_t code = instance_getCppInterface(caller, instId, "OstrelInstance", pointer); code != E_ok)
        return code;
    const std::type_info& type = typeid(OstrelInstance);
    if (pointer.typeidName != type.name() || pointer.typeidHashCode != type.hash_code() ||
        pointer.size != sizeof(OstrelInstance) || pointer.pid != static_cast<uint64_t>(::getpid()))
        return E_not_compatible;
    result = reinterpret_cast<OstrelInstance*>(pointer.pointer);
    return E_ok;
}

int32_t resource_getList(OstrelFunctionCaller& caller, uint64_t instId, std::vector<ResourceInfo>& result,
                         uint64_t rscId, const std::string& group) {
    return invoke(
        caller, "resource_getList", instId,
        [&](OstrelU64JsonObjectWriter& params) {
            if (rscId != kNoId)
                params.writeMember(kRscId, rscId);
            if (!group.empty())
                params.writeMember(kGroup, group);
        },
        [&](OstrelU64JsonReader& reader) {
            result.clear();
            OstrelU64JsonArrayReader array = reader.openArray();
            for (uint64_t i = 0; i < array.count(); ++i) {
                OstrelU64JsonObjectReader object = reader.openObject();
                ResourceInfo info;
                object.readOptionalMember(kRscId, info.rscId, kNoId);
                object.readOptionalMember(kName, info.name, std::string());
                object.readOptionalMember(kType, info.type, std::string());
                object.readOptionalMember(kBitWidth, info.bitWidth, uint64_t(0));
                if (object.findMember(kTags))
                    reader.read(info.tags);
                result.push_back(std::move(info));
            }
        });
}

int32_t resource_getListOfResourceGroups(OstrelFunctionCaller& caller, uint64_t instId, std::vector<std::string>& names) {
    return invoke(
        caller, "resource_getListOfResourceGroups", instId, [](OstrelU64JsonObjectWriter&) {},
        [&](OstrelU64JsonReader& reader) {
            names.clear();
            OstrelU64JsonArrayReader array = reader.openArray();
            for (uint64_t i = 0; i < array.count(); ++i) {
                OstrelU64JsonObjectReader object = reader.openObject();
                std::string name;
                object.readOptionalMember(kName, name, std::string());
                names.push_back(std::move(name));
            }
        });
}

int32_t resource_read(OstrelFunctionCaller& caller, uint64_t instId, uint64_t rscId, ResourceReadResult& result) {
    return invoke(
        caller, "resource_read", instId,
        [&](OstrelU64JsonObjectWriter& params) { params.writeMember(kRscIds, std::vector<uint64_t>{rscId}); },
        [&](OstrelU64JsonReader& reader) {
            OstrelU64JsonObjectReader object = reader.openObject();
            object.readMember(kData, result.data);
            if (object.findMember(kStrings))
                result.strings = readStrings(reader);
            object.readOptionalMember(kUndefinedBits, result.undefinedBits, std::vector<uint64_t>());
            object.readOptionalMember(kError, result.error, std::vector<uint64_t>());
        });
}

uint64_t sumInstructionCounters(OstrelInstance& instance, uint64_t* counted) {
    OstrelFunctionCaller& caller = instance.nonThrowingCaller();
    std::vector<InstanceInfo> instances;
    if (caller.instanceRegistry_getList({}, false, instances) != E_ok)
        return 0;
    uint64_t sum = 0;
    uint64_t count = 0;
    for (const InstanceInfo& info : instances) {
        std::vector<ResourceInfo> resources;
        if (resource_getList(caller, info.instId, resources, kNoId, "Simulation") != E_ok)
            continue;
        for (const ResourceInfo& resource : resources) {
            auto tag = resource.tags.find("isInstructionCounter");
            if (tag == resource.tags.end() || !tag->second.getAsBool(false))
                continue;
            ResourceReadResult value;
            if (resource_read(caller, info.instId, resource.rscId, value) == E_ok && !value.data.empty()) {
                sum += value.data[0];
                ++count;
            }
            break;
        }
    }
    if (counted)
        *counted = count;
    return sum;
}

} // namespace ostrel::r0main
