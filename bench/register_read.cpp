// A 4-byte register read through the bus port of a block declared as rows, against the same
// registers served by a hand-written switch device behind the same kind of bus slave.
#include "framework/devud/tests/TestMaster.h"
#include "framework/registers/tests/ExampleDevice.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr int kReads = 4096;
constexpr uint64_t kAddresses[] = {0x000, 0x004, 0x008, 0x020, 0xFE0, 0xFF0, 0x010, 0x024};

// What a device without the register library looks like: a switch over the offset, its own
// width and alignment checks, its own storage.
class SwitchDevice {
public:
    pv::Device port;
    uint32_t control = 0, status = 0, enable = 0, scratch[4] = {0x5A5A5A5A, 0x5A5A5A5A, 0, 0};
    uint64_t ticks = 0;

    SwitchDevice() {
        port.read.bind(this, [](void* self, pv::ReadTransaction tx) { return static_cast<SwitchDevice*>(self)->read(tx); });
    }
    pv::Tx_Result read(pv::ReadTransaction tx) {
        const int32_t w = tx.payload->width_log2;
        if (w < 0 || w > 2 || (tx.address & ((1u << w) - 1)) != 0)
            return pv::Tx_Result::SLVERR;
        uint32_t value = 0;
        switch (tx.address & ~uint64_t(3)) {
        case 0x000: value = control; break;
        case 0x004: value = status; break;
        case 0x008: value = enable; break;
        case 0x00C: value = 0; break;
        case 0x010: value = static_cast<uint32_t>(ticks); break;
        case 0x020: value = scratch[0]; break;
        case 0x024: value = scratch[1]; break;
        case 0xFE0: value = 0x90; break;
        case 0xFE4: value = 0x18; break;
        case 0xFE8: value = 0x04; break;
        case 0xFF0: value = 0x0D; break;
        case 0xFF4: value = 0xF0; break;
        case 0xFF8: value = 0x05; break;
        case 0xFFC: value = 0xB1; break;
        default: break;
        }
        return tx.setReturnData32(value);
    }
};

struct SwitchPlatform {
    std::unique_ptr<pv::BusSlave> slave{pv::createBusSlave("bench.switch.pvbusslave", nullptr, 0x1000, 3)};
    SwitchDevice device;
    pv::testing::TestMaster master;
    SwitchPlatform() {
        slave->control.setAccess(0, 0x1000, pv::ACCESSTYPE_RW, pv::ACCESSMODE_DEVICE);
        slave->device.connect(device.port);
        master.port.connect(slave->devud_s);
    }
    ~SwitchPlatform() { master.port.disconnectPeer(slave->devud_s); }
};

struct TablePlatform {
    example::ExampleIntc device{"bench.table", 2};
    pv::testing::TestMaster master;
    TablePlatform() { master.port.connect(device.busPort()); }
    ~TablePlatform() { master.port.disconnectPeer(device.busPort()); }
};

template <class P>
double nanosecondsPerRead(P& platform) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kReads; ++i)
        benchmark::DoNotOptimize(platform.master.template read<uint32_t>(kAddresses[i & 7]));
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / kReads;
}

void BM_TableDrivenRegisterReadAgainstSwitchDevice(benchmark::State& state) {
    TablePlatform table;
    SwitchPlatform handWritten;
    double subject = 0, baseline = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        subject += nanosecondsPerRead(table);
        baseline += nanosecondsPerRead(handWritten);
        ++rounds;
    }
    state.counters["ns_per_read"] = subject / static_cast<double>(rounds);
    state.counters["switch_ns"] = baseline / static_cast<double>(rounds);
    state.counters["ratio"] = subject / baseline;
}
BENCHMARK(BM_TableDrivenRegisterReadAgainstSwitchDevice);

} // namespace

BENCHMARK_MAIN();
