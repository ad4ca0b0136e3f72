#include "framework/trace/plugins/TracePluginInstancesManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Records the calls it gets; answers the statuses it is given.
struct Instance : Zub::v1::PluginInstance {
    std::string name;
    uint32_t phasesStatus = 0;
    uint32_t registerStatus = 0;
    std::vector<std::string> calls;
    ParameterInterface0* parameters = nullptr;
    explicit Instance(const char* n) : name(n) {}
    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t, vuruvi::if_rev_t*) override {
        if (std::strcmp(ifName, "ParameterInterface0") == 0) return parameters;
        return std::strcmp(ifName, IFNAME()) == 0 ? this : nullptr;
    }
    vuruvi::DoviReturn_t RegisterSimulation(vuruvi::CAInterface* registry) override {
        calls.push_back(std::string("sim") + (registry ? "" : "-null"));
        return vuruvi::DoviReturn_t(registerStatus);
    }
    vuruvi::DoviReturn_t RegisterSimulationPhase(vuruvi::CAInterface*, uint32_t phase) override {
        calls.push_back("phase" + std::to_string(phase));
        return vuruvi::DoviReturn_t(registerStatus);
    }
    vuruvi::DoviReturn_t SetSimulationPhases(const std::set<uint32_t>& phases) override {
        calls.push_back("phases" + std::to_string(phases.size()));
        return vuruvi::DoviReturn_t(phasesStatus);
    }
    void Release() override { calls.push_back("release"); }
    const char* GetName() const override { return name.c_str(); }
};

TEST(InstancesManagerTest, RegistersEachInstanceInItsPhases) {
    unsetenv("QZ_TRACE_PLUGINS_VERBOSE");
    unsetenv("QZ_PLUGINS_VERBOSE");
    Instance a("a"), b("b");
    TracePluginInstancesManager manager({&a, &b});
    testing::internal::CaptureStderr();
    EXPECT_TRUE(manager.RegisterInstances(nullptr, 0));
    EXPECT_TRUE(manager.RegisterInstances(nullptr, 1));
    EXPECT_TRUE(manager.registerInstancesAtEndOfElaboration(nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(a.calls, (std::vector<std::string>{"phases3", "phase0", "sim"}));
    manager.releaseInstances();
    manager.releaseInstances();
    EXPECT_EQ(b.calls.back(), "release");
    EXPECT_EQ(b.calls.size(), 4u);  // released once
}

TEST(InstancesManagerTest, FailuresAreNamedAndTheOthersStillRegister) {
    struct Case {
        uint32_t phasesStatus, registerStatus;
        const char* expected;
        std::vector<std::string> calls;
    } cases[] = {
        {3, 0, "DOVI_STATUS_IllegalArgument", {"phases3"}},
        {0, 12, "DOVI_STATUS_(unknown)", {"phases3", "phase0"}},
        {0, 11, "DOVI_STATUS_PermissionDenied", {"phases3", "phase0"}},
    };
    for (const Case& c : cases) {
        Instance bad("bad"), good("good");
        bad.phasesStatus = c.phasesStatus;
        bad.registerStatus = c.registerStatus;
        TracePluginInstancesManager manager({&bad, &good});
        testing::internal::CaptureStderr();
        EXPECT_FALSE(manager.RegisterInstances(nullptr, 0));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("RegisterSimulation() call of plugin instance \"bad\" returned error ") + c.expected +
                      ".\nError in plugin detected, aborting.\n");
        EXPECT_EQ(bad.calls, c.calls);
        EXPECT_EQ(good.calls, (std::vector<std::string>{"phases3", "phase0"}));
    }
}

TEST(InstancesManagerTest, MissingInterfacesAreReportedWithoutFailing) {
    vuruvi::CAInterfaceRegistry global("global");
    TracePluginInstancesManager manager({});
    testing::internal::CaptureStderr();
    EXPECT_TRUE(manager.registerInstancesAtEndOfElaboration(&global));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "TracePluginInstancesManager::AddInterface(): interface 'zt.ComponentRegistry' not found (in component "
              "(global interface registry))\n"
              "TracePluginInstancesManager::AddInterface(): component registry not found in global interface "
              "registry\n");
}

