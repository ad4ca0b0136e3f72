#include "framework/runtime/viz_simconfig.h"

#include "framework/trace/plugins/TracePluginLibrary.h"

#include "framework/component/Banner.h"
#include "framework/component/EnvironmentVariables.h"
#include "framework/component/StringUtils.h"
#include "framework/viz/EngineEntry.h"
#include "framework/viz/GlobalAccessors.h"
#include "framework/viz/SimulationEngine.h"
#include "framework/viz/viz_simcontroller.h"

#include <cstdio>
#include <cstdlib>

namespace viz {

namespace {

const char kTraceId[] = "viz_initialize()";
const char kFile[] = "Framework/Runtime/viz_simconfig";

// Traced in this order at every initialization.
const char* const kTracedEnvironment[] = {
    "ZARARAD_DISABLE_TA", "ZARARAD_AUTO_SYNC", "ZARARAD_DISABLE_NON_DMI_AUTO_SYNC",
    "ZARARAD_DISABLE_GENERIC_TIMERS_AUTO_SYNC", "ZARARAD_DISABLE_BARRIER_AUTO_SYNC",
    "ZARARAD_DISABLE_SIGNAL_AUTO_SYNC", "ZARARAD_ICACHE_PREFETCH_ENABLED", "ZARARAD_ICACHE_PREFETCH_LEVEL",
    "ZARARAD_ICACHE_NPREFETCH", "ZARARAD_ENABLE_DCACHE_PREFETCH", "ZARARAD_ENABLE_TIMER_LOCAL_TIME",
    "ZARARAD_YIELD_IS_NOP", "ZT_ENABLE_DOVI_LOG", "QZ_ALLOW_DEBUG_PLUGIN", "QZ_PLUGINS", "QZ_PLUGINS_VERBOSE",
    "QZ_TRACE_PLUGINS_VERBOSE", "QZ_VIZ_DEPRECATION_WARNINGS", "QZ_VIZ_VERBOSITY_LEVEL",
    "QZ_VIZ_ENABLE_ASYNC_REPORT", "QZ_VIZ_ASYNC_REPORT_MAX_SIZE", "VIZ_EVS_VERBOSE", "QZ_VIZ_DISABLE_IDLE",
    "QZ_VIZ_STOP_PERIOD", "QZ_VIZ_DISABLE_DOVI_PROXYING", "QZ_VIZ_DISABLE_NON_DEFAULT_SYSC_ACTIONS",
};

[[noreturn]] void fatal(const char* what, const char* call, const char* id) {
    std::fprintf(stderr, "\nFatal: %s%s%s)\n", what, call, id ? id : "");
    std::exit(1);
}

} // namespace

void viz_initialize(const char* id, viz_simcontrol_if* controller) {
    using Env = QZEnvironmentVariables;
    if (!controller)
        fatal("simulation control pointer must not be NULL", "initialize(", id);
    viz_report_handler_if* reports = controller->get_report_handler();
    if (!reports)
        fatal("get report handler failed", "viz_initialize(", id);
    setGlobalReportHandler(reports);
    const std::string name = id ? id : "";
    VIZ_TRACE(kTraceId, kFile, "id=%s", name.c_str());

    std::string value;
    if (!Env::try_get_env("QZ_VIZ_DISABLE_DOVI_PROXYING", value) || value.empty())
        Env::set_env_nonempty("QZ_VIZ_DISABLE_DOVI_PROXYING", "0");
    std::string disableTA;
    if (!Env::try_get_env("ZARARAD_DISABLE_TA", disableTA) || disableTA.empty())
        disableTA = "0";
    VIZ_TRACE(kTraceId, kFile, "\n\n%s", zt::productBanner().c_str());
    for (const char* variable : kTracedEnvironment) {
        const bool set = Env::try_get_env(variable, value);
        VIZ_TRACE(name.c_str(), kFile, "%s=%s", variable, set ? value.c_str() : "<not set>");
    }
    SimulationEngine::create(name, controller);
    // Asked for only once the built-in exists, so a run never reports a plug-in it cannot have.
    if (!zt::parseBool(disableTA) && TracePluginLibrary::hasBuiltIn("InstPrefetch"))
        viz_add_plugin("InstPrefetch=<<internal><InstPrefetch>>");
}

} // namespace viz
