// The library's exported entry points: the broker a host starts from, the top component's name,
// and the SystemC main the simulation thread runs.
#include "framework/runtime/DoviFactory.h"
#include "framework/runtime/PluginServices.h"
#include "framework/runtime/SimulationThread.h"
#include "framework/runtime/viz_evs_Tovo4_RD_Halvard.h"
#include "platform/testtop/TestTop.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

const char kTopName[] = "Tovo4_RD_Halvard";

std::unique_ptr<sc_core::sc_module> buildPlatform() {
    return std::make_unique<Tovo4_RD_Halvard_NMS::viz_evs_Tovo4_RD_Halvard_lumbra>(kTopName,
                                                                                   platform::makeTestTopFactory());
}

void resume() { viz::resumeSimulation(); }
void join() { viz::joinSimulationThread(); }

} // namespace

int sc_main(int, char**) {
    viz::setEngineServices(&viz::pluginServices());
    return viz::runSimulationMain(buildPlatform);
}

extern "C" vuruvi::DoviBroker* CreateDoviBroker() {
    if (!viz::startSimulationThread()) {
        std::fputs("the simulation thread could not be started: one simulation per process\n", stderr);
        return nullptr;
    }
    try {
        return viz::createDoviBroker(kTopName, &resume, &join);
    } catch (const std::runtime_error& e) {
        std::fputs(e.what(), stderr);
    } catch (...) {
        std::fputs("Caught unknown exception\n", stderr);
    }
    return nullptr;
}

extern "C" const char* getTopComponentName() { return kTopName; }
