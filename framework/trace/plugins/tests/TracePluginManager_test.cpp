#include "framework/trace/plugins/TracePluginManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "framework/component/ComponentFactory.h"
#include "framework/component/OSServices.h"
#include "framework/component/ParameterLog.h"
#include "framework/trace/ComponentTrace.h"
#include "framework/trace/plugins/TracePluginHost.h"
#include "framework/trace/plugins/tests/TestTracePlugin.h"
#include "vuruvi/CAInterfaceRegistry.h"

namespace {

using vuruvi::DoviParameterInfo_t;
using vuruvi::DoviParameterValue_t;

// A built-in plug-in made in the test: revision-1 factory of kind "KIND" unless `v0Only`.
struct Instance : Zub::v1::PluginInstance {
    std::string name;
    explicit Instance(const char* n) : name(n) {}
    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t, vuruvi::if_rev_t*) override {
        return std::strcmp(ifName, IFNAME()) == 0 ? this : nullptr;
    }
    vuruvi::DoviReturn_t RegisterSimulation(vuruvi::CAInterface*) override { return vuruvi::DOVI_STATUS_OK; }
    void Release() override { delete this; }
    const char* GetName() const override { return name.c_str(); }
};

struct Factory : Zub::v1::PluginFactory {
    bool v0Only = false;
    bool failInstantiate = false;
    std::vector<DoviParameterInfo_t> params;
    std::vector<std::pair<std::string, std::vector<DoviParameterValue_t>>> made;
    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev, vuruvi::if_rev_t*) override {
        return std::strcmp(ifName, IFNAME()) == 0 && minRev <= (v0Only ? 0u : 1u) ? this : nullptr;
    }
    uint32_t GetNumberOfParameters() override { return static_cast<uint32_t>(params.size()); }
    vuruvi::DoviReturn_t GetParameterInfos(DoviParameterInfo_t* infos) override {
        std::copy(params.begin(), params.end(), infos);
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::CAInterface* Instantiate(const char* name, uint32_t count, const DoviParameterValue_t* values) override {
        made.emplace_back(name, std::vector<DoviParameterValue_t>(values, values + count));
        return failInstantiate ? nullptr : new Instance(name);
    }
    void Release() override {}
    const char* GetType() override { return "KIND"; }
};

Factory factory;
vuruvi::CAInterface* entry() { return &factory; }

class PluginManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("QZ_PLUGINS");
        unsetenv("QZ_TRACE_PLUGINS");
        zt::getGlobalData().pluginManagerFlags = 0;  // acquired here: its first use may print
        factory = Factory();
        factory.params = {{0, "name", vuruvi::DOVI_PARAM_STRING, "", 0, 0, 0, 0, "dflt"},
                          {1, "flag", vuruvi::DOVI_PARAM_BOOL, "", 0, 0, 1, 0, ""},
                          {2, "count", vuruvi::DOVI_PARAM_INT, "", 0, 0, 100, 7, ""}};
        TracePluginLibrary::registerBuiltIn("InstPrefetch", &entry);
    }
    void TearDown() override {
        for (Zub::v1::PluginInstance* i : instances) i->Release();
    }

    // Loads the lists and instantiates with every parameter at its default; answers stderr.
    std::string run(const char* tracePlugins, const char* plugins = nullptr) {
        if (tracePlugins) setenv("QZ_TRACE_PLUGINS", tracePlugins, 1);
        if (plugins) setenv("QZ_PLUGINS", plugins, 1);
        testing::internal::CaptureStderr();
        manager.loadPlugins();
        manager.getParameterInfos(infos);
        std::vector<DoviParameterValue_t> values;
        for (const DoviParameterInfo_t& info : infos)
            values.emplace_back(info.id, info.dataType, info.defaultValue, info.defaultString);
        manager.instantiatePlugins(instances, values);
        return testing::internal::GetCapturedStderr();
    }
    std::vector<std::string> parameterNames() const {
        std::vector<std::string> names;
        for (const DoviParameterInfo_t& info : infos) names.push_back(info.name);
        return names;
    }
    std::vector<std::string> madeNames() const {
        std::vector<std::string> names;
        for (const auto& m : factory.made) names.push_back(m.first);
        return names;
    }

    TracePluginManagerImpl manager;
    std::vector<DoviParameterInfo_t> infos;
    std::vector<Zub::v1::PluginInstance*> instances;
};

