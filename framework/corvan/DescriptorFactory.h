#pragma once

#include "framework/corvan/ComponentDescriptor.h"
#include "framework/component/ComponentFactory.h"
#include "vuruvi/Dovi.h"

#include <vector>

namespace zt {

// Creates DescriptorComponents of one descriptor and publishes its targets: the type's own
// entry first, then every child's entries under the child's name, through the child's filter.
class DescriptorComponentFactory : public QZComponentFactory {
public:
    explicit DescriptorComponentFactory(const ComponentDescriptor& descriptor);
    ~DescriptorComponentFactory() override;

    ComponentBase* instantiate(const std::string& instanceName, SimulationContext* context,
                               const Params& params) override;

protected:
    void buildTargetInfos() override;

private:
    const ComponentDescriptor& descriptor_;
    vuruvi::DoviTargetInfo_t targetInfo_;
    std::vector<vuruvi::DoviParameterInfo_t> parameterInfos_;
    // Kept while the published entries point into them.
    std::vector<ComponentFactory*> childFactories_;
};

// The factory function a child row names for a descriptor-built type.
template <const ComponentDescriptor& Descriptor>
ComponentFactory* descriptorFactory() {
    return new DescriptorComponentFactory(Descriptor);
}

} // namespace zt
