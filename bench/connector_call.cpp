// A resolved connector call with one implementation against a plain virtual call.
#include "framework/component/Connector.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

struct Interface {
    virtual ~Interface() = default;
    virtual int step(int v) = 0;
};

struct Device : Interface {
    int total = 0;
    int step(int v) override { return total += v; }
    int add(int v) { return total += v; }
};

struct Wired {
    Device device;
    Interface* plain = &device;
    zt::SlaveConnector<int(int)> caller, callee;
    Wired() {
        callee.bind<&Device::add>(&device);
        caller.connectPeer(callee);
        caller(0); // resolve once, as the first call after wiring does
        benchmark::DoNotOptimize(plain);
    }
};

constexpr int kBatch = 1000;

void BM_ConnectorCall(benchmark::State& state) {
    Wired w;
    for (auto _ : state)
        for (int i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(w.caller(i));
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_VirtualCall(benchmark::State& state) {
    Wired w;
    for (auto _ : state)
        for (int i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(w.plain->step(i));
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// Both in one run, interleaved, so machine drift hits them alike.
void BM_ConnectorOverVirtual(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Wired w;
    Clock::duration connector{}, plain{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(w.caller(i));
        auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(w.plain->step(i));
        auto t2 = Clock::now();
        connector += t1 - t0;
        plain += t2 - t1;
    }
    state.counters["ratio"] = static_cast<double>(connector.count()) / static_cast<double>(plain.count());
}

BENCHMARK(BM_ConnectorCall);
BENCHMARK(BM_VirtualCall);
BENCHMARK(BM_ConnectorOverVirtual);

} // namespace

BENCHMARK_MAIN();
