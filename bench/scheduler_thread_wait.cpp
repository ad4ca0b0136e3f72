// A scheduler thread waiting for ticks, against a SystemC thread process calling
// wait(sc_time) directly.

#include "framework/viz/scheduler_mapping.h"
#include "framework/viz/viz_simcontroller.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

int sc_main(int, char**) { return 0; }

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint64_t kBatch = 20000; // waits per measurement, one tick each

struct Gate {
    bool enabled = false;
    sc_core::sc_event open;
};

struct Waiter : zt::v1_scheduler::SchedulerRunnable {
    Gate gate;
    viz::scheduler_mapping* scheduler = nullptr;
    const char* getName() const override { return "bench"; }
    void threadProc() override {
        for (;;) {
            if (!gate.enabled)
                sc_core::wait(gate.open);
            scheduler->wait(uint64_t(1));
        }
    }
    void breakQuantum(uint64_t) override {}
    bool stopRequest() override { return false; }
    void clearStopRequest() override {}
    bool setThreadProperty(zt::v1_scheduler::ThreadProperty, uint64_t) override { return false; }
    bool getThreadProperty(zt::v1_scheduler::ThreadProperty, uint64_t&) override { return false; }
};

double measure(Gate& gate) {
    auto t0 = Clock::now();
    gate.enabled = true;
    gate.open.notify(sc_core::SC_ZERO_TIME);
    sc_core::sc_start(sc_core::sc_time::from_value(kBatch));
    gate.enabled = false;
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_SchedulerThreadWaitVersusRawWait(benchmark::State& state) {
    viz::scheduler_mapping* scheduler = viz::viz_get_default_simcontroller()->get_scheduler();
    Gate raw;
    sc_core::sc_spawn([&raw] {
        for (;;) {
            if (!raw.enabled)
                sc_core::wait(raw.open);
            sc_core::wait(sc_core::sc_time::from_value(1));
        }
    });
    Waiter waiter;
    waiter.scheduler = scheduler;
    std::unique_ptr<zt::v1_scheduler::SchedulerThread> thread(scheduler->createThread("bench", &waiter));
    thread->start();
    double rawTotal = 0, threadTotal = 0;
    for (auto _ : state) {
        rawTotal += measure(raw);
        double t = measure(waiter.gate);
        threadTotal += t;
        state.SetIterationTime(t);
    }
    state.counters["ns_per_wait"] = threadTotal * 1e9 / (kBatch * state.iterations());
    state.counters["raw_ns_per_wait"] = rawTotal * 1e9 / (kBatch * state.iterations());
    state.counters["ratio"] = threadTotal / rawTotal;
}

BENCHMARK(BM_SchedulerThreadWaitVersusRawWait)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
