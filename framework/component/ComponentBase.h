#pragma once

#include "framework/component/Node.h"
#include "framework/component/ZTControlProtocol.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace zt {

// Mix-in of every component base; carries nothing yet.
class MTDomainBase {};

// What the platform's wiring code asks of any component: its ports by name.
class ComponentBase : public Node {
public:
    // Never fail: a missing port prints a diagnostic and yields the null port.
    virtual Port& findPortElement(const std::string& name, int32_t index) = 0;
    virtual Port& findPort(const std::string& name) = 0;
    virtual Port* lookupPortElement(const std::string& name, int32_t index) = 0;
    virtual Port* lookupPort(const std::string& name) = 0;
};

// Port publication and lookup shared by both component bases. Ports are not owned here.
class PortPublisher : public NodeImplWithBase<ComponentBase>, public MTDomainBase {
public:
    using NodeImplWithBase<ComponentBase>::NodeImplWithBase;

    std::string getTypeName() const override;

    // A duplicate name keeps the first port and says so; either way the port takes the name
    // and this component as parent.
    bool publishPeerPort(const std::string& name, Port& port);
    bool publishPort(const std::string& name, Port& port) { return publishPeerPort(name, port); }
    bool publishPortArrayElement(const std::string& name, uint32_t index, Port& port);
    // Withdraws a port a configuration does not offer; the port keeps its name and parent.
    Port* unpublishPort(const std::string& name);

    Port& findPortElement(const std::string& name, int32_t index) override;
    Port& findPort(const std::string& name) override;
    Port* lookupPortElement(const std::string& name, int32_t index) override;
    Port* lookupPort(const std::string& name) override;

    const PortMap& publishedPorts() const { return ports_; }

private:
    static std::string elementName(const std::string& name, int64_t index);

    PortMap ports_;
    // The same ports by hash: a lookup costs the same on a component with a thousand names as on
    // one with ten (a composite's netlist makes thousands at start-up).
    std::unordered_map<std::string, Port*> index_;
};

// Adds each entry under prefix + key unless the caller's map has that key already.
void insertDoviInterfaces(DoviInterfaceMap& into, const DoviInterfaceMap& from, const std::string& prefix);

} // namespace zt
