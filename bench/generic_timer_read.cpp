// A 4-byte read of CNTPCT from a generic-timer frame, which asks the counter module for the
// count, against a read of the same frame's CNTFRQ, which the timer answers alone; both through
// the frame's bus slave. Target: at most 2 times.

#include "components/counter/MemoryMappedGenericTimer.h"
#include "components/counter/tests/CounterTestSupport.h"
#include "platform/tests/PlatformTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

int sc_main(int, char**) { return 0; }

namespace {

constexpr int kReads = 4096;

struct Platform : counter_test::SimulationAndClock {
    Platform()
        : counter(*this, {{"non_arch_start_at_default", "true"}}),
          timer(sim, Tovo4_RD_Halvard_NMS::MemoryMappedGenericTimer_ComponentFactoryClass_new, "bench:timer", {}),
          engine(*timer.component) {
        counter.module->findPort("cntvalueb").connect(timer.port("cntvalueb"));
        control.port.connect(timer.port("devud_ctlbase_s"));
        frame.port.connect(timer.element("devud_base_s", 0));
        engine.port.configure(timer.params);
        engine.port.init();
        engine.port.reset(0);
        control.write<uint32_t>(0x040, 0x3F);
        control.write<uint32_t>(0x000, 100000000);
    }
    double nanosecondsPerRead(uint64_t offset) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kReads; ++i)
            benchmark::DoNotOptimize(frame.read<uint32_t>(offset));
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / kReads;
    }

    counter_test::CounterUnit counter;
    platform_test::Made timer;
    timing_test::Engine engine;
    pv::testing::TestMaster control;
    pv::testing::TestMaster frame;
};

void BM_CntpctReadAgainstCntfrqRead(benchmark::State& state) {
    // One simulation per process; the counter runs from its reset.
    static Platform platform;
    double count = 0, frequency = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        count += platform.nanosecondsPerRead(0x000);
        frequency += platform.nanosecondsPerRead(0x010);
        ++rounds;
    }
    state.counters["cntpct_ns"] = count / static_cast<double>(rounds);
    state.counters["cntfrq_ns"] = frequency / static_cast<double>(rounds);
    state.counters["ratio"] = count / frequency;
}
BENCHMARK(BM_CntpctReadAgainstCntfrqRead);

} // namespace

BENCHMARK_MAIN();
