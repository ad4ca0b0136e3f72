#pragma once

#include "framework/component/ComponentBase.h"

#include <memory>
#include <vector>

namespace zt {

// Base of generated components and of the engine: publishes ports, owns subcomponents and
// collects the debug interfaces of the tree. Subclasses wire children in the hooks.
class ComponentWithPorts : public NodeImplWithBase<ComponentBase>, public MTDomainBase {
public:
    explicit ComponentWithPorts(const std::string& instanceName);
    ~ComponentWithPorts() override;

    std::string getTypeName() const override;

    bool publishPeerPort(const std::string& name, Port& port);
    bool publishPort(const std::string& name, Port& port) { return publishPeerPort(name, port); }
    bool publishPortArrayElement(const std::string& name, uint32_t index, Port& port);

    Port& findPortElement(const std::string& name, int32_t index) override;
    Port& findPort(const std::string& name) override;
    Port* lookupPortElement(const std::string& name, int32_t index) override;
    Port* lookupPort(const std::string& name) override;

    void addSubcomponent(std::unique_ptr<ComponentBase> child);

    virtual void onSubcomponentAdded(ComponentBase& child);
    virtual void onSubcomponentRemoved(ComponentBase& child);
    virtual void populateChildDoviMaps(DoviInterfaceMap& map, const std::string& prefix);
    virtual void populateDoviMap(DoviInterfaceMap& map, const std::string& prefix);

    const PortMap& publishedPorts() const { return ports_.ports(); }
    DoviInterfaceMap& debugInterfaces() { return debugInterfaces_; }

private:
    PortTable ports_;
    DoviInterfaceMap debugInterfaces_;
    std::vector<std::unique_ptr<ComponentBase>> subcomponents_;
};

} // namespace zt
