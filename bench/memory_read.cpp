// A 4-byte read through an access channel from a RAM device and from a flash in read-array mode,
// each entered at its bus port, against the same routed read from a plain memory slave and a
// virtual call on an object made in another translation unit, all measured in one run.
#include "bench/baseline/VirtualBaseline.h"
#include "framework/component/ComponentFactory.h"
#include "framework/component/ZTControlProtocol.h"
#include "framework/devud/BusSlave.h"
#include "framework/devud/tests/TestMaster.h"
#include "platform/memories/IntelStrataFlashJ3.h"
#include "platform/memories/RAMDevice.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

extern "C" int sc_main(int, char**) { return 0; }

namespace {

constexpr int kReads = 4096;
constexpr uint64_t kBase = 0x10000;

// A test master holding its read channel to whatever bus port it is given.
struct Reader {
    pv::testing::TestMaster master;
    pv::Channel<pv::AccessRead>* channel = nullptr;
    pv::TransactionPayload payload;
    uint32_t value = 0;
    zt::Port* target = nullptr;

    void attach(zt::Port& port) {
        target = &port;
        master.port.connect(port);
        master.read<uint32_t>(kBase);
        channel = master.reads.channel();
        payload.data = reinterpret_cast<uint8_t*>(&value);
        payload.width_log2 = 2;
    }
    ~Reader() {
        master.reads.drop();
        master.writes.drop();
        if (target)
            master.port.disconnectPeer(*target);
    }
    uint32_t read(uint64_t address) {
        payload.beats_done = 0;
        pv::DownstreamRequest<pv::AccessRead> request(channel, channel->toDownstream(address), &payload);
        channel->access(request, false);
        return value;
    }
};

// A generated memory taken through configure, init and reset with no engine around it.
struct Generated {
    std::unique_ptr<zt::ComponentBase> component;
    zt::ZTControlProtocol control;

    Generated(zt::ComponentFactory* (*make)(), const zt::Params& params) {
        zt::ComponentFactory* factory = make();
        component.reset(factory->instantiate("bench:memory", nullptr, params));
        factory->release();
        control.connect(component->findPort("$control"));
        control.configure(params);
        control.init();
        control.reset(0);
    }
};

struct Platforms {
    std::unique_ptr<pv::BusSlave> plainSlave{pv::createBusSlave("bench.plain", nullptr, 0, 3)};
    Generated ram{&Tovo4_RD_Halvard_NMS::RAMDevice_ComponentFactoryClass_new, {{"size", "0x100000"}}};
    Generated flash{&Tovo4_RD_Halvard_NMS::IntelStrataFlashJ3_ComponentFactoryClass_new, {{"size", "0x100000"}}};
    Reader plain, ramReader, flashReader;
    std::unique_ptr<bench::Baseline> baseline{bench::makeBaseline()};

    Platforms() {
        plainSlave->control.setAccess(0, ~uint64_t(0), pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
        plain.attach(plainSlave->devud_s);
        ramReader.attach(ram.component->findPort("devud"));
        flashReader.attach(flash.component->findPort("devud"));
    }
};

template <class F>
double nanosecondsPerRead(F f) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kReads; ++i)
        f(kBase + 4 * (i & 1023));
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / kReads;
}

template <class Subject>
void measure(benchmark::State& state, Subject subject) {
    static Platforms platforms;
    Platforms& p = platforms;
    bench::Baseline* baseline = p.baseline.get();
    pv::TransactionPayload payload;
    double subjectNs = 0, plainNs = 0, baselineNs = 0;
    for (auto _ : state) {
        subjectNs += nanosecondsPerRead([&](uint64_t a) { benchmark::DoNotOptimize(subject(p).read(a)); });
        plainNs += nanosecondsPerRead([&](uint64_t a) { benchmark::DoNotOptimize(p.plain.read(a)); });
        baselineNs += nanosecondsPerRead([&](uint64_t a) {
            pv::ReadTransaction tx;
            tx.address = a;
            tx.payload = &payload;
            benchmark::DoNotOptimize(baseline->read(tx));
        });
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["ns_per_read"] = subjectNs / rounds;
    state.counters["plain_memory_ns"] = plainNs / rounds;
    state.counters["virtual_call_ns"] = baselineNs / rounds;
    state.counters["ratio_vs_plain_memory"] = subjectNs / plainNs;
    state.counters["ratio_vs_virtual_call"] = subjectNs / baselineNs;
}

void BM_RamDeviceRead(benchmark::State& state) {
    measure(state, [](Platforms& p) -> Reader& { return p.ramReader; });
}
BENCHMARK(BM_RamDeviceRead);

void BM_FlashReadArrayRead(benchmark::State& state) {
    measure(state, [](Platforms& p) -> Reader& { return p.flashReader; });
}
BENCHMARK(BM_FlashReadArrayRead);

} // namespace

BENCHMARK_MAIN();
