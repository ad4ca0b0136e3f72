#pragma once
// The context every component is built with: the engine, the global interface registry and,
// inside it, the registry of the simulation's named components.

#include "framework/component/ComponentFactory.h"
#include "vuruvi/CAInterfaceRegistry.h"

#include <cstdint>
#include <map>
#include <string>

namespace zt {

// Named components in byte-wise name order. Entries are owned, interfaces are not.
class SimpleComponentRegistry : public ComponentRegistry {
public:
    // Interface lookups go to the parent when there is one.
    explicit SimpleComponentRegistry(vuruvi::CAInterface* parent = nullptr) : parent_(parent) {}

    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                         vuruvi::if_rev_t* actualRev) override;
    vuruvi::CAInterface* getComponent(const char* name) override;
    // Null names or interfaces are ignored; an existing name is replaced, visible, count 0.
    void registerComponent(const char* name, vuruvi::CAInterface* component) override;
    void unregisterComponent(const char* name) override;
    void enumerateComponents(ComponentListVisitor* visitor) override;
    void hideComponent(const char* name) override;
    int32_t adjustComponentCount(const char* name, int32_t delta) override;
    vuruvi::CAInterface* lookupComponent(const char* name) override { return getComponent(name); }

private:
    struct Entry {
        bool visible = true;
        int32_t count = 0;
        vuruvi::CAInterface* component = nullptr;
    };
    Entry* find(const char* name);

    vuruvi::CAInterface* parent_;
    std::map<std::string, Entry> entries_;
};

} // namespace zt

namespace viz {

class SimulationEngine;

class SimulationContext : public zt::SimulationContext {
public:
    SimulationContext();
    ~SimulationContext() override;
    SimulationContext(const SimulationContext&) = delete;
    SimulationContext& operator=(const SimulationContext&) = delete;

    zt::ComponentWithPorts* getSimulationEngine() override;
    vuruvi::CAInterface* getGlobalInterfaceRegistry() override { return &interfaceRegistry_; }
    vuruvi::CAInterface* getGlobalInterface() override { return &interfaceRegistry_; }

    void setEngine(SimulationEngine* engine) { engine_ = engine; }
    SimulationEngine* engine() const { return engine_; }
    vuruvi::CAInterfaceRegistry& interfaceRegistry() { return interfaceRegistry_; }
    zt::SimpleComponentRegistry& componentRegistry() { return componentRegistry_; }

private:
    SimulationEngine* engine_ = nullptr;
    // Declared before the component registry, which asks it for interfaces.
    vuruvi::CAInterfaceRegistry interfaceRegistry_{"viz::SimulationContext::m_interfaceRegistry"};
    zt::SimpleComponentRegistry componentRegistry_{&interfaceRegistry_};
};

} // namespace viz
