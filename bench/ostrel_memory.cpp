// A 4 KiB memory_read through Ostrel in process (request, the memory add-on's checks, the Dovi
// adapter's delegate, the response read back) against DoviMemRead of the same bytes on the same
// component's debug adaptor. Both run alternately in one benchmark; "ratio" is Ostrel's time over Dovi's.
#include "ostrel/OstrelGlobalInstance.h"
#include "framework/debug/DoviBase.h"
#include "ostrel/adapter/DoviOstrelAdapter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

using namespace ostrel::r0main;

constexpr int kBatch = 100;
constexpr uint32_t kBytes = 4096;

// A component's debug adaptor with one 64 KiB memory block, read unit by unit like the platform's
// test memory.
vuruvi::DoviReturn_t readBlock(void* object, uint64_t, uint64_t offset, uint64_t, uint8_t* data, uint32_t unitSize,
                               bool) {
    std::memcpy(data, static_cast<uint8_t*>(object) + offset, unitSize);
    return vuruvi::DOVI_STATUS_OK;
}

struct BenchMemory {
    BenchMemory() : bytes(0x10000, 0x5A) {
        dovi.AddMemorySpace("Memory", "bench memory", 0, 8, bytes.size() - 1, true);
        if (zt::DoviMemoryBlock* block = dovi.addMemoryBlock(0, "RAM", "bench memory", 0xFFFF, 0, bytes.size(), 1,
                                                             vuruvi::DOVI_MEM_ReadWrite, {1, 2, 4, 8}))
            block->blockRead = {bytes.data(), &readBlock};
    }
    std::vector<uint8_t> bytes;
    zt::DoviBase dovi{"bench.memory", nullptr};
};

struct Setup {
    OstrelGlobalInstance global;
    OstrelInstance tool{&global, "client.bench", 0};
    OstrelInstance component{&global, "component.bench", 0};
    BenchMemory memory;
    DoviOstrelAdapter adapter{&component, &memory.dovi, nullptr, nullptr};
};

void ostrelOnce(Setup& setup) {
    static const OstrelU64JsonKey kSpaceId = makeU64JsonKey("spaceId");
    static const OstrelU64JsonKey kAddress = makeU64JsonKey("address");
    static const OstrelU64JsonKey kByteWidth = makeU64JsonKey("byteWidth");
    static const OstrelU64JsonKey kCount = makeU64JsonKey("count");
    static const OstrelU64JsonKey kData = makeU64JsonKey("data");
    OstrelPendingRequest request("memory_read", setup.component.getInstId());
    request.params().writeMember(kSpaceId, uint64_t(0));
    request.params().writeMember(kAddress, uint64_t(0x1000));
    request.params().writeMember(kByteWidth, uint64_t(8));
    request.params().writeMember(kCount, uint64_t(kBytes / 8));
    if (setup.tool.call(request) != E_ok)
        std::abort();
    OstrelU64JsonReader result = request.getResult();
    OstrelU64JsonObjectReader object = result.openObject();
    std::vector<uint64_t> data;
    object.readMember(kData, data);
    benchmark::DoNotOptimize(data.data());
}

void doviOnce(vuruvi::Dovi& dovi, std::vector<uint64_t>& buffer) {
    vuruvi::DoviAddrComplete_t start;
    start.location.addr = 0x1000;
    uint32_t read = 0;
    dovi.DoviMemRead(start, kBytes / 8, 8, buffer.data(), &read, false);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::DoNotOptimize(read);
}

void BM_MemoryReadOverDovi(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Setup setup;
    vuruvi::Dovi& dovi = setup.memory.dovi;
    std::vector<uint64_t> buffer(kBytes / 8);
    Clock::duration ostrel{}, direct{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            ostrelOnce(setup);
        const auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            doviOnce(dovi, buffer);
        const auto t2 = Clock::now();
        ostrel += t1 - t0;
        direct += t2 - t1;
    }
    const double calls = static_cast<double>(state.iterations()) * kBatch;
    state.counters["ostrel_ns"] = std::chrono::duration<double, std::nano>(ostrel).count() / calls;
    state.counters["dovi_ns"] = std::chrono::duration<double, std::nano>(direct).count() / calls;
    state.counters["ratio"] = static_cast<double>(ostrel.count()) / static_cast<double>(direct.count());
}

BENCHMARK(BM_MemoryReadOverDovi);

} // namespace

BENCHMARK_MAIN();
