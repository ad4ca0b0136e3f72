#pragma once
// The process-wide report handler every viz function reports through, set by viz_initialize.

#include "framework/viz/viz_report_handler.h"

namespace viz {

// Ends the process with exit code 1 and the "not properly initialized" message when
// viz_initialize has not stored a handler yet.
viz_report_handler_if* getGlobalReportHandler();
void setGlobalReportHandler(viz_report_handler_if* handler);

[[noreturn]] void exitNotInitialized();

} // namespace viz

// Call traces of the engine side: verbosity 500, shown only from that verbosity on.
#define VIZ_TRACE(id, file, ...) \
    ::viz::getGlobalReportHandler()->report_info_verb(500, id, file, __LINE__, __VA_ARGS__)
