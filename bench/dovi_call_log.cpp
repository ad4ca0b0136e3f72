// One logged DoviGetPC through the call-logging proxy (lock, call element, provisional end, return
// time, result, end tags, two flushes), against writing the same bytes to a file with the same
// two flushes and the same return to the provisional end, in the same run. Target: at most 2.
#include "debug/logger/DoviLogger.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

class Target : public vuruvi::DoviAllUnsupported {
public:
    uint64_t DoviGetPC() override { return 0x1000; }
};

constexpr int kBatch = 200;

void BM_LoggedGetPCOverTwoFlushes(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto dir = std::filesystem::temp_directory_path() / ("dovilog-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    Target target;
    Dovi2Logger::DoviLogger proxy(&target, "Dovilog-bench", "");

    // The bytes of one logged call: what the first step writes, and what the second writes over
    // the provisional end tag.
    proxy.DoviGetPC();
    std::string first, second;
    size_t opening = 0;
    {
        std::ifstream file(proxy.fileName());
        std::stringstream text;
        text << file.rdbuf();
        const std::string all = text.str();
        const size_t begin = all.find("    <DoviGetPC");
        const size_t returned = all.find("        <return_time>");
        const size_t end = all.find("</Dovilog-bench");
        opening = returned - begin;
        first = all.substr(begin, opening) + "    </DoviGetPC>\n" + all.substr(end);
        second = all.substr(returned);
    }
    std::FILE* plain = std::fopen("plain.txt", "w");

    Clock::duration logged{}, written{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(proxy.DoviGetPC());
        const auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            const long at = std::ftell(plain);
            std::fwrite(first.data(), 1, first.size(), plain);
            std::fflush(plain);
            std::fseek(plain, at + static_cast<long>(opening), SEEK_SET);
            std::fwrite(second.data(), 1, second.size(), plain);
            std::fflush(plain);
        }
        const auto t2 = Clock::now();
        logged += t1 - t0;
        written += t2 - t1;
    }
    std::fclose(plain);
    const double calls = static_cast<double>(state.iterations()) * kBatch;
    state.counters["logged_ns"] = std::chrono::duration<double, std::nano>(logged).count() / calls;
    state.counters["written_ns"] = std::chrono::duration<double, std::nano>(written).count() / calls;
    state.counters["ratio"] = static_cast<double>(logged.count()) / static_cast<double>(written.count());
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_LoggedGetPCOverTwoFlushes)->Iterations(50);

} // namespace

BENCHMARK_MAIN();
