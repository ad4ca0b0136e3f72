// Plug-ins that export ostrelInitPlugin, loaded and instantiated through the engine's Ostrel
// instance; their parameters published as Dovi parameters and sent back per instance.
#include "framework/trace/plugins/OstrelPluginCalls.h"
#include "framework/trace/plugins/TracePluginManager.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/component/ParameterLog.h"
#include "ostrel/OstrelGlobalInstance.h"

namespace {

using namespace ostrel::r0main;
using testing::ElementsAre;
using vuruvi::DoviParameterInfo_t;
using vuruvi::DoviParameterValue_t;

class OstrelPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("QZ_PLUGINS");
        unsetenv("QZ_TRACE_PLUGINS");
        unsetenv("TEST_OSTREL_PLUGIN");
        zt::getGlobalData().pluginManagerFlags = 0;
    }
    void TearDown() override {
        for (Zub::v1::PluginInstance* i : instances) i->Release();
    }

    // Loads the list, sets the values named in `set` (published name → text) and instantiates;
    // answers what went to standard error.
    std::string run(const std::string& list, const std::map<std::string, DoviParameterValue_t>& set = {},
                    bool withOstrel = true) {
        setenv("QZ_TRACE_PLUGINS", list.c_str(), 1);
        if (withOstrel) manager.setOstrelInstance(&engine);
        testing::internal::CaptureStderr();
        manager.loadPlugins();
        manager.getParameterInfos(infos);
        std::vector<DoviParameterValue_t> values;
        for (const DoviParameterInfo_t& info : infos) {
            auto given = set.find(info.name);
            values.push_back(given != set.end() ? given->second
                                                : DoviParameterValue_t(info.id, info.dataType, info.defaultValue,
                                                                       info.defaultString));
            values.back().parameterID = info.id;
        }
        manager.instantiatePlugins(instances, values);
        return testing::internal::GetCapturedStderr();
    }
    // What the plug-in was asked, one line per request.
    static std::string pluginLog() {
        void* library = dlopen(TEST_OSTREL_TRACE_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
        if (!library) return "(plug-in not loaded)";
        auto log = reinterpret_cast<const char* (*)()>(dlsym(library, "testOstrelPluginLog"));
        std::string text = log ? log() : "(no log)";
        dlclose(library);
        return text;
    }
    std::vector<std::string> instantiateLines() const {
        std::vector<std::string> lines;
        const std::string log = pluginLog();
        size_t begin = 0;
        for (size_t end; (end = log.find('\n', begin)) != std::string::npos; begin = end + 1)
            if (log.compare(begin, 18, "plugin_instantiate") == 0) lines.push_back(log.substr(begin, end - begin));
        return lines;
    }

    OstrelGlobalInstance global;
    OstrelInstance engine{&global, "framework.SimulationEngine", 0};
    TracePluginManagerImpl manager;
    std::vector<DoviParameterInfo_t> infos;
    std::vector<Zub::v1::PluginInstance*> instances;
};

// Parameters of types Dovi has no value for are published, and their values reported at
// instantiation.
const std::string kNoDoviValue =
    "Internal Error: invalid parameter value for param |ratio|\n"
    "Internal Error: invalid parameter value for param |trigger|\n";

TEST_F(OstrelPluginTest, FactoryParametersArePublishedUnderTheInstanceName) {
    EXPECT_EQ(run(std::string("one=") + TEST_OSTREL_TRACE_PLUGIN), kNoDoviValue);
    struct Expected {
        const char* name;
        uint32_t type;
        const char* description;
        uint32_t runTime;
        int64_t min, max, defaultValue;
        const char* defaultString;
    };
    const Expected expected[] = {
        {"one.enable", vuruvi::DOVI_PARAM_BOOL, "one.Turns it on", 1, 0, 0, 1, ""},
        {"one.count", vuruvi::DOVI_PARAM_INT, "one.How many", 0, 1, 64, 8, ""},
        {"one.label", vuruvi::DOVI_PARAM_STRING, "one.What to print", 1, 0, 0, 0, "none"},
        {"one.ratio", vuruvi::DOVI_PARAM_INVALID, "one.Not a Dovi type", 1, 0, 0, 0, ""},
        {"one.trigger", vuruvi::DOVI_PARAM_INVALID, "one.No value at all", 1, 0, 0, 0, ""},
    };
    ASSERT_EQ(infos.size(), std::size(expected));
    for (size_t i = 0; i < infos.size(); ++i) {
        const Expected& e = expected[i];
        const DoviParameterInfo_t& info = infos[i];
        EXPECT_STREQ(info.name, e.name);
        EXPECT_EQ(info.dataType, e.type) << e.name;
        EXPECT_STREQ(info.description, e.description);
        EXPECT_EQ(info.isRunTime, e.runTime) << e.name;
        EXPECT_EQ(info.minValue, e.min) << e.name;
        EXPECT_EQ(info.maxValue, e.max) << e.name;
        EXPECT_EQ(info.defaultValue, e.defaultValue) << e.name;
        EXPECT_STREQ(info.defaultString, e.defaultString);
    }
    EXPECT_TRUE(instances.empty()) << "Ostrel instances are no trace plug-in instances";
    // Only the factory was asked for parameters and to instantiate; the tool only whether it could.
    // A one-bit parameter's value goes as the text of the Dovi bool.
    EXPECT_EQ(pluginLog(),
              "instance_checkFunctionSupport plugtest.factory\n"
              "plugin_getInstantiationParameterInfo plugtest.factory\n"
              "instance_checkFunctionSupport plugtest.tool\n"
              "plugin_instantiate plugtest.factory one: enable=String(true) count=NumberU64(0x8) "
              "label=String(none) ratio=String() trigger=String()\n");
}

