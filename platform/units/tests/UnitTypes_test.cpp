#include "platform/units/UnitTypes.h"

#include "framework/component/Banner.h"
#include "framework/corvan/ComponentTypes.h"
#include "framework/corvan/tests/CorvanTestSupport.h"
#include "framework/timing/tests/TimingTestSupport.h"
#include "platform/GeneratedComponent.h"
#include "platform/units/UnitTables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>

// The framework's run time links SystemC, whose library wants an entry point.
int sc_main(int, char**) { return 0; }

using namespace corvan_test;
using testing::ElementsAreArray;
using Tovo4_RD_Halvard_NMS::units::childrenOf;
using Tovo4_RD_Halvard_NMS::units::placeholderDescriptor;
using Tovo4_RD_Halvard_NMS::units::registerUnitTypes;

namespace {

void logLifecycle(const char* what, zt::DescriptorComponent& c) { logEvent(what, c); }

const zt::ComponentBehaviours kRecording{
    [](zt::DescriptorComponent& c) { logLifecycle("construct", c); },
    [](zt::DescriptorComponent& c, const zt::Params&) { logLifecycle("configure", c); },
    [](zt::DescriptorComponent& c) { logLifecycle("init", c); },
    [](zt::DescriptorComponent& c) { logLifecycle("interconnect", c); },
    [](zt::DescriptorComponent& c, int32_t) { logLifecycle("reset", c); },
    [](zt::DescriptorComponent& c) { logLifecycle("terminate", c); },
};

const CorvanComponent::Property kStandInProperties[] = {{"version", "test", 0}, {nullptr, nullptr, 0}};

// A leaf of the type's name that records what reaches it; registered as the type's real
// factory, so every composite naming the type gets it.
void registerRecordingStandIn(const std::string& type) {
    static std::deque<zt::ComponentDescriptor> kept;
    zt::ComponentDescriptor d{};
    if (const zt::ComponentDescriptor* placeholder = placeholderDescriptor(type))
        d = *placeholder;
    d.type = Tovo4_RD_Halvard_NMS::keepText(type);
    d.properties = d.properties ? d.properties : kStandInProperties;
    d.children.clear();
    d.behaviours = &kRecording;
    kept.push_back(d);
    zt::registerComponentType(type, zt::descriptorFactoryMaker(kept.back()));
}

std::vector<std::string> expectedWalk(const char* behaviour, const std::string& type) {
    std::vector<std::string> walk;
    for (const auto& [name, childType] : childrenOf(type))
        walk.push_back(std::string(behaviour) + ":top." + name);
    return walk;
}

std::vector<std::string> eventsOf(const std::string& behaviour) {
    std::vector<std::string> found;
    for (const std::string& event : eventLog())
        if (event.rfind(behaviour + ":", 0) == 0)
            found.push_back(event);
    return found;
}

// The framework's clocks and timers among the children need a scheduler.
timing_test::Simulation& simulation() {
    static timing_test::Simulation sim;
    return sim;
}

std::unique_ptr<zt::ComponentBase> make(zt::ComponentFactory* factory, const std::string& name) {
    std::unique_ptr<zt::ComponentBase> made(factory->instantiate(name, &simulation().context, {}));
    factory->release();
    return made;
}

std::unique_ptr<zt::ComponentBase> makePlaceholder(const std::string& type, const std::string& name = "top") {
    const zt::ComponentDescriptor* descriptor = placeholderDescriptor(type);
    EXPECT_NE(descriptor, nullptr) << type;
    return make(new zt::DescriptorComponentFactory(*descriptor), name);
}

} // namespace

