#include "components/vlfilter/VLFilter.h"

#include "framework/devud/BusMapper.h"

#include <memory>

namespace VLFilter {

namespace {

// The child's share of the parameters: the entries under "BusMapper.", the prefix removed.
zt::Params childShare(const zt::Params& params, const std::string& child) {
    zt::Params share;
    const std::string prefix = child + ".";
    for (const auto& [name, value] : params)
        if (name.compare(0, prefix.size(), prefix) == 0)
            share[name.substr(prefix.size())] = value;
    return share;
}

} // namespace

VLFilter::VLFilter(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params)
    : zt::Component(instanceName, context) {
    auto mapper = std::make_unique<pv::DEVudMapper>(makeChildName("BusMapper"), context,
                                                    childShare(params, "BusMapper"), 1);
    publishPort("devud_m", *mapper->devud_m[0]);
    publishPort("devud_s", mapper->devud_s);
    publishPort("control", control);
    mapper->control.connect(mapperControl_);
    mapperControl_.remap.bind<&VLFilter::remap>(this);
    control.setConfig.bind<&VLFilter::setConfig>(this);
    addSubcomponent(std::move(mapper));
}

VLFilter::~VLFilter() = default;

uint32_t VLFilter::remap(pv::RemapRequest& request) {
    request.addDecisionGroup(&decisions_);
    return checkAccess(control, action_, request, pv::PVBUSMAPPER_IGNORE);
}

void VLFilter::setConfig(bool, bool, uint32_t action) {
    const int32_t next = static_cast<int32_t>(action);
    if (next == action_)
        return;
    action_ = next;
    decisions_.revokeDecisions();
}

zt::ComponentBase* VLFilterComponentFactory::instantiate(const std::string& instanceName,
                                                         zt::SimulationContext* context, const zt::Params& params) {
    return new VLFilter(instanceName, context, params);
}

} // namespace VLFilter

zt::ComponentFactory* createVLFilterComponentFactory() { return new VLFilter::VLFilterComponentFactory(); }
