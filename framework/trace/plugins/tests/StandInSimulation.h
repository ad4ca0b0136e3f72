#pragma once
// A simulation as a factory plug-in sees it: a registry answering "zt.ComponentRegistry", and
// a model's registrar that takes the factory it is offered.

#include <cstring>
#include <map>
#include <string>

#include "framework/component/ComponentFactory.h"
#include "framework/trace/plugins/FactoryPlugin.h"
#include "vuruvi/CAInterfaceRegistry.h"

namespace standin {

class Components : public zt::ComponentRegistry {
public:
    vuruvi::CAInterface* ObtainInterface(const char* name, vuruvi::if_rev_t minRev, vuruvi::if_rev_t*) override {
        return std::strcmp(name, IFNAME()) == 0 && minRev == 0 ? this : nullptr;
    }
    vuruvi::CAInterface* lookupComponent(const char* name) override {
        auto it = components.find(name ? name : "");
        return it == components.end() ? nullptr : it->second;
    }
    void registerComponent(const char* name, vuruvi::CAInterface* c) override { components[name] = c; }
    void unregisterComponent(const char* name) override { components.erase(name); }
    void enumerateComponents(ComponentListVisitor*) override {}
    std::map<std::string, vuruvi::CAInterface*> components;
};

struct Simulation {
    vuruvi::CAInterfaceRegistry registry{"simulation"};
    Components components;
    Simulation() { registry.RegisterInterface("zt.ComponentRegistry", 0, &components); }
};

// answers: whether it offers the interface; accepts: what registerFactory answers.
template <class I>
class Registrar : public zt::FactoryRegistrar<I> {
public:
    explicit Registrar(bool answers = true, bool accepts = true) : answers_(answers), accepts_(accepts) {}
    vuruvi::CAInterface* ObtainInterface(const char* name, vuruvi::if_rev_t minRev, vuruvi::if_rev_t*) override {
        return answers_ && std::strcmp(name, I::IFNAME()) == 0 && minRev == 0 ? this : nullptr;
    }
    bool registerFactory(typename zt::FactoryPluginInterface<I>::Factory* offered, uint32_t major, uint32_t,
                         uint32_t) override {
        factory = offered;
        release = major;
        return accepts_;
    }
    typename zt::FactoryPluginInterface<I>::Factory* factory = nullptr;
    uint32_t release = 0;

private:
    bool answers_;
    bool accepts_;
};

}  // namespace standin
