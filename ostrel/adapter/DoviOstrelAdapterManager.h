#pragma once
// Gives every debug target, and every component that only has trace sources, an Ostrel
// instance named "component." + its path, served by a DoviOstrelAdapter. Instances that
// components registered themselves are enhanced instead of duplicated.

#include "ostrel/adapter/DoviOstrelAdapter.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zt {
class SimulationContext;
}

namespace ostrel::r0main {

class OstrelConnectionInterface;

// What the manager reads of the simulation.
struct AdapterManagerServices {
    OstrelConnectionInterface* connection = nullptr;
    // The targets' descriptions (a paged Dovi list) and a target by id.
    std::function<vuruvi::DoviReturn_t(uint32_t start, uint32_t desired, vuruvi::DoviTargetInfo_t* infos,
                                       uint32_t* actual)>
        getTargetInfos;
    std::function<vuruvi::Dovi*(uint32_t id)> getTarget;
    Zub::v1::SystemTraceInterface* traceManager = nullptr;
    zt::v1_scheduler::SchedulerInterfaceForComponents* scheduler = nullptr;
};

// "component." + the instance name, the root prefix inserted after "component." unless the name
// is the root or lies under it.
std::string componentInstanceName(const std::string& instanceName, const std::string& rootPrefix);
// With all trace components under one root: the one first path element of the targets, else the
// first target's name; otherwise none.
std::string findRootPrefix(const std::vector<std::string>& tracePaths, const std::vector<std::string>& targetNames);

class DoviOstrelAdapterManager {
public:
    explicit DoviOstrelAdapterManager(const AdapterManagerServices& services);
    // The services of the simulation context; null when the Ostrel connection is missing.
    static std::unique_ptr<DoviOstrelAdapterManager> create(zt::SimulationContext& context);
    // Owned instances go before their adapters; enhanced instances stay with their components.
    ~DoviOstrelAdapterManager();
    DoviOstrelAdapterManager(const DoviOstrelAdapterManager&) = delete;
    DoviOstrelAdapterManager& operator=(const DoviOstrelAdapterManager&) = delete;

    size_t createdCount() const { return created_.size(); }
    size_t enhancedCount() const { return enhanced_.size(); }

private:
    void build(const AdapterManagerServices& services);
    void release();

    std::vector<std::pair<OstrelInstance*, DoviOstrelAdapter*>> created_;
    std::vector<std::pair<std::string, DoviOstrelAdapter*>> enhanced_;
};

} // namespace ostrel::r0main