// The composites of the SCP and PIK unit and of the SoC unit, each built with recording
// stand-ins for its children: every walk visits them in the table's order, and the tree is
// destroyed cleanly.
TEST(UnitTypes, EveryScpPikAndSocCompositeWalksItsStandInsInTableOrder) {
    registerUnitTypes();
    std::vector<const Tovo4_RD_Halvard_NMS::units::CompositeRow*> composites;
    for (const auto& unit : Tovo4_RD_Halvard_NMS::units::units())
        if (std::string(unit.name) == "SCP and PIK" || std::string(unit.name) == "SoC")
            for (size_t i = 0; i < unit.count; ++i)
                composites.push_back(&unit.rows[i]);
    ASSERT_EQ(composites.size(), 15u);
    std::set<std::string> childTypes;
    for (const auto* composite : composites)
        for (const auto& child : childrenOf(composite->type))
            childTypes.insert(child.second);
    for (const std::string& type : childTypes)
        registerRecordingStandIn(type);

    for (const auto* composite : composites) {
        SCOPED_TRACE(composite->type);
        eventLog().clear();
        {
            auto top = makePlaceholder(composite->type);
            Driver driver(*top);
            EXPECT_THAT(eventsOf("construct"), ElementsAreArray(expectedWalk("construct", composite->type)));
            driver.control().configure(zt::Params());
            driver.control().init();
            driver.control().interconnect();
            driver.control().reset(0);
            driver.control().disconnect();
            driver.control().terminate();
            for (const char* behaviour : {"configure", "init", "interconnect", "reset", "terminate"})
                EXPECT_THAT(eventsOf(behaviour), ElementsAreArray(expectedWalk(behaviour, composite->type)))
                    << behaviour;
            // The SoC's DMA controller boots from reset and finds no memory behind the
            // unconnected master of this stand-in SoC: its fetch fault is the one error.
            for (const auto& [level, text] : driver.messages())
                if (text.rfind("DX630", 0) != 0) {
                    EXPECT_GE(level, 0) << text;
                }
        }
    }
}

TEST(UnitTypes, CompositeTablesHoldTheChildCountsOfTheirUnits) {
    struct Case {
        const char* type;
        size_t children;
        const char* first;
        const char* last;
    } cases[] = {
        {"Rided4_SCP", 56, "scpClkCtrl", "sideband_decoder"},
        {"Tovo4_SoC", 79, "busdecoder", "INTPLLCtrl"},
        {"Pellix_MemoryElement", 28, "memvar0", "sensor_chn_filter3"},
        {"Tovo4_PIK_Cluster", 14, "busdecoder", "ppuMultiThreadModeSwitch"},
        {"Rided4_CSS_Fabrin", 10, "masterdecoder", "nic_buslogger"},
        {"ZeveDoriduviVORIRUZ", 7, "pvbusdecoder", "dx630x4"},
        {"Kaltor_BASE", 100, "mapper0", "devud_master"},
        {"DX640_SMC", 19, "apb_slave", "exclusive_monitor1_3"},
    };
    for (const Case& c : cases) {
        auto children = childrenOf(c.type);
        ASSERT_EQ(children.size(), c.children) << c.type;
        EXPECT_EQ(children.front().first, c.first) << c.type;
        EXPECT_EQ(children.back().first, c.last) << c.type;
        std::set<std::string> names;
        for (const auto& child : children)
            EXPECT_TRUE(names.insert(child.first).second) << c.type << " names " << child.first << " twice";
    }
}

