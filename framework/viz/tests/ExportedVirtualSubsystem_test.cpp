#include "EngineTestSupport.h"
#include "SchedulerFixture.h"

#include "framework/component/Component.h"
#include "framework/viz/ExportedVirtualSubsystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

int sc_main(int, char**) { return 0; }

namespace {

using engine_test::eventLog;
using engine_test::startEngine;
using testing::ElementsAre;
using vuruvi::DoviParameterInfo_t;

// Takes parameter changes as a component's debug interface does.
class ParameterTarget : public vuruvi::DoviAllUnsupported {
public:
    vuruvi::CAInterface* ObtainInterface(const char* name, vuruvi::if_rev_t, vuruvi::if_rev_t*) override {
        return std::string(name) == vuruvi::Dovi::IFNAME() ? this : nullptr;
    }
    vuruvi::DoviReturn_t DoviSetParameters(uint32_t count, vuruvi::DoviParameterValue_t* values,
                                           vuruvi::DoviFactoryErrorMessage_t* error) override {
        if (values[0].intValue == 13) {
            vuruvi::setDoviText(error->message, "unlucky");
            return vuruvi::DOVI_STATUS_IllegalArgument;
        }
        engine_test::logEvent("set " + std::to_string(count) + " id " + std::to_string(values[0].parameterID) +
                              " = " + std::to_string(values[0].intValue));
        return vuruvi::DOVI_STATUS_OK;
    }
};

// The top component: logs the control calls it receives and offers "cpu" as a debug target.
class Top : public zt::Component {
public:
    Top(const std::string& name, zt::SimulationContext* context, const zt::Params& params) : zt::Component(name, context) {
        engine_test::logEvent("instantiate " + name + " mode=" + params.getValue("mode"));
        registerDoviInterface("cpu", &cpu_);
        controlPort().populateDoviMap.bind<&Top::populateDoviMap>(this);
        controlPort().configure.bind<&Top::configure>(this);
    }
    void say(const std::string& text, int32_t level) { controlPort().message(text, level); }
    void configure(const zt::Params& params) { engine_test::logEvent("configure mode=" + params.getValue("mode")); }

private:
    ParameterTarget cpu_;
};

// Every concrete "coreN.enable" the host names becomes a parameter, core0 always.
class CoreEnables : public zt::DependentParameterGenerator {
public:
    void generate(std::vector<DoviParameterInfo_t>& infos, std::ostream& errors, const zt::Params&,
                  const zt::Params& dependent) override {
        if (dependent.contains("core9.enable"))
            errors << "core 9 does not exist";
        std::set<std::string> names{"core0.enable"};
        for (auto& [name, value] : dependent)
            names.insert(name);
        uint32_t id = 100;
        for (const std::string& name : names)
            infos.emplace_back(id++, name.c_str(), vuruvi::DOVI_PARAM_BOOL, "Enable", 0, 0, 1, 1, "");
    }
};

const DoviParameterInfo_t kTopParameters[] = {
    {1, "mode", vuruvi::DOVI_PARAM_INT, "Mode", 0, 0, 3, 1, ""},
    {2, "quiet", vuruvi::DOVI_PARAM_BOOL, "null", 0, 0, 1, 0, ""},
    {3, "limit", vuruvi::DOVI_PARAM_INT, "Limit", 0, 0, -1, -1, ""},
    {4, "title", vuruvi::DOVI_PARAM_STRING, "Title", 0, 0, 0, 0, "board"},
};
const DoviParameterInfo_t kCpuParameters[] = {
    {10, "freq", vuruvi::DOVI_PARAM_INT, "Frequency", 1, 1, 100, 50, ""},
    {11, "core$<*>.enable", vuruvi::DOVI_PARAM_BOOL, "Enable a core", 0, 0, 1, 1, ""},
};
const DoviParameterInfo_t kSecretParameters[] = {
    {20, "key", vuruvi::DOVI_PARAM_STRING, "Key", 0, 0, 0, 0, "k"},
};

class TopFactory : public zt::QZComponentFactory {
public:
    zt::ComponentBase* instantiate(const std::string& name, zt::SimulationContext* context,
                                   const zt::Params& params) override {
        return new Top(name, context, params);
    }

protected:
    void buildTargetInfos() override {
        static CoreEnables generator;
        TargetEntry top;
        top.parameterCount = 4;
        top.parameterInfos = kTopParameters;
        addTargetInfo(top, "");
        TargetEntry cpu;
        cpu.parameterCount = 2;
        cpu.parameterInfos = kCpuParameters;
        cpu.generator = &generator;
        addTargetInfo(cpu, "cpu");
        TargetEntry secret;
        secret.parameterCount = 1;
        secret.parameterInfos = kSecretParameters;
        addTargetInfo(secret, "vault");
    }
};

class ExportedSubsystem : public testing::Test {
protected:
    // Before the subsystem: it needs the engine, and reads the visibility when it is built.
    static bool prepare() {
        startEngine();
        viz::setParameterVisibility([](const std::string& name) { return name.rfind("vault.", 0) != 0; });
        return true;
    }
    void TearDown() override { viz::setParameterVisibility(nullptr); }

