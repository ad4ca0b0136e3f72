#pragma once
// A generated component made through its factory and taken through the engine's life cycle,
// with clocks on its inputs.

#include "framework/component/StandardPorts.h"
#include "framework/timing/tests/TimingTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace platform_test {

using namespace timing_test;

// Records every value sent on a Signal port.
struct SignalLog {
    zt::Signal port;
    std::vector<zt::Signal::State> values;
    SignalLog() { port.setValue.bind<&SignalLog::record>(this); }
    void record(zt::Signal::State state) { values.push_back(state); }
};

struct Made {
    Made(Simulation& sim, zt::ComponentFactory* (*makeFactory)(), const std::string& name, const zt::Params& params)
        : params(params) {
        zt::ComponentFactory* factory = makeFactory();
        component.reset(factory->instantiate(name, &sim.context, params));
        factory->release();
    }
    zt::Port& port(const std::string& name) { return component->findPort(name); }
    zt::Port& element(const std::string& name, int32_t index) { return component->findPortElement(name, index); }

    // configure, init; the clocks announce, then the component; reset.
    void start(std::vector<std::unique_ptr<Clock>>& clocks) {
        engine = std::make_unique<Engine>(*component);
        engine->port.configure(params);
        engine->port.init();
        for (auto& c : clocks)
            c->announce();
        engine->port.interconnect();
        engine->port.reset(0);
    }

    zt::Params params;
    std::unique_ptr<zt::ComponentBase> component;
    std::unique_ptr<Engine> engine;
};

// A clock-tree component with clocks on its inputs and a consumer on its clk_out.
struct ClockTree {
    ClockTree(zt::ComponentFactory* (*factory)(), const std::string& name, const zt::Params& params)
        : made(sim, factory, name, params) {
        made.port("clk_out").connect(consumer.port);
    }
    void clock(uint64_t hz, zt::Port& input) {
        clocks.push_back(std::make_unique<Clock>(sim, hz));
        clocks.back()->out().connect(input);
    }
    void start() { made.start(clocks); }

    Simulation sim;
    std::vector<std::unique_ptr<Clock>> clocks;
    Made made;
    ClockConsumer consumer;
};

} // namespace platform_test
