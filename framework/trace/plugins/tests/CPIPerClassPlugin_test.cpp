#include "framework/trace/plugins/CPIPerClassPlugin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "framework/trace/plugins/TracePluginLibrary.h"
#include "framework/trace/plugins/tests/StandInSimulation.h"

namespace {

namespace fs = std::filesystem;

// Files written by a test go when its process ends.
std::string writeFile(const std::string& name, const std::string& text) {
    struct Written {
        std::vector<std::string> paths;
        ~Written() {
            for (const std::string& path : paths) std::remove(path.c_str());
        }
    };
    static Written written;
    const std::string path = (fs::path(testing::TempDir()) / (std::to_string(getpid()) + name)).string();
    std::ofstream(path) << text;
    written.paths.push_back(path);
    return path;
}

const char kClasses[] =
    "DefineCpuType Fast ISets=A32\n"
    "DefineClass ADD Mask=0xF0000000 Value=0x10000000 ISet=A32\n"
    "DefineClass MOV16 Mask=0xFF00 Value=0x4600 ISet=Veskel\n"
    "DefineClass LDR Mask=0xF0000000 Value=0x20000000 ISet=*\n"
    "DefineCpi ADD ISet=A32 Cpi=2\n"
    "DefineCpi ADD ISet=A32 CpuType=Fast Cpi=0.5\n"
    "DefineCpi MOV16 ISet=Veskel Cpi=3\n"
    "DefineCpi LDR ISet=* Cpi=4\n"
    "MapCpu *.big.* ToCpuType=Fast\n";

struct Instance {
    Zub::v1::PluginInstance* plugin;
    explicit Instance(const char* file) {
        vuruvi::DoviParameterValue_t value(0, vuruvi::DOVI_PARAM_STRING, 0, file ? file : "");
        plugin = static_cast<Zub::v1::PluginInstance*>(
            zt::cpiPerClassPluginFactory().Instantiate("CPI.cpi", file ? 1 : 0, file ? &value : nullptr));
    }
    ~Instance() {
        testing::internal::CaptureStdout();
        plugin->Release();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "CPIPerClassPlugin: destructed\n");
    }
    CPIPluginInterface* create() { return static_cast<CPIPerClassPlugin*>(plugin)->create(); }
};

TEST(CPIPerClassPluginTest, HandlersAnswerPerCodeTypeThroughAStandInRegistrar) {
    const std::string file = writeFile("cpi_plugin_classes.txt", kClasses);
    testing::internal::CaptureStdout();
    Instance instance(file.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "CPIPerClassPlugin: constructed - CPI file loaded correctly\n");
    EXPECT_STREQ(instance.plugin->GetName(), "CPIPerClassPlugin");

    standin::Simulation simulation;
    standin::Registrar<CPIPluginInterface> registrar;
    simulation.components.registerComponent("CPIPluginInterface", &registrar);
    EXPECT_EQ(instance.plugin->RegisterSimulation(&simulation.registry), vuruvi::DOVI_STATUS_OK);
    ASSERT_NE(registrar.factory, nullptr);
    EXPECT_EQ(registrar.release, zt::kFactoryReleaseMajor);

    testing::internal::CaptureStdout();
    std::unique_ptr<CPIPluginInterface> cpi(registrar.factory->create());
    ASSERT_NE(cpi, nullptr);
    zt::CpiPluginHandlerInterface* little = cpi->CreateHandler("top.little.cpu0", "VyxZelvaneK2CT_Core");
    zt::CpiPluginHandlerInterface* big = cpi->CreateHandler("top.big.cpu0", "VyxZelvaneK2CT_Core");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "CPIPerClassPlugin: create() returns a interface\n"
              "CPIPerClassPlugin: Requested Core Perfomance Profile for Instance:\"top.little.cpu0\" of "
              "Type:\"VyxZelvaneK2CT_Core\"\n"
              "CPIPerClassPlugin: Requested Core Perfomance Profile for Instance:\"top.big.cpu0\" of "
              "Type:\"VyxZelvaneK2CT_Core\"\n"
              "CPIPerClassPlugin:top.big.cpu0 matched *.big.* (mapped to Fast)\n");

    struct Case {
        uint32_t opcode;
        int codeType;
        double little, big;
        const char* errors;
    } cases[] = {
        {0x10000000, 0, 2.0, 0.5, ""},
        {0x20000000, 4, 4.0, 4.0, ""},
        {0x00004600, 1, 3.0, 3.0, ""},
        {0xF0004600, 1, 1.0, 1.0, ""},  // a 32-bit Veskel opcode is not the 16-bit class
        {0x20000000, 3, 1.0, 1.0, ""},  // in Rovenex this opcode is 16 bits: the 32-bit class never applies
        {0x10000000, 2, 0.0, 0.0, "CPIPerClas plugin doesn't support Quillon Code\n"},
        {0x10000000, 5, 0.0, 0.0, "Unknown code type passed to ComputeCpi\n"},
        {0x10000000, -1, 0.0, 0.0, "Unknown code type passed to ComputeCpi\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(little->ComputeCpi(c.opcode, c.codeType), c.little) << c.codeType;
        EXPECT_EQ(big->ComputeCpi(c.opcode, c.codeType), c.big) << c.codeType;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(c.errors) + c.errors);
    }

    // A later file with a default for every CPU type reaches handlers made before it.
    EXPECT_TRUE(cpi->LoadCpiFile(writeFile("cpi_plugin_more.txt", "Defaults ISet=* Cpi=9\n").c_str()));
    EXPECT_EQ(little->ComputeCpi(0x00000000, 0), 9.0);
    EXPECT_EQ(big->ComputeCpi(0x00000000, 0), 9.0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(cpi->LoadCpiFile("/nonexistent/classes.txt"));
    testing::internal::GetCapturedStderr();
    cpi->ReleaseHandler(little);
    cpi->ReleaseHandler(big);
    cpi->ReleaseHandler(nullptr);
}

