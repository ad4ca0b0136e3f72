#pragma once
// A stand-in device on a power policy unit's P-channel: accepts every request at once and
// reports it as a static power transition.

#include "components/ppu/PowerComponents.h"
#include "framework/component/StandardPorts.h"
#include "framework/component/TraceField.h"
#include "framework/timing/DebugTarget.h"

#include <memory>

namespace PChannelListener_Component {

// Parameter "diagnostics" (default 0): non-zero reports every request as a message.
class PChannelListener : public zt::Component {
public:
    static constexpr const char* kTargetName = "PChannelListener";
    static constexpr const char* kDescription = "Provides a dummy PChannel device to accept all request";
    static void describeParameters(PPUBaseNS::PowerTargetInfo& info);

    PChannelListener(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~PChannelListener() override;

    uint32_t currentPstate() const { return currentPstate_; }
    zt::EventSourceBase& staticTrace() { return staticTrace_; }

private:
    zt::PChannel::presp_t onRequest(uint32_t pstate);

    // Before any request the device is taken to be OFF.
    uint32_t currentPstate_ = zt::pchannel::OFF;
    uint32_t diagnostics_ = 0;
    trace_source_t<void(uint32_t, uint32_t)> staticTrace_;
    trace_source_t<void(uint32_t, uint32_t, uint32_t)> dynamicTrace_;
    zt::PChannel devPchannel_;
    std::unique_ptr<zt::DebugTarget> dovi_;
};

using PChannelListenerFactory = PPUBaseNS::PowerComponentFactory<PChannelListener>;

} // namespace PChannelListener_Component