TEST(UnitTypes, PlaceholdersCarryTheirPortsParametersAndTargetDescriptions) {
    registerUnitTypes();
    struct Case {
        const char* type;
        std::vector<const char*> ports;
        std::vector<std::pair<const char*, uint32_t>> parameters;
        const char* category;
        bool productVersion;
    } cases[] = {
        {"Tovo4_SoC", {}, {{"diagnostics", 0x10000001}, {"nic_revision", 0x1000019F}}, "", false},
        {"DX750_Daylen", {}, {{"diagnostics", 0x10000001}}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_TRUE(zt::isPlaceholderType(c.type));
        auto made = makePlaceholder(c.type, "p");
        for (const char* port : c.ports)
            EXPECT_NE(made->lookupPort(port), nullptr) << port;
        EXPECT_EQ(made->getTypeName(), std::string("Component__") + c.type);

        zt::ComponentFactory* factory = zt::newComponentFactory(std::string(c.type) + "_ComponentFactoryClass_new");
        ASSERT_NE(factory, nullptr);
        const auto* own = factory->lookupTargetInfo("");
        ASSERT_NE(own, nullptr);
        EXPECT_STREQ(own->targetInfo->targetName, c.type);
        EXPECT_STREQ(own->targetInfo->componentType, c.category);
        EXPECT_EQ(std::string(own->targetInfo->version), c.productVersion ? zt::versionText() : "unreleased");
        for (const auto& [name, id] : c.parameters) {
            auto* end = own->parameterInfos + own->parameterCount;
            auto* found = std::find_if(own->parameterInfos, end, [&](const vuruvi::DoviParameterInfo_t& info) {
                return std::string(info.name) == name;
            });
            ASSERT_NE(found, end) << name;
            EXPECT_EQ(found->id, id) << name;
        }
        factory->release();
    }
}

TEST(UnitTypes, CoreModelsAndExistingModelsAreNeverPlaceholders) {
    registerUnitTypes();
    for (const char* type : {"VYX_Talvo-J4", "Irqmesh", "Xtrig8_Component", "VYX_Zelvane-K2", "ClockGate",
                             "CounterModule", "pv::BusSlave", "zt::ClockDivider"}) {
        EXPECT_TRUE(zt::isComponentTypeRegistered(type)) << type;
        EXPECT_FALSE(zt::isPlaceholderType(type)) << type;
        EXPECT_EQ(placeholderDescriptor(type), nullptr) << type;
    }
    auto scp = childrenOf("Rided4_SCP");
    auto core = std::find_if(scp.begin(), scp.end(), [](const auto& c) { return c.first == "vyxtalvoj4ct"; });
    ASSERT_NE(core, scp.end());
    EXPECT_EQ(core->second, "VYX_Talvo-J4");
}

// A SoC-unit composite made through the registry, every generated child a placeholder:
// its target list carries the declared parameters, every walk is answered, and registering
// one real factory swaps that child alone.
TEST(UnitTypes, ASocCompositeOfPlaceholdersPublishesItsTargetsAndSwapsOnePlaceholder) {
    registerUnitTypes();
    zt::ComponentFactory* factory = zt::newComponentFactory("ZeveDoriduviVORIRUZ");
    ASSERT_NE(factory, nullptr);
    std::vector<std::string> paths;
    for (uint32_t i = 0; i < factory->getNumberOfTargetInfos(); ++i)
        paths.push_back(factory->getTargetInfo(i)->instancePath);
    const auto* dma = factory->lookupTargetInfo("dx630x4.dmac2");
    ASSERT_NE(dma, nullptr);
    ASSERT_EQ(dma->parameterCount, 53u);
    EXPECT_EQ(dma->parameterInfos[4].id, 0x10000129u);
    const auto* own = factory->lookupTargetInfo("");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->parameterCount, 11u);
    factory->release();
    // Generated children in table order, each with its own children below it.
    std::vector<std::string> direct;
    for (const std::string& path : paths)
        if (!path.empty() && path.find('.') == std::string::npos)
            direct.push_back(path);
    EXPECT_THAT(direct, testing::IsSupersetOf({"pci_smmuv3_msirewriter", "pci_smmuv3", "dx630x4"}));
    EXPECT_LT(std::find(paths.begin(), paths.end(), "pci_smmuv3"), std::find(paths.begin(), paths.end(), "dx630x4"));
    EXPECT_NE(std::find(paths.begin(), paths.end(), "dx630x4.dmac3.timer"), paths.end());

    eventLog().clear();
    {
        auto top = make(zt::newComponentFactory("ZeveDoriduviVORIRUZ"), "top");
        Driver driver(*top);
        driver.control().configure(zt::Params());
        driver.control().init();
        driver.control().interconnect();
        zt::DoviInterfaceMap map;
        driver.control().populateDoviMap(map, "");
        driver.control().reset(0);
        driver.control().step();
        driver.control().loadApplicationFile("image.axf");
        driver.control().disconnect();
        driver.control().terminate();
        EXPECT_EQ(map.count("top"), 1u);
        EXPECT_EQ(map.count("top.dx630x4"), 1u);
        EXPECT_EQ(map.count("top.dx630x4.dmac0"), 1u);
        for (const auto& [level, text] : driver.messages())
            EXPECT_GE(level, 0) << text;
    }
    EXPECT_TRUE(eventLog().empty()) << "placeholders have no behaviour of their own";

    registerRecordingStandIn("DX630_DMAC");
    EXPECT_FALSE(zt::isPlaceholderType("DX630_DMAC"));
    auto swapped = make(zt::newComponentFactory("ZeveDoriduviVORIRUZ"), "top");
    EXPECT_THAT(eventLog(), ElementsAreArray({"construct:top.dx630x4.dmac0", "construct:top.dx630x4.dmac1",
                                              "construct:top.dx630x4.dmac2", "construct:top.dx630x4.dmac3"}));
}

