#pragma once
// A simulation as the engine sets it up for components: the SystemC scheduler registered as the
// "scheduler" component, reachable through a simulation context. Time resolution 1 ms unless a
// test asks otherwise, so one simulator tick is one tick of a 1 kHz clock.

#include "framework/component/ComponentFactory.h"
#include "framework/component/ComponentWithPorts.h"
#include "framework/component/Params.h"
#include "framework/timing/ClockDivider.h"
#include "framework/viz/tests/SchedulerFixture.h"
#include "vuruvi/CAInterfaceRegistry.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace timing_test {

using viz_test::now;
using FrequencySource = zt::v1_scheduler::FrequencySource;

class Registry : public zt::ComponentRegistry {
public:
    vuruvi::CAInterface* ObtainInterface(const char* name, vuruvi::if_rev_t, vuruvi::if_rev_t* actual) override {
        if (std::strcmp(name, IFNAME()) != 0)
            return nullptr;
        if (actual)
            *actual = 0;
        return this;
    }
    vuruvi::CAInterface* lookupComponent(const char* name) override {
        auto it = name ? components_.find(name) : components_.end();
        return it == components_.end() ? nullptr : it->second;
    }
    void registerComponent(const char* name, vuruvi::CAInterface* c) override { components_[name] = c; }
    void unregisterComponent(const char* name) override { components_.erase(name); }
    void enumerateComponents(ComponentListVisitor*) override {}

private:
    std::map<std::string, vuruvi::CAInterface*> components_;
};

class Context : public zt::SimulationContext {
public:
    vuruvi::CAInterface* getGlobalInterface() override { return global; }
    vuruvi::CAInterface* global = nullptr;
};

struct Resolution {
    explicit Resolution(double seconds) { sc_core::sc_set_time_resolution(seconds, sc_core::SC_SEC); }
};

struct Simulation {
    explicit Simulation(double secondsPerTick = 1e-3) : resolution(secondsPerTick) {
        global.RegisterInterface(Registry::IFNAME(), 0, &components);
        components.registerComponent("scheduler", fixture.scheduler);
        context.global = &global;
    }

    template <class T, class... Args>
    std::unique_ptr<T> make(const std::string& name, Args&&... args) {
        return std::make_unique<T>(name, &context, std::forward<Args>(args)...);
    }
    void run(const std::function<void()>& scenario) { fixture.run(scenario); }
    zt::v1_scheduler::SchedulerInterfaceForComponents* scheduler() { return fixture.scheduler; }

    Resolution resolution;
    viz_test::SchedulerFixture fixture;
    vuruvi::CAInterfaceRegistry global{"global"};
    Registry components;
    Context context;
};

// Drives a component's "$control" port as the engine does.
struct Engine {
    zt::ZTControlProtocol port;
    explicit Engine(zt::ComponentBase& top) { port.connect(top.findPort("$control")); }
};

// A consumer of a clock signal: holds the announced source and records each rate it sees.
class ClockConsumer : public zt::v1_scheduler::FrequencyObserver {
public:
    ClockConsumer() { port.setClock.bind<&ClockConsumer::setClock>(this); }
    ~ClockConsumer() override {
        if (source)
            source->removeObserver(this);
    }

    const char* getName() const override { return "consumer"; }
    void notifyFrequencyChanged(FrequencySource*) override { rates.push_back(source->getFrequency()); }
    void notifyFrequencySourceDestroyed(FrequencySource*) override {
        source = nullptr;
        ++destroyedCalls;
    }
    double rate() const { return source ? source->getFrequency() : 0.0; }

    zt::ClockSignal port;
    FrequencySource* source = nullptr;
    std::vector<double> rates;
    int destroyedCalls = 0;

private:
    void setClock(FrequencySource* s) {
        if (source)
            source->removeObserver(this);
        source = s;
        if (source) {
            source->addObserver(this);
            notifyFrequencyChanged(source);
        }
    }
};

// A master clock and one divider at mul:1, announced as the engine's interconnect would.
struct Clock {
    Clock(Simulation& sim, uint64_t hz)
        : master(sim.make<zt::MasterClock>("master")),
          divider(sim.make<zt::ClockDivider>("clk", zt::Params{{"mul", std::to_string(hz)}})),
          masterEngine(*master),
          dividerEngine(*divider) {
        master->findPort("clk_out").connect(divider->findPort("clk_in"));
        masterEngine.port.interconnect();
    }
    // Announces the divider's output to whatever is connected to it.
    void announce() { dividerEngine.port.interconnect(); }
    void setRate(uint64_t mul, uint64_t div) {
        zt::ClockRateControl control;
        control.connect(divider->findPort("rate"));
        control.set64(mul, div);
    }
    zt::Port& out() { return divider->findPort("clk_out"); }

    std::unique_ptr<zt::MasterClock> master;
    std::unique_ptr<zt::ClockDivider> divider;
    Engine masterEngine;
    Engine dividerEngine;
};

} // namespace timing_test
