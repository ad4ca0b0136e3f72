// A routed 4-byte read through an access channel to a memory slave, the same read through the
// direct pointer the slave grants, and a legacy generator's read through two decoders and a
// mapper, each against a plain indirect call that copies 4 bytes.
#include "framework/devud/BusDecoder.h"
#include "framework/devud/BusMapper.h"
#include "framework/devud/BusMaster.h"
#include "framework/devud/BusSlave.h"
#include "framework/devud/tests/TestMaster.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>

namespace {

constexpr int kReads = 4096;
constexpr uint64_t kPage = 0x10000;

using Copy = void (*)(void* to, const void* from);
void copy4(void* to, const void* from) { std::memcpy(to, from, 4); }
// Read through a volatile slot so the call stays indirect.
Copy volatile gCopy = &copy4;

struct Platform {
    std::unique_ptr<pv::BusSlave> slave{pv::createBusSlave("bench.ram", nullptr, 0, 3)};
    pv::testing::TestMaster master;
    pv::Channel<pv::AccessRead>* channel = nullptr;
    pv::TransactionPayload payload;
    uint32_t value = 0;

    Platform() {
        master.port.connect(slave->devud_s);
        slave->control.setAccess(0, ~uint64_t(0), pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
        pv::testing::TestMaster::Access dmi;
        dmi.wantDmi = true;
        master.write<uint32_t>(kPage, 0x12345678, dmi);
        master.read<uint32_t>(kPage, nullptr, dmi);
        channel = master.reads.channel();
        payload.data = reinterpret_cast<uint8_t*>(&value);
        payload.width_log2 = 2;
    }
    ~Platform() { master.port.disconnectPeer(slave->devud_s); }

    uint32_t routedRead(uint64_t address) {
        payload.beats_done = 0;
        pv::DownstreamRequest<pv::AccessRead> request(channel, channel->toDownstream(address), &payload);
        channel->access(request, false);
        return value;
    }
    uint32_t dmiRead(uint64_t address) {
        const pv::AddressRange64& r = master.reads.dmiRange;
        if (address >= r.first && address + 3 <= r.last) {
            uint32_t v;
            std::memcpy(&v, master.reads.dmiRead + (address - r.first), 4);
            return v;
        }
        return routedRead(address);
    }
};

template <class F>
double nanosecondsPerRead(F f) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kReads; ++i)
        f(kPage + 4 * (i & 1023));
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / kReads;
}

double baselineRead(const uint8_t* memory) {
    uint32_t v = 0;
    return nanosecondsPerRead([&](uint64_t a) {
        gCopy(&v, memory + (a - kPage));
        benchmark::DoNotOptimize(v);
    });
}

template <class P, class F>
void measure(benchmark::State& state, P& platform, F read) {
    uint8_t memory[4096] = {};
    double subject = 0, baseline = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        subject += nanosecondsPerRead([&](uint64_t a) { benchmark::DoNotOptimize(read(platform, a)); });
        baseline += baselineRead(memory);
        ++rounds;
    }
    state.counters["ns_per_read"] = subject / static_cast<double>(rounds);
    state.counters["baseline_ns"] = baseline / static_cast<double>(rounds);
    state.counters["ratio"] = subject / baseline;
}

void BM_RoutedReadThroughChannel(benchmark::State& state) {
    Platform platform;
    measure(state, platform, [](Platform& p, uint64_t a) { return p.routedRead(a); });
}
BENCHMARK(BM_RoutedReadThroughChannel);

void BM_ReadThroughDmiPointer(benchmark::State& state) {
    Platform platform;
    measure(state, platform, [](Platform& p, uint64_t a) { return p.dmiRead(a); });
}
BENCHMARK(BM_ReadThroughDmiPointer);

// bus master -> decoder -> decoder -> mapper -> memory, read through a legacy generator.
struct RoutedPlatform {
    std::unique_ptr<pv::BusSlave> slave{pv::createBusSlave("bench.ram", nullptr, 0, 3)};
    pv::BusMaster master{"bench.master", nullptr};
    pv::BusDecoder outer{"bench.outer"};
    pv::BusDecoder inner{"bench.inner"};
    pv::DEVudMapper mapper{"bench.mapper", nullptr, zt::Params(), 1};
    pv::TransactionGenerator* generator = nullptr;
    uint32_t value = 0;

    RoutedPlatform() {
        slave->control.setAccess(0, ~uint64_t(0), pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
        master.devud_m.connect(outer.devud_s);
        static_cast<pv::Bus*>(outer.mapRange(0, 0xFFFFF, 0, 0))->connect(inner.devud_s);
        static_cast<pv::Bus*>(inner.mapRange(0, 0xFFFFF, 0, 0))->connect(mapper.devud_s);
        mapper.devud_m[0]->connect(slave->devud_s);
        generator = master.createTransactionGenerator();
        const uint32_t v = 0x12345678;
        generator->write32(kPage, &v);
    }
    uint32_t read(uint64_t address) {
        generator->read(address, 2, &value, false, nullptr);
        return value;
    }
};

void BM_LegacyReadThroughDecodersAndMapper(benchmark::State& state) {
    RoutedPlatform platform;
    measure(state, platform, [](RoutedPlatform& p, uint64_t a) { return p.read(a); });
}
BENCHMARK(BM_LegacyReadThroughDecodersAndMapper);

} // namespace

BENCHMARK_MAIN();
