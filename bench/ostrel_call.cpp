// An instance_ping round trip between two in-process instances through the global instance,
// against writing and reading the same words (request and response) without routing, dispatch
// or waiting. Both run alternately in one benchmark, so machine drift hits them alike; "ratio"
// is the round trip's time over the words' time.
#include "ostrel/OstrelGlobalInstance.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace ostrel::r0main;

constexpr int kBatch = 100;

struct Pair {
    OstrelGlobalInstance global;
    OstrelInstance caller{&global, "client.bench", 0};
    OstrelInstance target{&global, "component.bench", 0};
};

void pingOnce(Pair& pair) {
    OstrelPendingRequest request("instance_ping", pair.target.getInstId());
    const int32_t code = pair.caller.call(request);
    benchmark::DoNotOptimize(code);
}

// The same words as the round trip: the request written and read, the response written and read.
void wordsOnce(uint64_t target) {
    OstrelPendingRequest request("instance_ping", target);
    const std::vector<uint64_t>& words = request.finish((uint64_t(2) << 32) | 1);
    OstrelU64JsonRequestReader reader(words.data(), words.size());
    benchmark::DoNotOptimize(reader.getMethod().size());
    reader.setNullResult();
    const std::vector<uint64_t>& response = reader.finishResponse();
    request.setResponse(response.data(), response.size());
    benchmark::DoNotOptimize(request.getErrorCode());
}

void BM_PingOverWords(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Pair pair;
    Clock::duration ping{}, words{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            pingOnce(pair);
        const auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            wordsOnce(pair.target.getInstId());
        const auto t2 = Clock::now();
        ping += t1 - t0;
        words += t2 - t1;
    }
    const double calls = static_cast<double>(state.iterations()) * kBatch;
    state.counters["ping_ns"] = std::chrono::duration<double, std::nano>(ping).count() / calls;
    state.counters["words_ns"] = std::chrono::duration<double, std::nano>(words).count() / calls;
    state.counters["ratio"] = static_cast<double>(ping.count()) / static_cast<double>(words.count());
}

BENCHMARK(BM_PingOverWords);

} // namespace

BENCHMARK_MAIN();