TEST_F(OstrelPluginTest, TheRscIdKeepsItsLowWordAndComesBackAsTheValuesId) {
    ResourceInfo info;
    info.rscId = 0x700000009ull;
    info.name = "wide";
    info.type = "numeric";
    info.bitWidth = 1;
    EXPECT_EQ(zt::ostrelplugin::toDoviParameterInfo(info, "x").id, 9u);
    EXPECT_EQ(zt::ostrelplugin::toDoviParameterInfo(info, "x").dataType, vuruvi::DOVI_PARAM_BOOL);
    info.bitWidth = 2;
    EXPECT_EQ(zt::ostrelplugin::toDoviParameterInfo(info, "x").dataType, vuruvi::DOVI_PARAM_INT);
    info.name = std::string(2000, 'n');
    EXPECT_EQ(std::string(zt::ostrelplugin::toDoviParameterInfo(info, "x").name).size(), 1023u);
}

TEST_F(OstrelPluginTest, EachInstanceIsMadeWithItsOwnValuesOnly) {
    const std::string list = std::string("|count=3||enable=F|a=") + TEST_OSTREL_TRACE_PLUGIN +
                             ";|label=second|b=" + TEST_OSTREL_TRACE_PLUGIN;
    DoviParameterValue_t label(0, vuruvi::DOVI_PARAM_STRING, 0, "set by the host");
    EXPECT_EQ(run(list, {{"a.label", label}}), kNoDoviValue + kNoDoviValue);
    EXPECT_THAT(instantiateLines(),
                ElementsAre("plugin_instantiate plugtest.factory a: enable=String(false) count=NumberU64(0x3) "
                            "label=String(set by the host) ratio=String() trigger=String()",
                            "plugin_instantiate plugtest.factory b: enable=String(true) count=NumberU64(0x8) "
                            "label=String(second) ratio=String() trigger=String()"));
}

TEST_F(OstrelPluginTest, FailuresAreReportedWithTheSystemsTexts) {
    const std::string plugin = TEST_OSTREL_TRACE_PLUGIN;
    struct Case {
        const char* mode;
        std::string list;
        bool withOstrel;
        std::string stderrText;
        size_t parameters;
        bool runFails;
    };
    const Case cases[] = {
        {"", "p=" + plugin, false,
         "When loading plugin \"" + plugin +
             "\":\nNo simlulation engine Ostrel instance provided to TracePluginManager.\n"
             "Forgot to call setOstrelInstance()?\n",
         0, true},
        // No instance makes instances: loaded, nothing published or made, nothing said.
        {"none", "p=" + plugin, true, "", 0, false},
        // A list parameter the plug-in does not have: its instances are of the kind TRACE.
        {"none", "|nosuch=1|p=" + plugin, true, "Warning: Unknown parameter |nosuch=1| for TRACE.p\n", 0, false},
        // Without a factory the second instance loads the library again, which the registry refuses.
        {"none", "p=" + plugin + ";q=" + plugin, true,
         "When loading plugin \"" + plugin + "\":\nplugin load failed!\n", 0, false},
        {"refuse", "p=" + plugin, true,
         kNoDoviValue + "Failed to instantiate plugin \"" + plugin + "\" instance \"p\".\n", 5, false},
        // An unreadable parameter list is no list: the factory still makes its instance.
        {"badinfo", "p=" + plugin, true, "", 0, false},
        // A library the registry refuses on the first load (here: someone loaded it before) fails the run.
        {"preload", "p=" + plugin, true, "When loading plugin \"" + plugin + "\":\nplugin load failed!\n", 0, true},
    };
    for (const Case& c : cases) {
        // One manager, registry and plug-in per case: a library is loaded once per registry.
        SCOPED_TRACE(c.mode);
        setenv("TEST_OSTREL_PLUGIN", c.mode, 1);
        OstrelGlobalInstance caseGlobal;
        OstrelInstance caseEngine(&caseGlobal, "framework.SimulationEngine", 0);
        TracePluginManagerImpl caseManager;
        if (c.withOstrel) caseManager.setOstrelInstance(&caseEngine);
        setenv("QZ_TRACE_PLUGINS", c.list.c_str(), 1);
        if (std::string(c.mode) == "preload") {
            std::vector<InstanceInfo> loaded;
            ASSERT_TRUE(zt::ostrelplugin::pluginLoad(caseEngine, plugin, loaded));
        }
        testing::internal::CaptureStderr();
        caseManager.loadPlugins();
        std::vector<DoviParameterInfo_t> caseInfos;
        caseManager.getParameterInfos(caseInfos);
        std::vector<DoviParameterValue_t> values;
        for (const DoviParameterInfo_t& info : caseInfos)
            values.emplace_back(info.id, info.dataType, info.defaultValue, info.defaultString);
        std::vector<Zub::v1::PluginInstance*> made;
        caseManager.instantiatePlugins(made, values);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrText);
        EXPECT_EQ(caseManager.loadFailures().size(), c.runFails ? 1u : 0u);
        EXPECT_EQ(caseInfos.size(), c.parameters);
        EXPECT_TRUE(made.empty());
    }
}

