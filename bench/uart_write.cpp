// One character written to UART0's data register through the board's bus port (untimed FIFOs,
// no terminal client), against a 32-bit write of the board's LED register through the same
// port and a virtual call on an object made in another translation unit, in one run.
#include "bench/baseline/VirtualBaseline.h"
#include "framework/devud/tests/TestMaster.h"
#include "platform/board/Board.h"
#include "platform/tests/PlatformTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

extern "C" int sc_main(int, char**) { return 0; }

namespace {

using namespace platform_test;

constexpr int kWrites = 4096;
constexpr uint64_t kUartData = 0x1C090000, kLed = 0x1C010008;

struct Platform {
    Simulation sim{1e-12};
    std::unique_ptr<Made> made;
    std::unique_ptr<Engine> engine;
    pv::testing::TestMaster master;
    std::unique_ptr<bench::Baseline> baseline{bench::makeBaseline()};

    Platform() {
        Tovo4_RD_Halvard_NMS::registerBoardTypes();
        const zt::Params params{{"dx140_uart0.uart_enable", "1"}};
        made = std::make_unique<Made>(sim, &Tovo4_RD_Halvard_NMS::Tovo3_Board_ComponentFactoryClass_new, "top:board",
                                      params);
        master.port.connect(made->port("devud_s"));
        engine = std::make_unique<Engine>(*made->component);
        engine->port.configure(params);
        engine->port.init();
        engine->port.interconnect();
        engine->port.reset(0);
        // The window must be the UART's, enabled and empty after the write, or nothing is measured.
        pv::testing::TestMaster::Access a;
        a.width = 4;
        uint32_t flags = 0;
        write(kUartData, '>');
        if (master.readRaw(kUartData + 0x18, &flags, a) != pv::Tx_Result::OK || (flags & 0x88) != 0x80)
            std::abort();
    }
    ~Platform() { engine->port.terminate(); }

    void write(uint64_t address, uint32_t value) {
        pv::testing::TestMaster::Access a;
        a.width = 4;
        master.writeRaw(address, &value, a);
    }
};

template <class F>
double nanosecondsPerWrite(F f) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kWrites; ++i)
        f(i);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / kWrites;
}

void BM_UartCharacterWrite(benchmark::State& state) {
    static Platform platform;
    Platform& p = platform;
    double uartNs = 0, ledNs = 0, baselineNs = 0;
    for (auto _ : state) {
        // Printable text with a line end now and then, as software prints.
        uartNs += nanosecondsPerWrite([&](int i) { p.write(kUartData, (i & 63) == 63 ? '\n' : 'a' + (i & 15)); });
        ledNs += nanosecondsPerWrite([&](int i) { p.write(kLed, uint32_t(i) & 0xFF); });
        baselineNs += nanosecondsPerWrite([&](int i) { benchmark::DoNotOptimize(p.baseline->step(i)); });
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["uart_write_ns"] = uartNs / rounds;
    state.counters["led_write_ns"] = ledNs / rounds;
    state.counters["virtual_call_ns"] = baselineNs / rounds;
    state.counters["ratio_vs_led_write"] = uartNs / ledNs; // target: at most 3
    state.counters["ratio_vs_virtual_call"] = uartNs / baselineNs;
}
BENCHMARK(BM_UartCharacterWrite);

} // namespace

BENCHMARK_MAIN();
