// The remote-connection plug-in over a fake simulation: publishing, its error lines, parameters,
// binding and release.
#include "debug/server/DoviIPCRemoteConnection.h"
#include "debug/server/tests/FakeSimulation.h"
#include "debug/server/tests/LoopbackClient.h"
#include "framework/component/ComponentFactory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace testing_dovi;
TEST(PluginFactory, PublishesItsInterfacesAndFourParameters) {
    vuruvi::CAInterface* entry = rc::GetCAInterface();
    vuruvi::if_rev_t revision = 9;
    EXPECT_EQ(entry->ObtainInterface("PluginFactory0", 1, &revision), entry);
    EXPECT_EQ(revision, 1u);
    EXPECT_EQ(entry->ObtainInterface("vuruvi.CAInterface", 0, &revision), entry);
    EXPECT_EQ(revision, 0u);
    EXPECT_EQ(entry->ObtainInterface("PluginFactory0", 2, nullptr), nullptr);
    EXPECT_EQ(entry->ObtainInterface("PluginInstance0", 0, nullptr), nullptr);
    auto* factory = static_cast<Zub::v1::PluginFactory*>(entry);
    EXPECT_STREQ(factory->GetType(), "REMOTE_CONNECTION");
    ASSERT_EQ(factory->GetNumberOfParameters(), 4u);
    EXPECT_EQ(factory->GetParameterInfos(nullptr), vuruvi::DOVI_STATUS_IllegalArgument);
    vuruvi::DoviParameterInfo_t infos[4];
    ASSERT_EQ(factory->GetParameterInfos(infos), vuruvi::DOVI_STATUS_OK);
    std::vector<std::string> names;
    for (const auto& info : infos)
        names.push_back(info.name);
    EXPECT_THAT(names, testing::ElementsAre("enable_remote_dovi", "listen_address", "port", "range"));
    EXPECT_EQ(infos[2].defaultValue, 31627);
    EXPECT_STREQ(infos[1].defaultString, "127.0.0.1");
}

TEST(PluginFactory, AppliesParametersByIdAndKeepsDefaultsOtherwise) {
    rc::Plugin* plain = instantiate("DoviServer");
    EXPECT_STREQ(plain->GetName(), "REMOTE_CONNECTION.DoviServer");
    EXPECT_FALSE(plain->remoteEnabled());
    EXPECT_EQ(plain->listenAddress(), "127.0.0.1");
    EXPECT_EQ(plain->port(), 31627);
    EXPECT_EQ(plain->range(), 0);
    EXPECT_EQ(plain->boundPort(), -1);
    vuruvi::if_rev_t revision = 0;
    EXPECT_EQ(plain->ObtainInterface("PluginInstance0", 1, &revision), plain);
    EXPECT_EQ(revision, 1u);
    EXPECT_EQ(plain->ObtainInterface("PluginInstance0", 2, nullptr), nullptr);
    plain->Release();
    rc::Plugin* set = instantiate("x", {intValue(0, 1), vuruvi::DoviParameterValue_t(1, vuruvi::DOVI_PARAM_STRING, 0, "0.0.0.0"),
                                        intValue(2, 0x100000000LL + 9000), intValue(3, 5), intValue(9, 1)});
    EXPECT_TRUE(set->remoteEnabled());
    EXPECT_EQ(set->listenAddress(), "0.0.0.0");
    EXPECT_EQ(set->port(), 9000);
    EXPECT_EQ(set->range(), 5);
    set->Release();
}

class PluginRegistration : public testing::Test {
protected:
    void SetUp() override {
        unsetenv("ZT_ENABLE_DOVI_LOG");
        unsetenv("SERVER_DOVI_PRINT_PORT");
    }
    // Registers and answers the result and what went to standard error.
    std::pair<vuruvi::DoviReturn_t, std::string> registerWith(rc::Plugin* plugin) {
        testing::internal::CaptureStderr();
        const vuruvi::DoviReturn_t result = plugin->RegisterSimulation(&simulation);
        return {result, testing::internal::GetCapturedStderr()};
    }
    FakeSimulation& targets() { return simulation.components.component.simulation; }

    FakePluginRegistry simulation;
};

struct TargetCountCase {
    size_t count;
    bool illegalPastTheEnd;
    int infoCalls;
};

void PrintTo(const TargetCountCase& c, std::ostream* os) {
    *os << c.count << " targets" << (c.illegalPastTheEnd ? ", refused past the end" : "");
}

class PluginTargetCounts : public PluginRegistration, public testing::WithParamInterface<TargetCountCase> {};

