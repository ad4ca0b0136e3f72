#include "platform/top/TopComponent.h"

#include "framework/corvan/ComponentTypes.h"
#include "framework/corvan/tests/CorvanTestSupport.h"
#include "framework/timing/tests/TimingTestSupport.h"
#include "platform/glue/ProtocolCatalogue.h"
#include "platform/units/UnitTypes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <set>

// The framework's run time links SystemC, whose library wants an entry point.
int sc_main(int, char**) { return 0; }

using namespace corvan_test;
using glue::proto::LCD;
using glue::proto::Signal;
using Tovo4_RD_Halvard_NMS::ChildParameter;
using Tovo4_RD_Halvard_NMS::FilteredChild;
using Tovo4_RD_Halvard_NMS::LCD_93;
using Tovo4_RD_Halvard_NMS::Signal_93;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

timing_test::Simulation& simulation() {
    static timing_test::Simulation sim;
    return sim;
}

const char* const kChildren[] = {"css",           "soc",           "scc",         "scp_scc", "mcp_scc",   "board",
                                 "vis_daylen",    "vis_dashboard", "resetOrGate", "pci",     "pci_logger"};

// The top made through its factory with the host's values; what construction printed is kept.
struct Top {
    explicit Top(const zt::Params& params = {}) {
        zt::ComponentFactory* factory = Tovo4_RD_Halvard_NMS::Tovo4_RD_Halvard_ComponentFactoryClass_new();
        testing::internal::CaptureStdout();
        component.reset(factory->instantiate("Tovo4_RD_Halvard", &simulation().context, params));
        printed = testing::internal::GetCapturedStdout();
        factory->release();
    }
    zt::DescriptorComponent& top() { return *static_cast<zt::DescriptorComponent*>(component.get()); }
    zt::DescriptorComponent& child(const char* name) {
        return *static_cast<zt::DescriptorComponent*>(top().child(name));
    }
    template <class P>
    P& element(const char* child, const char* port, int32_t index) {
        return static_cast<P&>(top().child(child)->findPortElement(port, index));
    }
    template <class P>
    P& port(const char* child, const char* port) {
        return static_cast<P&>(top().child(child)->findPort(port));
    }

    std::unique_ptr<zt::ComponentBase> component;
    std::string printed;
};

const vuruvi::DoviParameterInfo_t* findParameter(const zt::ComponentFactory::TargetEntry& entry, const char* name) {
    for (uint32_t i = 0; i < entry.parameterCount; ++i)
        if (std::strcmp(entry.parameterInfos[i].name, name) == 0)
            return &entry.parameterInfos[i];
    return nullptr;
}

} // namespace

