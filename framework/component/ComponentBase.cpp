#include "framework/component/ComponentBase.h"

#include "framework/component/Port.h"

#include <iostream>

namespace zt {

std::string PortPublisher::getTypeName() const { return readableTypeName(typeid(*this)); }

bool PortPublisher::publishPeerPort(const std::string& name, Port& port) {
    if (ports_.count(name))
        std::cout << "publishPeerPort(" << name << ", " << port.getHierarchicalName() << " @"
                  << static_cast<const void*>(&port) << ") : a port with that name already exists!\n";
    else {
        ports_.emplace(name, &port);
        index_.emplace(name, &port);
    }
    port.setName(name);
    port.setParent(this);
    return true;
}

bool PortPublisher::publishPortArrayElement(const std::string& name, uint32_t index, Port& port) {
    return publishPeerPort(elementName(name, index), port);
}

Port* PortPublisher::unpublishPort(const std::string& name) {
    auto it = ports_.find(name);
    if (it == ports_.end())
        return nullptr;
    Port* port = it->second;
    ports_.erase(it);
    index_.erase(name);
    return port;
}

Port* PortPublisher::lookupPort(const std::string& name) {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : it->second;
}

Port& PortPublisher::findPort(const std::string& name) {
    if (Port* port = lookupPort(name))
        return *port;
    std::cout << "findPort() failed for '" << name << "' in " << getHierarchicalName() << " (" << getTypeName()
              << ")\n"
              << "Published ports are:\n";
    for (const auto& [portName, port] : ports_)
        std::cout << "\t" << portName << "\t" << port->getTypeName() << "\n";
    // The caller's next step is a connection, which the null port refuses in a controlled way.
    return nullPort();
}

Port& PortPublisher::findPortElement(const std::string& name, int32_t index) {
    return findPort(elementName(name, index));
}

Port* PortPublisher::lookupPortElement(const std::string& name, int32_t index) {
    return lookupPort(elementName(name, index));
}

std::string PortPublisher::elementName(const std::string& name, int64_t index) {
    return name + "[" + std::to_string(index) + "]";
}

void insertDoviInterfaces(DoviInterfaceMap& into, const DoviInterfaceMap& from, const std::string& prefix) {
    for (const auto& [key, interface] : from)
        into.emplace(prefix + key, interface);
}

} // namespace zt
