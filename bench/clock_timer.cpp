// A clock timer armed and expired a million times, against the scheduler timer it runs on,
// in the same simulation. The clock ticks once per simulator tick, so both expire every tick.

#include "framework/timing/ClockTimer.h"
#include "framework/timing/tests/TimingTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

int sc_main(int, char**) { return 0; }

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint64_t kExpiries = 1000000;

struct Periodic : zt::v1_scheduler::TimerCallback {
    bool enabled = false;
    const char* getName() const override { return "raw"; }
    uint64_t timerCallback() override { return enabled ? 1 : 0; }
};

// The clock timer's owner re-arms it for one clock tick from every signal.
struct Owner {
    zt::TimerControl64 control;
    zt::TimerCallback64Port callback;
    bool enabled = false;
    uint64_t signal() { return enabled ? 1 : 0; }
};

template <typename Start, typename Stop>
double seconds(Start start, Stop stop) {
    auto t0 = Clock::now();
    start();
    sc_core::sc_start(sc_core::sc_time::from_value(kExpiries));
    stop();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_ClockTimerVersusSchedulerTimer(benchmark::State& state) {
    timing_test::Simulation sim;
    timing_test::Clock clock(sim, 1000); // 1 kHz at 1 ms per simulator tick
    auto timer = sim.make<zt::ClockTimer64>("bench:timer");
    Owner owner;
    owner.control.connect(timer->findPort("timer_control"));
    owner.callback.signal.bind<&Owner::signal>(&owner);
    timer->findPort("timer_callback").connect(owner.callback);
    clock.out().connect(timer->findPort("clk_in"));
    clock.announce();

    Periodic periodic;
    std::unique_ptr<zt::v1_scheduler::Timer> raw(sim.scheduler()->createTimer("raw", &periodic));
    double rawTotal = 0, clockTotal = 0;
    for (auto _ : state) {
        rawTotal += seconds([&] { periodic.enabled = true, raw->set(1); }, [&] { periodic.enabled = false; });
        double t = seconds([&] { owner.enabled = true, owner.control.set(1); }, [&] { owner.enabled = false; });
        clockTotal += t;
        state.SetIterationTime(t);
    }
    const double expiries = static_cast<double>(kExpiries) * static_cast<double>(state.iterations());
    state.counters["ns_per_expiry"] = clockTotal * 1e9 / expiries;
    state.counters["raw_ns_per_expiry"] = rawTotal * 1e9 / expiries;
    state.counters["ratio"] = clockTotal / rawTotal;
}

BENCHMARK(BM_ClockTimerVersusSchedulerTimer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