TEST(TopTargets, OwnEntryFirstThenEachChildWithItsDescendantsFixedAndBoundKeysHidden) {
    zt::ComponentFactory* factory = Tovo4_RD_Halvard_NMS::Tovo4_RD_Halvard_ComponentFactoryClass_new();
    const uint32_t count = factory->getNumberOfTargetInfos();
    std::vector<std::string> paths;
    for (uint32_t i = 0; i < count; ++i)
        paths.push_back(factory->getTargetInfo(i)->instancePath);

    const auto* own = factory->getTargetInfo(0);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(paths.front(), "");
    EXPECT_STREQ(own->targetInfo->targetName, "Tovo4_RD_Halvard");
    EXPECT_STREQ(own->targetInfo->componentType, "System");
    EXPECT_STREQ(own->targetInfo->version, "unreleased");
    ASSERT_EQ(own->parameterCount, 4u);
    const char* ownNames[] = {"displayController", "diagnostics", "num_clusters", "disable_visualisation"};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_STREQ(own->parameterInfos[i].name, ownNames[i]);
        EXPECT_EQ(own->parameterInfos[i].id, 0x10000000u + i);
    }

    // Children in order, each followed by its own subtree before the next child starts.
    size_t at = 1;
    for (const char* child : kChildren) {
        SCOPED_TRACE(child);
        ASSERT_LT(at, paths.size());
        EXPECT_EQ(paths[at], child);
        ++at;
        while (at < paths.size() && paths[at].rfind(std::string(child) + ".", 0) == 0)
            ++at;
    }
    EXPECT_EQ(at, paths.size()) << "nothing after the last child's subtree";

    for (const FilteredChild& filtered : Tovo4_RD_Halvard_NMS::topChildFilters()) {
        const auto* entry = factory->lookupTargetInfo(filtered.child);
        ASSERT_NE(entry, nullptr) << filtered.child;
        for (const ChildParameter& p : filtered.parameters) {
            const bool visible = p.kind == ParameterFilterEntry::Kind::Redefaulted;
            EXPECT_EQ(findParameter(*entry, p.name) != nullptr, visible) << filtered.child << "." << p.name;
        }
    }

    struct Redefaulted {
        const char* child;
        const char* name;
        uint32_t type;
        int64_t defaultValue;
        int64_t minimum;
        int64_t maximum;
        const char* description;
    } redefaulted[] = {
        {"soc", "disable_security", vuruvi::DOVI_PARAM_BOOL, 1, INT64_MIN, INT64_MAX, "Disable Security"},
        {"board", "ref_clk_frequency", vuruvi::DOVI_PARAM_INT, 100000000, 25000000, 1000000000,
         "Reference clock frequency in Hz: default 50MHz"},
    };
    for (const Redefaulted& r : redefaulted) {
        SCOPED_TRACE(r.name);
        const auto* entry = factory->lookupTargetInfo(r.child);
        ASSERT_NE(entry, nullptr);
        const auto* info = findParameter(*entry, r.name);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->dataType, r.type);
        EXPECT_EQ(info->defaultValue, r.defaultValue);
        EXPECT_EQ(info->minValue, r.minimum);
        EXPECT_EQ(info->maxValue, r.maximum);
        EXPECT_STREQ(info->description, r.description);
        EXPECT_EQ(info->id & 0xC0000000u, 0u) << "published under the child's own id";
    }
    factory->release();
}

// What each child's share holds, read back through the child's own parameters.
TEST(TopSettings, SetKeysOverwriteTheHostDefaultKeysOnlyFillGaps) {
    const std::string affinities =
        "0.0.0.0,0.0.0.1,0.0.1.0,0.0.1.1,0.0.2.0,0.0.2.1,0.0.3.0,0.0.3.1,0.0.4.0,0.0.4.1,0.0.5.0,0.0.5.1,0.0.6.0,"
        "0.0.6.1,0.0.7.0,0.0.7.1,0.1.0.0,0.1.0.1,0.1.1.0,0.1.1.1,0.1.2.0,0.1.2.1,0.1.3.0,0.1.3.1,0.1.4.0,0.1.4.1,"
        "0.1.5.0,0.1.5.1,0.1.6.0,0.1.6.1,0.1.7.0,0.1.7.1";
    struct Case {
        std::map<std::string, std::string> host;
        std::vector<std::tuple<const char*, const char*, std::string>> expected;
    } cases[] = {
        {{},
         {{"css", "num_clusters", "2"},
          {"css", "CPU_affinities", affinities},
          {"css", "l2cachesize_config", "0"},
          {"soc", "model_version", "1"},
          {"soc", "disable_security", "1"},
          {"scc", "version", "1"},
          {"scc", "num_clusters", "2"},
          {"board", "platform_name", "Pellix"},
          {"board", "ref_clk_frequency", "100000000"},
          {"vis_daylen", "disable_visualisation", "0"},
          {"vis_daylen", "display_object", "1"},
          {"vis_dashboard", "display_object", "2"},
          {"vis_dashboard", "cluster0_name", "Zelvane-K2"},
          {"vis_dashboard", "display_poreset_button", "1"},
          {"vis_dashboard", "per_core_clock", "1"},
          {"vis_dashboard", "num_cps", "2"},
          {"vis_dashboard", "scp_name", "SCP: Talvo-J4"},
          {"pci", "GITS_TRANSLATE64R_OFFSET", "65600"},
          {"pci", "ITS0-base", "805568512"},
          {"pci", "enable_device_id_checks", "0"},
          {"pci", "cfg_end", "1879048191"},
          {"pci", "mem1_start", "21474836480"},
          {"pci", "mem1_end", "34359738367"}}},
        {{{"board.ref_clk_frequency", "50000000"},
          {"soc.disable_security", "false"},
          {"css.l2cachesize_config", "1"},
          {"soc.model_version", "9"},
          {"board.platform_name", "Other"},
          {"pci.mem0_start", "5"}},
         {{"board", "ref_clk_frequency", "50000000"},
          {"soc", "disable_security", "0"},
          {"css", "l2cachesize_config", "0"},
          {"soc", "model_version", "1"},
          {"board", "platform_name", "Pellix"},
          {"pci", "mem0_start", "1879048192"}}},
        {{{"num_clusters", "5"}, {"disable_visualisation", "true"}},
         {{"css", "num_clusters", "2"},
          {"scc", "num_clusters", "2"},
          {"vis_daylen", "disable_visualisation", "1"},
          {"vis_dashboard", "disable_visualisation", "1"}}},
        {{{"num_clusters", "0"}, {"css.num_clusters", "2"}},
         {{"css", "num_clusters", "1"}, {"scc", "num_clusters", "1"}}},
    };
    for (const Case& c : cases) {
        zt::Params params;
        for (const auto& [key, value] : c.host)
            params[key] = value;
        Top made(params);
        for (const auto& [child, name, value] : c.expected)
            EXPECT_EQ(made.child(child).parameterText(name), value) << child << "." << name;
        EXPECT_NE(made.top().child("vis_daylen"), nullptr) << "the windows exist even with visualisation off";
        EXPECT_NE(made.top().child("vis_dashboard"), nullptr);
    }
}