struct Parameters : ParameterInterface0 {
    uint32_t count = 0;
    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return this; }
    vuruvi::DoviReturn_t GetParameters(uint32_t start, uint32_t desired, uint32_t* actual,
                                       vuruvi::DoviParameterInfo_t*) override {
        *actual = start < count ? std::min(desired, count - start) : 0;
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t GetParameterInfo(const char*, vuruvi::DoviParameterInfo_t*) override {
        return vuruvi::DOVI_STATUS_IllegalArgument;
    }
    vuruvi::DoviReturn_t GetParameterValues(uint32_t count, uint32_t* read, vuruvi::DoviParameterValue_t* v) override {
        *read = count;
        v[0] = {7, vuruvi::DOVI_PARAM_INT, 99, ""};
        return vuruvi::DOVI_STATUS_BufferSize;
    }
    vuruvi::DoviReturn_t SetParameters(uint32_t, const vuruvi::DoviParameterValue_t*,
                                       vuruvi::DoviFactoryErrorMessage_t*) override {
        return vuruvi::DOVI_STATUS_OK;
    }
};

TEST(InstancesManagerTest, ParameterInterfacesBecomeDebugViews) {
    Instance plain("plain"), tunable("tunable");
    TracePluginInstancesManager manager({&plain, &tunable});
    EXPECT_TRUE(manager.getDoviInterfaces().empty());  // searched again on the next call
    Parameters parameters;
    tunable.parameters = &parameters;
    const auto& views = manager.getDoviInterfaces();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].first, "tunable");
    ParameterIFtoDovi2Adapter* view = views[0].second;
    vuruvi::DoviParameterValue_t value;
    uint32_t read = 0;
    EXPECT_EQ(view->DoviGetParameterValues(1, &read, &value), vuruvi::DOVI_STATUS_BufferSize);
    EXPECT_EQ(read, 1u);
    EXPECT_EQ(value.intValue, 99);
    EXPECT_EQ(view->DoviGetParameterInfo("x", nullptr), vuruvi::DOVI_STATUS_IllegalArgument);
    EXPECT_EQ(view->DoviExecContinue(), vuruvi::DOVI_STATUS_CmdNotSupported);
    uint32_t count = 0;
    vuruvi::DoviRegGroup_t group;
    EXPECT_EQ(view->DoviRegGetGroups(0, 1, &count, &group), vuruvi::DOVI_STATUS_CmdNotSupported);
    EXPECT_EQ(view->ObtainInterface("vuruvi.Dovi2", 0, nullptr), static_cast<vuruvi::Dovi*>(view));
    testing::internal::CaptureStderr();
    EXPECT_EQ(view->ObtainInterface("vuruvi.Dovi2", 1, nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: Newer revision '1' of interface 'vuruvi.Dovi2' requested than available (0).\n"
              "       You need a newer release of the model to work with this plugin.\n");
    // The target information names the instance and counts its parameters.
    vuruvi::DoviTargetInfo_t info;
    for (uint32_t count : {0u, 3u}) {
        parameters.count = count;
        EXPECT_EQ(view->DoviGetTargetInfo(&info), vuruvi::DOVI_STATUS_OK);
        EXPECT_STREQ(info.instanceName, "tunable");
        EXPECT_STREQ(info.targetName, "tunable");
        EXPECT_STREQ(info.componentType, "Plugin");
        EXPECT_EQ(info.numberOfParameters, count);
    }
    EXPECT_EQ(view->DoviGetTargetInfo(nullptr), vuruvi::DOVI_STATUS_IllegalArgument);
    delete view;  // the engine owns the views it was handed
}

}  // namespace
