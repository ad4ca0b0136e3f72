#include "framework/component/ComponentWithPorts.h"

#include "framework/component/Port.h"

namespace zt {

ComponentWithPorts::ComponentWithPorts(const std::string& instanceName)
    : NodeImplWithBase<ComponentBase>(instanceName) {}

// Children go first, in the order they were added.
ComponentWithPorts::~ComponentWithPorts() {
    for (std::unique_ptr<ComponentBase>& child : subcomponents_)
        child.reset();
}

std::string ComponentWithPorts::getTypeName() const { return readableTypeName(typeid(*this)); }

bool ComponentWithPorts::publishPeerPort(const std::string& name, Port& port) {
    ports_.publish(*this, name, port);
    return true;
}

bool ComponentWithPorts::publishPortArrayElement(const std::string& name, uint32_t index, Port& port) {
    return publishPeerPort(PortTable::elementName(name, index), port);
}

Port& ComponentWithPorts::findPortElement(const std::string& name, int32_t index) {
    return findPort(PortTable::elementName(name, index));
}

Port& ComponentWithPorts::findPort(const std::string& name) { return ports_.find(*this, name); }

Port* ComponentWithPorts::lookupPortElement(const std::string& name, int32_t index) {
    return lookupPort(PortTable::elementName(name, index));
}

Port* ComponentWithPorts::lookupPort(const std::string& name) { return ports_.lookup(name); }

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
