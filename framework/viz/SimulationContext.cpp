#include "framework/viz/SimulationContext.h"

#include "framework/viz/SimulationEngine.h"

#include <cstring>

namespace zt {

vuruvi::CAInterface* SimpleComponentRegistry::ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                                              vuruvi::if_rev_t* actualRev) {
    if (parent_)
        return parent_->ObtainInterface(ifName, minRev, actualRev);
    if (!ifName || minRev != 0)
        return nullptr;
    if (std::strcmp(ifName, "vuruvi.CAInterface") != 0 && std::strcmp(ifName, IFNAME()) != 0)
        return nullptr;
    if (actualRev)
        *actualRev = 0;
    return this;
}

SimpleComponentRegistry::Entry* SimpleComponentRegistry::find(const char* name) {
    if (!name)
        return nullptr;
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
}

vuruvi::CAInterface* SimpleComponentRegistry::getComponent(const char* name) {
    Entry* entry = find(name);
    return entry ? entry->component : nullptr;
}

void SimpleComponentRegistry::registerComponent(const char* name, vuruvi::CAInterface* component) {
    if (!name || !component)
        return;
    entries_[name] = Entry{true, 0, component};
}

void SimpleComponentRegistry::unregisterComponent(const char* name) {
    if (name)
        entries_.erase(name);
}

void SimpleComponentRegistry::enumerateComponents(ComponentListVisitor* visitor) {
    if (!visitor)
        return;
    for (auto& [name, entry] : entries_)
        if (entry.visible)
            visitor->visit(name.c_str(), entry.component);
}

void SimpleComponentRegistry::hideComponent(const char* name) {
    if (Entry* entry = find(name))
        entry->visible = false;
}

int32_t SimpleComponentRegistry::adjustComponentCount(const char* name, int32_t delta) {
    Entry* entry = find(name);
    if (!entry)
        return 0;
    entry->count += delta;
    return entry->count;
}

} // namespace zt

namespace viz {

SimulationContext::SimulationContext() {
    interfaceRegistry_.RegisterInterface("zt.ComponentRegistry", 0, &componentRegistry_);
}

SimulationContext::~SimulationContext() = default;

zt::ComponentWithPorts* SimulationContext::getSimulationEngine() { return engine_; }

} // namespace viz
