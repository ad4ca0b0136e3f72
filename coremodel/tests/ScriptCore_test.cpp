// The scripted core type of the core-model library, and scripts on the other stand-in cores.
#include "coremodel/PradelCore.h"
#include "coremodel/PradelFactory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "framework/component/tests/StubSimulation.h"

namespace {

std::string writeFile(const std::string& name, const std::string& text) {
    const std::string file = testing::TempDir() + std::to_string(getpid()) + name;
    std::ofstream(file) << text;
    return file;
}

std::unique_ptr<pradel::Core> makeCore(const char* model, stub::Simulation& simulation, const zt::Params& params) {
    pradel::CoreFactory* factory = nullptr;
    std::string error;
    EXPECT_EQ(pradel::makeFactory(model, &factory, &error), 0) << error;
    zt::ComponentBase* component = nullptr;
    EXPECT_EQ(factory->instantiate(&component, "top:script0", &simulation.context, params, error), 0) << error;
    factory->destroy(1);
    return std::unique_ptr<pradel::Core>(dynamic_cast<pradel::Core*>(component));
}

TEST(ScriptCore, TakesItsScriptParameterAtInitAndPublishesABusMaster) {
    stub::Simulation simulation;
    const std::string file = writeFile("core.tscript", "write32 0x1C010008 1\nshutdown\n");
    zt::Params params;
    params["script"] = file;
    std::unique_ptr<pradel::Core> core = makeCore(pradel::kScriptCoreModelName, simulation, params);
    ASSERT_TRUE(core);
    EXPECT_EQ(core->descriptor().type, std::string("ScriptCore"));
    EXPECT_NE(core->lookupPort("devud_m"), nullptr);
    pradel::Core::atInit(*core);
    ASSERT_NE(core->scriptRunner(), nullptr);
    EXPECT_EQ(core->scriptRunner()->script().statements.size(), 2u);
}

// A stand-in core takes a script as its application file; one with an error replaces nothing.
TEST(ScriptCore, StandInCoresLoadScriptsAllOrNothing) {
    stub::Simulation simulation;
    std::unique_ptr<pradel::Core> core = makeCore("VYX_Talvo-J4", simulation, zt::Params());
    ASSERT_TRUE(core);
    EXPECT_TRUE(core->loadScript(writeFile("good.tscript", "wait 1 us\nstop\nshutdown\n")));
    ASSERT_NE(core->scriptRunner(), nullptr);
    std::vector<std::pair<std::string, int32_t>> messages;
    zt::ZTControlProtocol control;
    control.message.bind(&messages, [](void* to, const std::string& text, int32_t level) {
        static_cast<std::vector<std::pair<std::string, int32_t>>*>(to)->push_back({text, level});
    });
    control.connectTo(core->findPort("$control"), nullptr);
    control.init();  // messages flow from init on
    const std::string bad = writeFile("bad.tscript", "wait 1 us\nwait 1 hour\n");
    EXPECT_FALSE(core->loadScript(bad));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, "script0: " + bad + ":2:6: expected a time unit (ns, us, ms or s) after 1");
    EXPECT_EQ(messages[0].second, zt::kSeverityError);
    EXPECT_EQ(core->scriptRunner()->script().statements.size(), 3u);
}

} // namespace