TEST_P(PluginTargetCounts, PublishEveryTargetOnALoopbackPort) {
    targets().resize(GetParam().count);
    targets().illegalPastTheEnd = GetParam().illegalPastTheEnd;
    rc::Plugin* plugin = instantiate("DoviServer", ephemeralPort());
    EXPECT_EQ(registerWith(plugin), std::make_pair(vuruvi::DOVI_STATUS_OK, std::string()));
    EXPECT_EQ(targets().infoCalls, GetParam().infoCalls);
    EXPECT_GT(plugin->boundPort(), 0);
    LoopbackClient client;
    ASSERT_TRUE(client.connect(plugin->boundPort()));
    ASSERT_EQ(client.read().value_or(Bytes{}).size(), 8u);
    ASSERT_TRUE(client.send(words({0, 1})));
    const Bytes reply = client.read().value_or(Bytes{});
    ASSERT_GE(reply.size(), 12u);
    // The plug-in's own callback (nothing enabled) and the target's server (everything enabled).
    for (const auto& target : targets().targets) {
        ASSERT_EQ(target->added.size(), 2u);
        EXPECT_EQ(target->enableSum, 16);
    }
    plugin->Release();
    EXPECT_TRUE(client.closedWithin(2000));
    // Everything registered on a target is taken off it again.
    for (const auto& target : targets().targets)
        EXPECT_THAT(target->removed, testing::UnorderedElementsAreArray(target->added));
}

INSTANTIATE_TEST_SUITE_P(Cases, PluginTargetCounts,
                         testing::Values(TargetCountCase{0, false, 1}, TargetCountCase{1, false, 1},
                                         TargetCountCase{100, false, 2}, TargetCountCase{100, true, 2}));

