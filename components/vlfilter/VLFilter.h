#pragma once
// A security filter in front of its owner's memory: every access entering devud_s is checked
// with the owner's answers on `control` and then passed on through devud_m, ignored or aborted.

#include "components/vlfilter/VLFilterControlProtocol.h"
#include "framework/component/Component.h"
#include "framework/component/ComponentFactory.h"
#include "framework/devud/BusPorts.h"
#include "framework/devud/Remap.h"

#include <cstdint>
#include <string>

namespace VLFilter {

class VLFilter : public zt::Component {
public:
    VLFilter(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~VLFilter() override;

    // devud_s and devud_m are the mapper child's own ports, published under these names.
    VLFilterControlProtocol control;

private:
    uint32_t remap(pv::RemapRequest& request);
    void setConfig(bool, bool, uint32_t action);

    int32_t action_ = kNoAction;
    pv::DEVudMapperControl mapperControl_;
    // Every decision given; revoked when the refusal action changes, so that pages already
    // decided follow the new action.
    pv::RemapDecisionGroup decisions_;
};

class VLFilterComponentFactory : public zt::QZComponentFactory {
public:
    zt::ComponentBase* instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                   const zt::Params& params) override;
};

} // namespace VLFilter

zt::ComponentFactory* createVLFilterComponentFactory();
