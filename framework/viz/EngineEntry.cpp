#include "framework/viz/EngineEntry.h"

#include "framework/viz/SimulationEngine.h"

#include <cmath>

namespace viz {

void viz_add_plugin(const std::string& specification) {
    SimulationEngine::getSimulationEngine()->loadPlugin(specification);
}

void viz_set_debug_access(bool doviServer, bool runSimulation, bool debugOnly) {
    SimulationEngine::getSimulationEngine()->enableDebug(doviServer, runSimulation, debugOnly);
}

zt::v1_scheduler::SchedulerInterfaceForComponents* viz_engine_scheduler() {
    return SimulationEngine::getSimulationEngine()->getSchedulerInterface();
}

void viz_set_sync_latency_seconds(double seconds) {
    zt::v1_scheduler::SchedulerInterfaceForComponents* scheduler = viz_engine_scheduler();
    if (!scheduler)
        return;
    const double tick = scheduler->getSecondsPerTick();
    uint64_t ticks = 0;
    if (tick != 0) {
        // Quotients of 2^63 and more go through the unsigned range.
        const double quotient = seconds / tick + 0.5;
        constexpr double kSignedLimit = 9223372036854775808.0;
        ticks = quotient <= 0 ? 0
              : quotient >= kSignedLimit ? static_cast<uint64_t>(quotient - kSignedLimit) + (uint64_t(1) << 63)
                                         : static_cast<uint64_t>(quotient);
    }
    scheduler->setMinSyncLatency(ticks);
}

} // namespace viz
