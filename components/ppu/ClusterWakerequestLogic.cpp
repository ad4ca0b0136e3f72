#include "components/ppu/ClusterWakerequestLogic.h"

namespace PPUv1_Cluster_Wakerequest_Logic_ {

namespace {
constexpr uint32_t kOnOrFuncRet = (1u << zt::pchannel::FUNC_RET) | (1u << zt::pchannel::ON);
}

void PPUv1_Cluster_Wakerequest_Logic::describeParameters(PPUBaseNS::PowerTargetInfo& info) {
    info.boolParameter("disable_core_ppu_wakerequest_input_stall", false, "Never hold the cores' wake requests");
    info.boolParameter("core_ppu_wakerequest_stall_condition_after_reset", false,
                       "Hold the cores' wake requests from reset until the cluster reports ON or FUNC_RET");
    info.boolParameter("enable_cluster_wakeup_if_cluster_on_funcret", false,
                       "Raise the cluster wake request and hold core requests until the cluster is ON or FUNC_RET");
}

PPUv1_Cluster_Wakerequest_Logic::PPUv1_Cluster_Wakerequest_Logic(const std::string& instanceName,
                                                                 zt::SimulationContext* context,
                                                                 const zt::Params& params)
    : zt::Component(instanceName, context) {
    disableInputStall_ = zt::Params::getOr<bool>(params, "disable_core_ppu_wakerequest_input_stall", false);
    stallAfterReset_ = zt::Params::getOr<bool>(params, "core_ppu_wakerequest_stall_condition_after_reset", false);
    clusterWakeupEnabled_ = zt::Params::getOr<bool>(params, "enable_cluster_wakeup_if_cluster_on_funcret", false);
    for (uint32_t i = 0; i < kCores; ++i) {
        coreIn_[i].owner = this;
        coreIn_[i].core = i;
        coreIn_[i].port.setValue.bind(&coreIn_[i], [](void* self, zt::Signal::State s) {
            auto* in = static_cast<CoreInput*>(self);
            in->owner->onCoreRequest(in->core, s);
        });
        publishPortArrayElement("core_wake_request_in", i, coreIn_[i].port);
    }
    for (uint32_t i = 0; i < kCores; ++i)
        publishPortArrayElement("core_wake_request_out", i, coreOut_[i]);
    publishPort("cluster_wake_request", clusterWakeRequest_);
    ppuhwstat_.setValue.bind<&PPUv1_Cluster_Wakerequest_Logic::onStatus>(this);
    publishPort("ppuhwstat", ppuhwstat_);
    resetIn_.setValue.bind<&PPUv1_Cluster_Wakerequest_Logic::onReset>(this);
    publishPort("reset_in", resetIn_);
}

void PPUv1_Cluster_Wakerequest_Logic::onReset(zt::Signal::State state) {
    if (state != zt::Signal::Set)
        return;
    stallActive_ = stallAfterReset_ && !disableInputStall_;
    coreRequests_ = 0;
    stalledRequests_ = 0;
}

void PPUv1_Cluster_Wakerequest_Logic::onStatus(uint32_t status) {
    if (!clusterWakeupEnabled_ || disableInputStall_) {
        stallActive_ = false;
        return;
    }
    if ((status & kOnOrFuncRet) == 0) {
        stallActive_ = true;
        return;
    }
    stallActive_ = false;
    for (uint32_t i = 0; i < kCores; ++i)
        if (stalledRequests_ & (1u << i)) {
            drive(coreOut_[i], zt::Signal::Set);
            stalledRequests_ &= ~(1u << i);
        }
}

void PPUv1_Cluster_Wakerequest_Logic::onCoreRequest(uint32_t core, zt::Signal::State state) {
    const uint32_t bit = 1u << core;
    const bool set = state == zt::Signal::Set;
    const bool isNew = clusterWakeupEnabled_ && set != ((coreRequests_ & bit) != 0);
    if (!stallActive_)
        drive(coreOut_[core], state);
    else if (isNew)
        stalledRequests_ = set ? stalledRequests_ | bit : stalledRequests_ & ~bit;
    if (!isNew)
        return;
    const uint32_t others = coreRequests_ & ~bit;
    coreRequests_ = set ? others | bit : others;
    if (others == 0)
        drive(clusterWakeRequest_, state);
}

} // namespace PPUv1_Cluster_Wakerequest_Logic_
