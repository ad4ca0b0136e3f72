// A trace point with no consumer and with one consumer, against an empty function call.
#include "framework/component/EventSource.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

// The baseline: a call the compiler cannot inline or drop.
__attribute__((noinline)) void emptyCall(uint32_t v, bool b) { benchmark::DoNotOptimize(v + b); }

void consume(void* sink, const Zub::v1::EventClass*, const uint8_t* record) {
    *static_cast<uint32_t*>(sink) += record[2];
}

struct Source : zt::EventSource<uint32_t, bool> {
    uint32_t sink = 0;
    explicit Source(bool observed) : zt::EventSource<uint32_t, bool>("irq", "Interrupt") {
        unsetenv("QZ_TRACE_BYPASS");
        addField("line", "", zt::kFieldUnsigned, 4, 0);
        addField("level", "", zt::kFieldBool, 1, 0);
        if (observed) createEventClass(3)->registerCallback(&consume, &sink);
        fire(0, false);  // the bypass decision is taken at the first event
    }
};

constexpr int kBatch = 1000;

// Both in one run, interleaved, so machine drift hits them alike.
void ratioAgainstEmptyCall(benchmark::State& state, bool observed) {
    using Clock = std::chrono::steady_clock;
    Source source(observed);
    Clock::duration traced{}, plain{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (uint32_t i = 0; i < kBatch; ++i) source.fire(i, i & 1);
        auto t1 = Clock::now();
        for (uint32_t i = 0; i < kBatch; ++i) emptyCall(i, i & 1);
        auto t2 = Clock::now();
        traced += t1 - t0;
        plain += t2 - t1;
    }
    benchmark::DoNotOptimize(source.sink);
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["ratio"] = static_cast<double>(traced.count()) / static_cast<double>(plain.count());
}

void BM_TracePointNoConsumer(benchmark::State& state) { ratioAgainstEmptyCall(state, false); }
void BM_TracePointOneConsumer(benchmark::State& state) { ratioAgainstEmptyCall(state, true); }

BENCHMARK(BM_TracePointNoConsumer);
BENCHMARK(BM_TracePointOneConsumer);

}  // namespace

BENCHMARK_MAIN();
