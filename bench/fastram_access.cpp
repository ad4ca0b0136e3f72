// The same 4-byte reads by a random-context generator, once served from FastRAM and once over
// the channel path to a memory slave; the channel path is the baseline of the ratio.
#include "framework/devud/BusMaster.h"
#include "framework/devud/BusSlave.h"
#include "framework/devud/FastRAM.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr int kReads = 4096;

struct Reader {
    pv::BusMaster master;
    std::unique_ptr<pv::BusSlave> slave{pv::createBusSlave("bench.ram", nullptr, 0, 3)};
    pv::RandomContextTransactionGenerator* gen;
    pv::TransactionAttributes attributes;

    Reader(const char* name, FastRAM::BusMaster* store) : master(name, nullptr) {
        slave->control.setAccess(0, ~uint64_t(0), pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
        master.devud_m.connect(slave->devud_s);
        master.useFastRAM(store);
        gen = master.createRandomContextTransactionGenerator();
        attributes.attributes = pv::TransactionAttributes::kNonSecure;
    }
    ~Reader() { delete gen; }

    uint32_t read(uint64_t address) {
        uint32_t value = 0;
        pv::ACERequest ace;
        pv::RandomContextRequest context;
        context.width_log2 = 2;
        context.data = reinterpret_cast<uint8_t*>(&value);
        pv::Tx_Result status;
        gen->read(&status, attributes, ace, address, context);
        return value;
    }
};

double timeReads(Reader& r) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kReads; ++i)
        benchmark::DoNotOptimize(r.read(0x1000 + 4 * (i & 1023)));
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

void BM_FastRAMReadAgainstChannelRead(benchmark::State& state) {
    FastRAM::BusMaster store;
    store.allocateRam = true;
    store.masterIds.push_back("fast");
    store.addRange(0, FastRAM::kSlabSize);
    Reader fast("bench.fast", &store), plain("bench.plain", &store);
    fast.read(0x1000);
    plain.read(0x1000);
    double subject = 0, baseline = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        subject += timeReads(fast);
        baseline += timeReads(plain);
        rounds += kReads;
    }
    state.counters["fastram_ns_per_read"] = subject / double(rounds);
    state.counters["channel_ns_per_read"] = baseline / double(rounds);
    state.counters["ratio"] = subject / baseline;
}
BENCHMARK(BM_FastRAMReadAgainstChannelRead);

} // namespace

BENCHMARK_MAIN();
