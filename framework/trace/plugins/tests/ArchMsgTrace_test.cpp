#include "framework/trace/plugins/ArchMsgTrace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "framework/trace/ComponentTrace.h"
#include "framework/trace/plugins/TracePluginLibrary.h"

namespace {

using Values = std::vector<vuruvi::DoviParameterValue_t>;

vuruvi::DoviParameterValue_t text(uint32_t id, const char* value) {
    return vuruvi::DoviParameterValue_t(id, vuruvi::DOVI_PARAM_STRING, 0, value);
}
vuruvi::DoviParameterValue_t flag(uint32_t id, bool value) {
    return vuruvi::DoviParameterValue_t(id, vuruvi::DOVI_PARAM_BOOL, value, "");
}

// Components with trace sources, the system trace interface over them and the registry a
// plug-in is registered with.
struct System {
    std::map<std::string, std::unique_ptr<zt::ZTComponentTrace>> components;
    std::unique_ptr<zt::ZTTraceManager> manager;
    vuruvi::CAInterfaceRegistry registry{"simulation"};

    template <class S>
    S* add(const std::string& component, S* source) {
        auto& trace = components[component];
        if (!trace) trace = std::make_unique<zt::ZTComponentTrace>();
        trace->adoptEventSource(source);
        return source;
    }
    void finish() {
        std::map<std::string, vuruvi::CAInterface*> targets;
        for (auto& [name, trace] : components) targets[name] = trace.get();
        manager = std::make_unique<zt::ZTTraceManager>(targets);
        registry.RegisterInterface("SystemTraceInterface1", 0, manager.get());
    }
};

// As the plug-in manager does: every parameter's default first, then the values given.
Zub::v1::PluginInstance* instantiate(Zub::v1::PluginFactory& factory, const Values& given) {
    std::vector<vuruvi::DoviParameterInfo_t> infos(factory.GetNumberOfParameters());
    factory.GetParameterInfos(infos.data());
    Values values;
    for (const vuruvi::DoviParameterInfo_t& info : infos)
        values.emplace_back(info.id, info.dataType, info.defaultValue, info.defaultString);
    values.insert(values.end(), given.begin(), given.end());
    vuruvi::CAInterface* made = factory.Instantiate("TRACE.ArchMsgTrace", uint32_t(values.size()), values.data());
    return static_cast<Zub::v1::PluginInstance*>(made->ObtainInterface("PluginInstance0", 1, nullptr));
}

// Registers a plug-in and releases it before the system goes.
struct Attached {
    Zub::v1::PluginInstance* plugin;
    Attached(System& system, const Values& values, Zub::v1::PluginFactory& factory = zt::archMsgTracePluginFactory())
        : plugin(instantiate(factory, values)) {
        system.finish();
        EXPECT_EQ(plugin->RegisterSimulation(&system.registry), 0u);
    }
    ~Attached() { plugin->Release(); }
};

// Every field kind the formatter knows.
using Fields = zt::EventSource<uint32_t, uint32_t, uint32_t, uint8_t, uint16_t, bool, const char*>;

Fields* fieldsSource(const std::string& name, const std::string& description) {
    auto* s = new Fields(name.c_str(), description.c_str());
    s->addField("SIG", "", zt::kFieldUnsigned, 4, 0);
    s->addField("LINES", "", zt::kFieldUnsigned, 4, 0);
    s->addField("KIND", "", zt::kFieldEnum, 4, 0);
    s->addEnumElement(2, 1, "READ");
    s->addEnumElement(2, 2, "WRITE");
    s->addField("SUCCESS", "", zt::kFieldUnsigned, 1, 0);
    s->addField("ATTR", "", zt::kFieldUnsigned, 2, 0);
    s->addField("FLAG", "", zt::kFieldBool, 1, 0);
    s->addField("NAME", "", zt::kFieldText, 0, 32);
    return s;
}

void fireFields(Fields* s) { s->fire(0xAB, 42, 2, 2, 0x6005, true, "dma"); }

std::string render(const std::string& description) {
    System system;
    Fields* s = system.add("top.cluster.cpu0", fieldsSource("ArchMsg.Warning.fmt", description));
    Attached attached(system, {});
    testing::internal::CaptureStdout();
    fireFields(s);
    return testing::internal::GetCapturedStdout();
}

TEST(ArchMsgTraceTest, RendersEachPlaceholderKind) {
    struct Case {
        const char* display;
        const char* shown;
    } cases[] = {
        {"%{SIG}", "0x000000ab"},
        {"%{SIG:}", "0x000000ab"},
        {"%{LINES:d}", "42"},
        {"%{LINES}", "0x0000002a"},
        {"%{KIND}", "WRITE"},
        {"%{KIND:x}", "0x00000002"},
        {"%{KIND:dx}", "2"},
        {"%{SUCCESS:(FAILED|SUCCESS)}", "02"},
        {"%{ATTR[14:13]:(|_nGRE|_?|_GRE)}", "_GRE"},
        {"%{ATTR[3:0.14:13]}", "0017"},
        {"%{ATTR[14.0]:(a|b|c|d)}", "d"},
        {"%{ATTR[3:0]:(a|b|)}", ""},
        {"%{FLAG}", "Y"},
        {"%{NAME}", "\"dma\""},
        {"%{MISSING}", ""},
        {"100% of %{SIG:d", "100% of 171"},
        {"%{SIG:(NO|YES) x: %{SIG:(A|B)}", "000000ab"},
        {"two\nlines %{LINES:d}\n\nnot shown", "two\nlines 42"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(render(std::string("DISPLAY ") + c.display), std::string("Warning: fmt: ") + c.shown + "\n")
            << c.display;
}

TEST(ArchMsgTraceTest, WithoutDisplayPrintsTheCommentaryAndEveryField) {
    EXPECT_EQ(render("Lost an interrupt.\nTAGS X\nThe DISPLAY word inside a line is text."),
              "Warning: fmt: Lost an interrupt.\nThe DISPLAY word inside a line is text. SIG=0x000000ab "
              "LINES=0x0000002a KIND=WRITE SUCCESS=0x02 ATTR=0x6005 FLAG=Y NAME=\"dma\"\n");
}

TEST(ArchMsgTraceTest, TheLastDisplayLineWinsAndAnEmptyLineEndsIt) {
    const zt::SourceDescription d =
        zt::parseSourceDescription("intro\nDISPLAY a\nDISPLAY  b\nc\n\nlater\nPRIMARY KEY PADDR\nTAGS  IMP_DEF  X");
    ASSERT_TRUE(d.display);
    EXPECT_EQ(*d.display, "b\nc");
    EXPECT_EQ(d.commentary, "intro\nlater");
    EXPECT_EQ(d.primaryKey.value_or(""), "PADDR");
    EXPECT_EQ(d.tags, (std::unordered_set<std::string>{"IMP_DEF", "X"}));
    EXPECT_FALSE(zt::parseSourceDescription("DISPLAY  \n").display);
}

using Keyed = zt::EventSource<uint64_t, uint32_t>;

// Without a key name the description has no PRIMARY KEY line.
Keyed* keyedSource(const std::string& name, const char* key, const std::string& display) {
    const std::string keyLine = key ? std::string("\nPRIMARY KEY ") + key : "";
    auto* s = new Keyed(name.c_str(), ("DISPLAY " + display + keyLine).c_str());
    s->addField("PADDR", "", zt::kFieldUnsigned, 8, 0);
    s->addField("KEY", "", zt::kFieldUnsigned, 4, 0);
    return s;
}

TEST(ArchMsgTraceTest, RepeatedKeysArePrintedOncePerValue) {
    System system;
    Keyed* byAddress = system.add("top.cpu", keyedSource("ArchMsg.Error.walk", "PADDR", "at %{PADDR}"));
    Keyed* follow = system.add("top.cpu", keyedSource("ArchMsg.Error.walk#detail", "PADDR", "key %{KEY:d}"));
    Keyed* unkeyed = system.add("top.cpu", keyedSource("ArchMsg.Error.free", "NONE", "%{KEY:d}"));
    Attached attached(system, {});
    testing::internal::CaptureStdout();
    for (uint64_t address : {0x10, 0x10, 0x20, 0x10}) {
        byAddress->fire(address, 7);
        follow->fire(address, 8);
    }
    unkeyed->fire(1, 5);
    unkeyed->fire(1, 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: walk: at 0x0000000000000010\n    key 8\nError: walk: at 0x0000000000000020\n    key 8\n"
              "Error: free: 5\nError: free: 5\n");
}

TEST(ArchMsgTraceTest, AKeyFieldNamedKeyIsUsedUnlessRepeatsAreWanted) {
    for (bool suppress : {true, false}) {
        System system;
        Keyed* s = system.add("top.cpu", keyedSource("ArchMsg.Error.k", nullptr, "%{KEY:d}"));
        Attached attached(system, {flag(1, suppress)});
        testing::internal::CaptureStdout();
        s->fire(1, 5);
        s->fire(2, 5);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), suppress ? "Error: k: 5\n" : "Error: k: 5\nError: k: 5\n");
    }
}

using Plain = zt::EventSource<uint32_t>;

Plain* plainSource(const std::string& name, const std::string& tags) {
    auto* s = new Plain(name.c_str(), ("DISPLAY %{V:d}\nTAGS " + tags).c_str());
    s->addField("V", "", zt::kFieldUnsigned, 4, 0);
    return s;
}

// Fires every source of two cores and answers what was printed.
std::string printedWith(const Values& values, Zub::v1::PluginFactory& factory = zt::archMsgTracePluginFactory()) {
    System system;
    std::vector<Plain*> all;
    for (const char* core : {"top.a.cpu0", "top.a.cpu1"}) {
        all.push_back(system.add(core, plainSource("ArchMsg.Warning.lost", "UNPREDICTABLE")));
        all.push_back(system.add(core, plainSource("ArchMsg.Why.explain", "")));
        all.push_back(system.add(core, plainSource("ArchMsg.Error.bad", "IMP_DEF")));
        all.push_back(system.add(core, plainSource("Other.thing", "")));
    }
    Attached attached(system, values, factory);
    testing::internal::CaptureStdout();
    for (Plain* s : all) s->fire(1);
    return testing::internal::GetCapturedStdout();
}

TEST(ArchMsgTraceTest, SourceCategoryAndTagFilters) {
    const std::string lost0 = "Warning: cpu0.lost: 1\n", bad0 = "Error: cpu0.bad: 1\n", why0 = "Why: cpu0.explain: 1\n";
    const std::string lost1 = "Warning: cpu1.lost: 1\n", bad1 = "Error: cpu1.bad: 1\n", why1 = "Why: cpu1.explain: 1\n";
    struct Case {
        Values values;
        std::string printed;
    } cases[] = {
        {{}, lost0 + bad0 + lost1 + bad1},
        {{text(2, "top.a.cpu1*")}, "Warning: lost: 1\nError: bad: 1\n"},  // one component: no short name
        {{text(2, "*.bad")}, lost0 + lost1},
        {{text(2, "top.a.cpu?")}, ""},
        {{text(2, "top.a.cpu[01]")}, lost0 + bad0 + lost1 + bad1},
        {{text(3, "")}, lost0 + why0 + bad0 + lost1 + why1 + bad1},
        {{text(3, "W* Err?r")}, ""},
        {{text(3, "*")}, ""},
        {{text(5, "imp_def")}, bad0 + bad1},
        {{text(5, "IMP_DEF All")}, lost0 + bad0 + lost1 + bad1},
        {{text(5, "")}, lost0 + bad0 + lost1 + bad1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printedWith(c.values), c.printed) << (c.values.empty() ? "" : c.values[0].stringValue);
}

TEST(ArchMsgTraceTest, UnpredArchMsgPrintsOnlyUnpredictableSourcesWhenEnabled) {
    EXPECT_EQ(printedWith({}, zt::unpredArchMsgPluginFactory()), "");
    EXPECT_EQ(printedWith({flag(0, false)}, zt::unpredArchMsgPluginFactory()), "");
    EXPECT_EQ(printedWith({flag(0, true), text(5, "ALL")}, zt::unpredArchMsgPluginFactory()),
              "Warning: cpu0.lost: 1\nWarning: cpu1.lost: 1\n");
}

TEST(ArchMsgTraceTest, FactoriesDescribeTheirParameters) {
    struct Case {
        Zub::v1::PluginFactory* factory;
        uint32_t count;
        const char* first;
    } cases[] = {{&zt::archMsgTracePluginFactory(), 6, "trace-file"}, {&zt::unpredArchMsgPluginFactory(), 1, "enable"}};
    for (const Case& c : cases) {
        EXPECT_STREQ(c.factory->GetType(), "TRACE");
        EXPECT_EQ(c.factory->GetNumberOfParameters(), c.count);
        EXPECT_EQ(c.factory->GetParameterInfos(nullptr), vuruvi::DOVI_STATUS_IllegalArgument);
        std::vector<vuruvi::DoviParameterInfo_t> infos(c.count);
        EXPECT_EQ(c.factory->GetParameterInfos(infos.data()), vuruvi::DOVI_STATUS_OK);
        EXPECT_STREQ(infos[0].name, c.first);
        vuruvi::if_rev_t revision = 9;
        EXPECT_EQ(c.factory->ObtainInterface("PluginFactory0", 1, &revision), c.factory);
        EXPECT_EQ(revision, 1u);
        EXPECT_EQ(c.factory->ObtainInterface("PluginFactory0", 2, nullptr), nullptr);
    }
    EXPECT_EQ(ArchMsgTrace_GetCAInterface(), &zt::archMsgTracePluginFactory());
    TracePluginLibrary builtIn("<<internal><UnpredArchMsg>>");
    EXPECT_EQ(builtIn.factory1, &zt::unpredArchMsgPluginFactory());
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ArchMsgTraceTest, WritesToTheTraceFileAndFallsBackToStandardOutput) {
    const std::string first = testing::TempDir() + std::to_string(getpid()) + "archmsg_first.log";
    const std::string second = testing::TempDir() + std::to_string(getpid()) + "archmsg_second.log";
    {
        System system;
        Plain* s = system.add("top.cpu", plainSource("ArchMsg.Warning.lost", ""));
        Attached attached(system, {text(0, first.c_str()), text(0, second.c_str())});
        s->fire(3);
    }
    EXPECT_EQ(readFile(first), "");
    EXPECT_EQ(readFile(second), "Warning: lost: 3\n");
    std::remove(first.c_str());
    std::remove(second.c_str());

    System system;
    Plain* s = system.add("top.cpu", plainSource("ArchMsg.Warning.lost", ""));
    testing::internal::CaptureStderr();
    Attached attached(system, {text(0, "/nonexistent-dir/archmsg.log")});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "TRACE.ArchMsgTrace: cannot open trace-file \"/nonexistent-dir/archmsg.log\" (No such file or "
              "directory); writing to standard output\n");
    testing::internal::CaptureStdout();
    s->fire(4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: lost: 4\n");
}

TEST(ArchMsgTraceDeathTest, ExitOnFirstOutputEndsTheProcessWithStatusOne) {
    auto run = [] {
        System system;
        Plain* s = system.add("top.cpu", plainSource("ArchMsg.Warning.lost", ""));
        Attached attached(system, {flag(4, true)});
        s->fire(5);
        std::fprintf(stderr, "still running\n");
        std::_Exit(0);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(1), "^$");
}

TEST(ArchMsgTraceTest, ReleaseLeavesTheSourceUnobserved) {
    System system;
    Plain* s = system.add("top.cpu", plainSource("ArchMsg.Warning.lost", ""));
    {
        Attached attached(system, {});
        EXPECT_TRUE(s->isActive());
    }
    EXPECT_FALSE(s->isActive());
    testing::internal::CaptureStdout();
    s->fire(6);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(ArchMsgTraceTest, RegistrationNeedsTheSystemTraceInterface) {
    Zub::v1::PluginInstance* plugin = instantiate(zt::archMsgTracePluginFactory(), {});
    vuruvi::CAInterfaceRegistry empty("empty");
    EXPECT_EQ(plugin->RegisterSimulation(nullptr), vuruvi::DOVI_STATUS_IllegalArgument);
    EXPECT_EQ(plugin->RegisterSimulation(&empty), vuruvi::DOVI_STATUS_IllegalArgument);
    EXPECT_STREQ(plugin->GetName(), "TRACE.ArchMsgTrace");
    EXPECT_NE(plugin->ObtainInterface("vuruvi.CAInterfaceRegistry", 0, nullptr), nullptr);
    plugin->Release();
}

TEST(ArchMsgTraceTest, GlobKnowsOnlyStarAndQuestionMarkAndStaysLinear) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    } cases[] = {{"", "", true},         {"", "a", false},         {"*", "", true},
                 {"a?c", "abc", true},    {"a?c", "ac", false},     {"*.lost", "top.cpu.lost", true},
                 {"[ab]", "a", false},    {"[ab]", "[ab]", true},   {"a\\b", "a\\b", true},
                 {"top*cpu", "top.a.cpu", true}};
    for (const Case& c : cases) EXPECT_EQ(zt::ArchMsgTrace::globMatch(c.pattern, c.text), c.matches) << c.pattern;
    std::string pattern;
    for (int i = 0; i < 30; ++i) pattern += "*a";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(zt::ArchMsgTrace::globMatch(pattern + "*b", std::string(2000, 'a')));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
