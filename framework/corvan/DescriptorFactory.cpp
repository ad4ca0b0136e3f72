#include "framework/corvan/DescriptorFactory.h"

#include "framework/corvan/ComponentTypes.h"
#include "framework/corvan/DescriptorComponent.h"
#include "framework/component/ParameterFilter.h"

namespace zt {

namespace {

// Later rows of a property table override earlier ones.
std::string propertyOf(const CorvanComponent::Property* table, const char* name) {
    std::string value;
    for (const CorvanComponent::Property* entry = table; entry && entry->name; ++entry) {
        if (std::string(entry->name) != name)
            continue;
        const char* text = entry->value ? entry->value : "";
        value = entry->length ? std::string(text, entry->length) : std::string(text);
    }
    return value;
}

} // namespace

DescriptorComponentFactory::DescriptorComponentFactory(const ComponentDescriptor& descriptor)
    : descriptor_(descriptor) {}

DescriptorComponentFactory::~DescriptorComponentFactory() {
    for (ComponentFactory* child : childFactories_)
        child->release();
}

ComponentBase* DescriptorComponentFactory::instantiate(const std::string& instanceName, SimulationContext* context,
                                                       const Params& params) {
    return new DescriptorComponent(descriptor_, instanceName.c_str(), context, params);
}

void DescriptorComponentFactory::buildTargetInfos() {
    static const ParameterFilter kNoFilter;
    parameterInfos_ = describeParameters(descriptor_);
    uint64_t executesSoftware = 0;
    CorvanComponent::parsePropertyNumber(propertyOf(descriptor_.properties, "executes_software"), executesSoftware);
    targetInfo_ = vuruvi::DoviTargetInfo_t(
        0, descriptor_.type, "", propertyOf(descriptor_.properties, "version").c_str(),
        propertyOf(descriptor_.properties, "description").c_str(),
        propertyOf(descriptor_.properties, "component_type").c_str(), static_cast<uint32_t>(parameterInfos_.size()),
        executesSoftware != 0, 0, "", 0, "", false);
    TargetEntry own;
    own.targetInfo = &targetInfo_;
    own.parameterCount = static_cast<uint32_t>(parameterInfos_.size());
    own.parameterInfos = parameterInfos_.data();
    addTargetInfo(own, "");
    for (const ChildRow& row : descriptor_.children) {
        ComponentFactory* child = newChildFactory(row);
        if (!child)
            continue;
        childFactories_.push_back(child);
        addChildTargetInfos(*child, row.name, true, row.filter ? *row.filter : kNoFilter);
    }
}

} // namespace zt
