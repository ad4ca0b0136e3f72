// A scheduler timer that fires and re-arms, against the raw SystemC it is built on: an
// sc_event notified again from a method process statically sensitive to it.

#include "framework/viz/scheduler_mapping.h"
#include "framework/viz/viz_simcontroller.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

int sc_main(int, char**) { return 0; }

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint64_t kBatch = 20000; // expiries per measurement, one tick apart

struct RawTimer {
    sc_core::sc_event event;
    bool enabled = false;
    RawTimer() {
        sc_core::sc_spawn_options o;
        o.spawn_method();
        o.dont_initialize();
        o.set_sensitivity(&event);
        sc_core::sc_spawn(
            [this] {
                if (enabled)
                    event.notify(sc_core::sc_time::from_value(1));
            },
            nullptr, &o);
    }
};

struct Periodic : zt::v1_scheduler::TimerCallback {
    bool enabled = false;
    const char* getName() const override { return "bench"; }
    uint64_t timerCallback() override { return enabled ? 1 : 0; }
};

template <typename Start, typename Stop>
double seconds(Start start, Stop stop) {
    auto t0 = Clock::now();
    start();
    sc_core::sc_start(sc_core::sc_time::from_value(kBatch));
    stop();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_SchedulerTimerVersusRawEvent(benchmark::State& state) {
    viz::viz_simcontrol_if* controller = viz::viz_get_default_simcontroller();
    viz::scheduler_mapping* scheduler = controller->get_scheduler();
    RawTimer raw;
    Periodic periodic;
    std::unique_ptr<zt::v1_scheduler::Timer> timer(scheduler->createTimer("bench", &periodic));
    double rawTotal = 0, timerTotal = 0;
    for (auto _ : state) {
        rawTotal += seconds([&] { raw.enabled = true, raw.event.notify(sc_core::SC_ZERO_TIME); },
                            [&] { raw.enabled = false; });
        double t = seconds([&] { periodic.enabled = true, timer->set(0); }, [&] { periodic.enabled = false; });
        timerTotal += t;
        state.SetIterationTime(t);
    }
    state.counters["ns_per_expiry"] = timerTotal * 1e9 / (kBatch * state.iterations());
    state.counters["raw_ns_per_expiry"] = rawTotal * 1e9 / (kBatch * state.iterations());
    state.counters["ratio"] = timerTotal / rawTotal;
}

BENCHMARK(BM_SchedulerTimerVersusRawEvent)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
