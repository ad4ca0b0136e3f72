#pragma once
// The first call of the SystemC export layer: installs the controller's report handler,
// traces the environment, creates the engine and asks for the built-in prefetch plug-in.

#include <string>

namespace viz {

class viz_simcontrol_if;

// Ends the process with exit code 1 for a null controller or a controller without a report
// handler. May run again: the handler is stored anew, the engine is made only once.
void viz_initialize(const char* id, viz_simcontrol_if* controller);

} // namespace viz
