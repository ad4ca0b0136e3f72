#pragma once

#include "framework/component/ComponentBase.h"

#include <memory>
#include <vector>

namespace zt {

// Base of generated components and of the engine: publishes ports, owns subcomponents and
// collects the debug interfaces of the tree. Subclasses wire children in the hooks.
class ComponentWithPorts : public PortPublisher {
public:
    explicit ComponentWithPorts(const std::string& instanceName);
    ~ComponentWithPorts() override;

    void addSubcomponent(std::unique_ptr<ComponentBase> child);

    virtual void onSubcomponentAdded(ComponentBase& child);
    virtual void onSubcomponentRemoved(ComponentBase& child);
    virtual void populateChildDoviMaps(DoviInterfaceMap& map, const std::string& prefix);
    virtual void populateDoviMap(DoviInterfaceMap& map, const std::string& prefix);

    DoviInterfaceMap& debugInterfaces() { return debugInterfaces_; }

private:
    DoviInterfaceMap debugInterfaces_;
    std::vector<std::unique_ptr<ComponentBase>> subcomponents_;
};

} // namespace zt