    std::vector<std::string> listed(const std::map<std::string, std::string>& values, std::string* errors = nullptr) {
        std::ostringstream out;
        std::vector<std::string> names;
        for (const DoviParameterInfo_t& info : evs.getParameterInfos(values, out))
            names.push_back(std::string(info.name) + "=" + (info.dataType == vuruvi::DOVI_PARAM_STRING
                                                                  ? info.defaultString
                                                                  : std::to_string(info.defaultValue)));
        if (errors)
            *errors = out.str();
        return names;
    }

    bool prepared = prepare();
    viz_test::ReportLog log;
    viz::ExportedVirtualSubsystem evs{"top", new TopFactory};
};

TEST_F(ExportedSubsystem, ListsVisibleParametersInPathOrderWithGeneratedOnes) {
    EXPECT_THAT(listed({}), ElementsAre("cpu.freq=50", "limit=-1", "mode=1", "title=board", "cpu.core0.enable=1"));
    // "null" descriptions and hidden targets are not listed; the first still takes values.
    EXPECT_TRUE(evs.setParameter("quiet", "true", false));
    EXPECT_FALSE(evs.setParameter("vault.key", "x", false));
    EXPECT_EQ(log.count("parameter error: 'vault.key': parameter not found"), 1);
    // Unsigned bounds give an unsigned default.
    EXPECT_EQ(evs.parameters().getValue("limit"), "18446744073709551615");
}

TEST_F(ExportedSubsystem, StaticValuesAreCheckedAndWildcardPathsReachTheGenerator) {
    std::string errors;
    auto names = listed({{"mode", "9"}, {"nosuch", "1"}, {"cpu.core2.enable", "0"}}, &errors);
    EXPECT_THAT(names, testing::Contains("cpu.core2.enable=1"));
    EXPECT_EQ(errors,
              "static parameter: mode: value is out of range'9'\n"
              "static parameter not found: nosuch\n");
    // Listing works on copies.
    EXPECT_EQ(evs.parameters().getValue("mode"), "1");
    EXPECT_TRUE(evs.dependentValues().empty());
}

TEST_F(ExportedSubsystem, HostValuesAreValidatedAndWildcardValuesAppliedAtInstantiation) {
    EXPECT_TRUE(evs.setParameter("mode", "0x2", true));
    EXPECT_FALSE(evs.setParameter("mode", "4", true));
    EXPECT_EQ(log.count("parameter error: 'mode': value is out of range: '4'"), 1);
    EXPECT_TRUE(evs.setParameter("cpu.core3.enable", "false", true));
    EXPECT_FALSE(evs.setParameter("cpu.core3.enable", "false", false));
    EXPECT_EQ(evs.dependentValues().getValue("cpu.core3.enable"), "false");
    evs.instantiate();
    ASSERT_NE(evs.topComponent(), nullptr);
    EXPECT_EQ(evs.parameters().getValue("cpu.core3.enable"), "false");
    EXPECT_EQ(evs.parameters().getValue("cpu.core0.enable"), "1");
    EXPECT_THAT(eventLog(), testing::Contains("instantiate top mode=0x2"));
}

TEST_F(ExportedSubsystem, AGeneratorErrorStopsInstantiation) {
    EXPECT_TRUE(evs.setParameter("cpu.core9.enable", "1", true));
    evs.instantiate();
    EXPECT_EQ(evs.topComponent(), nullptr);
    EXPECT_EQ(log.count("parameter error: core 9 does not exist\n"), 1);
    // Later phases find nothing to call.
    evs.configure();
    evs.reset();
    EXPECT_TRUE(evs.isResetDone());
}

TEST_F(ExportedSubsystem, RunTimeParametersReachTheComponentOnlyAfterTheFirstReset) {
    EXPECT_TRUE(evs.isRunTimeParameter("cpu.freq"));
    EXPECT_TRUE(evs.setParameter("cpu.freq", "60", false));
    EXPECT_EQ(evs.parameters().getValue("cpu.freq"), "60");
    evs.instantiate();
    evs.populateDoviMap();
    evs.reset();
    EXPECT_TRUE(evs.setParameter("cpu.freq", "70", false));
    EXPECT_THAT(eventLog(), testing::Contains("set 1 id 10 = 70"));
    EXPECT_EQ(evs.parameters().getValue("cpu.freq"), "60");
    EXPECT_FALSE(evs.setRunTimeParam("cpu.freq", "13"));
    EXPECT_EQ(log.count("parameter error: 'top.cpu.freq': unlucky: '13'"), 1);
    EXPECT_FALSE(evs.setRunTimeParam("cpu.freq", "101"));
    EXPECT_EQ(log.count("parameter error: 'top.cpu.freq': value is out of range: '101'"), 1);
}

TEST_F(ExportedSubsystem, TheTopIsNamedLikeTheSubsystemAndConfiguredWithItsParameters) {
    evs.instantiate();
    evs.configure();
    evs.populateDoviMap();
    EXPECT_EQ(evs.topComponent()->getName(), "top");
    EXPECT_THAT(evs.doviMap(), testing::Contains(testing::Key("top.cpu")));
    EXPECT_THAT(eventLog(), testing::Contains("configure mode=1"));
    EXPECT_NE(evs.findParameterOwner("cpu.freq"), nullptr);
    EXPECT_EQ(evs.findParameterOwner("mode"), nullptr);
}

TEST_F(ExportedSubsystem, ResetAndTerminateMarkTheSubsystemEvenWithoutBehaviours) {
    evs.reset();
    EXPECT_TRUE(evs.isResetDone());
    evs.terminate();
    EXPECT_TRUE(evs.isTerminated());
}

TEST_F(ExportedSubsystem, ComponentMessagesLoseOneTrailingLineEnd) {
    evs.instantiate();
    auto* top = static_cast<Top*>(evs.topComponent());
    top->say("hello\n\n", 0);
    top->say("", 1);
    EXPECT_EQ(log.count("Tovo4_RD_Halvard: hello\n"), 1);
    EXPECT_EQ(std::string(top->controlPort().callSimEngine.isBound() ? "bound" : "unbound"), "bound");
    EXPECT_EQ(top->controlPort().callSimEngine("anything"), "");
}

struct MessageCase {
    int32_t level;
    const char* printed;
    bool shown = true;  // debug messages outside single-subsystem mode stay below the verbosity
};

class ThrowingMessages : public testing::TestWithParam<MessageCase> {};

// Reports that throw, as SystemC's default actions make some of them do: the component's
// message is printed with its level's prefix instead, and a fatal one quits.
TEST_P(ThrowingMessages, ArePrintedWithTheirLevelPrefix) {
    startEngine();
    for (sc_core::sc_severity severity : {sc_core::SC_INFO, sc_core::SC_WARNING, sc_core::SC_ERROR, sc_core::SC_FATAL})
        sc_core::sc_report_handler::set_actions(severity, sc_core::SC_THROW);
    viz::ExportedVirtualSubsystem evs("top", new TopFactory);
    evs.instantiate();
    auto* top = static_cast<Top*>(evs.topComponent());
    testing::internal::CaptureStdout();
    top->say("lost?\n", GetParam().level);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              GetParam().shown ? std::string(GetParam().printed) + "lost?\n" : std::string());
    const bool quit = std::find(eventLog().begin(), eventLog().end(), "controller shutdown") != eventLog().end();
    EXPECT_EQ(quit, GetParam().level == -2);
}

INSTANTIATE_TEST_SUITE_P(Levels, ThrowingMessages,
                         testing::Values(MessageCase{-2, "FATAL ERROR: "}, MessageCase{-1, "ERROR: "},
                                         MessageCase{0, "WARNING: "}, MessageCase{1, "INFO: "},
                                         MessageCase{2, "", false}, MessageCase{7, ""}),
                         [](const auto& info) { return "level" + std::to_string(info.param.level + 2); });

} // namespace
