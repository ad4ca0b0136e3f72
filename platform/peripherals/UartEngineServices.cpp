#include "platform/peripherals/UartEngineServices.h"

#include "framework/debug/DoviBase.h"
#include "ostrel/OstrelErrors.h"
#include "ostrel/OstrelInstance.h"
#include "ostrel/OstrelMessage.h"
#include "ostrel/adapter/OstrelClientCalls.h"

#include <chrono>

namespace Tovo4_RD_Halvard_NMS {

using namespace ostrel::r0main;

std::vector<UartConsoleServices::Instance> UartEngineServices::instances() {
    std::vector<Instance> out;
    if (!ostrel_)
        return out;
    OstrelFunctionCaller& caller = ostrel_->nonThrowingCaller();
    std::vector<InstanceInfo> list;
    if (caller.instanceRegistry_getList("", false, list) != E_ok)
        return out;
    for (const InstanceInfo& info : list) {
        Instance in;
        in.id = info.instId;
        in.name = info.instName;
        std::map<std::string, OstrelValue> properties;
        if (caller.instance_getProperties(info.instId, properties) == E_ok) {
            auto name = properties.find("componentName");
            if (name != properties.end())
                in.componentName = name->second.toString();
            auto executes = properties.find("executesSoftware");
            in.executesSoftware = executes != properties.end() && executes->second.getAsBool(false);
        }
        out.push_back(std::move(in));
    }
    return out;
}

// An instance that does not list its groups is dumped as one group without a name.
std::vector<std::string> UartEngineServices::resourceGroups(uint64_t instance) {
    if (!ostrel_)
        return {};
    std::vector<std::string> groups;
    if (resource_getListOfResourceGroups(ostrel_->nonThrowingCaller(), instance, groups) != E_ok)
        return {""};
    return groups;
}

std::vector<UartConsoleServices::Resource> UartEngineServices::resources(uint64_t instance, const std::string& group) {
    std::vector<Resource> out;
    std::vector<ResourceInfo> list;
    if (!ostrel_ || resource_getList(ostrel_->nonThrowingCaller(), instance, list, kNoId, group) != E_ok)
        return out;
    for (const ResourceInfo& info : list)
        out.push_back({info.rscId, info.name, info.type, info.bitWidth});
    return out;
}

UartConsoleServices::Reading UartEngineServices::read(uint64_t instance, const Resource& resource) {
    Reading out;
    if (!ostrel_) {
        out.failed = true;
        out.errorName = getOstrelErrorCodeName(E_unknown_instance_id);
        return out;
    }
    ResourceReadResult result;
    const int32_t code = resource_read(ostrel_->nonThrowingCaller(), instance, resource.id, result);
    if (code != E_ok || !result.error.empty()) {
        out.failed = true;
        // Error entries are pairs of resource id and code.
        const int32_t entry =
            result.error.size() >= 2 ? static_cast<int32_t>(result.error[1]) : int32_t(E_error_reading_resource);
        out.errorName = getOstrelErrorCodeName(code != E_ok ? code : entry);
        return out;
    }
    out.words = std::move(result.data);
    out.texts = std::move(result.strings);
    return out;
}

// Every instruction counter of every instance's "Simulation" group.
std::pair<uint64_t, uint32_t> UartEngineServices::instructionTotal() {
    uint64_t total = 0;
    uint32_t counted = 0;
    if (!ostrel_)
        return {total, counted};
    for (const Instance& in : instances()) {
        std::vector<ResourceInfo> list;
        if (resource_getList(ostrel_->nonThrowingCaller(), in.id, list, kNoId, "Simulation") != E_ok)
            continue;
        for (const ResourceInfo& info : list) {
            auto tag = info.tags.find("isInstructionCounter");
            if (tag == info.tags.end() || !tag->second.getAsBool(false))
                continue;
            const Reading value = read(in.id, {info.rscId, info.name, info.type, info.bitWidth});
            if (value.failed || value.words.empty())
                continue;
            total += value.words[0];
            ++counted;
        }
    }
    return {total, counted};
}

double UartEngineServices::hostSeconds() {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return double(micros.count()) / 1000000.0;
}

void UartEngineServices::requestStop() {
    if (dovi_)
        dovi_->requestSimulationStop();
}

void UartEngineServices::requestShutdown() {
    if (dovi_)
        dovi_->requestSimShutdown();
}

} // namespace Tovo4_RD_Halvard_NMS