TEST_F(PluginManagerTest, BuiltInEntriesAreNamedAndInstantiatedWithTheirParameters) {
    EXPECT_EQ(run("<<internal><InstPrefetch>>;tr=<<internal><InstPrefetch>>"), "");
    EXPECT_EQ(parameterNames(), (std::vector<std::string>{"KIND.InstPrefetch.name", "KIND.InstPrefetch.flag",
                                                          "KIND.InstPrefetch.count", "KIND.tr.name", "KIND.tr.flag",
                                                          "KIND.tr.count"}));
    EXPECT_EQ(infos[4].id, 4u);
    EXPECT_EQ(madeNames(), (std::vector<std::string>{"KIND.InstPrefetch", "KIND.tr"}));
    ASSERT_EQ(factory.made[1].second.size(), 3u);
    EXPECT_EQ(factory.made[1].second[2].parameterID, 2u);  // the plug-in's own ids come back
    EXPECT_EQ(factory.made[1].second[2].intValue, 7);
    EXPECT_EQ(instances.size(), 2u);
    EXPECT_TRUE(manager.isNewtHandled());
}

TEST_F(PluginManagerTest, ListParametersOverrideDefaultsByType) {
    EXPECT_EQ(run("|flag||name=abc||count=0x10|p=<<internal><InstPrefetch>>;|flag=false||count=017|q=<<internal><InstPrefetch>>"), "");
    ASSERT_EQ(factory.made.size(), 2u);
    const auto& p = factory.made[0].second;
    EXPECT_STREQ(p[0].stringValue, "abc");
    EXPECT_EQ(p[1].intValue, 1);  // a flag without value is true
    EXPECT_EQ(p[2].intValue, 16);
    const auto& q = factory.made[1].second;
    EXPECT_EQ(q[1].intValue, 0);
    EXPECT_EQ(q[2].intValue, 15);
}

TEST_F(PluginManagerTest, AnInstanceNamedLikeItsKindTakesItsListParameters) {
    EXPECT_EQ(run("|count=5|KIND=<<internal><InstPrefetch>>"), "");
    ASSERT_EQ(factory.made.size(), 1u);
    EXPECT_EQ(factory.made[0].second[2].intValue, 5);
}

TEST_F(PluginManagerTest, ReportsWhatItCannotUseWithTheSystemsTexts) {
    const std::string missing = "/nonexistent/dir/libmissing.so";
    struct Case {
        std::string list;
        std::string expected;
    } cases[] = {
        {"|bogus=1|a=<<internal><InstPrefetch>>", "Warning: Unknown parameter |bogus=1| for KIND.a\n"},
        {"|open=<<internal><InstPrefetch>>", "Error: Mismatched '|' in env_vars[i] at 'open=<<internal><InstPrefetch>>'\n"},
        // A name outside the built-in table is never looked up among the process's symbols.
        {"<<internal><printf>>",
         "When loading plugin \"<<internal><printf>>\":\nPlugin does not contain GetCAInterface or Ostrel entry "
         "points.Is this really a valid plugin ?\n"},
        {"<<internal><>>",
         "When loading plugin \"<<internal><>>\":\nPlugin does not contain GetCAInterface or Ostrel entry "
         "points.Is this really a valid plugin ?\n"},
        {"<<quiet>>" + missing, ""},
        {missing, "When loading plugin \"" + missing + "\":\nError loading plugin: " + missing +
                      ": cannot open shared object file: No such file or directory\n"},
        {TEST_NO_ENTRY_PLUGIN, std::string("When loading plugin \"") + TEST_NO_ENTRY_PLUGIN +
                                   "\":\nPlugin does not contain GetCAInterface or Ostrel entry points.Is this "
                                   "really a valid plugin ?\n"},
        {"<<internal><InstPrefetch>>;", "When loading plugin \"\":\nError loading plugin: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        TracePluginManagerImpl fresh;
        setenv("QZ_TRACE_PLUGINS", c.list.c_str(), 1);
        testing::internal::CaptureStderr();
        fresh.loadPlugins();
        std::vector<DoviParameterInfo_t> all;
        fresh.getParameterInfos(all);
        std::vector<DoviParameterValue_t> values;
        for (const DoviParameterInfo_t& info : all) values.emplace_back(info.id, info.dataType, 0, "");
        std::vector<Zub::v1::PluginInstance*> made;
        fresh.instantiatePlugins(made, values);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected) << c.list;
        for (Zub::v1::PluginInstance* i : made) i->Release();
    }
}

