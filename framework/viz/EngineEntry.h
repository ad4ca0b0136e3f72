#pragma once
// Entry points into the process's engine for code that holds no reference to it. Each ends
// the process with the "not properly initialized" message when no engine exists.

#include "framework/component/SchedulerInterface.h"

#include <string>

namespace viz {

// Loaded with the plug-ins of QZ_PLUGINS before the end of elaboration.
void viz_add_plugin(const std::string& specification);
void viz_set_debug_access(bool doviServer, bool runSimulation, bool debugOnly);
// Null while the engine has no scheduler.
zt::v1_scheduler::SchedulerInterfaceForComponents* viz_engine_scheduler();
// Rounded to the nearest tick; a tick length of 0 gives 0 ticks.
void viz_set_sync_latency_seconds(double seconds);

} // namespace viz
