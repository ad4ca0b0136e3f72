// ComputeCpi over 64 instruction classes (8 general classes with 7 special cases each),
// against a linear mask/value scan of the same classes, most special first, in the same run.
#include "framework/trace/plugins/CPIPerClassPlugin.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

struct Row {
    uint32_t mask, value;
    double cpi;
};

__attribute__((noinline)) double linearScan(const std::vector<Row>& rows, uint32_t opcode) {
    for (const Row& row : rows)
        if ((opcode & row.mask) == row.value) return row.cpi;
    return 1.0;
}

constexpr int kBatch = 1000;

void BM_ComputeCpiAgainstLinearScan(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    zt::CpuTypeTable table("T");
    std::vector<Row> specific, general;
    for (uint32_t g = 0; g < 8; ++g) {
        const uint32_t value = g << 28;
        table.SetClassCpi(zt::EnumInstructSet::A32, zt::ClassPattern{0xF0000000, value, {}}, 1.0 + g, "G", 4);
        general.push_back({0xF0000000, value, 1.0 + g});
        for (uint32_t s = 1; s < 8; ++s) {
            const uint32_t special = value | (s << 24);
            table.SetClassCpi(zt::EnumInstructSet::A32, zt::ClassPattern{0xFF000000, special, {}}, 10.0 + s, "S", 4);
            specific.push_back({0xFF000000, special, 10.0 + s});
        }
    }
    table.Finalize();
    std::vector<Row> rows = specific;
    rows.insert(rows.end(), general.begin(), general.end());
    CPIPerClass::HandlerImplementation handler(table);
    zt::CpiPluginHandlerInterface& cpi = handler;
    std::vector<uint32_t> opcodes;
    for (uint32_t i = 0; i < kBatch; ++i) opcodes.push_back((i * 2654435761u) & 0x7FFFFFFF);
    Clock::duration looked{}, scanned{};
    double sink = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (uint32_t opcode : opcodes) sink += cpi.ComputeCpi(opcode, 0);
        auto t1 = Clock::now();
        for (uint32_t opcode : opcodes) sink += linearScan(rows, opcode);
        auto t2 = Clock::now();
        looked += t1 - t0;
        scanned += t2 - t1;
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["ratio"] = static_cast<double>(looked.count()) / static_cast<double>(scanned.count());
}

BENCHMARK(BM_ComputeCpiAgainstLinearScan);

}  // namespace

BENCHMARK_MAIN();
