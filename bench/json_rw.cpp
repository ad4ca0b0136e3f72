// Reads and writes a 10 MB JSON document with our reader and writers and, on
// the same input in the same binary, with a mainstream C++ JSON library. Each
// benchmark reports our MB/s, the library's MB/s and "ratio" = our time over
// the library's time (below 1 means faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "framework/component/JSONReader.h"
#include "framework/component/JSONWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

// A checkpoint-like document: many small records of every kind of value.
const zt::JSONValue& document() {
    static const zt::JSONValue doc = [] {
        zt::JSONValue root = zt::JSONValue::makeObject();
        root["component"] = "bench";
        zt::JSONValue records = zt::JSONValue::makeArray();
        for (uint32_t i = 0; i < 40000; ++i) {
            zt::JSONValue r = zt::JSONValue::makeObject();
            r["name"] = "cluster0.core" + std::to_string(i % 16) + ".reg_" + std::to_string(i);
            r["id"] = i;
            r["base"] = uint64_t{0x80000000} + uint64_t{i} * 0x1000;
            r["offset"] = -static_cast<int64_t>(i) * 7;
            r["ratio"] = i / 7.0 + 0.001;
            r["flags"] = zt::JSONValue::makeArray();
            for (bool f : {true, false}) r["flags"].append(f);
            r["flags"].append(zt::JSONValue());
            r["values"] = zt::JSONValue::makeArray();
            for (uint32_t k = 0; k < 16; ++k) r["values"].append(i * 31 + k);
            r["desc"] = "say \"hi\"\tto\\the\nworld";
            records.append(std::move(r));
        }
        root["records"] = std::move(records);
        return root;
    }();
    return doc;
}

const std::string& text() {
    static const std::string t = [] {
        std::ostringstream out;
        zt::JSONStreamWriter(false, false).write(out, document());
        return out.str();
    }();
    return t;
}

template <typename Ours, typename Theirs>
void compare(benchmark::State& state, std::size_t bytes, Ours ours, Theirs theirs) {
    double ourSeconds = 0, theirSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ours();
        const auto t1 = Clock::now();
        theirs();
        const auto t2 = Clock::now();
        const double mine = std::chrono::duration<double>(t1 - t0).count();
        ourSeconds += mine;
        theirSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(mine);
    }
    const double megabytes = static_cast<double>(bytes) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["MB/s"] = megabytes / ourSeconds;
    state.counters["baseline_MB/s"] = megabytes / theirSeconds;
    state.counters["ratio"] = ourSeconds / theirSeconds;
    state.counters["document_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_ReadText(benchmark::State& state) {
    const std::string& t = text();
    compare(
        state, t.size(),
        [&] {
            zt::JSONValue v;
            zt::JSONStringReader reader(t);
            if (!reader.parse(v, false)) state.SkipWithError("parse failed");
            benchmark::DoNotOptimize(v);
        },
        [&] {
            nlohmann::json j = nlohmann::json::parse(t);
            benchmark::DoNotOptimize(j);
        });
}

void BM_ReadStream(benchmark::State& state) {
    const std::string& t = text();
    compare(
        state, t.size(),
        [&] {
            std::istringstream in(t);
            zt::JSONValue v;
            zt::JSONStreamReader reader(in);
            if (!reader.parse(v, false)) state.SkipWithError("parse failed");
            benchmark::DoNotOptimize(v);
        },
        [&] {
            std::istringstream in(t);
            nlohmann::json j = nlohmann::json::parse(in);
            benchmark::DoNotOptimize(j);
        });
}

// Compact against compact, and the checkpoint form against four-blank indentation.
void BM_Write(benchmark::State& state, bool checkpoint) {
    const nlohmann::json theirs = nlohmann::json::parse(text());
    zt::JSONStreamWriter compact(false, false);
    zt::JSONCheckpointWriter indented;
    zt::JSONStreamWriter& writer = checkpoint ? indented : compact;
    compare(
        state, text().size(),
        [&] {
            std::ostringstream out;
            writer.write(out, document());
            benchmark::DoNotOptimize(out);
        },
        [&] {
            std::ostringstream out;
            if (checkpoint) out << std::setw(4);
            out << theirs;
            benchmark::DoNotOptimize(out);
        });
}

}  // namespace

BENCHMARK(BM_ReadText)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReadStream)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_Write, compact, false)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_Write, checkpoint, true)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
