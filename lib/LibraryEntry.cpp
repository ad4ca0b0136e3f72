// The library's exported entry points: the broker a host starts from, the top component's name,
// and the SystemC main the simulation thread runs. The top's factory comes from makeTopFactory,
// which each library variant defines.
#include "debug/logger/DoviLogger.h"
#include "debug/server/DoviIPCRemoteConnection.h"
#include "framework/runtime/DoviFactory.h"
#include "framework/runtime/GlobalSystemAttributes.h"
#include "framework/runtime/PluginServices.h"
#include "framework/runtime/SimulationThread.h"
#include "framework/runtime/viz_evs_Tovo4_RD_Halvard.h"
#include "framework/trace/plugins/TracePluginLibrary.h"
#include "framework/viz/EngineOptions.h"
#include "framework/viz/EngineServices.h"
#include "framework/viz/ExportedVirtualSubsystem.h"
#include "framework/viz/SimulationEngine.h"
#include "vuruvi/Dovi2Proxy.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <typeinfo>

// A new factory reference of the platform's top component.
zt::ComponentFactory* makeTopFactory();

namespace {

const char* const kTopName = Tovo4_RD_Halvard_NMS::kTopComponentName;

// Nothing inside calls the proxy's exported members; this keeps them in the library for hosts.
[[gnu::used]] const std::type_info* const kExportedProxy = &typeid(vuruvi::Dovi2Proxy);

std::unique_ptr<sc_core::sc_module> buildPlatform() {
    return std::make_unique<Tovo4_RD_Halvard_NMS::viz_evs_Tovo4_RD_Halvard_lumbra>(kTopName,
                                                                                   makeTopFactory());
}

// Built-in plug-ins register here: a static initialiser inside a static library is dropped by the
// linker when nothing else refers to its object file.
const bool g_doviServerRegistered = [] {
    // The plug-in shares the engine's proxy of each target and holds its own reference, since it
    // lets go of its targets only after the engine has ended debugging.
    DoviIPCRemoteConnection::setCallLoggerFactory(
        [](vuruvi::Dovi* target, const std::string& logName) -> vuruvi::Dovi* {
            try {
                return Dovi2Logger::sharedProxy(target, logName);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "DoviLogger: %s\n", e.what());
                return nullptr;
            }
        },
        [](vuruvi::Dovi* logger) { Dovi2Logger::releaseSharedProxy(static_cast<Dovi2Logger::DoviLogger*>(logger)); });
    return TracePluginLibrary::registerBuiltIn("DoviIPCRemoteConnection", &DoviIPCRemoteConnection::GetCAInterface);
}();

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
    if (GlobalSystemAttributes* attributes = getGlobalSystemAttributes()) {
        attributes->initialize();
        viz::setParameterVisibility([](const std::string& name) {
            GlobalSystemAttributes* current = getGlobalSystemAttributes();
            return !current || current->isVisible(name);
        });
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

// The engine's start-up options for a host front end: -1 for a name the engine does not know,
// else whether it takes a value.
extern "C" int EngineOptionArgument(const char* name) {
    const viz::EngineOption* option = viz::findEngineOption(name ? name : "");
    return option ? option->hasArgument : -1;
}

// Between CreateDoviBroker and the instantiation; 0 on success, else the reason in `error`.
extern "C" int ApplyEngineOption(const char* name, const char* value, char* error, size_t errorSize) {
    std::string reason;
    viz::SimulationEngine* engine = viz::SimulationEngine::findSimulationEngine();
    if (!engine)
        reason = "no simulation: create the broker first";
    else if (viz::applyEngineOption(*engine, name ? name : "", value ? value : "", reason))
        return 0;
    if (error && errorSize) {
        std::strncpy(error, reason.c_str(), errorSize - 1);
        error[errorSize - 1] = '\0';
    }
    return 1;
}

// After the run: how many things made it fail though it ended, with their texts one per line
// in `text` (cut to fit). A non-zero exit code a component recorded (a failed test verdict) is
// one of them.
extern "C" int EngineRunFailures(char* text, size_t size) {
    viz::SimulationEngine* engine = viz::SimulationEngine::findSimulationEngine();
    std::vector<std::string> failures = engine ? engine->runFailures() : std::vector<std::string>();
    if (engine)
        for (const viz::SimulationEngine::ExitCodeRecord& record : engine->exitCodeRecords())
            if (record.exitCode != 0)
                failures.push_back(record.component + ": " + (record.reason.empty() ? record.kind : record.reason) +
                                   " (exit code " + std::to_string(record.exitCode) + ")");
    std::string all;
    for (const std::string& failure : failures)
        all += failure + "\n";
    if (text && size) {
        std::strncpy(text, all.c_str(), size - 1);
        text[size - 1] = '\0';
    }
    return static_cast<int>(failures.size());
}