TEST(TopParameters, WritesByIdClampToTheDeclaredRange) {
    struct Case {
        std::map<std::string, std::string> host;
        const char* name;
        int64_t expected;
    } cases[] = {
        {{}, "num_clusters", 2},
        {{{"num_clusters", "5"}}, "num_clusters", 2},
        {{{"num_clusters", "0"}}, "num_clusters", 1},
        {{{"displayController", "7"}}, "displayController", 1},
        {{{"diagnostics", "9"}}, "diagnostics", 4},
        {{{"disable_visualisation", "yes"}}, "disable_visualisation", 1},
    };
    for (const Case& c : cases) {
        zt::Params params;
        for (const auto& [key, value] : c.host)
            params[key] = value;
        Top made(params);
        EXPECT_EQ(made.top().intParameter(c.name), c.expected) << c.name;
    }
    Top made;
    uint64_t value = 9;
    EXPECT_EQ(zt::DescriptorComponent::parameterWriteFunc(&made.top(), 0x10000000, &value), 0);
    EXPECT_EQ(made.top().intParameter("displayController"), 1);
    EXPECT_EQ(made.top().parameterId("num_clusters"), 0x10000002u);
    EXPECT_EQ(made.top().parameterId(""), 0xFFFFFFFFu);
    EXPECT_EQ(made.top().parameterId("other"), 0u);
}

TEST(TopNetlist, EveryStatementFindsItsPortsAndMakesItsPairs) {
    EXPECT_EQ(Tovo4_RD_Halvard_NMS::topDescriptor().connections.size(), 663u) << "pairs with arrays expanded";
    Top made;
    EXPECT_THAT(made.printed, Not(HasSubstr("findPort() failed"))) << made.printed;
    const auto& rows = Tovo4_RD_Halvard_NMS::topDescriptor().connections;
    // Ranges run element 0 first; a core frequency feeds two adjacent dashboard inputs.
    EXPECT_STREQ(rows[8].from, "board.interrupts[68]");
    EXPECT_STREQ(rows[8].to, "css.irqs[100]");
    EXPECT_STREQ(rows[10].to, "css.irqs[102]");
    size_t coreFrequency = 0;
    while (std::string(rows[coreFrequency].from) != "css.c0_core_freq[5]")
        ++coreFrequency;
    EXPECT_STREQ(rows[coreFrequency].to, "vis_dashboard.c0_core_freq[10]");
    EXPECT_STREQ(rows[coreFrequency + 1].from, "css.c0_core_freq[5]");
    EXPECT_STREQ(rows[coreFrequency + 1].to, "vis_dashboard.c0_core_freq[11]");
}

