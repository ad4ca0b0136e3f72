// The simulation engine's checkpoint read back on restore: the scheduler's quantum and latency.
// A refusal says why; an accepted restore sets exactly the values of the stream.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/component/BaseCheckpoint.h"
#include "framework/component/EngineCheckpoint.h"
#include "framework/component/tests/FakeScheduler.h"
#include "fuzz/support/FuzzSupport.h"

namespace {

struct Engine : viz::EngineSchedulerAccess {
    cptest::FakeScheduler scheduler;
    zt::v1_scheduler::SchedulerInterfaceForComponents* getSchedulerInterface() override { return &scheduler; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Engine engine;
    viz::VIZSimulationEngineCP checkpoint(nullptr, &engine);
    fuzz::MemoryStreams streams;
    streams.streams["root"] = fuzz::text(data, size);
    cp::MessageCollector messages;
    if (!checkpoint.restore(&streams)) {
        if (messages.messages().empty()) std::abort();
        return 0;
    }
    // Written back, the values read must come out as they went in.
    const uint64_t quantum = engine.scheduler.quantum, latency = engine.scheduler.latency;
    fuzz::MemoryStreams saved;
    if (!checkpoint.save(&saved)) std::abort();
    Engine again;
    viz::VIZSimulationEngineCP reread(nullptr, &again);
    fuzz::MemoryStreams back;
    back.streams["root"] = saved.written["root"];
    if (!reread.restore(&back) || again.scheduler.quantum != quantum || again.scheduler.latency != latency)
        std::abort();
    return 0;
}