// A parameter name has one id across the platform; the card's diagnostics and the DMA
// controller's revision are the only ones with ids of their own. Within a type, ids and names
// are unique.
TEST(UnitTypes, DeclaredParameterIdsAreUniquePerTypeAndOnePerNameAcrossTypes) {
    const std::map<std::pair<std::string, std::string>, uint32_t> exceptions{
        {{"MMC", "diagnostics"}, 0x1000002F},
        {{"DX630_DMAC", "revision"}, 0x10000129},
    };
    std::map<std::string, std::pair<uint32_t, std::string>> idOfName;
    for (const std::string& type : Tovo4_RD_Halvard_NMS::units::placeholderTypes()) {
        const zt::ComponentDescriptor* d = placeholderDescriptor(type);
        ASSERT_NE(d, nullptr) << type;
        std::set<uint32_t> ids;
        std::set<std::string> names;
        for (const zt::ParameterRow& row : d->parameters) {
            EXPECT_NE(row.id, 0u) << type << "." << row.name;
            EXPECT_TRUE(ids.insert(row.id).second) << type << " repeats id " << std::hex << row.id;
            EXPECT_TRUE(names.insert(row.name).second) << type << " repeats " << row.name;
            auto exception = exceptions.find({type, row.name});
            if (exception != exceptions.end()) {
                EXPECT_EQ(row.id, exception->second) << type << "." << row.name;
                continue;
            }
            auto [known, fresh] = idOfName.emplace(row.name, std::make_pair(row.id, type));
            EXPECT_TRUE(fresh || known->second.first == row.id)
                << row.name << ": " << type << " and " << known->second.second << " give different ids";
        }
    }
    EXPECT_EQ(idOfName.at("diagnostics").first, 0x10000001u);
    EXPECT_EQ(idOfName.at("revision").first, 0x10000046u);
}

// Every SoC-unit composite made through the registry, placeholders and the framework's own
// models together, takes the whole life cycle without an error and is destroyed cleanly.
TEST(UnitTypes, EverySocCompositeFromTheRegistryAnswersEveryWalk) {
    registerUnitTypes();
    for (const auto& unit : Tovo4_RD_Halvard_NMS::units::units()) {
        if (std::string(unit.name) != "SoC")
            continue;
        for (size_t i = 0; i < unit.count; ++i) {
            const std::string type = unit.rows[i].type;
            SCOPED_TRACE(type);
            zt::ComponentFactory* factory = zt::newComponentFactory(type);
            ASSERT_NE(factory, nullptr);
            auto top = make(factory, "top");
            Driver driver(*top);
            driver.control().configure(zt::Params());
            driver.control().init();
            driver.control().interconnect();
            zt::DoviInterfaceMap map;
            driver.control().populateDoviMap(map, "");
            driver.control().reset(0);
            driver.control().reset(1);
            driver.control().step();
            driver.control().loadApplicationFile("image.axf");
            driver.control().disconnect();
            driver.control().terminate();
            EXPECT_EQ(map.count("top"), 1u);
            for (const auto& [name, childType] : childrenOf(type)) {
                if (zt::isPlaceholderType(childType)) {
                    EXPECT_EQ(map.count("top." + name), 1u) << name;
                }
            }
            // The SoC's DMA controller boots from reset and finds no memory behind the
            // unconnected master of this stand-in SoC: its fetch fault is the one error.
            for (const auto& [level, text] : driver.messages())
                if (text.rfind("DX630", 0) != 0) {
                    EXPECT_GE(level, 0) << text;
                }
        }
    }
}
