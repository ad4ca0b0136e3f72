#include "framework/viz/GlobalAccessors.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace viz {

namespace {

std::atomic<viz_report_handler_if*> g_reportHandler{nullptr};

} // namespace

void exitNotInitialized() {
    std::fputs("Fatal: simulation not properly initialized: did you forget to call viz_initialize()?\n", stderr);
    std::exit(1);
}

viz_report_handler_if* getGlobalReportHandler() {
    viz_report_handler_if* handler = g_reportHandler.load();
    if (!handler)
        exitNotInitialized();
    return handler;
}

void setGlobalReportHandler(viz_report_handler_if* handler) { g_reportHandler.store(handler); }

} // namespace viz