TEST_F(OstrelPluginTest, AListValueForAParameterOfNoDoviTypeIsReported) {
    EXPECT_EQ(run(std::string("|trigger=x|p=") + TEST_OSTREL_TRACE_PLUGIN),
              "Internal Error: invalid parameter value for param |ratio|\n"
              "Internal Error: unknown dovi param type 0x0\n"
              "Internal Error: invalid parameter value for param |trigger|\n");
    EXPECT_THAT(instantiateLines(), ElementsAre(testing::HasSubstr("ratio=String() trigger=String()")));
}

TEST(OstrelPluginValues, TextsAreReadAsTheParameterTypeSays) {
    struct Case {
        const char* type;
        bool withEnum;
        const char* text;
        int32_t code;
        OstrelValue value;
    };
    const Case cases[] = {
        {"numeric", true, "fast", E_ok, OstrelValue::numberU64(7)},
        {"string", false, "fast", E_ok, OstrelValue::string("fast")},
        {"numeric", false, "0x10", E_ok, OstrelValue::numberU64(16)},
        {"", false, "12", E_ok, OstrelValue::numberU64(12)},
        {"numeric", false, "-1", E_invalid_numeric_value, OstrelValue::string("-1")},
        {"numericSigned", false, "-1", E_ok, OstrelValue::numberS64(-1)},
        {"numericFp", false, "1.5", E_ok, OstrelValue::numberDouble(1.5)},
        {"numericFp", false, "1.5 ", E_invalid_numeric_value, OstrelValue::string("1.5 ")},
        {"numeric", false, "true", E_invalid_numeric_value, OstrelValue::string("true")},
    };
    for (const Case& c : cases) {
        ResourceInfo info;
        info.name = "p";
        info.type = c.type;
        if (c.withEnum) info.enums.push_back({OstrelValue::numberU64(7), "fast", ""});
        InstantiationParameterValue value;
        EXPECT_EQ(zt::ostrelplugin::setFromText(value, c.text, info), c.code) << c.type << " " << c.text;
        EXPECT_EQ(value.name, "p");
        EXPECT_EQ(value.value, c.value) << c.type << " " << c.text;
    }
}

TEST(OstrelPluginValues, InstantiationResultsNeedTheirMembers) {
    struct Case {
        const char* what;
        std::vector<uint64_t> words;
        bool readable;
    };
    auto object = [](bool withErrors, bool completeError) {
        OstrelU64JsonWriter w;
        OstrelU64JsonObjectWriter result = w.openObject();
        result.writeMember(makeU64JsonKey("success"), true);
        if (withErrors)
            result.member(makeU64JsonKey("errors"), [&](OstrelU64JsonWriter& inner) {
                OstrelU64JsonArrayWriter errors = inner.openArray();
                OstrelU64JsonObjectWriter error = inner.openObject();
                error.writeMember(makeU64JsonKey("code"), std::string("E"));
                error.writeMember(makeU64JsonKey("message"), std::string("m"));
                if (completeError) error.writeMember(makeU64JsonKey("severity"), std::string("warning"));
                error.close();
                errors.count();
            });
        result.close();
        return w.words();
    };
    const Case cases[] = {
        {"complete", object(true, true), true},
        {"no errors member", object(false, false), false},
        {"an error without severity", object(true, false), false},
    };
    for (const Case& c : cases) {
        OstrelU64JsonReader reader(c.words.data(), c.words.data() + c.words.size());
        zt::ostrelplugin::InstantiationResult result;
        try {
            zt::ostrelplugin::readInstantiationResult(reader, result);
            EXPECT_TRUE(c.readable) << c.what;
            EXPECT_TRUE(result.success);
            ASSERT_EQ(result.errors.size(), 1u);
            EXPECT_EQ(result.errors[0].severity, "warning");
        } catch (const OstrelErrorUnknownMember& missing) {
            EXPECT_FALSE(c.readable) << c.what;
            EXPECT_STREQ(missing.getClassName(), "OstrelErrorUnknownMember");
        }
    }
}

}  // namespace
