#include "coremodel/PradelPlugins.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "framework/trace/plugins/CPIPerClassPlugin.h"
#include "framework/trace/plugins/PrefetchPlugins.h"
#include "framework/trace/plugins/tests/StandInSimulation.h"

namespace {

Zub::v1::PluginInstance* instantiate(Zub::v1::PluginFactory& factory, const char* name,
                                     std::vector<vuruvi::DoviParameterValue_t> values) {
    return static_cast<Zub::v1::PluginInstance*>(
        factory.Instantiate(name, uint32_t(values.size()), values.empty() ? nullptr : values.data()));
}

TEST(PradelPluginsTest, CoresGetHandlersOfEveryPluginThatOffersAFactory) {
    const std::string file = testing::TempDir() + std::to_string(getpid()) + "pradel_cpi.txt";
    std::ofstream(file) << "DefineClass ADD Mask=0xF0000000 Value=0x10000000 ISet=A32\n"
                           "DefineCpi ADD ISet=A32 Cpi=2\n";
    standin::Simulation simulation;
    pradel::PluginRegistrars& registrars = pradel::PluginRegistrars::of(simulation.components);
    EXPECT_EQ(&pradel::PluginRegistrars::of(simulation.components), &registrars);
    for (const char* name : {"CPIPluginInterface", "InstPrefetchPluginInterface", "DataPrefetchPluginInterface"})
        EXPECT_NE(simulation.components.getComponent(name), nullptr) << name;
    int cpu0 = 0, cpu1 = 0, late = 0;
    registrars.addCore(&cpu0, "top.cluster.cpu0", "VyxZelvaneK2CT_Core", 0, 0);
    registrars.addCore(&cpu1, "top.cluster.cpu1", "VyxZelvaneK2CT_Core", 0, 1);

    testing::internal::CaptureStdout();
    Zub::v1::PluginInstance* plugins[] = {
        instantiate(zt::cpiPerClassPluginFactory(), "CPI.cpi",
                    {vuruvi::DoviParameterValue_t(0, vuruvi::DOVI_PARAM_STRING, 0, file.c_str())}),
        instantiate(zt::instPrefetchPluginFactory(), "InstPrefetch.i", {}),
        instantiate(zt::dataPrefetchPluginFactory(), "DataPrefetch.d",
                    {vuruvi::DoviParameterValue_t(2, vuruvi::DOVI_PARAM_INT, 0x5, "")}),
    };
    for (Zub::v1::PluginInstance* plugin : plugins)
        EXPECT_EQ(plugin->RegisterSimulation(&simulation.registry), vuruvi::DOVI_STATUS_OK);
    registrars.addCore(&late, "top.cluster.cpu2", "VyxZelvaneK2CT_Core", 0, 2);
    const std::string notes = testing::internal::GetCapturedStdout();
    EXPECT_NE(notes.find("Instance:\"top.cluster.cpu0\" of Type:\"VyxZelvaneK2CT_Core\""), std::string::npos);
    EXPECT_NE(notes.find("Instance:\"top.cluster.cpu2\""), std::string::npos) << notes;

    struct Case {
        const void* core;
        bool data;
    } cases[] = {{&cpu0, true}, {&cpu1, false}, {&late, true}};
    for (const Case& c : cases) {
        const auto* handlers = registrars.handlersOf(c.core);
        ASSERT_NE(handlers, nullptr);
        ASSERT_EQ(handlers->cpi.size(), 1u);
        EXPECT_EQ(handlers->cpi[0]->ComputeCpi(0x10000000, 0), 2.0);
        EXPECT_EQ(handlers->instruction.size(), 1u);
        ASSERT_EQ(handlers->data.size(), 1u);
        EXPECT_EQ(handlers->data[0] != nullptr, c.data) << handlers->instancePath;
    }

    testing::internal::CaptureStdout();
    registrars.removeCore(&cpu0);
    registrars.removeCore(&cpu1);
    registrars.removeCore(&late);
    for (Zub::v1::PluginInstance* plugin : plugins) plugin->Release();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "DataPrefetch.d: 0 prefetches issued\nDataPrefetch.d: 0 hits detected on recent prefetches\n"
              "DataPrefetch.d: 0 prefetches issued\nDataPrefetch.d: 0 hits detected on recent prefetches\n"
              "CPIPerClassPlugin: destructed\n");
    EXPECT_EQ(registrars.handlersOf(&cpu0), nullptr);
    std::filesystem::remove(file);
}

}  // namespace
