#pragma once
// Just enough of an engine to drive a component tree through its "$control" port, and a
// small family of descriptor-built components that log what reaches them.

#include "framework/component/Component.h"
#include "framework/corvan/ComponentDescriptor.h"
#include "framework/corvan/DescriptorComponent.h"
#include "framework/corvan/DescriptorFactory.h"
#include "framework/component/ParameterFilter.h"

#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace corvan_test {

inline std::vector<std::string>& eventLog() {
    static std::vector<std::string> log;
    return log;
}

inline void logEvent(const std::string& what, const zt::Node& node) {
    eventLog().push_back(what + ":" + node.getHierarchicalName());
}

// Drives the top component as the engine does and collects what it reports.
class Driver {
public:
    explicit Driver(zt::ComponentBase& top, bool listen = true) {
        port_.connect(top.findPort("$control"));
        if (listen)
            port_.message.bind<&Driver::receive>(this);
    }
    zt::ZTControlProtocol& control() { return port_; }
    const std::vector<std::pair<int32_t, std::string>>& messages() const { return messages_; }

private:
    void receive(const std::string& text, int32_t level) { messages_.emplace_back(level, text); }

    zt::ZTControlProtocol port_;
    std::vector<std::pair<int32_t, std::string>> messages_;
};

class ValuePort : public zt::Port {
public:
    ValuePort() : zt::Port("Test::test.Value") {}
    zt::PeerConnector<void(int32_t)> setValue{this, "setValue"};
};

inline void logValue(void* component, int32_t value) {
    logEvent("value " + std::to_string(value), *static_cast<zt::Node*>(static_cast<zt::DescriptorComponent*>(component)));
}

inline const zt::ComponentBehaviours kLoggingBehaviours{
    [](zt::DescriptorComponent& c) {
        logEvent("construct", c);
        static_cast<ValuePort*>(c.lookupPort("out"))->setValue.bind(&c, &logValue);
    },
    [](zt::DescriptorComponent& c, const zt::Params&) { logEvent("configure", c); },
    [](zt::DescriptorComponent& c) { logEvent("init", c); },
    [](zt::DescriptorComponent& c) { logEvent("interconnect", c); },
    [](zt::DescriptorComponent& c, int32_t) { logEvent("reset", c); },
    [](zt::DescriptorComponent& c) { logEvent("terminate", c); },
};

inline const CorvanComponent::Property kLeafProperties[] = {
    {"component_name", "TestLeaf", 0},
    {"version", "unreleased", 0},
    {"executes_software", "0", 0},
    {nullptr, nullptr, 0},
};

inline const zt::ComponentDescriptor kLeaf{
    "TestLeaf",
    kLeafProperties,
    {
        {"diagnostics", vuruvi::DOVI_PARAM_INT, 0, 0, 4, "", "Diagnostic level"},
        {"label", vuruvi::DOVI_PARAM_STRING, 0, 0, 0, "leaf", "Label"},
        {"secure", vuruvi::DOVI_PARAM_BOOL, 0, 0, 1, "true", "Secure"},
        {"size", vuruvi::DOVI_PARAM_INT, 16, 0, -1, "", "Size", false, false},
    },
    {{"out", &zt::makePort<ValuePort>}},
    {},
    {},
    true,
    "A leaf",
    &kLoggingBehaviours,
};

// A hand-written child: implements none of the walked behaviours.
class PlainFactory : public zt::QZComponentFactory {
public:
    zt::ComponentBase* instantiate(const std::string& name, zt::SimulationContext* context,
                                   const zt::Params&) override {
        return new zt::Component(name, context);
    }
};

inline zt::ComponentFactory* plainFactory() { return new PlainFactory; }

// Hides "label" of its child and gives "size" a new default of 64.
inline const ParameterFilter kHideLabel{
    {ParameterFilter::kFixed | 0x10000097, "label", vuruvi::DOVI_PARAM_STRING, "Label", 0, 0, 0, 0, "hidden"},
    {0x1000001d, "size", vuruvi::DOVI_PARAM_INT, "Size", 0, 0, 100, 64, ""},
};

inline const CorvanComponent::Property kPairProperties[] = {
    {"component_name", "TestPair", 0},
    {"version", "1.0", 0},
    {nullptr, nullptr, 0},
};

inline const zt::ComponentDescriptor kPair{
    "TestPair",
    kPairProperties,
    {{"diagnostics", vuruvi::DOVI_PARAM_INT, 0, 0, 4, "", "Diagnostic level"}},
    {{"in", &zt::makePort<ValuePort>, 2}, {"out", &zt::makePort<ValuePort>}},
    {
        {"a", &zt::descriptorFactory<kLeaf>, {{"diagnostics", "3", nullptr}}},
        {"plain", &plainFactory, {}},
        {"b", &zt::descriptorFactory<kLeaf>, {{"label", nullptr, nullptr}, {"size", nullptr, nullptr},
                                              {"diagnostics", nullptr, "diagnostics"}}, &kHideLabel},
    },
    {{"a.out", "b.out"}, {"in[1]", "a.out"}},
    true,
    "Two leaves",
    &kLoggingBehaviours,
};

inline const CorvanComponent::Property kBrokenProperties[] = {
    {"mtdomains_tool_config", "cluster($nosuch)", 0},
    {nullptr, nullptr, 0},
};

// A type whose domain configuration names a parameter it does not have.
inline const zt::ComponentDescriptor kBroken{
    "TestBroken", kBrokenProperties, {}, {}, {{"leaf", &zt::descriptorFactory<kLeaf>, {}}}, {}, false, "", nullptr,
};

// Death tests read standard error; the framework prints to standard output.
inline void printToStandardError() {
    std::cout.flush();
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

inline std::unique_ptr<zt::ComponentBase> instantiate(zt::ComponentFactory* factory, const std::string& name,
                                                      const zt::Params& params = {}) {
    std::unique_ptr<zt::ComponentBase> made(factory->instantiate(name, nullptr, params));
    factory->release();
    return made;
}

} // namespace corvan_test
