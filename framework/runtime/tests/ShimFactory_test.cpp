#include "framework/runtime/ShimFactory.h"

#include "framework/component/ComponentBase.h"
#include "framework/component/ComponentWithPorts.h"
#include "framework/component/EnvironmentVariables.h"
#include "framework/component/Params.h"
#include "framework/component/ZTControlProtocol.h"
#include "framework/devud/BusSlave.h"
#include "vuruvi/Dovi.h"

#include <unistd.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// The SystemC library linked with the runtime asks for a main; these tests never start it.
extern "C" int sc_main(int, char**) { return 0; }

namespace {

using testing::HasSubstr;

struct Release {
    void operator()(zt::ShimFactory* factory) const { factory->release(); }
};
using Factory = std::unique_ptr<zt::ShimFactory, Release>;

std::string failureOf(zt::CoreModelLibrary& library, const char* model) {
    try {
        Factory factory(library.createShimFactory(model));
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no failure";
}

std::set<std::string> targetPaths(zt::ComponentFactory& factory) {
    std::set<std::string> paths;
    for (uint32_t i = 0; i < factory.getNumberOfTargetInfos(); ++i)
        paths.insert(factory.getTargetInfo(i)->instancePath);
    return paths;
}

std::vector<std::string> parameterNames(zt::ComponentFactory& factory, const std::string& path) {
    const zt::ComponentFactory::TargetEntry* entry = factory.lookupTargetInfo(path);
    std::vector<std::string> names;
    for (uint32_t i = 0; entry && i < entry->parameterCount; ++i)
        names.push_back(entry->parameterInfos[i].name);
    return names;
}

bool hasPort(zt::ComponentBase& component, const std::string& name) {
    return &component.findPort(name) != &zt::nullPort();
}

// Every stand-in type, created through the shim: its published ports and parameters.
TEST(ShimFactory, EachModelIsCreatedWithItsPortsAndParameters) {
    struct Case {
        zt::ShimFactory* (*create)();
        std::vector<std::string> parameters;
        std::vector<std::string> ports;
        std::vector<std::string> targets;
    };
    const std::vector<Case> cases = {
        {&zt::createTalvoJ4ShimFactory,
         {"DBGLVL", "LVL_WIDTH", "NUM_IRQ", "NUM_MPU_REGION", "WIC", "dcache-size", "icache-size", "dtcm_enable",
          "itcm_enable", "dtcm_size", "itcm_size", "master_id", "vfp-present"},
         {"$control", "devud_m", "ahbp_m", "clk_in", "stclk", "ticks", "poreset", "sysreset", "sysresetreq",
          "lockup", "intnmi", "intisr[0]", "intisr[239]"},
         {""}},
        {&zt::createClusterCoreShimFactory,
         {"NUM_CORES", "CLUSTER_ID", "GICDISABLE", "icache-state_modelled", "dcache-state_modelled", "l3cache-size"},
         {"ticks[15]", "event", "cti[15]", "broadcastouter", "broadcastcachemaint", "devud_m0", "clk_in",
          "core_clk_in[7]", "sci_m", "cntvalueb", "sporeset", "pchannel_cluster", "cfgte[7]", "cfgend[7]",
          "vinithi[7]", "rvbaraddr[7]", "reset[7]", "cpuporeset[7]", "pchannel_core[7]", "cryptodisable[15]",
          "CNTPNSIRQ[15]", "CNTPSIRQ[15]", "CNTHVIRQ[15]", "CNTVIRQ[15]", "CNTHPIRQ[15]", "vcpumntirq[15]",
          "ctidbgirq[15]", "pmuirq[15]", "commirq[15]", "gicv3_redistributor_s[15]"},
         {"", "cpu0", "cpu1", "cpu2", "cpu3", "cpu4", "cpu5", "cpu6", "cpu7"}},
        {&zt::createIrqmeshShimFactory,
         {"CPU-affinities", "ITS-count", "IIDR", "reg-base", "chip-id", "affinity-width"},
         {"reset", "po_reset", "ppi_in_0[6]", "ppi_in_31[14]", "spi_in[0]", "spi_in[959]", "devud_s", "devud_m",
          "redistributor_m[31]", "wake_request[31]"},
         {""}},
        {&zt::createXtrig8ShimFactory, {}, {"cti[0]", "cti[31]"}, {""}},
    };
    for (const Case& c : cases) {
        Factory factory(c.create());
        const std::set<std::string> targets(c.targets.begin(), c.targets.end());
        EXPECT_EQ(targetPaths(*factory), targets);
        EXPECT_EQ(parameterNames(*factory, ""), c.parameters);
        std::unique_ptr<zt::ComponentBase> component(factory->instantiate("top:model", nullptr, zt::Params()));
        ASSERT_NE(component, nullptr);
        for (const std::string& port : c.ports)
            EXPECT_TRUE(hasPort(*component, port)) << port;
    }
}

TEST(ShimFactory, ClusterCoresTakeTheirParametersBelowTheirName) {
    Factory factory(zt::createClusterCoreShimFactory());
    std::vector<std::string> names = parameterNames(*factory, "cpu3");
    EXPECT_THAT(names, testing::IsSupersetOf({"l2cache-size", "semihosting-heap_base", "semihosting-stack_limit",
                                              "AA64nAA32"}));
    const zt::ComponentFactory::TargetEntry* entry = factory->lookupTargetInfo("cpu3");
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->targetInfo->instanceName, "cpu3");
}

// The core is a debug target: PC register, program memory through its bus, program
// breakpoints, an instruction count and raw images loaded through its debug writes.
TEST(ShimFactory, CoresAreDebugTargetsReachingMemoryThroughTheirBus) {
    Factory factory(zt::createTalvoJ4ShimFactory());
    std::unique_ptr<zt::ComponentBase> core(factory->instantiate("top:core", nullptr, zt::Params()));
    std::unique_ptr<pv::BusSlave> ram(pv::createBusSlave("ram", nullptr, 0x1000, 4));
    ram->control.setAccess(0, 0xFFF, pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
    core->findPort("devud_m").connect(ram->devud_s);

    zt::ZTControlProtocol parent;
    parent.connect(core->findPort("$control"));
    zt::DoviInterfaceMap map;
    parent.populateDoviMap(map, "");
    ASSERT_EQ(map.count("core"), 1u);
    auto* dovi = static_cast<vuruvi::Dovi*>(map["core"]->ObtainInterface("vuruvi.Dovi2", 0, nullptr));
    ASSERT_NE(dovi, nullptr);

    vuruvi::DoviTargetFeatures_t features;
    ASSERT_EQ(dovi->DoviXfaceGetFeatures(&features), vuruvi::DOVI_STATUS_OK);
    EXPECT_STREQ(features.targetName, "VyxTalvoJ4CT");
    EXPECT_EQ(features.nPCRegNum, 0u);

    vuruvi::DoviAddrComplete_t address{};
    address.location.addr = 0x10;
    const uint8_t written[4] = {1, 2, 3, 4};
    uint8_t read[4] = {};
    uint32_t done = 0;
    ASSERT_EQ(dovi->DoviMemWrite(address, 4, 1, written, &done, false), vuruvi::DOVI_STATUS_OK);
    ASSERT_EQ(dovi->DoviMemRead(address, 4, 1, read, &done, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(std::vector<uint8_t>(read, read + 4), std::vector<uint8_t>(written, written + 4));

    vuruvi::DoviBptRequest_t breakpoint{};
    breakpoint.type = vuruvi::DOVI_BPT_PROGRAM;
    breakpoint.address.location.addr = 0x100;
    uint32_t id = 0;
    EXPECT_EQ(dovi->DoviBptSet(&breakpoint, &id), vuruvi::DOVI_STATUS_OK);
    uint64_t count = 99;
    EXPECT_EQ(dovi->DoviGetInstructionCount(&count), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(count, 0u);

    const std::string image = testing::TempDir() + "pradel_image_" + std::to_string(::getpid()) + ".bin";
    std::ofstream(image, std::ios::binary) << "\x7f" "ELFish";
    EXPECT_EQ(dovi->DoviExecLoadApplication(image.c_str(), true, false, nullptr), vuruvi::DOVI_STATUS_OK);
    address.location.addr = 0;
    uint8_t loaded[7] = {};
    ASSERT_EQ(dovi->DoviMemRead(address, 7, 1, loaded, &done, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(loaded), 7), "\x7f" "ELFish");
    std::remove(image.c_str());
}

TEST(ShimFactory, AnotherPatchReleaseIsRefusedUnlessTheCheckIsOff) {
    zt::CoreModelLibrary other("pradel_otherpatch/libvyxpradel.so");
    EXPECT_EQ(failureOf(other, "Irqmesh"),
              "Version mismatch between model and core. Expected: 2.1.0 found: 2.1.1\n");
    for (const char* word : {"1", "true", "yes", "on"}) {
        QZEnvironmentVariables::set_env_nonempty("ZARARAD_DISABLE_VERSIONCHECK", word);
        EXPECT_EQ(failureOf(other, "Irqmesh"), "no failure") << word;
    }
    QZEnvironmentVariables::set_env_nonempty("ZARARAD_DISABLE_VERSIONCHECK", "0");
    EXPECT_THAT(failureOf(other, "Irqmesh"), HasSubstr("Version mismatch"));
}

TEST(ShimFactory, AMissingLibraryListsOneLoaderErrorPerPlaceTried) {
    zt::CoreModelLibrary missing("nowhere/libvyxpradel.so");
    std::string text = failureOf(missing, "Irqmesh");
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    ASSERT_EQ(lines.size(), 3u) << text;
    for (const std::string& line : lines)
        EXPECT_THAT(line, HasSubstr("nowhere/libvyxpradel.so"));
}

TEST(ShimFactory, UnknownModelsAndTheLibraryLoadedOnce) {
    EXPECT_EQ(failureOf(zt::coreModelLibrary(), "NoSuchCore"), "Unknown core model 'NoSuchCore'\n");
    void* first = zt::loadCoreModelLibrary();
    for (int i = 0; i < 20; ++i)
        Factory factory(zt::createXtrig8ShimFactory());
    EXPECT_EQ(zt::loadCoreModelLibrary(), first);
}

} // namespace
