#pragma once
// Framework calls of other instances' functions: the registry, instance pointers published in
// this process, resources, and the sum of the instruction counters of all instances.

#include "ostrel/OstrelInstance.h"
#include "ostrel/OstrelInstanceAddOns.h"
#include "ostrel/ResourceInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::r0main {

// Each returns E_ok or the error answer's code (a throwing caller throws instead).
int32_t instanceRegistry_getInstanceInfoByName(OstrelFunctionCaller& caller, const std::string& instName,
                                               InstanceInfo& result);
int32_t instance_getCppInterface(OstrelFunctionCaller& caller, uint64_t instId, const std::string& name,
                                 CppInterfacePointer& result);
// The pointer only when the publisher is this process and this build's class: E_not_compatible otherwise.
int32_t getOstrelInstancePointer(OstrelFunctionCaller& caller, uint64_t instId, OstrelInstance*& result);
// rscId all ones and an empty group are not sent. Records hold rscId, name, type, bitWidth and tags.
int32_t resource_getList(OstrelFunctionCaller& caller, uint64_t instId, std::vector<ResourceInfo>& result,
                         uint64_t rscId = kNoId, const std::string& group = {});
int32_t resource_read(OstrelFunctionCaller& caller, uint64_t instId, uint64_t rscId, ResourceReadResult& result);
// The names of an instance's resource groups, in its order.
int32_t resource_getListOfResourceGroups(OstrelFunctionCaller& caller, uint64_t instId, std::vector<std::string>& names);

// The first "isInstructionCounter" resource of each instance's "Simulation" group, summed.
uint64_t sumInstructionCounters(OstrelInstance& instance, uint64_t* counted = nullptr);

} // namespace ostrel::r0main
