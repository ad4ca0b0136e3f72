#include "framework/component/ComponentWithPorts.h"

namespace zt {

ComponentWithPorts::ComponentWithPorts(const std::string& instanceName)
    : PortPublisher(instanceName) {}

// Children go first, in the order they were added.
ComponentWithPorts::~ComponentWithPorts() {
    for (std::unique_ptr<ComponentBase>& child : subcomponents_)
        child.reset();
}

void ComponentWithPorts::addSubcomponent(std::unique_ptr<ComponentBase> child) {
    ComponentBase& added = *child;
    subcomponents_.push_back(std::move(child));
    added.setParent(this);
    onSubcomponentAdded(added);
}

void ComponentWithPorts::onSubcomponentAdded(ComponentBase&) {}
void ComponentWithPorts::onSubcomponentRemoved(ComponentBase&) {}
void ComponentWithPorts::populateChildDoviMaps(DoviInterfaceMap&, const std::string&) {}

void ComponentWithPorts::populateDoviMap(DoviInterfaceMap& map, const std::string& prefix) {
    insertDoviInterfaces(map, debugInterfaces_, prefix);
    populateChildDoviMaps(map, prefix);
}

} // namespace zt
