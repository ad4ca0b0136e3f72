#pragma once
// Passes each core's wake request to the core's power policy unit, raises one cluster wake
// request while any core asks, and can hold the cores' requests while the cluster's own unit
// reports neither ON nor FUNC_RET.

#include "components/ppu/PowerComponents.h"
#include "framework/component/StandardPorts.h"

#include <array>

namespace PPUv1_Cluster_Wakerequest_Logic_ {

// Boolean parameters, false when the parent omits them: "disable_core_ppu_wakerequest_input_stall",
// "core_ppu_wakerequest_stall_condition_after_reset", "enable_cluster_wakeup_if_cluster_on_funcret".
class PPUv1_Cluster_Wakerequest_Logic : public zt::Component {
public:
    static constexpr uint32_t kCores = 8;
    static constexpr const char* kTargetName = "PPUv1_Cluster_Wakerequest_Logic";
    static constexpr const char* kDescription = "Used to connect Cluster PPU Wakeup Signals";
    static void describeParameters(PPUBaseNS::PowerTargetInfo& info);

    PPUv1_Cluster_Wakerequest_Logic(const std::string& instanceName, zt::SimulationContext* context,
                                    const zt::Params& params);

    uint32_t stalledRequests() const { return stalledRequests_; }
    bool stallActive() const { return stallActive_; }

private:
    struct CoreInput {
        PPUv1_Cluster_Wakerequest_Logic* owner = nullptr;
        uint32_t core = 0;
        zt::Signal port;
    };
    void onReset(zt::Signal::State state);
    void onStatus(uint32_t status);
    void onCoreRequest(uint32_t core, zt::Signal::State state);
    void drive(zt::Signal& line, zt::Signal::State state) {
        if (PPUBaseNS::listened(line.setValue))
            line.setValue(state);
    }

    // Before the first reset nothing is held and nothing stalls.
    uint32_t coreRequests_ = 0;
    uint32_t stalledRequests_ = 0;
    bool stallActive_ = false;
    bool disableInputStall_ = false;
    bool stallAfterReset_ = false;
    bool clusterWakeupEnabled_ = false;
    std::array<CoreInput, kCores> coreIn_;
    std::array<zt::Signal, kCores> coreOut_;
    zt::Signal clusterWakeRequest_;
    PPUBaseNS::ValuePort ppuhwstat_;
    zt::Signal resetIn_;
};

using PPUv1_Cluster_Wakerequest_LogicFactory = PPUBaseNS::PowerComponentFactory<PPUv1_Cluster_Wakerequest_Logic>;

} // namespace PPUv1_Cluster_Wakerequest_Logic_
