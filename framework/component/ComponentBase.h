#pragma once

#include "framework/component/Node.h"
#include "framework/component/ZTControlProtocol.h"

#include <cstdint>
#include <string>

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

// Published ports by name, shared by both component bases. Ports are not owned here.
class PortTable {
public:
    // A duplicate name keeps the first port; either way the port takes the name and parent.
    void publish(Node& owner, const std::string& name, Port& port);
    Port* lookup(const std::string& name) const;
    Port& find(const Node& owner, const std::string& name) const;
    Port* unpublish(const std::string& name);
    const PortMap& ports() const { return ports_; }

    static std::string elementName(const std::string& name, int64_t index);

private:
    PortMap ports_;
};

// Adds each entry under prefix + key unless the caller's map has that key already.
void insertDoviInterfaces(DoviInterfaceMap& into, const DoviInterfaceMap& from, const std::string& prefix);

} // namespace zt
