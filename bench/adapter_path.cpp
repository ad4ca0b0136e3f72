// The control processors' outbound path: a 4-byte read through the privileged-to-secure
// mapper, the power-state gate and the address translator (decisions remembered) against the
// same read straight to memory; and a register read of the counter synchronisation block
// through a decoder against a RAM read through the same decoder. Both with a virtual call on an
// object made in another translation unit, all measured in one run.
#include "bench/baseline/VirtualBaseline.h"
#include "framework/component/ComponentFactory.h"
#include "framework/component/ZTControlProtocol.h"
#include "framework/devud/BusDecoder.h"
#include "framework/devud/BusSlave.h"
#include "framework/devud/tests/TestMaster.h"
#include "platform/adapters/RemapAdapters.h"
#include "platform/adapters/SmallDevices.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

extern "C" int sc_main(int, char**) { return 0; }

namespace {

constexpr int kReads = 4096;
constexpr uint64_t kRamBase = 0x10000;
constexpr uint64_t kRegisterBase = 0x47000000;

// A test master holding its read channel to whatever bus port it is given.
struct Reader {
    pv::testing::TestMaster master;
    pv::Channel<pv::AccessRead>* channel = nullptr;
    pv::TransactionPayload payload;
    uint32_t value = 0;
    zt::Port* target = nullptr;

    void attach(zt::Port& port, uint64_t first) {
        target = &port;
        master.port.connect(port);
        master.read<uint32_t>(first);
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
    // Through the held channel while it covers the address, else routed afresh.
    uint32_t read(uint64_t address) {
        if (address < channel->upstreamRange().first || address > channel->upstreamRange().last)
            return master.read<uint32_t>(address);
        payload.beats_done = 0;
        pv::DownstreamRequest<pv::AccessRead> request(channel, channel->toDownstream(address), &payload);
        channel->access(request, false);
        return value;
    }
};

// A component taken through configure, init and reset with no engine around it.
struct Made {
    std::unique_ptr<zt::ComponentBase> component;
    zt::ZTControlProtocol control;

    Made(zt::ComponentFactory* (*make)(), const char* name, const zt::Params& params = {}) {
        zt::ComponentFactory* factory = make();
        component.reset(factory->instantiate(name, nullptr, params));
        factory->release();
        control.connect(component->findPort("$control"));
        control.configure(params);
        control.init();
        control.reset(0);
    }
    zt::Port& port(const char* name) { return component->findPort(name); }
};

pv::BusSlave* memory(const char* name) {
    pv::BusSlave* slave = pv::createBusSlave(name, nullptr, 0, 3);
    slave->control.setAccess(0, ~uint64_t(0), pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
    return slave;
}

struct Platforms {
    std::unique_ptr<pv::BusSlave> pathMemory{memory("bench.path_memory")};
    std::unique_ptr<pv::BusSlave> plainMemory{memory("bench.plain")};
    Made mapper{&Tovo4_RD_Halvard_NMS::Tovo2_Privileged_to_Secure_Mapper_ComponentFactoryClass_new, "bench.mapper"};
    Made gate{&Tovo4_RD_Halvard_NMS::Tovo2_PowerStateGate_ComponentFactoryClass_new, "bench.gate"};
    Made translator{&Tovo4_RD_Halvard_NMS::Zirid_AddrTran_ComponentFactoryClass_new, "bench.translator"};
    Made sync{&Tovo4_RD_Halvard_NMS::Tovo4_System_Time_Synchronization_Control_ComponentFactoryClass_new,
              "bench.sync"};
    std::unique_ptr<pv::BusSlave> decodedMemory{memory("bench.decoded_memory")};
    pv::BusDecoder decoder{"bench.decoder"};
    Reader path, plain, registerReader, ramReader;
    std::unique_ptr<bench::Baseline> baseline{bench::makeBaseline()};

    Platforms() {
        mapper.port("devud_m").connect(gate.port("devud_s"));
        gate.port("devud_m").connect(translator.port("devud_s"));
        translator.port("devud_m").connect(pathMemory->devud_s);
        path.attach(mapper.port("devud_s"), kRamBase);
        plain.attach(plainMemory->devud_s, kRamBase);
        decoder.mapRange(kRegisterBase, kRegisterBase + 0xFFFF, 0, 0xFFFF)->connect(sync.port("devud_s"));
        decoder.mapRange(0, 0xFFFFFF, 0, 0xFFFFFF)->connect(decodedMemory->devud_s);
        registerReader.attach(decoder.devud_s, kRegisterBase);
        ramReader.attach(decoder.devud_s, kRamBase);
    }
};

Platforms& platforms() {
    static Platforms p;
    return p;
}

template <class F>
double nanosecondsPerRead(F f) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kReads; ++i)
        f(i);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / kReads;
}

double baselineNs(Platforms& p) {
    pv::TransactionPayload payload;
    return nanosecondsPerRead([&](int i) {
        pv::ReadTransaction tx;
        tx.address = kRamBase + 4 * (i & 1023);
        tx.payload = &payload;
        benchmark::DoNotOptimize(p.baseline->read(tx));
    });
}

void report(benchmark::State& state, double subject, double reference, double virtualCall, const char* name) {
    const double rounds = static_cast<double>(state.iterations());
    state.counters["ns_per_read"] = subject / rounds;
    state.counters[std::string(name) + "_ns"] = reference / rounds;
    state.counters["virtual_call_ns"] = virtualCall / rounds;
    state.counters[std::string("ratio_vs_") + name] = subject / reference;
    state.counters["ratio_vs_virtual_call"] = subject / virtualCall;
}

// Target: at most 1.5 times the straight read.
void BM_ControlProcessorPathRead(benchmark::State& state) {
    Platforms& p = platforms();
    double subject = 0, reference = 0, virtualCall = 0;
    for (auto _ : state) {
        subject += nanosecondsPerRead([&](int i) { benchmark::DoNotOptimize(p.path.read(kRamBase + 4 * (i & 1023))); });
        reference +=
            nanosecondsPerRead([&](int i) { benchmark::DoNotOptimize(p.plain.read(kRamBase + 4 * (i & 1023))); });
        virtualCall += baselineNs(p);
    }
    report(state, subject, reference, virtualCall, "plain_memory");
}
BENCHMARK(BM_ControlProcessorPathRead);

// Target: at most 2 times the RAM read through the same decoder.
void BM_RegisterTableRead(benchmark::State& state) {
    Platforms& p = platforms();
    double subject = 0, reference = 0, virtualCall = 0;
    for (auto _ : state) {
        subject += nanosecondsPerRead(
            [&](int i) { benchmark::DoNotOptimize(p.registerReader.read(kRegisterBase + 4 * (i & 3))); });
        reference +=
            nanosecondsPerRead([&](int i) { benchmark::DoNotOptimize(p.ramReader.read(kRamBase + 4 * (i & 1023))); });
        virtualCall += baselineNs(p);
    }
    report(state, subject, reference, virtualCall, "decoded_ram");
}
BENCHMARK(BM_RegisterTableRead);

} // namespace

BENCHMARK_MAIN();