// Lines with several sources keep all of them: a value from any reaches the input; the
// stand-ins themselves never drive.
TEST(TopNetlist, AnInterruptLineKeepsEverySource) {
    Top made;
    struct Recorder {
        std::vector<zt::Signal::State> seen;
        static void record(void* r, zt::Signal::State s) { static_cast<Recorder*>(r)->seen.push_back(s); }
    };
    struct Line {
        int32_t irq;
        std::vector<std::pair<const char*, int32_t>> sources;
    } lines[] = {
        {79, {{"board", 79}, {"soc", 79}, {"pci", 79}}},
        {100, {{"board", 68}, {"soc", 100}, {"pci", 100}}},
        {197, {{"board", 76}, {"soc", 197}, {"pci", 197}}},
        {5, {{"soc", 5}, {"pci", 5}}},
    };
    std::deque<Recorder> recorders;
    for (const Line& line : lines) {
        SCOPED_TRACE(line.irq);
        Recorder& recorder = recorders.emplace_back();
        auto& input = made.element<Signal_93>("css", "irqs", line.irq);
        // Inside, the compute subsystem's own interrupt line is one more peer.
        EXPECT_EQ(input[Signal::setValue].peerCount(), line.sources.size() + 1);
        input[Signal::setValue].bind(&recorder, &Recorder::record);
        zt::Signal::State state = zt::Signal::Set;
        for (const auto& [child, index] : line.sources) {
            made.element<Signal_93>(child, "interrupts", index)[Signal::setValue](state);
            state = state == zt::Signal::Set ? zt::Signal::Clear : zt::Signal::Set;
        }
        EXPECT_EQ(recorder.seen.size(), line.sources.size());
    }
}

// The board's bus port serves five masters, the compute subsystem's customer bus four.
TEST(TopNetlist, ABusSlavePortKeepsEveryMaster) {
    Top made;
    using glue::proto::DEVud;
    struct Case {
        const char* child;
        const char* port;
        size_t masters;
    } cases[] = {{"board", "devud_s", 5}, {"css", "customer_coherent_ext_devud_s", 4}, {"soc", "devud_s", 2}};
    for (const Case& c : cases) {
        auto& slave = made.port<Tovo4_RD_Halvard_NMS::DEVud_93>(c.child, c.port);
        EXPECT_EQ(slave[DEVud::read].masterCount(), c.masters) << c.child << "." << c.port;
    }
}

namespace {

struct LcdRecorder {
    VisRasterLayout* surface = reinterpret_cast<VisRasterLayout*>(0x1000);
    std::vector<std::string> calls;
    static const VisRasterLayout* lock(void* r) {
        static_cast<LcdRecorder*>(r)->calls.push_back("lock");
        return static_cast<LcdRecorder*>(r)->surface;
    }
    static void unlock(void* r) { static_cast<LcdRecorder*>(r)->calls.push_back("unlock"); }
    static void update(void* r, int x, int y, uint32_t w, uint32_t h) {
        static_cast<LcdRecorder*>(r)->calls.push_back("update " + std::to_string(x) + "," + std::to_string(y) + " " +
                                                      std::to_string(w) + "x" + std::to_string(h));
    }
    static void layout(void* r, uint32_t w, uint32_t h, uint32_t d) {
        static_cast<LcdRecorder*>(r)->calls.push_back("layout " + std::to_string(w) + "x" + std::to_string(h) + "x" +
                                                      std::to_string(d));
    }
};

} // namespace

