#include "framework/runtime/viz_simconfig.h"
#include "framework/trace/plugins/TracePluginLibrary.h"

#include "framework/viz/SimulationEngine.h"
#include "framework/viz/tests/ExitingChild.h"
#include "framework/viz/tests/SchedulerFixture.h"
#include "framework/viz/viz_simcontroller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

int sc_main(int, char**) { return 0; }

namespace {

class NoReports : public viz::viz_simcontroller {
public:
    viz::viz_report_handler_if* get_report_handler() override { return nullptr; }
};

TEST(VizInitializeDeathTest, NeedsAControllerWithAReportHandler) {
    EXPECT_EXIT(
        {
            childExitsEarly();
            viz::viz_initialize("plat", nullptr);
        },
        testing::ExitedWithCode(1), "\nFatal: simulation control pointer must not be NULLinitialize\\(plat\\)\n");
    EXPECT_EXIT(
        {
            childExitsEarly();
            static NoReports controller;
            viz::viz_initialize("plat", &controller);
        },
        testing::ExitedWithCode(1), "\nFatal: get report handler failedviz_initialize\\(plat\\)\n");
}

struct PrefetchCase {
    const char* name;
    const char* disableTA;  // null: unset
    bool loaded;
};

class VizInitialize : public testing::TestWithParam<PrefetchCase> {};

vuruvi::CAInterface* noPlugin() { return nullptr; }

TEST_P(VizInitialize, CreatesTheEngineAndAsksForThePrefetchPluginUnlessDisabled) {
    TracePluginLibrary::registerBuiltIn("InstPrefetch", &noPlugin);
    if (GetParam().disableTA)
        setenv("ZARARAD_DISABLE_TA", GetParam().disableTA, 1);
    unsetenv("QZ_VIZ_DISABLE_DOVI_PROXYING");
    sc_core::sc_report_handler::set_verbosity_level(500);
    viz_test::ReportLog log;
    viz::viz_initialize("plat", viz::viz_get_default_simcontroller());
    viz::SimulationEngine* engine = viz::SimulationEngine::getSimulationEngine();
    EXPECT_EQ(engine->name(), "plat");
    EXPECT_EQ(engine->pluginRequests(),
              GetParam().loaded ? std::vector<std::string>{"InstPrefetch=<<internal><InstPrefetch>>"}
                                : std::vector<std::string>{});
    EXPECT_EQ(log.count(std::string("plat: ZARARAD_DISABLE_TA=") +
                        (GetParam().disableTA ? GetParam().disableTA : "<not set>")),
              1);
    EXPECT_EQ(log.count("viz_initialize(): id=plat"), 1);
    EXPECT_STREQ(std::getenv("QZ_VIZ_DISABLE_DOVI_PROXYING"), "0");
    // A second call keeps the engine and repeats the request.
    viz::viz_initialize("other", viz::viz_get_default_simcontroller());
    EXPECT_EQ(viz::SimulationEngine::getSimulationEngine(), engine);
    EXPECT_EQ(engine->pluginRequests().size(), GetParam().loaded ? 2u : 0u);
}

INSTANTIATE_TEST_SUITE_P(DisableTA, VizInitialize,
                         testing::Values(PrefetchCase{"unset", nullptr, true}, PrefetchCase{"yes", "yes", false},
                                         PrefetchCase{"maybe", "maybe", true}, PrefetchCase{"zero", "0", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VizInitializeBuiltIn, AsksForThePrefetchPluginTheLibraryHas) {
    viz::viz_initialize("plat", viz::viz_get_default_simcontroller());
    EXPECT_EQ(viz::SimulationEngine::getSimulationEngine()->pluginRequests(),
              std::vector<std::string>{"InstPrefetch=<<internal><InstPrefetch>>"});
}

} // namespace
