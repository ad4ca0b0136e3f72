#include "framework/component/ComponentBase.h"

#include "framework/component/Port.h"

#include <iostream>

namespace zt {

void PortTable::publish(Node& owner, const std::string& name, Port& port) {
    if (ports_.count(name))
        std::cout << "publishPeerPort(" << name << ", " << port.getHierarchicalName() << " @"
                  << static_cast<const void*>(&port) << ") : a port with that name already exists!\n";
    else
        ports_.emplace(name, &port);
    port.setName(name);
    port.setParent(&owner);
}

Port* PortTable::lookup(const std::string& name) const {
    auto it = ports_.find(name);
    return it == ports_.end() ? nullptr : it->second;
}

Port& PortTable::find(const Node& owner, const std::string& name) const {
    if (Port* port = lookup(name))
        return *port;
    std::cout << "findPort() failed for '" << name << "' in " << owner.getHierarchicalName() << " ("
              << owner.getTypeName() << ")\n"
              << "Published ports are:\n";
    for (const auto& [portName, port] : ports_)
        std::cout << "\t" << portName << "\t" << port->getTypeName() << "\n";
    // The caller's next step is a connection, which the null port refuses in a controlled way.
    return nullPort();
}

Port* PortTable::unpublish(const std::string& name) {
    auto it = ports_.find(name);
    if (it == ports_.end())
        return nullptr;
    Port* port = it->second;
    ports_.erase(it);
    return port;
}

std::string PortTable::elementName(const std::string& name, int64_t index) {
    return name + "[" + std::to_string(index) + "]";
}

void insertDoviInterfaces(DoviInterfaceMap& into, const DoviInterfaceMap& from, const std::string& prefix) {
    for (const auto& [key, interface] : from)
        into.emplace(prefix + key, interface);
}

} // namespace zt
