#pragma once
// What the generated clock-tree components share: the factory of a descriptor-built class,
// the standard property table, texts built once for descriptor rows, and the one filter every
// clock-divider child of a composite gets.

#include "framework/corvan/DescriptorComponent.h"
#include "framework/corvan/DescriptorFactory.h"
#include "framework/component/ParameterFilter.h"
#include "platform/glue/ProtocolCatalogue.h"

#include <string>

namespace Tovo4_RD_Halvard_NMS {

namespace proto = glue::proto;

// A published port of a component, as the port class its descriptor row made it.
template <class PortClass>
PortClass& portAs(zt::DescriptorComponent& component, const char* name) {
    return *static_cast<PortClass*>(component.lookupPort(name));
}

// Creates T, a DescriptorComponent of Descriptor with hooks of its own, and publishes the
// descriptor's targets.
template <class T, const zt::ComponentDescriptor& Descriptor>
class GeneratedFactory : public zt::DescriptorComponentFactory {
public:
    GeneratedFactory() : zt::DescriptorComponentFactory(Descriptor) {}
    zt::ComponentBase* instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                   const zt::Params& params) override {
        return new T(instanceName, context, params);
    }
};

template <class T, const zt::ComponentDescriptor& Descriptor>
zt::ComponentFactory* newGeneratedFactory() {
    return new GeneratedFactory<T, Descriptor>();
}

struct PropertyValues {
    const char* componentName;
    const char* description;
    const char* componentType = "";
    const char* hidden = "0";
    const char* version = "unreleased";
    const char* documentationFile = "";
};

// The full table, every key in its order; lives as long as the process.
const CorvanComponent::Property* standardProperties(const PropertyValues& values);

// A text for a descriptor row that lives as long as the process.
const char* keepText(const std::string& text);

// Hides "div" and "mul" of a clock-divider child from every parameter list.
const ParameterFilter& clockDividerChildFilter();

// Settings that start a clock-divider child at 1:1 whatever the parent passed.
std::vector<zt::ChildSetting> unitRatioSettings();

} // namespace Tovo4_RD_Halvard_NMS
