#include "platform/css/ComputeSubsystem.h"
#include "platform/css/CssFilters.h"
#include "platform/css/CssNetlist.h"

#include "framework/component/Component.h"
#include "framework/component/ParameterLog.h"
#include "framework/corvan/ComponentTypes.h"
#include "framework/corvan/DescriptorComponent.h"
#include "framework/corvan/DescriptorFactory.h"
#include "framework/corvan/tests/CorvanTestSupport.h"
#include "framework/devud/BusSlave.h"
#include "framework/devud/Remap.h"
#include "framework/devud/tests/TestMaster.h"
#include "framework/timing/tests/TimingTestSupport.h"
#include "platform/glue/ProtocolCatalogue.h"
#include "platform/units/UnitTypes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

// The framework's run time links SystemC, whose library wants an entry point.
int sc_main(int, char**) { return 0; }

namespace {

using namespace Tovo4_RD_Halvard_NMS;
using glue::proto::Signal;
using testing::HasSubstr;
using testing::Not;

timing_test::Simulation& simulation() {
    static timing_test::Simulation sim;
    return sim;
}

// The compute subsystem made through its factory; construction's output is kept, and every
// child's share is recorded through the parameter log.
struct Css {
    explicit Css(const zt::Params& params = {}) {
        setenv("ZARARAD_LOGPARAMS", "1", 1);
        zt::getGlobalData().paramLog.clear();
        units::registerUnitTypes();
        zt::ComponentFactory* factory = RD_Halvard_CSS_ComponentFactoryClass_new();
        testing::internal::CaptureStdout();
        component.reset(factory->instantiate("css", &simulation().context, params));
        printed = testing::internal::GetCapturedStdout();
        factory->release();
    }
    zt::DescriptorComponent& css() { return *static_cast<zt::DescriptorComponent*>(component.get()); }
    zt::ComponentBase& child(const char* name) { return *css().child(name); }
    std::string share(const std::string& child, const std::string& key) {
        auto& log = zt::getGlobalData().paramLog;
        auto found = log.find("css." + child);
        if (found == log.end())
            return "<no child>";
        auto value = found->second.find(key);
        return value == found->second.end() ? "<absent>" : value->second;
    }
    template <class P>
    P& port(const char* child, const char* name, int32_t index = -1) {
        zt::ComponentBase& owner = *css().child(child);
        return static_cast<P&>(index < 0 ? owner.findPort(name) : owner.findPortElement(name, index));
    }