TEST(CPIPerClassPluginTest, WithoutAUsableFileCreateAnswersNull) {
    struct Case {
        const char* file;
        const char* notes;
    } cases[] = {
        {nullptr, "CPIPerClassPlugin: constructed - The CPI file load has been deferred\n"},
        {"", "CPIPerClassPlugin: constructed - The CPI file load has been deferred\n"},
        {"/nonexistent/classes.txt", ""},
        {"unbuildable", "CPIPerClassPlugin: constructed - Original CPI file had errors unfortunately\n"},
    };
    const std::string unbuildable = writeFile("cpi_plugin_bad.txt", "DefineCpi NOCLASS ISet=A32 Cpi=2\n");
    for (const Case& c : cases) {
        const bool named = c.file && std::string(c.file) == "unbuildable";
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        Instance instance(named ? unbuildable.c_str() : c.file);
        EXPECT_EQ(instance.create(), nullptr);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string(c.notes) + "CPIPerClassPlugin: create() returned a null interface\n");
        if (c.file && *c.file && !named) {
            EXPECT_EQ(errors, "ERROR [/nonexistent/classes.txt] File could not be opened\n");
        }
    }
}

TEST(CPIPerClassPluginTest, FactoryAndRegistrationFollowTheGenericTemplates) {
    Zub::v1::PluginFactory& factory = zt::cpiPerClassPluginFactory();
    EXPECT_STREQ(factory.GetType(), "CPI");
    EXPECT_EQ(factory.GetNumberOfParameters(), 1u);
    EXPECT_EQ(factory.GetParameterInfos(nullptr), vuruvi::DOVI_STATUS_IllegalArgument);
    vuruvi::DoviParameterInfo_t info;
    EXPECT_EQ(factory.GetParameterInfos(&info), vuruvi::DOVI_STATUS_OK);
    EXPECT_STREQ(info.name, "cpi_file");
    TracePluginLibrary builtIn("<<internal><CPIPerClass>>");
    EXPECT_EQ(builtIn.factory1, &factory);

    testing::internal::CaptureStdout();
    Instance instance(nullptr);
    vuruvi::if_rev_t revision = 7;
    EXPECT_EQ(instance.plugin->ObtainInterface("PluginInstance0", 2, &revision), nullptr);
    EXPECT_EQ(instance.plugin->ObtainInterface("vuruvi.CAInterface", 1, &revision), nullptr);
    EXPECT_EQ(revision, 7u);
    EXPECT_EQ(instance.plugin->ObtainInterface("PluginInstance0", 1, &revision), instance.plugin);
    EXPECT_EQ(revision, 1u);
    testing::internal::GetCapturedStdout();

    struct Case {
        bool component, answers, accepts;
        vuruvi::DoviReturn_t status;
        const char* errors;
    } cases[] = {
        {false, true, true, vuruvi::DOVI_STATUS_OK, ""},
        {true, false, true, vuruvi::DOVI_STATUS_GeneralError,
         "CPIPerClassPlugin: ERROR - Simulation CPIPluginInterface is not compatible\n"},
        {true, true, false, vuruvi::DOVI_STATUS_GeneralError,
         "CPIPerClassPlugin: ERROR - Failed to register factory through CPIPluginInterface\n"},
    };
    for (const Case& c : cases) {
        standin::Simulation simulation;
        standin::Registrar<CPIPluginInterface> registrar(c.answers, c.accepts);
        if (c.component) simulation.components.registerComponent("CPIPluginInterface", &registrar);
        testing::internal::CaptureStderr();
        EXPECT_EQ(instance.plugin->RegisterSimulation(&simulation.registry), c.status);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.errors);
    }
    vuruvi::CAInterfaceRegistry empty("empty");
    testing::internal::CaptureStderr();
    EXPECT_EQ(instance.plugin->RegisterSimulation(nullptr), vuruvi::DOVI_STATUS_IllegalArgument);
    EXPECT_EQ(instance.plugin->RegisterSimulation(&empty), vuruvi::DOVI_STATUS_IllegalArgument);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "CPIPerClassPlugin: ERROR - NULL CAInterface simulation pointer registered\n"
              "CPIPerClassPlugin: ERROR - Required simulation interface is not available\n");
}

}  // namespace
