// Plug-ins loaded and instantiated through the engine while the platform elaborates.
#include "framework/runtime/PluginServices.h"
#include "framework/runtime/SimulationThread.h"
#include "framework/runtime/viz_evs_Tovo4_RD_Halvard.h"
#include "ostrel/OstrelGlobalInstance.h"

#include "framework/component/OSServices.h"
#include "framework/trace/plugins/tests/TestTracePlugin.h"
#include "framework/viz/SimulationEngine.h"
#include "framework/viz/tests/EngineTestSupport.h"
#include "framework/viz/viz_simcontroller.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

std::unique_ptr<sc_core::sc_module> buildPlatform() {
    return std::make_unique<Tovo4_RD_Halvard_NMS::viz_evs_Tovo4_RD_Halvard_lumbra>(
        "Tovo4_RD_Halvard", zt::descriptorFactory<engine_test::kTop>());
}

} // namespace

int sc_main(int, char**) { return viz::runSimulationMain(buildPlatform); }

namespace {

TestTracePluginStats& pluginStats() {
    void* library = loadLibraryByName(TEST_TRACE_PLUGIN);
    return *reinterpret_cast<TestTracePluginStats* (*)()>(getLibrarySymbol(library, "testTracePluginStats"))();
}

class PluginServices : public testing::Test {
protected:
    void SetUp() override {
        engine_test::eventLog();
        unsetenv("QZ_PLUGINS");
        unsetenv("QZ_TRACE_PLUGINS");
        viz::setEngineServices(&viz::pluginServices());
    }
    void TearDown() override { viz::setEngineServices(nullptr); }

    // Starts the platform with the test plug-in requested through the engine, sets its limit
    // (when given) and elaborates; answers the name of the limit parameter.
    std::string elaborateWithLimit(const char* limit) {
        EXPECT_TRUE(viz::startSimulationThread());
        viz::SimulationEngine* engine = viz::SimulationEngine::getSimulationEngine();
        engine->loadPlugin(TEST_TRACE_PLUGIN);
        std::string name;
        for (const vuruvi::DoviParameterInfo_t& info : engine->getParameterInfos()) {
            const std::string text = info.name;
            if (text.size() > 6 && text.compare(text.size() - 6, 6, ".limit") == 0) {
                name = text;
            }
        }
        if (limit) {
            EXPECT_TRUE(viz::viz_set_parameter(name.c_str(), limit));
        }
        viz::resumeSimulation();
        return name;
    }

    void end() {
        viz::viz_get_default_simcontroller()->shutdown();
        viz::joinSimulationThread();
    }
};

TEST_F(PluginServices, APluginRequestedThroughTheEngineLivesFromElaborationToTheEnd) {
    const std::string limit = elaborateWithLimit("42");
    EXPECT_FALSE(limit.empty()) << "the plug-in's parameters are among the simulation's";
    // Requests join the list in order, after what the user set; the always-loaded built-ins follow.
    const std::string list = std::getenv("QZ_PLUGINS");
    const std::string tail = std::string(TEST_TRACE_PLUGIN) + ";UnpredArchMsg=<<internal><UnpredArchMsg>>";
    ASSERT_GE(list.size(), tail.size());
    EXPECT_EQ(list.substr(list.size() - tail.size()), tail);
    TestTracePluginStats& stats = pluginStats();
    EXPECT_EQ(stats.instantiated, 1);
    EXPECT_EQ(stats.limit, 42);
    // Registered once the platform's targets exist.
    EXPECT_EQ(stats.registrations, 1);
    EXPECT_EQ(stats.released, 0);
    end();
    EXPECT_EQ(stats.released, 1);
}

TEST_F(PluginServices, AnUnreadableValueLeavesTheDefault) {
    elaborateWithLimit("many");
    EXPECT_EQ(pluginStats().limit, 5);
    end();
}

TEST_F(PluginServices, RequestsJoinTheListAfterWhatTheUserSet) {
    struct Case {
        const char* before;  // null: unset
        const char* after;
    };
    ASSERT_TRUE(viz::startSimulationThread());  // the engine's traces need it
    for (const Case& c : {Case{nullptr, "b.so"}, Case{"", "b.so"}, Case{"a.so", "a.so;b.so"}}) {
        if (c.before)
            setenv("QZ_PLUGINS", c.before, 1);
        else
            unsetenv("QZ_PLUGINS");
        viz::appendPluginSpecification("b.so");
        EXPECT_STREQ(std::getenv("QZ_PLUGINS"), c.after) << (c.before ? c.before : "(unset)");
    }
    viz::joinSimulationThread();
}

} // namespace

namespace {

TEST(PluginServicesLog, MessagesBecomeLogEventsOfTheGlobalInstance) {
    using namespace ostrel::r0main;
    viz::PluginServices& services = viz::pluginServices();
    services.logMessage("before any global instance", "INFO");  // nothing to tell, nothing fails
    OstrelGlobalInstance global;
    OstrelInstance tool(&global, "client.tool", 0);
    std::vector<std::string> heard;
    tool.registerEventCallback(
        [&heard](uint64_t, const std::map<std::string, OstrelValue>& fields, uint64_t, uint64_t, bool, std::string&) {
            heard.push_back(fields.at("SEVERITY_LEVEL").asString() + ": " + fields.at("MESSAGE").asString());
            return int32_t(E_ok);
        },
        "ec_log", "test");
    EventSourceInfo info;
    ASSERT_EQ(tool.nonThrowingCaller().event_getEventSource(0, "OSTREL_LOG_MESSAGE", info), E_ok);
    EventStreamRequest stream;
    stream.evSrcId = info.evSrcId;
    stream.ecInstId = tool.getInstId();
    stream.ecFunc = "ec_log";
    uint64_t esId = kNoId;
    ASSERT_EQ(tool.nonThrowingCaller().eventStream_create(0, stream, esId), E_ok);
    services.logMessage("disk full", "ERROR");
    EXPECT_EQ(heard, std::vector<std::string>{"ERROR: disk full"});
}

} // namespace
