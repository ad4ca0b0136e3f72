// A debugger's memory read from a host thread through the loaded library: while the simulation
// is stopped the read runs on the calling thread, while it runs it is carried into the
// simulation thread and back. The stopped read is the baseline of the running one.
#include "host/HostSession.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

struct Session {
    host::Library library{TOVO_TEST_LIBRARY};
    vuruvi::DoviBroker* broker = nullptr;
    vuruvi::Dovi* memory = nullptr;

    Session() {
        broker = library.createBroker();
        vuruvi::DoviSimulationFactory* factory = broker ? host::firstFactory(*broker) : nullptr;
        vuruvi::DoviParameterValue_t end;
        end.parameterID = 0xFFFFFFFFu;
        vuruvi::DoviSimulation* simulation = factory ? factory->Instantiate(&end, nullptr, nullptr, nullptr) : nullptr;
        memory = simulation ? host::findTarget(*simulation, "memory") : nullptr;
    }
    ~Session() {
        if (broker)
            broker->Release();
    }

    bool setRunning(bool running) {
        const uint32_t wanted = running ? vuruvi::DOVI_EXECMODE_Run : vuruvi::DOVI_EXECMODE_Stop;
        uint32_t current = 99;
        if (memory->DoviExecGetMode(&current) == vuruvi::DOVI_STATUS_OK && current == wanted)
            return true;
        if ((running ? memory->DoviExecContinue() : memory->DoviExecStop()) != vuruvi::DOVI_STATUS_OK)
            return false;
        for (int i = 0; i < 1000; ++i) {
            uint32_t mode = 99;
            if (memory->DoviExecGetMode(&mode) == vuruvi::DOVI_STATUS_OK && mode == wanted)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    void read() {
        vuruvi::DoviAddrComplete_t start{};
        start.location.addr = 0x100;
        uint64_t value = 0;
        uint32_t count = 0;
        memory->DoviMemRead(start, 1, 8, &value, &count, false);
        benchmark::DoNotOptimize(value);
    }
};

Session& session() {
    static Session s;
    return s;
}

constexpr int kBatch = 100;

void timeReads(benchmark::State& state, bool running) {
    Session& s = session();
    if (!s.memory || !s.setRunning(running)) {
        state.SkipWithError("the library's simulation is not available");
        return;
    }
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (int i = 0; i < kBatch; ++i)
            s.read();
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - begin;
    state.counters["us_per_call"] = spent.count() / (static_cast<double>(state.iterations()) * kBatch);
}

void BM_MemReadStopped(benchmark::State& state) { timeReads(state, false); }
void BM_MemReadRunning(benchmark::State& state) { timeReads(state, true); }

// Both in one run, alternating, so machine drift hits them alike.
void BM_RunningOverStopped(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Session& s = session();
    if (!s.memory) {
        state.SkipWithError("the library's simulation is not available");
        return;
    }
    Clock::duration running{}, stopped{};
    for (auto _ : state) {
        state.PauseTiming();
        const bool ok = s.setRunning(true);
        state.ResumeTiming();
        auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            s.read();
        auto t1 = Clock::now();
        state.PauseTiming();
        const bool ok2 = s.setRunning(false);
        state.ResumeTiming();
        auto t2 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            s.read();
        auto t3 = Clock::now();
        if (!ok || !ok2) {
            state.SkipWithError("the simulation did not change mode");
            return;
        }
        running += t1 - t0;
        stopped += t3 - t2;
    }
    const double calls = static_cast<double>(state.iterations()) * kBatch;
    state.counters["running_us"] = std::chrono::duration<double, std::micro>(running).count() / calls;
    state.counters["stopped_us"] = std::chrono::duration<double, std::micro>(stopped).count() / calls;
    state.counters["ratio"] = static_cast<double>(running.count()) / static_cast<double>(stopped.count());
}

BENCHMARK(BM_MemReadStopped);
BENCHMARK(BM_MemReadRunning);
BENCHMARK(BM_RunningOverStopped)->Iterations(200);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
