// Plug-ins built into the library as the engine loads, instantiates, drops and offers them,
// before any subsystem exists.
#include "framework/runtime/GlobalSystemAttributes.h"
#include "framework/runtime/PluginServices.h"

#include "framework/trace/plugins/PluginInterfaces.h"
#include "framework/trace/plugins/TracePluginLibrary.h"
#include "framework/viz/tests/EngineTestSupport.h"
#include "framework/viz/tests/SchedulerFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include <iterator>

int sc_main(int, char**) { return 0; }

namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// What the plug-ins of this process saw: instances made and released, values given.
struct Seen {
    std::vector<std::string> made, released;
    std::map<std::string, std::string> values;  // "instance.parameter" -> value as text
    int64_t threshold = 0;
};
// Both outlive the plug-in services, which end what is left of the plug-ins at exit.
Seen& seen() {
    static Seen& s = *new Seen;
    return s;
}

// The run-time parameter "threshold" of a tunable instance.
class Threshold : public ParameterInterface0 {
public:
    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return this; }
    vuruvi::DoviReturn_t GetParameters(uint32_t start, uint32_t desired, uint32_t* actual,
                                       vuruvi::DoviParameterInfo_t* infos) override {
        *actual = start == 0 && desired ? 1 : 0;
        if (*actual)
            GetParameterInfo("threshold", infos);
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t GetParameterInfo(const char* name, vuruvi::DoviParameterInfo_t* info) override {
        if (std::strcmp(name, "threshold") != 0)
            return vuruvi::DOVI_STATUS_IllegalArgument;
        *info = {0, "threshold", vuruvi::DOVI_PARAM_INT, "Threshold", 1, 0, 100, 10, ""};
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t GetParameterValues(uint32_t, uint32_t*, vuruvi::DoviParameterValue_t*) override {
        return vuruvi::DOVI_STATUS_CmdNotSupported;
    }
    vuruvi::DoviReturn_t SetParameters(uint32_t count, const vuruvi::DoviParameterValue_t* values,
                                       vuruvi::DoviFactoryErrorMessage_t*) override {
        for (uint32_t i = 0; i < count; ++i)
            seen().threshold = values[i].intValue;
        return vuruvi::DOVI_STATUS_OK;
    }
};

class Instance : public Zub::v1::PluginInstance {
public:
    Instance(const char* name, bool tunable) : name_(name), tunable_(tunable) {}
    vuruvi::CAInterface* ObtainInterface(const char* name, vuruvi::if_rev_t, vuruvi::if_rev_t*) override {
        if (std::strcmp(name, ParameterInterface0::IFNAME()) == 0)
            return tunable_ ? &threshold_ : nullptr;
        return std::strcmp(name, IFNAME()) == 0 ? this : nullptr;
    }
    vuruvi::DoviReturn_t RegisterSimulation(vuruvi::CAInterface*) override { return vuruvi::DOVI_STATUS_OK; }
    void Release() override {
        seen().released.push_back(name_);
        delete this;
    }
    const char* GetName() const override { return name_.c_str(); }

private:
    std::string name_;
    bool tunable_;
    Threshold threshold_;
};

// The instantiation parameters every fake kind has; "secret" is one the platform hides.
const vuruvi::DoviParameterInfo_t kParameters[] = {
    {0, "mask", vuruvi::DOVI_PARAM_INT, "", 0, 1, 0, -1, ""},  // maximum below minimum: unsigned
    {1, "count", vuruvi::DOVI_PARAM_INT, "", 0, -10, 100, -1, ""},
    {2, "label", vuruvi::DOVI_PARAM_STRING, "", 0, 0, 0, 0, "none"},
    {3, "on", vuruvi::DOVI_PARAM_BOOL, "", 0, 0, 1, 1, ""},
    {4, "secret", vuruvi::DOVI_PARAM_STRING, "", 0, 0, 0, 0, "hidden"},
};

struct Kind {
    const char* builtIn;
    const char* type;
    bool tunable;
};
const Kind kKinds[] = {
    {"DoviIPCRemoteConnection", "REMOTE_CONNECTION", false},
    {"UnpredArchMsg", "UNPRED", false},
    {"InstPrefetch", "InstPrefetch", false},
    {"CPIPerClass", "TUNE", true},
};

class Factory : public Zub::v1::PluginFactory {
public:
    explicit Factory(const Kind& kind) : kind_(kind) {}
    vuruvi::CAInterface* ObtainInterface(const char* name, vuruvi::if_rev_t, vuruvi::if_rev_t*) override {
        return std::strcmp(name, IFNAME()) == 0 ? this : nullptr;
    }
    uint32_t GetNumberOfParameters() override { return 5; }
    vuruvi::DoviReturn_t GetParameterInfos(vuruvi::DoviParameterInfo_t* infos) override {
        std::copy(std::begin(kParameters), std::end(kParameters), infos);
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::CAInterface* Instantiate(const char* name, uint32_t count,
                                     const vuruvi::DoviParameterValue_t* values) override {
        seen().made.push_back(name);
        for (uint32_t i = 0; i < count; ++i) {
            const vuruvi::DoviParameterValue_t& v = values[i];
            seen().values[std::string(name) + "." + kParameters[v.parameterID % 5].name] =
                v.dataType == vuruvi::DOVI_PARAM_STRING ? v.stringValue : std::to_string(v.intValue);
        }
        return new Instance(name, kind_.tunable);
    }
    void Release() override {}
    const char* GetType() override { return kind_.type; }

private:
    const Kind& kind_;
};

template <size_t I>
vuruvi::CAInterface* entry() {
    static Factory& factory = *new Factory(kKinds[I]);
    return &factory;
}

template <size_t... I>
void registerKinds(std::index_sequence<I...>) {
    (TracePluginLibrary::registerBuiltIn(kKinds[I].builtIn, &entry<I>), ...);
}

const char kBuiltIns[] = "DoviServer=<<internal><DoviIPCRemoteConnection>>;UnpredArchMsg=<<internal><UnpredArchMsg>>";

class PluginInstantiation : public testing::Test {
protected:
    void SetUp() override {
        unsetenv("QZ_TRACE_PLUGINS");
        unsetenv("QZ_PLUGINS_VERBOSE");
        unsetenv("QZ_TRACE_PLUGINS_VERBOSE");
        unsetenv("QZ_ALLOW_DEBUG_PLUGIN");
        registerKinds(std::make_index_sequence<std::size(kKinds)>());
        getGlobalSystemAttributes()->addHiddenPattern("*.secret");
        engine = engine_test::startEngine();
        viz::setEngineServices(&services);
    }
    void TearDown() override { viz::setEngineServices(nullptr); }
    // connect_begin: loading and instantiation.
    void connect() { engine->connect(static_cast<viz::ExportedVirtualSubsystem*>(nullptr)); }

    viz::SimulationEngine* engine = nullptr;
    viz::PluginServices& services = viz::pluginServices();
};

TEST_F(PluginInstantiation, TheBuiltInsAreTheWholeListWhenTheUserGaveNone) {
    unsetenv("QZ_PLUGINS");
    engine->getParameterInfos();
    EXPECT_STREQ(std::getenv("QZ_PLUGINS"), kBuiltIns);
}

TEST_F(PluginInstantiation, TheBuiltInsFollowTheUsersListAndRequests) {
    setenv("QZ_PLUGINS", "t=<<internal><CPIPerClass>>", 1);
    engine->loadPlugin("u=<<internal><CPIPerClass>>");
    engine->getParameterInfos();
    EXPECT_EQ(std::string(std::getenv("QZ_PLUGINS")),
              std::string("t=<<internal><CPIPerClass>>;u=<<internal><CPIPerClass>>;") + kBuiltIns);
    // The list is read once: a later request is refused.
    viz_test::ReportLog log;
    engine->loadPlugin("v=<<internal><CPIPerClass>>");
    EXPECT_EQ(log.count("v=<<internal><CPIPerClass>>: plug-in not loaded: viz_get_parameter() or "
                        "viz_set_parameter() already called?"),
              1);
    connect();
    EXPECT_THAT(seen().made, Not(Contains("TUNE.v")));
}

TEST_F(PluginInstantiation, DefaultsAreKeptAsTextsAndHiddenParametersAreLeftOut) {
    setenv("QZ_PLUGINS", "t=<<internal><CPIPerClass>>", 1);
    std::vector<std::string> names;
    for (const vuruvi::DoviParameterInfo_t& info : engine->getParameterInfos())
        names.push_back(info.name);
    // In name order; the built-ins' parameters too.
    EXPECT_THAT(names, Contains("TUNE.t.count"));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_THAT(names, Not(Contains("TUNE.t.secret")));
    const std::map<std::string, std::string>& values = services.pluginParameterValues();
    EXPECT_EQ(values.at("TUNE.t.mask"), "18446744073709551615");
    EXPECT_EQ(values.at("TUNE.t.count"), "-1");
    EXPECT_EQ(values.at("TUNE.t.label"), "none");
    EXPECT_EQ(values.at("TUNE.t.on"), "1");
    EXPECT_EQ(values.count("TUNE.t.secret"), 0u);
    // A hidden parameter is not settable; the plug-in gets its default.
    EXPECT_FALSE(engine->setParameter("TUNE.t.secret", "shown"));
    connect();
    EXPECT_EQ(seen().values.at("TUNE.t.secret"), "hidden");
    EXPECT_EQ(seen().values.at("TUNE.t.mask"), "-1");
}

TEST_F(PluginInstantiation, AnUnreadableValueIsReportedAndTheDefaultUsed) {
    setenv("QZ_PLUGINS", "t=<<internal><CPIPerClass>>", 1);
    struct Case {
        const char* parameter;
        std::string value;
        const char* given;  // null: the default, with a warning
    };
    const Case cases[] = {
        {"count", "many", nullptr},
        {"mask", "0x10", "16"},
        {"on", "maybe", nullptr},
        {"label", std::string(1024, 'x'), nullptr},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(engine->setParameter(std::string("TUNE.t.") + c.parameter, c.value)) << c.parameter;
    viz_test::ReportLog log;
    connect();
    for (const Case& c : cases) {
        const std::string name = std::string("TUNE.t.") + c.parameter;
        const std::string warning = "parameter error: '" + name + "': invalid parameter value: '" + c.value +
                                    "', default value will be used instead";
        EXPECT_EQ(log.count(warning), c.given ? 0 : 1) << name;
        if (c.given) {
            EXPECT_EQ(seen().values.at(name), c.given);
        }
    }
    EXPECT_EQ(seen().values.at("TUNE.t.count"), "-1");
    EXPECT_EQ(seen().values.at("TUNE.t.on"), "1");
    EXPECT_EQ(seen().values.at("TUNE.t.label"), "none");
    // Once instantiated, the instantiation parameters are not settable any more.
    EXPECT_FALSE(engine->setParameter("TUNE.t.count", "3"));
    EXPECT_EQ(log.count("parameter error: 'TUNE.t.count': cannot set init-time parameter"), 1);
    EXPECT_EQ(log.count("parameter error: 'TUNE.t.count': parameter not found"), 0);
}

struct DropCase {
    const char* name;
    bool doviServer;
};

class PluginDrops : public PluginInstantiation, public testing::WithParamInterface<DropCase> {};

TEST_P(PluginDrops, TheRemoteServerStaysOnlyWhenEnabledAndThePrefetchOnlyWithAPlatform) {
    unsetenv("QZ_PLUGINS");
    engine->loadPlugin("<<internal><InstPrefetch>>");
    setenv("QZ_PLUGINS_VERBOSE", "1", 1);
    engine->enableDebug(GetParam().doviServer, false, true);
    testing::internal::CaptureStdout();
    connect();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_THAT(seen().made, ElementsAre("InstPrefetch.InstPrefetch", "REMOTE_CONNECTION.DoviServer",
                                         "UNPRED.UnpredArchMsg"));
    // A dropped instance is ended at once and never announced.
    std::vector<std::string> dropped = {"InstPrefetch.InstPrefetch"};
    if (!GetParam().doviServer)
        dropped.push_back("REMOTE_CONNECTION.DoviServer");
    EXPECT_EQ(seen().released, dropped);
    for (const char* name : {"InstPrefetch.InstPrefetch", "REMOTE_CONNECTION.DoviServer", "UNPRED.UnpredArchMsg"}) {
        const bool kept = std::find(dropped.begin(), dropped.end(), name) == dropped.end();
        EXPECT_EQ(out.find(std::string("Registering plug-in '") + name + "'.\n") != std::string::npos, kept) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(DoviServer, PluginDrops,
                         testing::Values(DropCase{"Enabled", true}, DropCase{"NotEnabled", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PluginInstantiation, ATunableInstanceIsATargetWhoseParametersAreSetByFullName) {
    setenv("QZ_PLUGINS", "t=<<internal><CPIPerClass>>", 1);
    setenv("QZ_PLUGINS_VERBOSE", "1", 1);
    engine->enableDebug(false, false, true);
    testing::internal::CaptureStdout();
    connect();
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Adding plug-in 'TUNE.t' as target.\n"));
    const vuruvi::DoviTargetInfo_t& record = *engine->targetRecords().back();
    EXPECT_STREQ(record.instanceName, "TUNE.t");
    EXPECT_STREQ(record.componentType, "Plugin");
    EXPECT_EQ(std::string(record.systemName), "Corvan:" + engine->name());

    std::vector<std::string> names;
    for (const vuruvi::DoviParameterInfo_t& info : engine->getParameterInfos())
        names.push_back(info.name);
    EXPECT_THAT(names, Contains("TUNE.t.threshold"));
    EXPECT_TRUE(viz::viz_set_parameter("TUNE.t.threshold", "42"));
    EXPECT_EQ(seen().threshold, 42);

    // A second connect_begin does not instantiate again.
    const size_t made = seen().made.size();
    EXPECT_TRUE(services.instantiatePlugins(*engine));
    EXPECT_EQ(seen().made.size(), made);
    // The engine's end releases every kept instance once; its destruction leaves the plug-in
    // records to the plug-in side.
    engine->destructSimulationEngine();
    EXPECT_THAT(seen().released, Contains("TUNE.t"));
}

} // namespace
