#pragma once

#include "framework/corvan/ComponentDescriptor.h"
#include "framework/component/ComponentFactory.h"
#include "vuruvi/Dovi.h"

#include <vector>

namespace zt {

// Creates DescriptorComponents of one descriptor and publishes its targets: the type's own
// entry first, then every child's entries in child order under the child's name, through the
// child's filter. The list is built on the first count, lookup, index or add; instantiate
// never builds it. release deletes the factory. A descriptor lives as long as the process: its
// address names the type's records.
class DescriptorComponentFactory : public BasicComponentFactory {
public:
    explicit DescriptorComponentFactory(const ComponentDescriptor& descriptor);
    ~DescriptorComponentFactory() override;

    void release() override { delete this; }
    ComponentBase* instantiate(const std::string& instanceName, SimulationContext* context,
                               const Params& params) override;

    // Publish another factory's entries below this one; this factory's own list is built first,
    // so its own entry stays first. The child factory stays the caller's.
    void addFilteredSubcomponent(ComponentFactory& child, const std::string& instanceName, bool includeOwn,
                                 const ParameterFilter& filter);
    void addSubcomponent(ComponentFactory& child, const char* instanceName, bool includeOwn);

    // The type's own entry (empty path): its target description and parameter table, made once
    // per process. The table ends with the closing record, which the count leaves out.
    static const TargetEntry& ownEntry(const ComponentDescriptor& descriptor);

protected:
    void buildTargetInfos() override;

private:
    const ComponentDescriptor& descriptor_;
    // Some factories (the core-model shim) own the records they publish, so the children stay
    // until this factory goes.
    std::vector<ComponentFactory*> childFactories_;
};

// The record every published parameter table ends with.
vuruvi::DoviParameterInfo_t closingParameterRecord();

// The factory function a child row names for a descriptor-built type.
template <const ComponentDescriptor& Descriptor>
ComponentFactory* descriptorFactory() {
    return new DescriptorComponentFactory(Descriptor);
}

} // namespace zt
