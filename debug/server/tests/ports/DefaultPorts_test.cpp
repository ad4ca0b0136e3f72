// The plug-in's default port range, 7000 to 7063 on loopback. These tests share the range with
// the end-to-end tests and run one at a time (see the folder's CMakeLists.txt).
#include "debug/server/tests/FakeSimulation.h"
#include "debug/server/tests/LoopbackClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace testing_dovi;

TEST(DefaultPorts, WithoutParametersTheServerListensOnLoopbackFrom7000) {
    FakePluginRegistry simulation;
    simulation.components.component.simulation.resize(1);
    rc::Plugin* plugin = instantiate("DoviServer");
    ASSERT_EQ(plugin->RegisterSimulation(&simulation), vuruvi::DOVI_STATUS_OK);
    EXPECT_GE(plugin->boundPort(), 7000);
    EXPECT_LE(plugin->boundPort(), 7063);
    LoopbackClient client;
    ASSERT_TRUE(client.connect(plugin->boundPort(), "127.0.0.1"));
    EXPECT_EQ(client.read(), words({123456, 1}));
    plugin->Release();
}

TEST(DefaultPorts, WithEveryPortOfTheRangeTakenRegistrationFails) {
    std::vector<std::unique_ptr<TCPIPConnection>> taken;
    testing::internal::CaptureStderr();
    for (int port = 7000; port <= 7063; ++port)
        taken.emplace_back(TCPIPConnection::createListener("localhost", port, port));
    testing::internal::GetCapturedStderr();
    FakePluginRegistry simulation;
    rc::Plugin* plugin = instantiate("DoviServer");
    testing::internal::CaptureStderr();
    EXPECT_EQ(plugin->RegisterSimulation(&simulation), vuruvi::DOVI_STATUS_GeneralError);
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::EndsWith("Error: REMOTE_CONNECTION.DoviServer: failed to bind to any port in range\n"));
    EXPECT_EQ(plugin->boundPort(), -1);
    plugin->Release();
}

} // namespace
