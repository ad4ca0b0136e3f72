// A register write reported through an update emitter that holds four register breakpoints on
// other registers and has no stream, against the same write through an emitter with an empty
// list ("ratio", target at most 1.5), and against a virtual call on an object made in another
// translation unit ("vs_virtual"). The three run alternately in one benchmark, so machine drift
// hits them alike.
#include "bench/baseline/VirtualBaseline.h"
#include "ostrel/OstrelRegisterEvents.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using namespace ostrel::r0main;

constexpr int kBatch = 1000;
constexpr uint64_t kWritten = 0;

// The component side of a register write: the store, then the report.
struct RegisterBlock {
    OstrelEventEmitter updates;
    uint64_t values[8] = {};
    void write(uint64_t rscId, uint64_t value) {
        const uint64_t old = values[rscId];
        values[rscId] = value;
        updates.reportUpdate(rscId, old, value, false);
    }
};

void BM_RegisterWriteWithBreakpointsOnOtherRegisters(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    RegisterBlock plain;
    RegisterBlock watched;
    for (uint64_t rscId = 1; rscId <= 4; ++rscId)
        watched.updates.addRegisterBreakpoint(OstrelBreakpointRecord(rscId - 1, "register", rscId, "rw"));
    std::unique_ptr<bench::Baseline> baseline(bench::makeBaseline());
    Clock::duration empty{}, four{}, virtualCalls{};
    uint64_t value = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            plain.write(kWritten, ++value);
        const auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            watched.write(kWritten, ++value);
        const auto t2 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(baseline->step(i));
        const auto t3 = Clock::now();
        empty += t1 - t0;
        four += t2 - t1;
        virtualCalls += t3 - t2;
    }
    benchmark::DoNotOptimize(plain.values[kWritten] + watched.values[kWritten]);
    const double writes = static_cast<double>(state.iterations()) * kBatch;
    state.counters["empty_ns"] = std::chrono::duration<double, std::nano>(empty).count() / writes;
    state.counters["four_ns"] = std::chrono::duration<double, std::nano>(four).count() / writes;
    state.counters["virtual_ns"] = std::chrono::duration<double, std::nano>(virtualCalls).count() / writes;
    state.counters["ratio"] = static_cast<double>(four.count()) / static_cast<double>(empty.count());
    state.counters["vs_virtual"] = static_cast<double>(four.count()) / static_cast<double>(virtualCalls.count());
}

BENCHMARK(BM_RegisterWriteWithBreakpointsOnOtherRegisters);

} // namespace

BENCHMARK_MAIN();
