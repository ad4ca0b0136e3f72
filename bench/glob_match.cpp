// Glob matching of a star-heavy pattern against a long text that it does not match, against a
// plain std::string::find over the same text as the baseline.
#include "framework/component/GlobMatch.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

constexpr int kStars = 40;
constexpr std::size_t kTextLength = 10000;

// "*a*a...*a*b": every star can absorb any run of a's, the worst case for backtracking.
std::string hostilePattern()
{
    std::string pattern;
    for (int i = 1; i < kStars; ++i) pattern += "*a";
    return pattern + "*b";
}

const std::string& longText()
{
    static const std::string text(kTextLength, 'a');
    return text;
}

template <typename F>
double nanosecondsPerCall(F f, int calls)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) f();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double, std::nano>(elapsed).count() / calls;
}

bool findB() { return longText().find('b') != std::string::npos; }

void BM_FindBaseline(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(findB());
}
BENCHMARK(BM_FindBaseline);

void BM_GlobManyStarsNoMatch(benchmark::State& state)
{
    const std::string pattern = hostilePattern();
    const std::string& text = longText();
    auto glob = [&] { return zt::GlobStyleMatch(pattern, text); };
    double globNs = 0;
    std::int64_t calls = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(glob());
        globNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        ++calls;
    }
    const double baselineNs = nanosecondsPerCall([] { benchmark::DoNotOptimize(findB()); }, 10000);
    state.counters["glob_us"] = globNs / static_cast<double>(calls) / 1000.0;
    state.counters["find_us"] = baselineNs / 1000.0;
    state.counters["ratio_vs_find"] = globNs / static_cast<double>(calls) / baselineNs;
}
BENCHMARK(BM_GlobManyStarsNoMatch);

} // namespace

BENCHMARK_MAIN();
