// Resolved connector calls against a virtual call on an object made in another translation
// unit: a plain connector with one implementation, a read through a DEVud_93 port, the same
// read through the port's protocol_DEVud implementation object, and a write on a three-member
// Signal line against three virtual calls.
#include "bench/baseline/VirtualBaseline.h"
#include "platform/glue/ProtocolCatalogue.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using namespace Tovo4_RD_Halvard_NMS;
namespace proto = glue::proto;

constexpr int kBatch = 1000;

// The bound behaviours do what the baseline's virtual functions do.
struct Device {
    int total = 0;
    int add(int v) { return total += v; }
    pv::Tx_Result read(pv::ReadTransaction tx) {
        total += static_cast<int>(tx.address);
        return pv::Tx_Result::OK;
    }
    void setValue(zt::Signal::State state) { total += static_cast<int>(state); }
};

struct Wired {
    Device device;
    std::unique_ptr<bench::Baseline> baseline{bench::makeBaseline()};
    bench::Baseline* plain = baseline.get();

    zt::SlaveConnector<int(int)> caller, callee;
    DEVud_93 master, slave;
    protocol_DEVud* protocol = &master.protocol();
    Signal_93 lines[3];
    Device listeners[3];

    Wired() {
        callee.bind<&Device::add>(&device);
        caller.connectPeer(callee);
        slave[proto::DEVud::read].bind<&Device::read>(&device);
        master.connect(slave);
        for (int i = 0; i < 3; ++i)
            lines[i][proto::Signal::setValue].bind<&Device::setValue>(&listeners[i]);
        lines[0].connect(lines[1]);
        lines[0].connect(lines[2]);
        // Resolve once, as the first call after wiring does.
        caller(0);
        master[proto::DEVud::read](pv::ReadTransaction{});
        lines[0][proto::Signal::setValue](zt::Signal::Clear);
        // The optimiser must not know what these point at.
        benchmark::DoNotOptimize(plain);
        benchmark::DoNotOptimize(protocol);
    }
};

pv::ReadTransaction transaction(int i) {
    pv::ReadTransaction tx;
    tx.address = static_cast<uint64_t>(i);
    return tx;
}

// Subject and baseline interleaved in one run, so machine drift hits them alike.
template <class Subject, class Baseline>
void ratio(benchmark::State& state, Subject subject, Baseline baseline) {
    using Clock = std::chrono::steady_clock;
    Clock::duration subjectTime{}, baselineTime{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            subject(i);
        auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            baseline(i);
        auto t2 = Clock::now();
        subjectTime += t1 - t0;
        baselineTime += t2 - t1;
    }
    const double calls = static_cast<double>(state.iterations()) * kBatch;
    state.counters["subject_ns"] = std::chrono::duration<double, std::nano>(subjectTime).count() / calls;
    state.counters["baseline_ns"] = std::chrono::duration<double, std::nano>(baselineTime).count() / calls;
    state.counters["ratio"] = static_cast<double>(subjectTime.count()) / static_cast<double>(baselineTime.count());
}

void BM_ConnectorOverVirtual(benchmark::State& state) {
    Wired w;
    ratio(
        state, [&](int i) { benchmark::DoNotOptimize(w.caller(i)); },
        [&](int i) { benchmark::DoNotOptimize(w.plain->step(i)); });
}

void BM_DEVudReadOverVirtual(benchmark::State& state) {
    Wired w;
    auto& read = w.master[proto::DEVud::read];
    ratio(
        state, [&](int i) { benchmark::DoNotOptimize(read(transaction(i))); },
        [&](int i) { benchmark::DoNotOptimize(w.plain->read(transaction(i))); });
}

void BM_DEVudImplementationReadOverVirtual(benchmark::State& state) {
    Wired w;
    ratio(
        state, [&](int i) { benchmark::DoNotOptimize(w.protocol->call<proto::DEVud::read>(transaction(i))); },
        [&](int i) { benchmark::DoNotOptimize(w.plain->read(transaction(i))); });
}

void BM_ThreePeerSignalOverThreeVirtual(benchmark::State& state) {
    Wired w;
    auto& setValue = w.lines[0][proto::Signal::setValue];
    ratio(
        state, [&](int i) { setValue(static_cast<zt::Signal::State>(i & 1)); },
        [&](int i) {
            for (int k = 0; k < 3; ++k)
                w.plain->setValue(static_cast<zt::Signal::State>(i & 1));
        });
}

BENCHMARK(BM_ConnectorOverVirtual);
BENCHMARK(BM_DEVudReadOverVirtual);
BENCHMARK(BM_DEVudImplementationReadOverVirtual);
BENCHMARK(BM_ThreePeerSignalOverThreeVirtual);

} // namespace

BENCHMARK_MAIN();