    std::unique_ptr<zt::ComponentBase> component;
    std::string printed;
};

zt::Params params(std::initializer_list<std::pair<const char*, const char*>> entries) {
    zt::Params p;
    for (const auto& [key, value] : entries)
        p[key] = value;
    return p;
}

// --- Shares ---

TEST(CssShares, DerivedValuesFollowTheOwnParametersAndOverwriteTheHost) {
    struct Case {
        zt::Params given;
        std::vector<std::tuple<const char*, const char*, const char*>> expected; // child, key, text
    } cases[] = {
        {{},
         {{"cluster0", "CLUSTER_ID", "0"},
          {"cluster1", "CLUSTER_ID", "1"},
          {"cluster0", "cpu7.l2cache-size", "524288"},
          {"cluster1", "l3cache-size", "2097152"},
          {"cluster0", "NUM_CORES", "8"},
          {"cluster0", "GICDISABLE", "0"},
          {"trustedSRAM", "size", "524288"},
          {"nonTrustedSRAM", "size", "524288"},
          {"gic_distributor", "IIDR", "33555515"},
          {"gic_distributor", "reg-base", "805306368"},
          {"gic_distributor", "chip-id", "0"},
          {"gic_distributor", "ITS-count", "4"},
          {"gic_distributor", "CPU-affinities", "0.0.0.0,0.0.1.0,0.0.2.0,0.0.3.0,0.1.0.0,0.1.1.0,0.1.2.0,0.1.3.0"},
          {"lattix", "periphbase", "1342177280"},
          {"lattix", "revision", "r1p1"},
          {"lattix", "rnf_sci_enable", "0x3"},
          {"msi_rewriter_smmu", "ITS0-base", "805568512"},
          {"msi_rewriter_pcie", "ITS0-base", "805568512"},
          {"msi_rewriter_pcie", "label", "1"},
          {"scp", "css_version", "537139078"},
          {"scp", "mt_mode", "1"},
          {"scp", "num_clusters", "2"},
          {"scp", "core_coefficient", "70"},
          {"fabrin", "trustedSRAM_config", "2"},
          {"fabrin", "revision", "r1p0"},
          {"c1core7_clockWatcher", "diagnostics", "0"},
          {"generic_watchdog", "NONSECURE", "1"},
          {"trusted_watchdog", "NONSECURE", "0"},
          {"ap_refclk", "num_timers", "2"},
          {"ap_refclk", "frame_security", "NS"},
          {"clock24MHz", "mul", "24000000"},
          {"dx140_uart1_ap", "revision", "r1p5"},
          {"smmu", "number_of_ports", "3"},
          {"smmu", "list_of_pcie_rc", "2"},
          {"trustedBootROM", "size", "524288"}}},
        // A larger sid_node_id is clamped first; only its low bits reach the derived values.
        {params({{"sid_node_id", "0x7ffff"}}),
         {{"cluster0", "CLUSTER_ID", "65280"},
          {"cluster1", "CLUSTER_ID", "65281"},
          {"gic_distributor", "chip-id", "15"},
          {"msi_rewriter_smmu", "ITS0-base", "65971503235072"},
          {"scp", "sid_node_id", "131071"},
          {"mcp", "sid_node_id", "131071"}}},
        {params({{"l2cachesize_config", "0"},
                 {"trustedSRAM_config", "7"},
                 {"num_clusters", "1"},
                 {"monitor_clocks", "true"},
                 {"lattix_config_base", "0xFFFFFFFF00000000"}}),
         {{"cluster1", "cpu3.l2cache-size", "262144"},
          {"trustedSRAM", "size", "524288"},
          {"fabrin", "trustedSRAM_config", "2"},
          {"scp", "num_clusters", "1"},
          {"scp", "monitor_clocks", "1"},
          {"mcp", "monitor_clocks", "1"},
          {"c0_clockWatcher", "diagnostics", "1"},
          {"c1core7_clockWatcher", "diagnostics", "1"},
          {"lattix", "periphbase", "18446744069414584320"}}},
        {params({{"trustedSRAM_config", "0"}}),
         {{"trustedSRAM", "size", "131072"}, {"fabrin", "trustedSRAM_config", "0"}}},
        // Computed and fixed keys replace what the host gave; re-defaulted keys keep it.
        {params({{"cluster0.CLUSTER_ID", "77"},
                 {"cluster0.NUM_CORES", "4"},
                 {"ap_refclk.num_timers", "4"},
                 {"cluster0.cpu0.semihosting-heap_base", "0x1000"},
                 {"lattix.mesh_config_file", "mine.yml"},
                 {"mem.passthrough_debug_access", "false"},
                 {"cluster1.cpu3.semihosting-heap_base", "12"}}),
         {{"cluster0", "CLUSTER_ID", "0"},
          {"cluster0", "NUM_CORES", "8"},
          {"ap_refclk", "num_timers", "2"},
          {"cluster0", "cpu0.semihosting-heap_base", "0x1000"},
          {"lattix", "mesh_config_file", "mine.yml"},
          {"mem", "passthrough_debug_access", "false"},
          {"cluster1", "cpu3.semihosting-heap_base", "12"}}},
        // Without a host value a re-defaulted key takes the filter's default.
        {{},
         {{"cluster0", "cpu0.semihosting-heap_base", "2148007936"},
          {"cluster0", "cpu2.semihosting-stack_base", "2159542272"},
          {"cluster1", "cpu3.semihosting-heap_base", "2177368064"},
          {"cluster1", "cpu7.semihosting-heap_base", "2177368064"},
          {"lattix", "mesh_config_file", "RD_Halvard_lattix.yml"},
          {"gic_distributor", "affinity-width", "0.1.3.1"},
          {"mem", "passthrough_debug_access", "1"},
          {"smmu", "enable_device_id_checks", "0"},
          {"smmu", "smmu_msi_device_id", "0"}}},
    };
    for (const Case& c : cases) {
        Css made(c.given);
        for (const auto& [child, key, text] : c.expected)
            EXPECT_EQ(made.share(child, key), text) << child << "." << key;
    }
}

TEST(CssParameters, WritesByIdClampIntoTheDeclaredRange) {
    Css made;
    zt::DescriptorComponent& css = made.css();
    struct Case {
        uint32_t id;
        uint64_t written;
        const char* name;
        int64_t stored;
    } cases[] = {
        {0x10000002, 7, "num_clusters", 2},
        {0x10000002, 0, "num_clusters", 1},
        {0x10000053, 0x1000000000, "sid_node_id", 0x1FFFF},
        {0x10000005, 5, "l2cachesize_config", 1},
        {0x10000052, 0x100000000, "trustedSRAM_config", 2},
        {0x10000001, 9, "diagnostics", 4},
        {0x10000050, 2, "cache_state_modelled", 1},
        {0x10000056, 0x1FFFFFFFF, "GIC_IIDR", 0xFFFFFFFF},
        {0x10000055, 0xFFFFFFFF00000000, "lattix_config_base", int64_t(0xFFFFFFFF00000000)},
    };
    for (const Case& c : cases) {
        uint64_t value = c.written;
        EXPECT_EQ(zt::DescriptorComponent::parameterWriteFunc(&css, c.id, &value), 0);
        EXPECT_EQ(css.intParameter(c.name), c.stored) << c.name;
    }
    uint64_t value = 2;
    testing::internal::CaptureStdout();
    EXPECT_EQ(zt::DescriptorComponent::parameterWriteFunc(&css, 0x10000054, &value), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "error: Component__RD_Halvard_CSS::parameter_write_func: undefined parameter id '0x10000054'\n");
    EXPECT_EQ(zt::DescriptorComponent::parameterWriteFunc(&css, 0x10000050, nullptr), 3);
}

// --- Filters and the factory's entries ---

const zt::ComponentFactory::TargetEntry* entryOf(zt::ComponentFactory& factory, const std::string& path) {
    for (uint32_t i = 0; i < factory.getNumberOfTargetInfos(); ++i)
        if (factory.getTargetInfo(i)->instancePath == path)
            return factory.getTargetInfo(i);
    return nullptr;
}

std::vector<std::string> names(const zt::ComponentFactory::TargetEntry& entry) {
    std::vector<std::string> all;
    for (uint32_t i = 0; i < entry.parameterCount; ++i)
        all.push_back(entry.parameterInfos[i].name);
    return all;
}

TEST(CssFactory, EachChildPublishesItsParametersThroughItsFilter) {
    units::registerUnitTypes();
    zt::ComponentFactory* factory = RD_Halvard_CSS_ComponentFactoryClass_new();
    const auto* own = entryOf(*factory, "");
    ASSERT_NE(own, nullptr);
    EXPECT_THAT(names(*own),
                testing::ElementsAre("cache_state_modelled", "diagnostics", "num_clusters", "monitor_clocks",
                                     "trustedSRAM_config", "l2cachesize_config", "sid_node_id", "lattix_revision",
                                     "CPU_affinities", "lattix_config_base", "GIC_IIDR"));
    EXPECT_STREQ(own->targetInfo->description, "Reference Design Halvard Compute Subsystem");
    struct Case {
        const char* path;
        std::vector<std::string> kept;
        std::vector<std::string> hidden;
    } cases[] = {
        {"ap_refclk", {"diagnostics", "cntel0acr_implemented", "bypass_ctlbase"}, {"num_timers", "frame_security"}},
        {"c1core7_clockWatcher", {}, {"diagnostics"}},
        {"mem", {"passthrough_debug_access"}, {"memory_controllers"}},
        {"msi_rewriter_smmu", {"log", "enable_rewriting"}, {"ITS0-base", "GITS_TRANSLATE64R_OFFSET", "label"}},
        {"fabrin", {"diagnostics", "disable_security"}, {"revision", "trustedSRAM_config"}},
        {"scp", {"diagnostics", "scp_rom_size"}, {"css_version", "num_clusters", "sid_node_id", "mt_mode"}},
        {"dx140_uart_ap", {"clock_rate", "baud_rate"}, {"revision"}},
        {"generic_watchdog", {"diagnostics", "product_id", "arch_version"}, {"NONSECURE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto* entry = entryOf(*factory, c.path);
        ASSERT_NE(entry, nullptr);
        std::vector<std::string> listed = names(*entry);
        for (const std::string& name : c.kept)
            EXPECT_THAT(listed, testing::Contains(name));
        for (const std::string& name : c.hidden)
            EXPECT_THAT(listed, Not(testing::Contains(name)));
    }
    // A visible record shows under the child's own id with the filter's default.
    const auto* mem = entryOf(*factory, "mem");
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(mem->parameterInfos[0].id, 0x1000009Cu);
    EXPECT_STREQ(mem->parameterInfos[0].defaultString, "true");
    EXPECT_EQ(factory->getTargetInfo(factory->getNumberOfTargetInfos()), nullptr);
    factory->release();
}

TEST(CssFilters, IntegerWritesClampByIdUnlessTheRangeIsInverted) {
    struct Case {
        const char* child;
        uint32_t id;
        uint32_t type;
        int64_t written;
        int64_t reached;
    } cases[] = {
        {"ap_refclk", 0x1000009A, vuruvi::DOVI_PARAM_INT, 20, 8},
        {"ap_refclk", 0x1000009A, vuruvi::DOVI_PARAM_INT, 0, 1},
        {"msi_rewriter_smmu", 0x10000015, vuruvi::DOVI_PARAM_INT, -5, -5},
        {"msi_rewriter_pcie", 0x10000097, vuruvi::DOVI_PARAM_INT, 0x1FFFFFFFF, 0xFFFFFFFF},
        {"msi_rewriter_pcie", 0x10000097, vuruvi::DOVI_PARAM_INT, -1, 0},
        {"smmu", 0x10000095, vuruvi::DOVI_PARAM_INT, 100, 62},
        {"lattix", 0x1000008F, vuruvi::DOVI_PARAM_INT, 100, 100},
        {"smmu", 0x10000095, vuruvi::DOVI_PARAM_BOOL, 100, 100},
        {"scp", 0x10000058, vuruvi::DOVI_PARAM_INT, INT64_MAX, INT64_MAX},
    };
    for (const Case& c : cases) {
        const ParameterFilter* filter = css::cssChildFilter(c.child);
        ASSERT_NE(filter, nullptr) << c.child;
        vuruvi::DoviParameterValue_t value{};
        value.parameterID = c.id;
        value.dataType = c.type;
        value.intValue = c.written;
        filter->clampValue(value);
        EXPECT_EQ(value.intValue, c.reached) << c.child << " " << std::hex << c.id;
    }
}

TEST(CssFilters, ThirtyNineTablesInConstructionOrderWithTheirClassNames) {
    const auto& filters = css::cssFilters();
    ASSERT_EQ(filters.size(), 39u);
    EXPECT_STREQ(filters.front().row.child, "scp");
    EXPECT_STREQ(filters[2].row.child, "cluster1");
    EXPECT_STREQ(filters[3].className, "ParameterFilter_cluster0_of_VyxZelvaneK2CT_to_RD_Halvard_CSS");
    EXPECT_STREQ(filters[37].className, "ParameterFilter_dx140_uart1_ap_of_DX140_Uart_to_RD_Halvard_CSS");
    EXPECT_STREQ(filters.back().row.child, "clock24MHz");
    EXPECT_EQ(filters[3].row.entries.size(), 46u);
    // Cores 4 to 7 of cluster 0 and every core of cluster 1 share four heap regions.
    for (uint32_t core = 0; core < 8; ++core)
        EXPECT_EQ(css::semihostingHeapBase(1, core), css::semihostingHeapBase(0, 4 + core % 4));
    EXPECT_EQ(css::semihostingHeapBase(0, 2), 0x80880000u);
}

// --- Ports and behaviours ---

TEST(CssPorts, ArraysArePublishedElementByElementAndArraysOfOneOnlyAsElementZero) {
    Css made;
    zt::DescriptorComponent& css = made.css();
    EXPECT_NE(&css.findPortElement("irqs", 223), &css.findPort("no such port"));
    EXPECT_NE(&css.findPort("mhu_ext_devud_m[0]"), &css.findPort("no such port"));
    testing::internal::CaptureStdout();
    zt::Port& beyond = css.findPortElement("irqs", 224);
    zt::Port& bare = css.findPort("mhu_ext_devud_m");
    zt::Port& internal = css.findPort("spi_lines[0]");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(&beyond, &bare);
    EXPECT_EQ(&bare, &internal);
    EXPECT_THAT(printed, HasSubstr("findPort() failed for 'irqs[224]'"));
    EXPECT_THAT(printed, HasSubstr("findPort() failed for 'mhu_ext_devud_m'"));
}

struct Remap : pv::RemapRequest {
    pv::Transaction getTransaction() override { return {}; }
    void completeTransaction(pv::Tx_Result) override {}
};

TEST(CssBehaviours, TheMapperControlAnswersByDirectionAndServiceKindAndKeepsNoDecision) {
    struct Case {
        uint32_t kind;
        bool read;
        uint32_t output;
    } cases[] = {{1, true, 2}, {1, false, 2}, {0, true, 0}, {0, false, 1}, {2, true, 0}, {3, false, 1}};
    Css made;
    auto& control = static_cast<DEVudMapperControl_93&>(*made.css().internalPort("smmu_mapper_control"));
    for (const Case& c : cases) {
        Remap request;
        request.attributes.user = uint64_t(c.kind) << 32;
        request.isRead = c.read;
        EXPECT_EQ(control[glue::proto::DEVudMapperControl::remap](request), c.output);
        EXPECT_TRUE(request.singleUse) << "a decision for one kind must not serve another";
    }
}

TEST(CssBehaviours, TheFilterControlIsEnabledAndSecureAndPrintsAboveDiagnosticsTwo) {
    for (const char* diagnostics : {"0", "2", "3", "4"}) {
        Css made(params({{"diagnostics", diagnostics}}));
        auto& control = static_cast<VLFilterControl_93&>(*made.css().internalPort("scp_filter_control"));
        EXPECT_TRUE(control[glue::proto::VLFilterControl::isEnabled]());
        testing::internal::CaptureStdout();
        EXPECT_TRUE(control[glue::proto::VLFilterControl::isSecureSlave]());
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, std::atoi(diagnostics) > 2 ? "CSS::scp_filter_control::isSecureSlave()\n" : "")
            << diagnostics;
    }
}

TEST(CssBehaviours, InitWarnsForOneClusterAndReportsAroundTheChildrenWithDiagnostics) {
    struct Case {
        const char* clusters;
        const char* diagnostics;
        std::vector<std::pair<int32_t, std::string>> messages;
    } cases[] = {
        {"2", "0", {}},
        {"1", "0", {{zt::kSeverityWarning, "1 clusters is not a standard configuration\n"}}},
        {"2", "1", {{zt::kSeverityInfo, "css.init() start\n"}, {zt::kSeverityInfo, "css.init() done\n"}}},
    };
    for (const Case& c : cases) {
        Css made(params({{"num_clusters", c.clusters}, {"diagnostics", c.diagnostics}}));
        corvan_test::Driver driver(made.css());
        driver.control().init();
        std::vector<std::pair<int32_t, std::string>> own;
        for (const auto& message : driver.messages())
            if (message.second.find("clusters") != std::string::npos || message.second.find("css.init") == 0)
                own.push_back(message);
        EXPECT_EQ(own, c.messages) << c.clusters << "/" << c.diagnostics;
    }
}

struct SignalRecorder {
    std::vector<zt::Signal::State> seen;
    void record(zt::Signal::State state) { seen.push_back(state); }
};

TEST(CssBehaviours, ResetTiesTheBroadcastInputsOffAfterTheChildrenAndSkipsAnUnboundTie) {
    Css made;
    std::map<std::string, SignalRecorder> recorders;
    for (const char* cluster : {"cluster0", "cluster1"})
        for (const char* input : {"broadcastouter", "broadcastcachemaint"}) {
            auto& port = static_cast<zt::Signal&>(made.child(cluster).findPort(input));
            port.setValue.bind<&SignalRecorder::record>(&recorders[std::string(cluster) + "." + input]);
        }
    // One tie-off loses its cluster: the others are still driven.
    made.css()
        .internalPort("c1_broadcastcachemaint")
        ->disconnectFrom(made.child("cluster1").findPort("broadcastcachemaint"));
    corvan_test::Driver driver(made.css());
    EXPECT_TRUE(recorders["cluster0.broadcastouter"].seen.empty()) << "not driven before the first reset";
    driver.control().reset(0);
    EXPECT_EQ(recorders["cluster0.broadcastouter"].seen, std::vector<zt::Signal::State>{zt::Signal::Set});
    EXPECT_EQ(recorders["cluster1.broadcastouter"].seen, std::vector<zt::Signal::State>{zt::Signal::Set});
    EXPECT_EQ(recorders["cluster0.broadcastcachemaint"].seen, std::vector<zt::Signal::State>{zt::Signal::Set});
    EXPECT_TRUE(recorders["cluster1.broadcastcachemaint"].seen.empty());
}

TEST(CssDebug, TheDoviMapIsBuiltOnceUnderEveryPrefixAndGoesAtTerminate) {
    Css made;
    corvan_test::Driver driver(made.css());
    driver.control().configure(zt::Params());
    zt::DoviInterfaceMap plain, prefixed, again;
    driver.control().populateDoviMap(plain, "");
    driver.control().populateDoviMap(prefixed, "top.");
    driver.control().populateDoviMap(again, "");
    ASSERT_TRUE(plain.count("css"));
    EXPECT_TRUE(plain.count("css.gic_distributor"));
    EXPECT_TRUE(prefixed.count("top.css"));
    EXPECT_EQ(plain, again);
    EXPECT_EQ(plain.size(), prefixed.size());
    driver.control().terminate();
    zt::DoviInterfaceMap after;
    driver.control().populateDoviMap(after, "");
    EXPECT_FALSE(after.count("css")) << "no entry may point at a destroyed adaptor";
}

TEST(CssDebug, AMapAskedForBeforeConfigureIsNotKeptAndTheCallersEntriesStay) {
    Css made;
    corvan_test::Driver driver(made.css());
    zt::DoviInterfaceMap early;
    driver.control().populateDoviMap(early, "");
    EXPECT_FALSE(early.count("css"));
    driver.control().configure(zt::Params());
    vuruvi::CAInterface* mine = reinterpret_cast<vuruvi::CAInterface*>(&early);
    zt::DoviInterfaceMap map{{"css.gic_distributor", mine}};
    driver.control().populateDoviMap(map, "");
    EXPECT_TRUE(map.count("css")) << "the map made before configure is rebuilt";
    EXPECT_EQ(map.at("css.gic_distributor"), mine) << "the caller's entry keeps its value";
    driver.control().terminate();
}

// --- Walk order ---

struct Walks {
    std::vector<std::string> init, reset;
    std::map<std::string, zt::Params> configured;
};
Walks& walks() {
    static Walks w;
    return w;
}

const zt::ComponentDescriptor& recorderDescriptor() {
    static const zt::ComponentDescriptor d = [] {
        static const zt::ComponentBehaviours b = [] {
            zt::ComponentBehaviours r;
            r.init = [](zt::DescriptorComponent& c) { walks().init.push_back(c.getName()); };
            r.reset = [](zt::DescriptorComponent& c, int32_t level) {
                walks().reset.push_back(c.getName() + "@" + std::to_string(level));
            };
            r.configure = [](zt::DescriptorComponent& c, const zt::Params& p) { walks().configured[c.getName()] = p; };
            return r;
        }();
        static const CorvanComponent::Property properties[] = {{nullptr, nullptr, 0}};
        zt::ComponentDescriptor r;
        r.type = "WalkRecorder";
        r.properties = properties;
        r.hasDovi = false;
        r.behaviours = &b;
        return r;
    }();
    return d;
}

TEST(CssWalks, EveryControlCallReachesTheChildrenInTableOrderClusterOneFirst) {
    units::registerUnitTypes();
    std::set<std::string> types;
    for (const css::ChildType& child : css::cssChildren())
        types.insert(child.type);
    for (const std::string& type : types)
        zt::registerComponentType(type, [] { return new zt::DescriptorComponentFactory(recorderDescriptor()); });
    testing::internal::CaptureStdout();
    zt::ComponentFactory* factory = RD_Halvard_CSS_ComponentFactoryClass_new();
    std::unique_ptr<zt::ComponentBase> css(factory->instantiate("css", &simulation().context, {}));
    factory->release();
    testing::internal::GetCapturedStdout();
    corvan_test::Driver driver(*css);
    driver.control().configure(params({{"cluster0.x", "1"}, {"lattix.y", "2"}, {"z", "3"}}));
    driver.control().init();
    driver.control().reset(3);
    std::vector<std::string> expected;
    for (const css::ChildType& child : css::cssChildren())
        if (std::string(child.type) != "pv::DEVudLogger") // made by the bus library, not recorded
            expected.push_back(child.name);
    EXPECT_EQ(walks().init, expected);
    ASSERT_EQ(walks().reset.size(), expected.size());
    EXPECT_EQ(walks().reset[3], "cluster1@3");
    EXPECT_EQ(walks().reset[4], "cluster0@3");
    EXPECT_EQ(walks().configured["cluster0"].getValue("x"), "1");
    EXPECT_EQ(walks().configured["lattix"].getValue("y"), "2");
    for (const auto& [child, share] : walks().configured)
        EXPECT_FALSE(share.contains("z")) << child;
    driver.control().terminate();
}

// --- Netlist ---

TEST(CssNetlist, EachShareMakesItsBindingsAndEveryPortIsFound) {
    std::map<css::Share, size_t> counts;
    for (const css::NetBinding& binding : css::cssNetlist())
        ++counts[binding.share];
    EXPECT_EQ(counts[css::Share::TicksSmmuClockControls], 505u);
    EXPECT_EQ(counts[css::Share::CoreClocks], 220u);
    EXPECT_EQ(counts[css::Share::MemorySide], 318u);
    EXPECT_EQ(counts[css::Share::BusPaths], 64u);
    EXPECT_EQ(counts[css::Share::PrivateInterrupts], 200u);
    EXPECT_EQ(counts[css::Share::Redistributors], 61u);
    EXPECT_EQ(counts[css::Share::SharedInterrupts], 1028u);
    Css made;
    EXPECT_THAT(made.printed, Not(HasSubstr("findPort() failed"))) << made.printed.substr(0, 2000);
    EXPECT_THAT(made.printed, Not(HasSubstr("cannot")));
}

TEST(CssNetlist, BindingsNameTheirPeersInTheOrderTheSharesInterleave) {
    const auto& net = css::cssNetlist();
    auto at = [&](size_t i) { return std::string(net[i].row.from) + " -> " + net[i].row.to; };
    EXPECT_EQ(at(0), "cluster0.ticks[0] -> cluster0_ticks[0]");
    EXPECT_EQ(at(34), "irqs[0] -> spi_lines[0]");
    EXPECT_EQ(at(274), "cluster0.cti[15] -> xtrig80.cti[15]");
    EXPECT_EQ(at(294), "cluster0.sci_m -> lattix.rnf_sci_s[1]");
    EXPECT_EQ(at(314), "memory_truncate_decoder0 -> customer_ext_dfi_devud_m[0]");
    EXPECT_EQ(net.back().row.to, std::string("cluster1.broadcastcachemaint"));
    std::set<std::string> probes;
    for (const css::NetBinding& b : net)
        if (std::string(b.row.from) == "REFCLK")
            probes.insert(b.row.to);
    EXPECT_EQ(probes.size(), 21u) << "18 clock controls, scp, mcp and tcuClkCtrl";
}

TEST(CssNetlist, MemoryLeavesThroughTheSocketWindowWithTheOffsetRemoved) {
    for (const char* sid : {"0x11", "0x1"}) { // only the low four bits count: both are socket 1
        Css made(params({{"sid_node_id", sid}}));
        corvan_test::Driver driver(made.css());
        driver.control().configure(zt::Params());
        driver.control().init();
        driver.control().reset(0);
        std::unique_ptr<pv::BusSlave> memory(pv::createBusSlave("dfi0", nullptr, 0x10000, 3));
        memory->control.setAccess(0, 0xFFFF, pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
        made.css().findPortElement("customer_ext_dfi_devud_m", 0).connect(memory->devud_s);
        pv::testing::TestMaster master;
        master.port.connect(made.child("memory_truncate_decoder0").findPort("devud_s"));
        pv::testing::TestMaster::Access a;
        a.width = 4;
        const uint64_t base = uint64_t(1) << 42;
        uint32_t value = 0xC0DE;
        EXPECT_EQ(master.writeRaw(base + 0x1000, &value, a), pv::Tx_Result::OK) << sid;
        value = 0;
        EXPECT_EQ(master.readRaw(base + 0x1000, &value, a), pv::Tx_Result::OK);
        EXPECT_EQ(value, 0xC0DEu);
        pv::testing::TestMaster direct;
        direct.port.connect(memory->devud_s);
        uint32_t stored = 0;
        EXPECT_EQ(direct.readRaw(0x1000, &stored, a), pv::Tx_Result::OK);
        EXPECT_EQ(stored, 0xC0DEu) << "the socket's offset is removed";
        EXPECT_NE(master.readRaw(0x1000, &value, a), pv::Tx_Result::OK) << "below the window";
        EXPECT_NE(master.readRaw(2 * base + 0x1000, &value, a), pv::Tx_Result::OK) << "above the window";
        driver.control().terminate();
    }
}

// The level registers of the distributor stand-in, read through its debug interface.
struct Levels {
    explicit Levels(Css& made) : driver(made.css()) {
        driver.control().configure(zt::Params());
        zt::DoviInterfaceMap map;
        driver.control().populateDoviMap(map, "");
        vuruvi::CAInterface* found = map.at("css.gic_distributor");
        dovi = static_cast<vuruvi::Dovi*>(found->ObtainInterface(vuruvi::Dovi::IFNAME(), 0, nullptr));
    }
    uint64_t read(uint32_t number) {
        vuruvi::DoviReg_t entry{};
        entry.regNumber = number;
        uint32_t done = 0;
        EXPECT_EQ(dovi->DoviRegRead(1, &entry, &done, false), vuruvi::DOVI_STATUS_OK);
        uint64_t value = 0;
        std::memcpy(&value, entry.bytes, sizeof value);
        return value;
    }
    bool spi(uint32_t line) { return (read(line / 32) >> (line % 32)) & 1; }
    bool ppi(uint32_t cpu, uint32_t element) { return (read(30 + cpu) >> element) & 1; }
    ~Levels() { driver.control().terminate(); }

    corvan_test::Driver driver;
    vuruvi::Dovi* dovi = nullptr;
};

TEST(CssInterrupts, ChildOutputsAndExternalInputsReachTheirDistributorLines) {
    Css made;
    Levels levels(made);
    ASSERT_NE(levels.dovi, nullptr);
    for (const css::LineSource& source : css::sharedInterruptSources()) {
        const std::string path = source.source;
        const std::string child = path.substr(0, path.find('.'));
        std::string name = path.substr(path.find('.') + 1);
        int32_t index = -1;
        if (name.back() == ']') {
            index = std::stoi(name.substr(name.find('[') + 1));
            name = name.substr(0, name.find('['));
        }
        auto& out = made.port<Signal_93>(child.c_str(), name.c_str(), index);
        out[Signal::setValue](zt::Signal::Set);
        EXPECT_TRUE(levels.spi(source.line)) << path;
        out[Signal::setValue](zt::Signal::Clear);
        EXPECT_FALSE(levels.spi(source.line)) << path;
    }
    // The lines below 224 also carry the platform's inputs; the later writer wins.
    auto& irq = static_cast<Signal_93&>(made.css().findPortElement("irqs", 63));
    irq[Signal::setValue](zt::Signal::Set);
    EXPECT_TRUE(levels.spi(63));
    made.port<Signal_93>("dx140_uart_ap", "intr")[Signal::setValue](zt::Signal::Clear);
    EXPECT_FALSE(levels.spi(63));
    EXPECT_FALSE(levels.spi(224)) << "a line without a source never changes";
}

TEST(CssInterrupts, EveryPrivateInterruptOfBothClustersLandsByRule) {
    Css made;
    Levels levels(made);
    ASSERT_NE(levels.dovi, nullptr);
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t k = 0; k < 16; ++k)
            for (const css::PrivateInterrupt& row : css::privateInterrupts()) {
                auto& out =
                    static_cast<zt::Signal&>(made.child(c ? "cluster1" : "cluster0").findPortElement(row.port, k));
                out.setValue(zt::Signal::Set);
                const uint32_t others = levels.read(30 + 16 * c + k) & ~(1u << row.element);
                EXPECT_TRUE(levels.ppi(16 * c + k, row.element)) << row.port << " of " << c << "/" << k;
                out.setValue(zt::Signal::Clear);
                EXPECT_EQ(others, 0u) << row.port << " reached another element";
            }
}

TEST(CssInterrupts, RedistributorLinksAndWakeRequestsFollowTheInterfaceNumbering) {
    Css made;
    for (uint32_t n = 0; n < 32; ++n) {
        zt::Port& link = made.child("gic_distributor").findPortElement("redistributor_m", n);
        zt::Port& end = made.child(n < 16 ? "cluster0" : "cluster1").findPortElement("gicv3_redistributor_s", n % 16);
        SignalRecorder wake;
        auto& request = made.port<Signal_93>("scp", n < 16 ? "c0_wakerequest" : "c1_wakerequest", n % 16);
        request[Signal::setValue].bind<&SignalRecorder::record>(&wake);
        static_cast<zt::Signal&>(made.child("gic_distributor").findPortElement("wake_request", n))
            .setValue(zt::Signal::Set);
        EXPECT_EQ(wake.seen.size(), 1u) << n;
        // The link's peer is the redistributor end of position n mod 16 of cluster n div 16.
        bool linked = false;
        for (const css::NetBinding& b : css::cssNetlist())
            if (std::string(b.row.from) == "gic_distributor.redistributor_m[" + std::to_string(n) + "]")
                linked = std::string(b.row.to) == std::string(n < 16 ? "cluster0" : "cluster1") +
                                                      ".gicv3_redistributor_s[" + std::to_string(n % 16) + "]";
        EXPECT_TRUE(linked) << n;
        (void)link;
        (void)end;
    }
}

} // namespace