// Only the controller displayController names reaches the LCD window; the other one's lock
// fails and, with diagnostics on, is reported; its other calls are dropped silently.
TEST(TopLcd, OnlyTheOwningControllerReachesTheWindow) {
    struct Case {
        const char* controller;
        const char* diagnostics;
    } cases[] = {{"0", "0"}, {"1", "0"}, {"1", "1"}, {"0", "3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("displayController ") + c.controller + ", diagnostics " + c.diagnostics);
        zt::Params params;
        params["displayController"] = c.controller;
        params["diagnostics"] = c.diagnostics;
        Top made(params);
        Driver driver(made.top());
        driver.control().configure(params);
        driver.control().init();

        LcdRecorder window;
        auto& lcd = made.port<LCD_93>("vis_daylen", "lcd");
        lcd[LCD::lock].bind(&window, &LcdRecorder::lock);
        lcd[LCD::unlock].bind(&window, &LcdRecorder::unlock);
        lcd[LCD::update].bind(&window, &LcdRecorder::update);
        lcd[LCD::setPreferredLayout].bind(&window, &LcdRecorder::layout);

        const int32_t owner = c.controller[0] - '0';
        const int32_t other = 1 - owner;
        auto& owning = made.element<LCD_93>("soc", "daylen_display", owner);
        auto& refused = made.element<LCD_93>("soc", "daylen_display", other);
        EXPECT_EQ(owning[LCD::lock](), window.surface);
        owning[LCD::update](1, 2, 3, 4);
        owning[LCD::unlock]();
        owning[LCD::setPreferredLayout](640, 480, 32);
        EXPECT_EQ(refused[LCD::lock](), nullptr);
        refused[LCD::update](5, 6, 7, 8);
        refused[LCD::unlock]();
        refused[LCD::setPreferredLayout](1, 1, 1);
        EXPECT_THAT(window.calls, ElementsAre("lock", "update 1,2 3x4", "unlock", "layout 640x480x32"));

        std::vector<std::pair<int32_t, std::string>> expected;
        if (std::string(c.diagnostics) != "0") {
            expected.push_back({zt::kSeverityInfo, std::string("Running Reference Design Halvard\nDisplay controller ") +
                                                       c.controller + " owns the LCD"});
            expected.push_back({zt::kSeverityInfo, "RD Halvardinit() done"});
            expected.push_back({zt::kSeverityWarning, "Display controller " + std::to_string(other) +
                                                          " attempted to lock the LCD, but ownership is with "
                                                          "controller " +
                                                          std::to_string(owner)});
        }
        std::vector<std::pair<int32_t, std::string>> own;
        for (const auto& message : driver.messages())
            if (message.second.find("Display controller") != std::string::npos ||
                message.second.find("init() done") != std::string::npos)
                own.push_back(message);
        EXPECT_EQ(own, expected);
        driver.control().terminate();
    }
}

// The dashboard's button reaches input 0 of the reset OR gate unchanged, announced only with
// diagnostics on.
TEST(TopResetButton, TheButtonStateReachesTheOrGateAndIsAnnouncedWithDiagnostics) {
    for (const char* diagnostics : {"0", "2"}) {
        SCOPED_TRACE(std::string("diagnostics ") + diagnostics);
        zt::Params params;
        params["diagnostics"] = diagnostics;
        Top made(params);
        Driver driver(made.top());
        driver.control().configure(params);
        driver.control().init();

        struct Gate {
            std::vector<zt::Signal::State> seen;
            static void record(void* g, zt::Signal::State s) { static_cast<Gate*>(g)->seen.push_back(s); }
        } gate;
        made.element<Signal_93>("resetOrGate", "input", 0)[Signal::setValue].bind(&gate, &Gate::record);
        auto& button = made.port<Signal_93>("vis_dashboard", "poreset");
        button[Signal::setValue](zt::Signal::Set);
        button[Signal::setValue](zt::Signal::Clear);
        EXPECT_THAT(gate.seen, ElementsAre(zt::Signal::Set, zt::Signal::Clear));

        std::vector<std::string> announced;
        for (const auto& [level, text] : driver.messages())
            if (text.rfind("Power-On Reset button", 0) == 0) {
                EXPECT_EQ(level, zt::kSeverityInfo);
                announced.push_back(text);
            }
        if (std::string(diagnostics) == "0")
            EXPECT_TRUE(announced.empty());
        else
            EXPECT_THAT(announced, ElementsAre("Power-On Reset button Set", "Power-On Reset button Clear"));
        driver.control().terminate();
    }
}

TEST(TopLifecycle, TheWholeTreeTakesItsLifeCycleWithoutAnError) {
    Top made;
    Driver driver(made.top());
    driver.control().configure(zt::Params());
    driver.control().init();
    driver.control().interconnect();
    driver.control().reset(0);
    EXPECT_EQ(driver.control().getProperty("component_type"), "System");
    EXPECT_EQ(driver.control().getProperty("version"), "unreleased");
    driver.control().terminate();
    for (const auto& [level, text] : driver.messages())
        EXPECT_GE(level, zt::kSeverityWarning) << text;
    EXPECT_EQ(made.top().className(), "Component__Tovo4_RD_Halvard");
}
