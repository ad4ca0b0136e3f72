#pragma once
// The start-up handshake between the host and the one simulation thread of the process.
// Both meet at one state under a mutex and condition variable; every change wakes all waiters.

#include <functional>
#include <memory>

namespace sc_core {
class sc_module;
}

namespace viz {

enum StartupState : int {
    NoThread = 0,
    Ready = 1,        // platform built; the simulation thread waits for the host
    RunRequested = 2, // the host asks to elaborate and run
    Started = 3,      // elaboration done, simulation starting
    Ended = 4,        // failed to start, ended, or being torn down
};

void setStartupState(StartupState state);
StartupState getStartupState();

// Starts the simulation thread and waits until it is ready. False when it ended before
// that (the thread is joined), and for every start after the first: SystemC elaborates
// once per process. Throws std::system_error when no thread can be created.
bool startSimulationThread();

// Host side of the run request: returns once the simulation started; throws
// std::runtime_error "Simulation failed to start." when it did not.
void resumeSimulation();

// Marks the end, joins the simulation thread (std::thread semantics) and returns to NoThread.
// Never from the simulation thread.
void joinSimulationThread();

// The body of sc_main: environment defaults, report settings, the platform built by
// `buildPlatform` in its module-name scope, time decoupling, then the handshake and sc_start.
// Returns 0 when the simulation ran or was never started, 1 when an exception ended it.
int runSimulationMain(const std::function<std::unique_ptr<sc_core::sc_module>()>& buildPlatform);

} // namespace viz
