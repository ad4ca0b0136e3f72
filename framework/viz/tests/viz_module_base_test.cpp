#include "framework/viz/viz_module_base.h"

#include "ExitingChild.h"
#include "SchedulerFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

int sc_main(int, char**) { return 0; }

namespace {

struct Engine : viz::viz_engine_phases_if {
    std::vector<std::string> phases;
    viz::viz_evs_base* subsystem = nullptr;
    void connect(viz::viz_evs_base* s) override {
        phases.push_back("connect");
        subsystem = s;
    }
    void init() override { phases.push_back("init"); }
    void reset(viz::viz_evs_base* s) override { phases.push_back(s == subsystem ? "reset" : "reset-other"); }
    void end() override { phases.push_back("end"); }
    bool instantiation_failed() override { return false; }
};

// The exported module forwards SystemC's phase callbacks to its subsystem base.
struct ExportedModule : sc_core::sc_module, viz::viz_evs_base {
    explicit ExportedModule(sc_core::sc_module_name n) : sc_core::sc_module(n), viz::viz_evs_base(sc_core::sc_module::name()) {}
    void before_end_of_elaboration() override { viz::viz_evs_base::before_end_of_elaboration(); }
    void end_of_elaboration() override { viz::viz_evs_base::end_of_elaboration(); }
    void start_of_simulation() override { viz::viz_evs_base::start_of_simulation(); }
    void end_of_simulation() override { viz::viz_evs_base::end_of_simulation(); }
};

TEST(ModuleBase, PhasesReachTheEngineInOrderWithTraces) {
    sc_core::sc_report_handler::set_verbosity_level(500);
    viz_test::ReportLog log;
    Engine engine;
    viz::viz_set_engine_phases(&engine);
    ExportedModule top("top");
    EXPECT_STREQ(top.module_name(), "top");
    sc_core::sc_start(sc_core::SC_ZERO_TIME);
    sc_core::sc_stop();
    sc_core::sc_start(sc_core::SC_ZERO_TIME);
    EXPECT_EQ(engine.phases, (std::vector<std::string>{"connect", "init", "reset", "end"}));
    EXPECT_EQ(engine.subsystem, &top);
    EXPECT_EQ(log.count("viz_evs_base: before_end_of_elaboration('top')"), 1);
    EXPECT_EQ(log.count("viz_module_base: end_of_elaboration('top')"), 1);
    EXPECT_EQ(log.count("viz_evs_base: start_of_simulation('top')"), 1);
    EXPECT_EQ(log.count("viz_module_base: end_of_simulation('top')"), 1);
    viz::viz_set_engine_phases(nullptr);
}

TEST(ModuleBase, DestroyedBeforeSimulationCallsNoPhase) {
    Engine engine;
    viz::viz_set_engine_phases(&engine);
    { viz::viz_evs_base base("unused"); }
    EXPECT_TRUE(engine.phases.empty());
    viz::viz_set_engine_phases(nullptr);
}

TEST(ModuleBaseDeathTest, APhaseWithoutAnEngineEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    viz::viz_evs_base base("orphan");
    EXPECT_EXIT(
        {
            childExitsEarly();
            base.before_end_of_elaboration();
        },
        testing::ExitedWithCode(1),
                "Fatal: simulation not properly initialized: did you forget to call viz_initialize\\(\\)\\?");
}

} // namespace
