#pragma once
// A small platform for the engine: a descriptor-built top with two children of the component
// framework's test family, which log every control call, a controller that records what the
// engine asks of it instead of parking the kernel, and services that record the simulation
// phases into the same log.

#include "framework/corvan/tests/CorvanTestSupport.h"
#include "framework/viz/EngineServices.h"
#include "framework/viz/GlobalAccessors.h"
#include "framework/viz/SimulationEngine.h"
#include "framework/viz/viz_simcontroller.h"

#include <string>
#include <vector>

namespace engine_test {

using corvan_test::eventLog;

inline void logEvent(const std::string& what) { eventLog().push_back(what); }

inline const CorvanComponent::Property kTopProperties[] = {
    {"component_name", "EngineTestTop", 0},
    {"version", "1.0", 0},
    {nullptr, nullptr, 0},
};

// The children log their control calls as "call:instance"; so does the top.
inline const zt::ComponentDescriptor kTop{
    "EngineTestTop",
    kTopProperties,
    {{"diagnostics", vuruvi::DOVI_PARAM_INT, 0, 0, 4, "", "Diagnostic level"}},
    {{"out", &zt::makePort<corvan_test::ValuePort>}},
    {{"a", &zt::descriptorFactory<corvan_test::kLeaf>, {}}, {"b", &zt::descriptorFactory<corvan_test::kLeaf>, {}}},
    {},
    true,
    "Two children",
    &corvan_test::kLoggingBehaviours,
};

// Records the requests the engine makes; the kernel is never parked.
class RecordingController : public viz::viz_simcontroller {
public:
    void run() override { logEvent("controller run"); }
    void stop() override { logEvent("controller stop"); }
    void shutdown() override { logEvent("controller shutdown"); }
};

class RecordingServices : public viz::EngineServices {
public:
    void simulationPhase(int phase, uint64_t) override { logEvent("phase " + std::to_string(phase)); }
    vuruvi::DoviCallbackObj* createCallbackObject(viz::SimulationEngine&, vuruvi::Dovi*,
                                                  const std::string& instanceName) override {
        logEvent("callback object " + instanceName);
        return reinterpret_cast<vuruvi::DoviCallbackObj*>(this);
    }
};

// The engine of this test process, over the recording controller and services; both live
// until the process ends, as long as the engine.
inline viz::SimulationEngine* startEngine(const char* name = "Tovo4_RD_Halvard") {
    eventLog();  // made first, so that it outlives the engine, which logs while it ends
    static RecordingController controller;
    static RecordingServices services;
    viz::setEngineServices(&services);
    viz::setGlobalReportHandler(controller.get_report_handler());
    return viz::SimulationEngine::create(name, &controller);
}

} // namespace engine_test
