#pragma once
// A security filter in a bus path whose peer on `control` decides: every access entering
// devud_s is checked, then passed on through devud_m, answered by the dummy device (reads give
// zeros, writes are dropped), ignored or aborted, as the peer's configuration says.

#include "components/vlfilter/VLFilterControlProtocol.h"
#include "framework/component/Component.h"
#include "framework/component/ComponentFactory.h"
#include "framework/devud/BusPorts.h"
#include "framework/devud/Remap.h"
#include "framework/timing/DebugTarget.h"

#include <cstdint>
#include <memory>
#include <string>

namespace pv {
class BusSlave;
}

// Answers refused accesses behind a 4 KiB bus slave: reads give zeros, writes do nothing.
class VLDummyDevice : public zt::Component {
public:
    VLDummyDevice(const std::string& instanceName, zt::SimulationContext* context);
    ~VLDummyDevice() override;

    pv::Bus& devud_s();

private:
    pv::Device device_;
    pv::BusSlave* slave_; // owned as a subcomponent
};

class VLFilterUnit : public zt::Component {
public:
    VLFilterUnit(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~VLFilterUnit() override;

    VLFilter::VLFilterControlProtocol control;

private:
    uint32_t remap(pv::RemapRequest& request);
    void setConfig(bool, bool, uint32_t action);
    void setAction(int32_t action);

    int32_t action_ = VLFilter::kNoAction;
    std::unique_ptr<VLDummyDevice> dummy_;
    pv::DEVudMapperControl mapperControl_;
    pv::RemapDecisionGroup decisions_;
    std::unique_ptr<zt::DebugTarget> dovi_;
};

class VLFilterUnitComponentFactory : public zt::QZComponentFactory {
public:
    zt::ComponentBase* instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                   const zt::Params& params) override;

protected:
    void buildTargetInfos() override;
};

zt::ComponentFactory* createVLFilterUnitComponentFactory();
