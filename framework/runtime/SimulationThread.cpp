#include "framework/runtime/SimulationThread.h"

#include "framework/component/EnvironmentVariables.h"
#include "framework/component/OSServices.h"
#include "framework/runtime/viz_simconfig.h"
#include "framework/viz/EngineEntry.h"
#include "framework/viz/SimulationEngine.h"
#include "framework/viz/viz_simcontroller.h"

#include <tlm>

#include <condition_variable>
#include <cstring>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace viz {

namespace {

std::mutex startupMutex;
std::condition_variable startupCondition;
StartupState startupState = NoThread;
std::thread simulationThread;
bool startAttempted = false;

template <typename Pred>
StartupState waitStartupState(Pred pred) {
    std::unique_lock<std::mutex> lock(startupMutex);
    startupCondition.wait(lock, [&] { return pred(startupState); });
    return startupState;
}

void simulationThreadMain() {
    setThreadName("QZ Simulation");
    // SystemC's banner only where asked for (SC_COPYRIGHT_MESSAGE=ENABLE shows it again).
    if (!QZEnvironmentVariables::is_env_present("SYSTEMC_DISABLE_COPYRIGHT_MESSAGE"))
        QZEnvironmentVariables::set_env_nonempty("SYSTEMC_DISABLE_COPYRIGHT_MESSAGE", "1");
    if (sc_core::sc_elab_and_sim(0, nullptr) != 0)
        std::fputs("ERROR: Simulation was not successful\n", stderr);
    // However the thread ends, nobody may keep waiting for it to start.
    setStartupState(Ended);
}

// Unloading must not leave a joinable thread behind: a thread still parked before its start
// is released and joined; a running one is shut down first.
struct UnloadJoin {
    ~UnloadJoin() {
        if (!simulationThread.joinable() || simulationThread.get_id() == std::this_thread::get_id())
            return;
        StartupState before = getStartupState();
        if (before == RunRequested || before == Started)
            viz_get_default_simcontroller()->shutdown();
        joinSimulationThread();
    }
};

// The kernel's notice that sc_stop ended the run ends every run; only a verbose run shows it.
sc_core::sc_report_handler_proc kernelHandler = nullptr;

void quietKernelHandler(const sc_core::sc_report& report, const sc_core::sc_actions& actions) {
    const SimulationEngine* engine = SimulationEngine::findSimulationEngine();
    const bool stopNotice = report.get_severity() == sc_core::SC_INFO &&
                            std::strcmp(report.get_msg(), "Simulation stopped by user.") == 0;
    if (stopNotice && !(engine && engine->verbose()))
        return;
    (kernelHandler ? kernelHandler : sc_core::sc_report_handler::default_handler)(report, actions);
}

void applyEnvironmentDefaults() {
    using Env = QZEnvironmentVariables;
    std::string validation;
    Env::set_env_nonempty("QZ_VIZ_DISABLE_BANNER", "1");
    if (!Env::try_get_env("ZARARAD_VALIDATION", validation) || validation.empty())
        Env::set_env_nonempty("ZARARAD_VALIDATION", "1");
    Env::set_env_nonempty("ZARARAD_AUTO_SYNC", "0");
    Env::set_env_nonempty("ZARARAD_DISABLE_NON_DMI_AUTO_SYNC", "1");
    Env::set_env_nonempty("ZARARAD_DISABLE_GENERIC_TIMERS_AUTO_SYNC", "1");
    Env::set_env_nonempty("ZARARAD_DISABLE_BARRIER_AUTO_SYNC", "1");
}

// Fatal and error reports must not throw or abort out of the model unless asked to.
void relaxSystemCActions() {
    using namespace sc_core;
    if (QZEnvironmentVariables::is_env_present("QZ_VIZ_DISABLE_NON_DEFAULT_SYSC_ACTIONS"))
        return;
    for (sc_severity severity : {SC_FATAL, SC_ERROR}) {
        sc_actions current = sc_report_handler::set_actions(severity, SC_UNSPECIFIED);
        sc_report_handler::set_actions(severity, current & ~sc_actions(SC_THROW | SC_ABORT));
    }
}

} // namespace

void setStartupState(StartupState state) {
    {
        std::lock_guard<std::mutex> lock(startupMutex);
        startupState = state;
    }
    startupCondition.notify_all();
}

StartupState getStartupState() {
    std::lock_guard<std::mutex> lock(startupMutex);
    return startupState;
}

bool startSimulationThread() {
    {
        std::lock_guard<std::mutex> lock(startupMutex);
        if (startAttempted || simulationThread.joinable())
            return false;
        startAttempted = true;
    }
    viz_get_default_simcontroller();
    static UnloadJoin unloadJoin;
    try {
        simulationThread = std::thread(simulationThreadMain);
    } catch (const std::system_error&) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    if (waitStartupState([](StartupState s) { return s == Ready || s == Ended; }) == Ready)
        return true;
    joinSimulationThread();
    return false;
}

void resumeSimulation() {
    setStartupState(RunRequested);
    if (waitStartupState([](StartupState s) { return s == Started || s == Ended; }) == Ended)
        throw std::runtime_error("Simulation failed to start.");
}

void joinSimulationThread() {
    setStartupState(Ended);
    simulationThread.join();
    simulationThread = std::thread();
    std::lock_guard<std::mutex> lock(startupMutex);
    startupState = NoThread;
}

int runSimulationMain(const std::function<std::unique_ptr<sc_core::sc_module>()>& buildPlatform) {
    int result = 1;
    applyEnvironmentDefaults();
    sc_core::sc_report_handler::force(sc_core::SC_DISPLAY);
    viz_initialize("Tovo4_RD_Halvard", viz_get_default_simcontroller());
    kernelHandler = sc_core::sc_report_handler::get_handler();
    sc_core::sc_report_handler::set_handler(quietKernelHandler);
    viz_set_single_evs();
    relaxSystemCActions();
    std::unique_ptr<sc_core::sc_module> platform = buildPlatform();
    tlm::tlm_global_quantum::instance().set(sc_core::sc_time(10, sc_core::SC_NS));
    viz_set_sync_latency_seconds(1e-6);
    viz_set_debug_access(false, false, true);
    setStartupState(Ready);
    if (waitStartupState([](StartupState s) { return s == RunRequested || s == Ended; }) != RunRequested)
        return 0;
    try {
        sc_core::sc_start();
        result = 0;
    } catch (const std::exception& e) {
        std::cerr << "ERROR: uncaught exception occurred. Exception message follows:" << std::endl
                  << e.what() << std::endl;
    } catch (...) {
        std::cerr << "ERROR: uncaught exception occurred. Terminating program!" << std::endl;
    }
    // A kernel stopped before its start had completed (a failed restore) or left by an exception
    // skips the end of simulation; the engine's end must still run, and tell the host, before
    // the platform goes.
    if (SimulationEngine* engine = SimulationEngine::findSimulationEngine())
        engine->end();
    return result;
}

} // namespace viz
