// Frames from a back-end thread to the device: 1514-byte frames through queueToGuest and
// deliverQueued, against a memcpy of the same bytes.

#include "components/hostbridge/EthernetFrame.h"
#include "components/hostbridge/HostBridge.h"
#include "framework/timing/tests/TimingTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

int sc_main(int, char**) { return 0; }

namespace {

using Eth = glue::proto::VirtualEthernet;
constexpr uint32_t kFrame = 1514;
constexpr int kBatch = 64;

class BenchBackend : public VEPBackend {
public:
    BenchBackend(zt::SimulationContext* context, HostBridgeComponent& bridge)
        : VEPBackend(context, bridge, bridge.ethPort(), 0) {}
    bool sendToHost(const uint8_t*, uint32_t, uint32_t*) override { return true; }
    void pollOnce() override {}
};

// The device reads each frame once, as a receiver that checks it would.
struct Device {
    VirtualEthernet port;
    uint64_t sum = 0;
    void receive(EthernetFrame* frame) { sum += frame->data[0] + frame->data[frame->size - 1]; }
};

template <class F>
double nanoseconds(F f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

void BM_FrameToGuestAgainstMemcpy(benchmark::State& state) {
    // Google Benchmark calls this more than once; SystemC takes one simulation per process.
    static timing_test::Simulation sim;
    auto bridge = sim.make<HostBridgeComponent>("top:hostbridge", zt::Params{});
    BenchBackend backend(&sim.context, *bridge);
    Device device;
    device.port.connect(bridge->findPort("eth"));
    device.port[Eth::sendToMaster].bind<&Device::receive>(&device);
    std::vector<uint8_t> frame(kFrame, 0x5a), copies(size_t(kFrame) * kBatch);
    double subject = 0, baseline = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        subject += nanoseconds([&] {
            for (int i = 0; i < kBatch; ++i)
                backend.queueToGuest(frame.data(), kFrame);
            backend.deliverQueued();
        });
        baseline += nanoseconds([&] {
            for (int i = 0; i < kBatch; ++i) {
                std::memcpy(&copies[size_t(i) * kFrame], frame.data(), kFrame);
                benchmark::ClobberMemory();
            }
        });
        benchmark::DoNotOptimize(copies.data());
        ++rounds;
    }
    if (device.sum != uint64_t(rounds) * kBatch * 2 * 0x5a)
        state.SkipWithError("frames were lost on the way");
    state.counters["ns_per_frame"] = subject / double(rounds * kBatch);
    state.counters["memcpy_ns"] = baseline / double(rounds * kBatch);
    state.counters["ratio"] = subject / baseline;
}
BENCHMARK(BM_FrameToGuestAgainstMemcpy);

} // namespace

BENCHMARK_MAIN();
