// A 64 KiB copy by the DMA engine in 16-word bursts, against the same word reads and writes
// issued directly through the same generators.
#include "platform/dma/DMAC.h"

#include "dma_copy_memory.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kBytes = 64 * 1024;
constexpr uint32_t kSource = 0x10000, kDestination = 0x20000, kProgram = 0x100;

struct Quiet final : qz_dx630::Callbacks {
    void message_printer(uint32_t, const std::string&) override {}
    void wakeup_in_ticks(uint32_t) override {}
    void cancel_wakeup_timer() override {}
    void update_abort(bool) override {}
    void update_irq(uint32_t, bool) override {}
};

struct Platform {
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x30000, 0);
    std::unique_ptr<MemoryGenerator> readerObject{makeMemoryGenerator(memory)};
    std::unique_ptr<MemoryGenerator> writerObject{makeMemoryGenerator(memory)};
    std::unique_ptr<MemoryGenerator> fetchObject{makeMemoryGenerator(memory)};
    qz_dx630::Generator& reader = *readerObject;
    qz_dx630::Generator& writer = *writerObject;
    qz_dx630::Generator& fetch = *fetchObject;
    Quiet callbacks;
    qz_dx630::DMAC dmac;

    Platform() {
        std::array<qz_dx630::Generator*, 8> r{}, w{};
        r.fill(&reader);
        w.fill(&writer);
        dmac.init(r, w, &fetch, &fetch, {}, &callbacks, nullptr);
        dmac.resetAndStart();
        auto mov = [](uint8_t reg, uint32_t v) {
            return std::vector<uint8_t>{0xBC, reg, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        };
        const uint32_t ccr = 1u | 2u << 1 | 15u << 4 | 1u << 14 | 2u << 15 | 15u << 18;
        std::vector<uint8_t> program;
        for (const auto& part : {mov(0, kSource), mov(2, kDestination), mov(1, ccr)})
            program.insert(program.end(), part.begin(), part.end());
        // 4 x 256 bursts of 64 bytes.
        const uint8_t loops[] = {0x20, 3, 0x22, 255, 0x04, 0x08, 0x3C, 2, 0x38, 6, 0x00};
        program.insert(program.end(), std::begin(loops), std::end(loops));
        std::memcpy(&memory[kProgram], program.data(), program.size());
        for (uint32_t i = 0; i < kBytes; ++i)
            memory[kSource + i] = uint8_t(i * 7);
    }
    void engineCopy() {
        dmac.writeRegister(0xD08, 0xA0u << 16, false);
        dmac.writeRegister(0xD0C, kProgram, false);
        dmac.writeRegister(0xD04, 0, false);
        while (dmac.runHeartBeat() != 0) {
        }
    }
    void directCopy() {
        qz_dx630::Generator* r = &reader;
        qz_dx630::Generator* w = &writer;
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(w);
        for (uint32_t at = 0; at < kBytes; at += 64) {
            uint32_t burst[16];
            for (uint32_t i = 0; i < 16; ++i)
                r->read(kSource + at + 4 * i, 2, burst[i]);
            for (uint32_t i = 0; i < 16; ++i)
                w->write(kDestination + at + 4 * i, 2, burst[i]);
        }
    }
};

template <class F>
double nanoseconds(F f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

void BM_DmaCopyAgainstDirectGeneratorAccesses(benchmark::State& state) {
    Platform p;
    double subject = 0, baseline = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        subject += nanoseconds([&] { p.engineCopy(); });
        baseline += nanoseconds([&] { p.directCopy(); });
        ++rounds;
    }
    if (std::memcmp(&p.memory[kSource], &p.memory[kDestination], kBytes) != 0)
        state.SkipWithError("the engine's copy differs from its source");
    state.counters["us_per_copy"] = subject / 1000.0 / static_cast<double>(rounds);
    state.counters["direct_us"] = baseline / 1000.0 / static_cast<double>(rounds);
    state.counters["ratio"] = subject / baseline;
}
BENCHMARK(BM_DmaCopyAgainstDirectGeneratorAccesses);

} // namespace

BENCHMARK_MAIN();
