#include "components/ppu/PChannelListener.h"

#include <cstdio>

namespace PChannelListener_Component {

namespace {

using trace_source_details::source_decl;

const source_decl kStaticTrace{"PSTATE_STATIC_POWER_TRANSITION",
                               "Trace Static power mode transitions on PChannel",
                               {{"OLD_STATE", "POWER mode before the transition", zt::pchannel::powerModeNames()},
                                {"NEW_STATE", "POWER mode after the transition", zt::pchannel::powerModeNames()}}};
const source_decl kDynamicTrace{"PSTATE_PACTIVE_POWER_TRANSITION",
                                "Trace pactive and power mode transitions on PChannel",
                                {{"OLD_STATE", "Power mode before the transition", zt::pchannel::powerModeNames()},
                                 {"NEW_STATE", "Power mode after the transition", zt::pchannel::powerModeNames()},
                                 {"DEVPACTIVE", "Integer representation of DEVPACTIVE[] signals"}}};

} // namespace

void PChannelListener::describeParameters(PPUBaseNS::PowerTargetInfo& info) {
    info.intParameter("diagnostics", 0, 0xFFFFFFFF, 0, "Report every power request as a message when non-zero");
}

PChannelListener::PChannelListener(const std::string& instanceName, zt::SimulationContext* context,
                                   const zt::Params& params)
    : zt::Component(instanceName, context), staticTrace_(kStaticTrace), dynamicTrace_(kDynamicTrace) {
    dovi_ = std::make_unique<zt::DebugTarget>(*this, kTargetName);
    diagnostics_ = zt::Params::getOr<uint32_t>(params, "diagnostics", 0);
    publishPort("dev_pchannel_s", devPchannel_);
    devPchannel_.prequest.bind<&PChannelListener::onRequest>(this);
    staticTrace_.define();
    dynamicTrace_.define();
    dovi_->publishTraceSource(staticTrace_);
    dovi_->publishTraceSource(dynamicTrace_);
}

PChannelListener::~PChannelListener() { dovi_.reset(); }

zt::PChannel::presp_t PChannelListener::onRequest(uint32_t pstate) {
    const uint32_t old = currentPstate_;
    currentPstate_ = pstate;
    if (diagnostics_ != 0) {
        char text[32];
        std::snprintf(text, sizeof(text), "%x", pstate);
        printMessage(getInstanceName() + ": Got PREQ with PSTATE: 0x" + text + ": " +
                         zt::pchannel::powerModeName(pstate) + " - Executing Static transition",
                     zt::kSeverityInfo);
    }
    if (staticTrace_.isEnabled())
        staticTrace_.fire(old, pstate);
    return zt::PChannel::presp_t(0);
}

} // namespace PChannelListener_Component