TEST_F(PluginManagerTest, DuplicateNamesGetNumbersAndAreRefusedWhenNoneIsLeft) {
    std::string list;
    for (int i = 0; i < 102; ++i) list += "d=<<internal><InstPrefetch>>;";
    list.pop_back();
    const std::string err = run(list.c_str());
    EXPECT_EQ(err, "Error: All instance names 'd0' to 'd99' are in use; plugin \"<<internal><InstPrefetch>>\" not loaded.\n");
    const std::vector<std::string> names = madeNames();
    ASSERT_EQ(names.size(), 101u);
    EXPECT_EQ(names[0], "KIND.d");
    EXPECT_EQ(names[1], "KIND.d0");
    EXPECT_EQ(names[100], "KIND.d99");
    // Every instance kept its own parameters.
    EXPECT_EQ(infos.size(), 3u * 101);
}

TEST_F(PluginManagerTest, RevisionZeroFactoriesAreTraceKindAndFailuresAreReported) {
    factory.v0Only = true;
    factory.failInstantiate = true;
    EXPECT_EQ(run("|count=3|x=<<internal><InstPrefetch>>"),
              "Failed to instantiate plugin \"<<internal><InstPrefetch>>\" instance \"x\".\n");
    EXPECT_EQ(parameterNames()[0], "TRACE.x.name");
    EXPECT_EQ(factory.made.at(0).first, "TRACE.x");
    EXPECT_EQ(factory.made[0].second[2].intValue, 3);
}

TEST_F(PluginManagerTest, NewtIsLoadedOnlyWhenAskedFor) {
    EXPECT_EQ(run("<<internal><InstPrefetch>>"), "");  // nothing tried by a bare name
    EXPECT_TRUE(manager.isNewtHandled());

    // A newt entry asks for it; later managers of the process then report its absence.
    {
        TracePluginManagerImpl first;
        setenv("QZ_TRACE_PLUGINS", "newt=<<internal><InstPrefetch>>;newt=<<internal><InstPrefetch>>", 1);
        testing::internal::CaptureStderr();
        first.loadPlugins();
        std::vector<DoviParameterInfo_t> all;
        first.getParameterInfos(all);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(all.size(), 3u);  // the second entry is ignored
        EXPECT_STREQ(all[0].name, "KIND.name");
    }
    TracePluginManagerImpl later;
    setenv("QZ_TRACE_PLUGINS", "<<internal><InstPrefetch>>", 1);
    testing::internal::CaptureStderr();
    later.loadPlugins();
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::StartsWith("When loading plugin \"newt.so\":\n"));
}

TEST(PluginWrapperTest, PresentsARevisionZeroInstanceAsRevisionOne) {
    struct Old : Zub::v0::PluginInstance {
        int released = 0;
        vuruvi::CAInterface* ObtainInterface(const char* n, vuruvi::if_rev_t, vuruvi::if_rev_t*) override {
            return std::strcmp(n, "Other") == 0 ? this : nullptr;
        }
        vuruvi::DoviReturn_t RegisterSimulation(vuruvi::CAInterface*) override { return vuruvi::DOVI_STATUS_TargetBusy; }
        void Release() override { ++released; }
        const char* GetName() const override { return "old"; }
    } old;
    Zub::v1::PluginWrapper1 wrapper(&old);
    vuruvi::if_rev_t rev = 0;
    EXPECT_EQ(wrapper.ObtainInterface("PluginInstance0", 1, &rev), &wrapper);
    EXPECT_EQ(rev, 1u);
    EXPECT_EQ(wrapper.ObtainInterface("PluginInstance0", 2, nullptr), nullptr);
    EXPECT_EQ(wrapper.ObtainInterface("Other", 0, nullptr), &old);
    EXPECT_TRUE(wrapper.SupportsSimulationPhase(0));
    EXPECT_FALSE(wrapper.SupportsSimulationPhase(8));
    EXPECT_EQ(wrapper.RegisterSimulation(nullptr), vuruvi::DOVI_STATUS_TargetBusy);
    wrapper.Release();
    EXPECT_EQ(old.released, 1);
}

