// The simulation's parameters by full name: plug-in targets' own parameters and the subsystem
// that owns a path.
#include "framework/viz/ExportedVirtualSubsystem.h"
#include "framework/viz/tests/EngineTestSupport.h"
#include "framework/viz/tests/SchedulerFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

int sc_main(int, char**) { return 0; }

namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::Not;

// A plug-in's parameter view: "threshold" (integer 0..100, run time), "mode" (integer, init
// time) and "label" (string, run time). It refuses a threshold of 13 with its own message.
class PluginTarget : public vuruvi::DoviAllUnsupported {
public:
    explicit PluginTarget(const char* name) : name_(name) {}
    vuruvi::CAInterface* ObtainInterface(const char* name, vuruvi::if_rev_t, vuruvi::if_rev_t*) override {
        return std::strcmp(name, vuruvi::Dovi::IFNAME()) == 0 ? this : nullptr;
    }
    vuruvi::DoviReturn_t DoviGetTargetInfo(vuruvi::DoviTargetInfo_t* info) override {
        if (!answersTargetInfo)
            return vuruvi::DOVI_STATUS_CmdNotSupported;
        *info = vuruvi::DoviTargetInfo_t(0, name_, name_, "", "", "Plugin", 3 + extraAnnounced, false, 0, "", 0, "",
                                         false);
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviGetParameters(uint32_t start, uint32_t desired, uint32_t* actual,
                                           vuruvi::DoviParameterInfo_t* infos) override {
        const vuruvi::DoviParameterInfo_t all[] = {
            {0, "threshold", vuruvi::DOVI_PARAM_INT, "", 1, 0, 100, 10, ""},
            {1, "mode", vuruvi::DOVI_PARAM_INT, "", 0, -8, 8, -2, ""},
            {2, "label", vuruvi::DOVI_PARAM_STRING, "", 1, 0, 0, 0, "plain"},
        };
        *actual = start < 3 && desired ? 1 : 0;
        if (*actual)
            infos[0] = all[start];
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviGetParameterInfo(const char* name, vuruvi::DoviParameterInfo_t* info) override {
        for (uint32_t i = 0; i < 3; ++i) {
            uint32_t one = 0;
            DoviGetParameters(i, 1, &one, info);
            if (std::strcmp(info->name, name) == 0)
                return vuruvi::DOVI_STATUS_OK;
        }
        return vuruvi::DOVI_STATUS_IllegalArgument;
    }
    vuruvi::DoviReturn_t DoviSetParameters(uint32_t count, vuruvi::DoviParameterValue_t* values,
                                           vuruvi::DoviFactoryErrorMessage_t* error) override {
        for (uint32_t i = 0; i < count; ++i) {
            if (values[i].parameterID == 0 && values[i].intValue == 13) {
                vuruvi::setDoviText(error->message, "unlucky");
                return vuruvi::DOVI_STATUS_IllegalArgument;
            }
            set.push_back(std::to_string(values[i].parameterID) + "=" +
                          (values[i].dataType == vuruvi::DOVI_PARAM_STRING ? std::string(values[i].stringValue)
                                                                           : std::to_string(values[i].intValue)));
        }
        return vuruvi::DOVI_STATUS_OK;
    }
    std::vector<std::string> set;
    bool answersTargetInfo = true;
    uint32_t extraAnnounced = 0;

private:
    const char* name_;
};

// Made before the engine, so that they outlive it: it reads the record while it ends.
vuruvi::DoviTargetInfo_t& pluginRecord() {
    static vuruvi::DoviTargetInfo_t record(0, "TUNE.t", "TUNE.t", "", "", "Plugin", 0, false, 0, "", 0, "", false);
    return record;
}
PluginTarget& pluginTarget() {
    static PluginTarget target("TUNE.t");
    return target;
}

std::map<std::string, vuruvi::DoviParameterInfo_t> byName(const std::vector<vuruvi::DoviParameterInfo_t>& infos) {
    std::map<std::string, vuruvi::DoviParameterInfo_t> out;
    for (const vuruvi::DoviParameterInfo_t& info : infos)
        out[info.name] = info;
    return out;
}

class PluginTargetParameters : public testing::Test {
protected:
    void SetUp() override {
        engine = engine_test::startEngine();
        // Plug-in records belong to the plug-in side: the engine never frees them.
        engine->registerTarget(std::unique_ptr<vuruvi::DoviTargetInfo_t>(&record), &target, true);
    }
    viz::SimulationEngine* engine = nullptr;
    vuruvi::DoviTargetInfo_t& record = pluginRecord();
    PluginTarget& target = pluginTarget();
};

TEST_F(PluginTargetParameters, AreListedUnderTheInstanceNameWithTheirDefinitions) {
    const auto infos = byName(engine->getParameterInfos());
    ASSERT_EQ(infos.count("TUNE.t.threshold"), 1u);
    EXPECT_EQ(infos.at("TUNE.t.threshold").isRunTime, 1u);
    EXPECT_EQ(infos.at("TUNE.t.mode").defaultValue, -2);
    EXPECT_STREQ(infos.at("TUNE.t.label").defaultString, "plain");
    EXPECT_EQ(infos.size(), 3u);
    EXPECT_EQ(byName(engine->getParameterInfos()).size(), 3u) << "listed once however often asked";
}

TEST_F(PluginTargetParameters, AreSetThroughTheTargetAndOnlyRunTimeOnesAfterTheInitialReset) {
    viz_test::ReportLog log;
    EXPECT_TRUE(engine->setParameter("TUNE.t.threshold", "0x20"));
    EXPECT_TRUE(engine->setParameter("TUNE.t.mode", "-3"));
    EXPECT_TRUE(engine->setParameter("TUNE.t.label", "bold"));
    EXPECT_THAT(target.set, ElementsAre("0=32", "1=-3", "2=bold"));

    engine->reset(static_cast<viz::ExportedVirtualSubsystem*>(nullptr));  // the initial reset
    target.set.clear();
    struct Case {
        const char* name;
        const char* value;
        const char* warning;  // null: set
    };
    const Case cases[] = {
        {"TUNE.t.threshold", "7", nullptr},
        {"TUNE.t.mode", "1", "parameter error: 'TUNE.t.mode': cannot set init-time parameter"},
        {"TUNE.t.threshold", "lots", "parameter error: 'TUNE.t.threshold': invalid integer value: 'lots'"},
        {"TUNE.t.threshold", "101", "parameter error: 'TUNE.t.threshold': value is out of range: '101'"},
        {"TUNE.t.threshold", "13", "parameter error: 'TUNE.t.threshold': unlucky: '13'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine->setParameter(c.name, c.value), c.warning == nullptr) << c.name << "=" << c.value;
        if (c.warning) {
            EXPECT_EQ(log.count(c.warning), 1) << c.warning;
        }
    }
    EXPECT_THAT(target.set, ElementsAre("0=7")) << "refused values never reach the plug-in";
}

TEST_F(PluginTargetParameters, ATargetThatCannotDescribeItselfIsReportedAndSkipped) {
    viz_test::ReportLog log;
    target.answersTargetInfo = false;
    EXPECT_THAT(engine->getParameterInfos(), testing::IsEmpty());
    EXPECT_EQ(log.count("parameter error: 'TUNE.t': cannot retrieve target information"), 1);

    // A parameter announced but not given is reported; the others are still taken.
    target.answersTargetInfo = true;
    target.extraAnnounced = 1;
    EXPECT_EQ(engine->getParameterInfos().size(), 3u);
    EXPECT_EQ(log.count("parameter error: 'TUNE.t': cannot retrieve parameter information"), 1);
    // A name no target and no subsystem owns.
    EXPECT_FALSE(engine->setParameter("TUNE.u.threshold", "1"));
    EXPECT_EQ(log.count("parameter error: 'TUNE.u.threshold': parameter not found"), 1);
}

TEST_F(PluginTargetParameters, FindPluginTargetSplitsAtTheLastDot) {
    struct Case {
        const char* path;
        bool found;
        const char* rest;
    };
    const Case cases[] = {
        {"TUNE.t.threshold", true, "threshold"},
        {"TUNE.t.", true, ""},
        {"TUNE.t", false, "TUNE.t"},  // the instance is "TUNE", which is no target
        {"threshold", false, "threshold"},
        {"TUNE.tt.threshold", false, "TUNE.tt.threshold"},
    };
    for (const Case& c : cases) {
        std::string path = c.path;
        vuruvi::Dovi* found = engine->findPluginTarget(path);
        EXPECT_EQ(found, c.found ? &target : nullptr) << c.path;
        EXPECT_EQ(path, c.rest) << c.path;
    }
}

TEST(SubsystemByPath, IsTheFirstWhoseNameEndsAtADotOrAtTheEnd) {
    viz::SimulationEngine* engine = engine_test::startEngine();
    viz::ExportedVirtualSubsystem ab("ab", zt::descriptorFactory<engine_test::kTop>());
    viz::ExportedVirtualSubsystem abc("abc", zt::descriptorFactory<engine_test::kTop>());
    struct Case {
        const char* path;
        const char* subsystem;  // null: none
        const char* rest;
    };
    const Case cases[] = {
        {"ab", "ab", ""},           {"ab.a.x", "ab", "a.x"},  {"abc.b", "abc", "b"},
        {"abx.b", nullptr, "abx.b"}, {"a.b", nullptr, "a.b"},  {"", nullptr, ""},
    };
    for (const Case& c : cases) {
        std::string path = c.path;
        auto found = engine->findSubsystemByPath(path);
        if (c.subsystem) {
            ASSERT_NE(found, engine->subsystems().end()) << c.path;
            EXPECT_EQ((*found)->getName(), c.subsystem) << c.path;
        } else {
            EXPECT_EQ(found, engine->subsystems().end()) << c.path;
        }
        EXPECT_EQ(path, c.rest) << c.path;
    }
}

TEST(SubsystemByPath, InSingleModeIsTheOnlyOneUnlessThePathStartsWithItsName) {
    viz::SimulationEngine* engine = engine_test::startEngine();
    engine->setSingleEvs(true);
    viz::ExportedVirtualSubsystem sys("sys", zt::descriptorFactory<engine_test::kTop>());
    struct Case {
        const char* path;
        bool found;
        const char* rest;
    };
    const Case cases[] = {
        {"a.diagnostics", true, "a.diagnostics"},
        {"sys.a.x", true, "a.x"},
        {"sys", true, ""},
        {"sysx.a", false, "sysx.a"},  // starts with the name, so looked up by name, and not found
    };
    for (const Case& c : cases) {
        std::string path = c.path;
        auto found = engine->findSubsystemByPath(path);
        EXPECT_EQ(found != engine->subsystems().end(), c.found) << c.path;
        EXPECT_EQ(path, c.rest) << c.path;
    }
    // Setting goes the same way: the top component's own parameter by its path alone.
    EXPECT_TRUE(engine->setParameter("diagnostics", "3"));
}

} // namespace