struct FailureCase {
    const char* name;
    std::function<void(FakePluginRegistry&)> arrange;
    const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class PluginFailures : public PluginRegistration, public testing::WithParamInterface<FailureCase> {};

TEST_P(PluginFailures, PrintOneErrorLineAndReturnOne) {
    simulation.components.component.simulation.resize(3);
    GetParam().arrange(simulation);
    rc::Plugin* plugin = instantiate("DoviServer", ephemeralPort());
    EXPECT_EQ(registerWith(plugin), std::make_pair(vuruvi::DOVI_STATUS_GeneralError,
                                                   std::string("Error: REMOTE_CONNECTION.DoviServer: ") +
                                                       GetParam().message + "\n"));
    EXPECT_EQ(plugin->boundPort(), -1);
    plugin->Release();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PluginFailures,
    testing::Values(
        FailureCase{"NoComponentRegistry", [](FakePluginRegistry& r) { r.withComponents = false; },
                    "cannot get ComponentRegistry interface"},
        FailureCase{"NoDoviSimulationComponent", [](FakePluginRegistry& r) { r.components.lookupsLeft = 0; },
                    "cannot get doviSimulation component"},
        FailureCase{"NoSimulationInterface",
                    [](FakePluginRegistry& r) { r.components.component.withSimulation = false; },
                    "cannot get DoviSimulation interface"},
        FailureCase{"TargetInfosFail", [](FakePluginRegistry& r) { r.components.component.simulation.failInfos = true; },
                    "error: cannot GetTargetInfos"},
        FailureCase{"UnknownTarget", [](FakePluginRegistry& r) { r.components.component.simulation.unknownId = 1; },
                    "error: failed to get Dovi interface for target 1"},
        FailureCase{"CallbackRefused",
                    [](FakePluginRegistry& r) {
                        r.components.component.simulation.targets[2]->addStatus = vuruvi::DOVI_STATUS_GeneralError;
                    },
                    "error: failed to set Dovi callback for target 2"},
        FailureCase{"NoBrokerComponent", [](FakePluginRegistry& r) { r.components.lookupsLeft = 1; },
                    "cannot get doviBroker component"},
        FailureCase{"NoBrokerInterface", [](FakePluginRegistry& r) { r.components.component.withBroker = false; },
                    "cannot get DoviBroker interface"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(PluginRegistration, ATargetWithoutCallbacksIsStillPublished) {
    targets().resize(2);
    targets().targets[0]->addStatus = vuruvi::DOVI_STATUS_CmdNotSupported;
    rc::Plugin* plugin = instantiate("DoviServer", ephemeralPort());
    ASSERT_EQ(registerWith(plugin).first, vuruvi::DOVI_STATUS_OK);
    LoopbackClient client;
    ASSERT_TRUE(client.connect(plugin->boundPort()));
    ASSERT_TRUE(client.read());
    ASSERT_TRUE(client.send(words({7}) + text("target1000")));
    EXPECT_EQ(client.read(), words({7, 0}));
    plugin->Release();
    EXPECT_TRUE(targets().targets[0]->removed.empty());  // never registered, never removed
}

TEST_F(PluginRegistration, WithRemoteEnabledOnlyTheConfiguredPortIsTried) {
    std::unique_ptr<TCPIPConnection> taken(TCPIPConnection::createListener("127.0.0.1", 0, 0));
    ASSERT_NE(taken, nullptr);
    const int port = taken->port();
    rc::Plugin* plugin = instantiate("DoviServer", {intValue(0, 1), intValue(2, port)});
    const auto [result, errors] = registerWith(plugin);
    EXPECT_EQ(result, vuruvi::DOVI_STATUS_GeneralError);
    EXPECT_THAT(errors, testing::EndsWith("Error: REMOTE_CONNECTION.DoviServer: failed to bind to specified port (" +
                                          std::to_string(port) + ")\n"));
    plugin->Release();
    taken.reset();
    rc::Plugin* next = instantiate("DoviServer", {intValue(0, 1), intValue(2, port), intValue(3, 3)});
    ASSERT_EQ(registerWith(next).first, vuruvi::DOVI_STATUS_OK);
    EXPECT_GE(next->boundPort(), port);
    EXPECT_LE(next->boundPort(), port + 3);
    next->Release();
}

TEST_F(PluginRegistration, ASecondInstanceServesNothingAndLeavesTheFirstAlone) {
    targets().resize(1);
    rc::Plugin* first = instantiate("DoviServer", ephemeralPort());
    rc::Plugin* second = instantiate("Other", ephemeralPort());
    ASSERT_EQ(registerWith(first).first, vuruvi::DOVI_STATUS_OK);
    const auto [result, errors] = registerWith(second);
    EXPECT_EQ(result, vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(errors, "Error: REMOTE_CONNECTION.Other: the Dovi server of this process is already started by "
                      "REMOTE_CONNECTION.DoviServer; this instance serves nothing\n");
    EXPECT_EQ(second->boundPort(), -1);
    LoopbackClient client;
    ASSERT_TRUE(client.connect(first->boundPort()));
    ASSERT_TRUE(client.read());
    second->Release();
    ASSERT_TRUE(client.send(words({0, 3})));
    EXPECT_EQ(client.read(), words({0, 3, 0}));
    first->Release();
    EXPECT_TRUE(client.closedWithin(2000));
}

TEST_F(PluginRegistration, TheCallLoggerStandsForEveryTargetWhenAsked) {
    targets().resize(2);
    std::vector<std::string> logs;
    FakeTarget logger;
    rc::setCallLoggerFactory([&](vuruvi::Dovi*, const std::string& name) -> vuruvi::Dovi* {
        logs.push_back(name);
        return &logger;
    });
    setenv("ZT_ENABLE_DOVI_LOG", "", 1);
    rc::Plugin* plugin = instantiate("DoviServer", ephemeralPort());
    ASSERT_EQ(registerWith(plugin).first, vuruvi::DOVI_STATUS_OK);
    EXPECT_THAT(logs, testing::ElementsAre("Dovilog-target1000", "Dovilog-target1001"));
    // Each target's plug-in callback and its server register through the logger.
    EXPECT_EQ(logger.added.size(), 4u);
    EXPECT_TRUE(targets().targets[0]->added.empty());
    plugin->Release();
    rc::setCallLoggerFactory(nullptr);
}

TEST(PluginHooks, ConsoleInputAndTargetDescriptions) {
    rc::DoviWrapperHostInterface wrapper(nullptr);
    uint32_t count = 99;
    char buffer[8] = "x";
    wrapper.readConsoleInput(1, sizeof buffer, &count, buffer);
    EXPECT_EQ(count, 0u);
    rc::HostInterface host;
    host.targets["known"] = std::make_unique<vuruvi::DoviTargetInfo_t>(describe("known", "Known"));
    auto info = std::make_unique<vuruvi::DoviTargetInfo_t>();
    host.getTargetInfo({"Known", "known", "6666"}, info.get());
    EXPECT_STREQ(info->description, "the Known");
    info = std::make_unique<vuruvi::DoviTargetInfo_t>();
    std::strcpy(info->version, "kept");
    host.getTargetInfo({std::string(2000, 't'), "unknown", "6666"}, info.get());
    EXPECT_EQ(std::string(info->targetName), std::string(1023, 't'));
    EXPECT_STREQ(info->instanceName, "unknown");
    EXPECT_STREQ(info->version, "kept");
    rc::DoviCallback callback;
    EXPECT_EQ(callback.ObtainInterface("vuruvi.DoviCallbackObj2", 0, nullptr), &callback);
    EXPECT_EQ(callback.ObtainInterface("vuruvi.DoviCallbackObj2", 1, nullptr), nullptr);
}

} // namespace