// Stand-in for the simulation engine: a component registry with "zubRegistry", which answers
// the system trace interface once the trace manager exists.
struct Components : zt::ComponentRegistry {
    std::map<std::string, vuruvi::CAInterface*> byName;
    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return this; }
    vuruvi::CAInterface* lookupComponent(const char* name) override {
        auto it = byName.find(name ? name : "");
        return it == byName.end() ? nullptr : it->second;
    }
    void registerComponent(const char* name, vuruvi::CAInterface* c) override { byName[name] = c; }
    void unregisterComponent(const char* name) override { byName.erase(name); }
    void enumerateComponents(ComponentListVisitor*) override {}
};

struct Target : vuruvi::CAInterface {
    zt::ZTComponentTrace* trace;
    vuruvi::CAInterface* ObtainInterface(const char* n, vuruvi::if_rev_t, vuruvi::if_rev_t*) override {
        return std::strcmp(n, "ComponentTraceInterface1") == 0 ? trace : nullptr;
    }
};

TEST(PluginLibraryTest, ALibraryPluginIsLoadedInstantiatedSeesSourcesAndIsReleasedOnce) {
    unsetenv("QZ_PLUGINS");
    zt::getGlobalData().pluginManagerFlags = 0;
    setenv("QZ_TRACE_PLUGINS", (std::string("|limit=42|watch=") + TEST_TRACE_PLUGIN).c_str(), 1);
    void* self = loadLibraryByName(TEST_TRACE_PLUGIN);
    ASSERT_NE(self, nullptr);
    auto* stats = reinterpret_cast<TestTracePluginStats* (*)()>(getLibrarySymbol(self, "testTracePluginStats"))();

    // The platform: one component with an "irq" source.
    zt::ZTComponentTrace trace;
    zt::EventSource<uint32_t> irq("irq", "Interrupt");
    irq.addField("line", "", zt::kFieldUnsigned, 4, 0);
    trace.registerEventSource(&irq);
    Target uart;
    uart.trace = &trace;
    vuruvi::CAInterfaceRegistry global("global"), zub("zubRegistry");
    Components components;
    components.registerComponent("zubRegistry", &zub);
    global.RegisterInterface("zt.ComponentRegistry", 0, &components);

    // The engine's phases.
    zt::TracePluginHost host;
    const std::vector<DoviParameterInfo_t>& infos = host.load();
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_STREQ(infos[2].name, "TEST.watch.limit");
    std::vector<DoviParameterValue_t> values;
    for (const DoviParameterInfo_t& info : infos)
        values.emplace_back(info.id, info.dataType, info.defaultValue, info.defaultString);
    EXPECT_TRUE(host.instantiate(values, [](const std::string&) { return true; }));
    EXPECT_FALSE(host.instantiate(values, [](const std::string&) { return true; })) << "instantiated once";
    EXPECT_TRUE(host.registerPhase(&global, 0));
    EXPECT_TRUE(host.registerPhase(&global, 1));
    EXPECT_EQ(stats->instantiated, 1);
    EXPECT_EQ(stats->lastInstanceName, "TEST.watch");
    EXPECT_EQ(stats->limit, 42);
    EXPECT_EQ(stats->watchedSource, "irq");
    EXPECT_EQ(stats->registrations, 0);

    EXPECT_TRUE(host.endOfElaboration({{"top.uart", &uart}}, &zub, &global));
    EXPECT_EQ(stats->registrations, 1);
    EXPECT_EQ(stats->sourcesFound, 1);
    EXPECT_TRUE(host.parameterViews().empty());

    irq.fire(11);
    EXPECT_EQ(stats->events, 1);
    EXPECT_EQ(stats->lastValue, 11u);

    host.release();
    host.release();
    EXPECT_EQ(stats->released, 1);
    EXPECT_FALSE(irq.isActive());
    irq.fire(12);
    EXPECT_EQ(stats->events, 1);
    EXPECT_EQ(zub.ObtainInterface("SystemTraceInterface1", 0, nullptr), nullptr);
    freeLibrary(self);
}

}  // namespace
