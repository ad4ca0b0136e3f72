#pragma once
// A counter module on a 1 kHz clock (one count per millisecond simulator tick), a bus master on
// each frame and fake clients on its counter interface.

#include "components/counter/MemoryMappedCounterModule.h"
#include "framework/devud/tests/TestMaster.h"
#include "framework/timing/tests/TimingTestSupport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace counter_test {

using namespace timing_test;
using CI = glue::proto::CounterInterface;

inline void waitTicks(uint64_t ticks) {
    sc_core::wait(sc_core::sc_time(static_cast<double>(ticks), sc_core::SC_MS));
}

// A client as timers are: it records each notification with the count it reads then.
struct FakeClient {
    zt::CounterInterface port;
    std::vector<uint64_t> signalled;
    std::vector<bool> enables;
    int events = 0;
    std::function<void()> onSignal;

    FakeClient() {
        port[CI::signalUpdate].bind(this, [](void* self) {
            auto& c = *static_cast<FakeClient*>(self);
            c.signalled.push_back(c.count());
            if (c.onSignal)
                c.onSignal();
        });
        port[CI::setEnabled].bind(this, [](void* self, bool on) { static_cast<FakeClient*>(self)->enables.push_back(on); });
        port[CI::eventUpdate].bind(this, [](void* self) { ++static_cast<FakeClient*>(self)->events; });
    }
    uint64_t count() { return port[CI::getCounterValue](); }
    void request(uint64_t at) { port[CI::requestSignalUpdate](at); }
    void requestEvent(uint64_t at) { port[CI::requestEventUpdate](at); }
};

struct SimulationAndClock {
    Simulation sim;
    Clock clock{sim, 1000};
};

// One module with a bus master on each frame, reset as the engine does.
struct CounterUnit {
    CounterUnit(SimulationAndClock& s, const zt::Params& params, const std::string& name = "top:counter") {
        module = s.sim.make<MemoryMappedCounterModule>(name, params);
        s.clock.out().connect(module->findPort("clk_in"));
        s.clock.announce();
        control.port.connect(module->findPort("devud_control_s"));
        read.port.connect(module->findPort("devud_read_s"));
        engine = std::make_unique<Engine>(*module);
        engine->port.init();
        engine->port.reset(0);
    }
    FakeClient& client() {
        clients.push_back(std::make_unique<FakeClient>());
        module->findPort("cntvalueb").connect(clients.back()->port);
        return *clients.back();
    }
    uint32_t readControl(uint64_t offset) { return control.read<uint32_t>(offset); }
    void writeControl(uint64_t offset, uint32_t value) { control.write<uint32_t>(offset, value); }
    uint64_t count() { return control.read<uint64_t>(0x008); }

    std::unique_ptr<MemoryMappedCounterModule> module;
    pv::testing::TestMaster control;
    pv::testing::TestMaster read;
    std::unique_ptr<Engine> engine;
    std::vector<std::unique_ptr<FakeClient>> clients;
};

struct CounterBench : SimulationAndClock, CounterUnit {
    explicit CounterBench(const zt::Params& params = {}) : CounterUnit(*this, params) {}
};

// Records the reasons of the unknown-behaviour trace.
struct Reasons : zt::EventSourceBase::Consumer {
    explicit Reasons(zt::EventSourceBase& source) { source.addConsumer(this); }
    void onEvent(const zt::EventSourceBase&, const std::vector<std::string>& values) override {
        seen.push_back(values.empty() ? "" : values[0]);
    }
    std::vector<std::string> seen;
};

} // namespace counter_test
