// A core of the core-model library made in a stand-in simulation asks the plug-ins for its
// handlers by its instance path.
#include "coremodel/PradelCore.h"
#include "coremodel/PradelFactory.h"
#include "coremodel/PradelPlugins.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <unistd.h>

#include "framework/component/tests/StubSimulation.h"
#include "framework/trace/plugins/CPIPerClassPlugin.h"

namespace {

TEST(PradelCorePluginsTest, ACoreGetsItsCpiHandlerWhenThePluginRegisters) {
    const std::string file = testing::TempDir() + std::to_string(getpid()) + "pradel_core_cpi.txt";
    std::ofstream(file) << "DefineClass ADD Mask=0xF0000000 Value=0x10000000 ISet=A32\n"
                           "DefineCpi ADD ISet=A32 Cpi=3\nMapCpu *.cpu3 ToCpuType=VyxTalvoJ4CT\n";
    stub::Simulation simulation;
    pradel::CoreFactory* factory = nullptr;
    std::string error;
    ASSERT_EQ(pradel::makeFactory("VYX_Talvo-J4", &factory, &error), 0) << error;
    zt::ComponentBase* component = nullptr;
    ASSERT_EQ(factory->instantiate(&component, "top.cpu3", &simulation.context, zt::Params(), error), 0) << error;
    auto* core = dynamic_cast<pradel::Core*>(component);
    ASSERT_NE(core, nullptr);
    EXPECT_NE(simulation.components.lookupComponent("CPIPluginInterface"), nullptr);

    const vuruvi::DoviParameterValue_t value(0, vuruvi::DOVI_PARAM_STRING, 0, file.c_str());
    testing::internal::CaptureStdout();
    auto* plugin = static_cast<Zub::v1::PluginInstance*>(zt::cpiPerClassPluginFactory().Instantiate("CPI.c", 1, &value));
    EXPECT_EQ(plugin->RegisterSimulation(&simulation.global), vuruvi::DOVI_STATUS_OK);
    const std::string notes = testing::internal::GetCapturedStdout();
    EXPECT_NE(notes.find("Instance:\"top.cpu3\" of Type:\"VyxTalvoJ4CT\""), std::string::npos) << notes;
    EXPECT_NE(notes.find("CPIPerClassPlugin:top.cpu3 matched *.cpu3 (mapped to VyxTalvoJ4CT)"), std::string::npos);

    const auto* handlers = pradel::PluginRegistrars::of(simulation.components).handlersOf(core);
    ASSERT_NE(handlers, nullptr);
    ASSERT_EQ(handlers->cpi.size(), 1u);
    EXPECT_EQ(handlers->cpi[0]->ComputeCpi(0x12345678, 0), 3.0);

    delete component;
    EXPECT_EQ(pradel::PluginRegistrars::of(simulation.components).handlersOf(core), nullptr);
    testing::internal::CaptureStdout();
    plugin->Release();
    testing::internal::GetCapturedStdout();
    factory->destroy(1);
    std::remove(file.c_str());
}

}  // namespace
