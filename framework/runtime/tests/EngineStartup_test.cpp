// The simulation thread's main with a real engine and a two-child platform, as a host sees it.
#include "framework/runtime/SimulationThread.h"
#include "framework/runtime/viz_evs_Tovo4_RD_Halvard.h"

#include "framework/viz/ExportedVirtualSubsystem.h"
#include "framework/viz/tests/EngineTestSupport.h"
#include "framework/viz/viz_simcontroller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using engine_test::eventLog;
using testing::Contains;
using testing::ElementsAre;
using testing::Not;

std::unique_ptr<sc_core::sc_module> buildPlatform() {
    return std::make_unique<Tovo4_RD_Halvard_NMS::viz_evs_Tovo4_RD_Halvard_lumbra>(
        "Tovo4_RD_Halvard", zt::descriptorFactory<engine_test::kTop>());
}

} // namespace

int sc_main(int, char**) { return viz::runSimulationMain(buildPlatform); }

namespace {

class EngineStartup : public testing::Test {
protected:
    void SetUp() override {
        eventLog();
        viz::setEngineServices(&services);
    }
    void TearDown() override { viz::setEngineServices(nullptr); }
    static inline engine_test::RecordingServices services;
};

TEST_F(EngineStartup, TheHostSetsParametersThenRunsAndEndsThePlatform) {
    ASSERT_TRUE(viz::startSimulationThread());
    viz::SimulationEngine* engine = viz::SimulationEngine::getSimulationEngine();
    ASSERT_EQ(engine->subsystems().size(), 1u);
    EXPECT_TRUE(engine->isSingleEvs());
    EXPECT_TRUE(engine->debugEnabled());
    // Single-subsystem mode: names without the subsystem's name, or with it in full.
    EXPECT_TRUE(viz::viz_set_parameter("a.diagnostics", "1"));
    EXPECT_TRUE(viz::viz_set_parameter("Tovo4_RD_Halvard.a.diagnostics", "2"));
    EXPECT_FALSE(viz::viz_set_parameter("Tovo4_RD_Halvardx.a.diagnostics", "3"));
    EXPECT_TRUE(eventLog().empty());

    viz::resumeSimulation();
    EXPECT_EQ(viz::getStartupState(), viz::Started);
    EXPECT_THAT(eventLog(), Contains("phase 12"));
    // Debugging is on and nobody asked to run: the platform waits for the host.
    EXPECT_THAT(eventLog(), Not(Contains("phase 16")));
    EXPECT_EQ(engine->targetRecords().size(), 3u);
    EXPECT_EQ(engine->subsystems().front()->parameters().getValue("a.diagnostics"), "2");

    viz::viz_get_default_simcontroller()->shutdown();
    viz::joinSimulationThread();
    EXPECT_EQ(std::vector<std::string>(eventLog().end() - 4, eventLog().end()),
              (std::vector<std::string>{"terminate:Tovo4_RD_Halvard", "terminate:Tovo4_RD_Halvard.a",
                                        "terminate:Tovo4_RD_Halvard.b", "phase 19"}));
}

TEST_F(EngineStartup, ReleasedWithoutRunningTheTopIsNeverMade) {
    ASSERT_TRUE(viz::startSimulationThread());
    viz::joinSimulationThread();
    EXPECT_THAT(eventLog(), Not(Contains("construct:Tovo4_RD_Halvard")));
    EXPECT_EQ(viz::getStartupState(), viz::NoThread);
}

} // namespace
