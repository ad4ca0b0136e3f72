#pragma once
// A small platform for the engine: a descriptor-built top with two children that log every
// control call, a controller that records what the engine asks of it instead of parking the
// kernel, and services that record the simulation phases into the same log.

#include "framework/component/ComponentDescriptor.h"
#include "framework/component/DescriptorComponent.h"
#include "framework/component/DescriptorFactory.h"
#include "framework/viz/EngineServices.h"
#include "framework/viz/GlobalAccessors.h"
#include "framework/viz/SimulationEngine.h"
#include "framework/viz/viz_simcontroller.h"

#include <string>
#include <vector>

namespace engine_test {

inline std::vector<std::string>& eventLog() {
    static std::vector<std::string> log;
    return log;
}

inline void logEvent(const std::string& what) { eventLog().push_back(what); }

inline void logCall(const char* what, zt::DescriptorComponent& c) { logEvent(std::string(what) + " " + c.getHierarchicalName()); }

inline const zt::ComponentBehaviours kLoggingBehaviours{
    [](zt::DescriptorComponent& c) { logCall("construct", c); },
    [](zt::DescriptorComponent& c, const zt::Params&) { logCall("configure", c); },
    [](zt::DescriptorComponent& c) { logCall("init", c); },
    [](zt::DescriptorComponent& c) { logCall("interconnect", c); },
    [](zt::DescriptorComponent& c, int32_t) { logCall("reset", c); },
    [](zt::DescriptorComponent& c) { logCall("terminate", c); },
};

inline const CorvanComponent::Property kChildProperties[] = {
    {"component_name", "EngineTestChild", 0},
    {"version", "1.0", 0},
    {"executes_software", "1", 0},
    {nullptr, nullptr, 0},
};

inline const zt::ComponentDescriptor kChild{
    "EngineTestChild",
    kChildProperties,
    {
        {"diagnostics", vuruvi::DOVI_PARAM_INT, 0, 0, 4, "", "Diagnostic level", false, true, 0x20000001},
        {"label", vuruvi::DOVI_PARAM_STRING, 0, 0, 0, "child", "Label", false, true, 0x20000002},
        {"quiet", vuruvi::DOVI_PARAM_BOOL, 0, 0, 1, "", "null", false, true, 0x20000003},
        {"limit", vuruvi::DOVI_PARAM_INT, -1, 0, -1, "", "Limit", false, false, 0x20000004},
        {"speed", vuruvi::DOVI_PARAM_INT, 10, 0, 100, "", "Speed", true, true, 0x20000005},
    },
    {},
    {},
    {},
    true,
    "A child",
    &kLoggingBehaviours,
};

inline const CorvanComponent::Property kTopProperties[] = {
    {"component_name", "EngineTestTop", 0},
    {"version", "1.0", 0},
    {nullptr, nullptr, 0},
};

inline const zt::ComponentDescriptor kTop{
    "EngineTestTop",
    kTopProperties,
    {{"mode", vuruvi::DOVI_PARAM_INT, 1, 0, 3, "", "Mode", false, true, 0x20000006}},
    {},
    {{"a", &zt::descriptorFactory<kChild>, {}}, {"b", &zt::descriptorFactory<kChild>, {}}},
    {},
    true,
    "Two children",
    &kLoggingBehaviours,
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
