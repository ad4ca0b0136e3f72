// The server registry's stack and the connection-level requests 1 to 11, byte for byte, over a
// loopback channel.
#include "debug/server/ConnServer.h"
#include "debug/server/DVRegistry.h"
#include "debug/server/tests/FakeTargets.h"
#include "debug/server/tests/LoopbackClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace {

using namespace testing_dovi;
using vuruvi::DoviConnServer;

const std::string kLongName = "a_platform.with_a_very_deep.hierarchy_of.subsystems_and_its.last_cpu10";  // 70
static_assert(sizeof("a_platform.with_a_very_deep.hierarchy_of.subsystems_and_its.last_cpu10") == 71);

Bytes cstr(const std::string& s) { return text(s); }
Bytes bounded(const std::string& s, size_t limit) { return text(s.substr(0, limit - 1)); }
Bytes counted(const std::string& s) { return words({static_cast<uint32_t>(s.size() + 1)}) + text(s); }
Bytes u64(uint64_t v) { return words({static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)}); }

class Registry : public testing::Test {
protected:
    void SetUp() override {
        unsetenv("SERVER_DOVI_TIMEOUT");
        unsetenv("SERVER_DOVI_PRINT_PORT");
        unsetenv("DVSERVER_DEBUG");
        registry = vuruvi::getDefaultDVRegistry();
        registry->setHostInterface(&host);
        registry->addTarget("memory", &memory, "TestMemory");
        registry->addTarget(kLongName, &cpu, "Cpu");
    }
    void start(bool broker) {
        if (broker)
            registry->setBroker(&fakeBroker);
        port = registry->startServer("127.0.0.1", 0, 0);
        ASSERT_GT(port, 0);
        registry->acceptConnections();
        ASSERT_TRUE(client.connect(port));
        ASSERT_EQ(client.read(), words({123456, 1}));
    }
    void TearDown() override {
        registry->shutdown();
        vuruvi::releaseDefaultDVRegistry();
    }
    Bytes ask(const Bytes& request) {
        EXPECT_TRUE(client.send(request));
        return client.read().value_or(Bytes{0xEE});
    }
    Bytes processHeader() {
        const vuruvi::ServerProcessInfo& p = DoviConnServer::processInstance()->process();
        return words({static_cast<uint32_t>(std::stoul(p.processId))}) + cstr(p.hostName) + cstr(p.workingDirectory) +
               cstr("Unknown") + cstr(p.startTime) + cstr("pelgar") + words({2});
    }
    Bytes record(const std::string& instance, const std::string& target, uint32_t entryPort, size_t limit) {
        const std::string shown = instance.size() > limit - 1 ? instance.substr(0, 10) + "..." + instance.substr(instance.size() - (limit - 14)) : instance;
        return words({entryPort}) + bounded(target, limit) + bounded(shown, limit) + cstr("1.0") + cstr("the " + target) +
               bounded("Memory", limit) + words({2}) + Bytes{1} + words({1}) + bounded("TestSystem", limit) +
               counted("a test system");
    }

    vuruvi::DVRegistry* registry = nullptr;
    FakeHost host;
    FakeWrapper memory, cpu;
    FakeBroker fakeBroker;
    LoopbackClient client;
    int port = 0;
};

TEST_F(Registry, AnswersEveryConnectionRequestByteForByte) {
    start(true);
    EXPECT_EQ(ask(words({0, 1})), words({0, 1}) + processHeader() + cstr(kLongName) + cstr("Cpu") + words({6666}) +
                                      cstr("memory") + cstr("TestMemory") + words({6666}) + words({0}));
    EXPECT_EQ(ask(words({0, 2})), words({0, 2}) + processHeader() + record(kLongName, "Cpu", 6666, 64) +
                                      record("memory", "TestMemory", 6666, 64) + words({0}));
    EXPECT_EQ(ask(words({0, 3})), words({0, 3, 0}));
    EXPECT_EQ(ask(words({0, 4})), words({0, 4}) + processHeader() + words({static_cast<uint32_t>(port), 0}));
    EXPECT_EQ(ask(words({0, 6, 1})), words({0, 6}) + processHeader() + record(kLongName, "Cpu", port, 64) +
                                         record("memory", "TestMemory", port, 64) + words({0}));
    EXPECT_EQ(ask(words({0, 6, 0})), words({0, 8}) + processHeader() + record(kLongName, "Cpu", port, 1024) +
                                         record("memory", "TestMemory", port, 1024) + words({0}));
    for (uint32_t unknown : {7u, 8u, 10u, 12u, 0u})
        EXPECT_EQ(ask(words({0, unknown})), words({0, unknown, 2}));
    EXPECT_EQ(ask(words({0, 9})), words({0, 9}) + counted("SUPPORTS_DOVI20_FACTORY"));
    EXPECT_EQ(ask(words({0, 11})), words({0, 11}) + u64(reinterpret_cast<uintptr_t>(&fakeBroker.factory)) +
                                       counted("Tovo4_RD_Halvard") + counted("the platform") + u64(0));
    EXPECT_EQ(ask(words({0, 5})), words({0, 5, 0}));
    EXPECT_THAT(host.shutdowns, testing::ElementsAre(false));
    // Cut short: no field past the message is read.
    EXPECT_EQ(ask(words({0, 6})), words({0, 6, 2}));
    EXPECT_EQ(ask(Bytes{0, 0, 0, 0, 1, 0}), words({0, 0, 2}));
}

TEST_F(Registry, ShortensLongInstanceNamesOnlyUnderTheShortLimit) {
    EXPECT_EQ(vuruvi::shortenInstanceName(kLongName, 64), kLongName.substr(0, 10) + "..." + kLongName.substr(20));
    EXPECT_EQ(vuruvi::shortenInstanceName(kLongName, 64).size(), 63u);
    EXPECT_EQ(vuruvi::shortenInstanceName(kLongName, 1024), kLongName);
    EXPECT_EQ(vuruvi::shortenInstanceName(std::string(63, 'x'), 64), std::string(63, 'x'));
}

TEST_F(Registry, WithoutABrokerThereIsNoBrokerChannelNoFeatureAndNoFactory) {
    start(false);
    EXPECT_EQ(ask(words({0, 9})), words({0, 9, 1}) + Bytes{0});
    EXPECT_EQ(ask(words({0, 11})), words({0, 11}) + u64(0));
    ASSERT_TRUE(client.send(words({7}) + text("_BROKER_CHANNEL_")));
    EXPECT_EQ(client.read(300), std::nullopt);
    EXPECT_EQ(ask(words({7}) + text("memory")), words({7, 0}));
}

TEST_F(Registry, BuildsOneServerPerTargetInNameOrderAndServesBoundChannels) {
    registry->addTarget("memory", &memory, "TestMemory2");  // the later one wins
    start(true);
    auto* stack = static_cast<vuruvi::DefaultDVRegistry*>(registry);
    EXPECT_EQ(stack->targetServerCount(), 2u);
    EXPECT_EQ(stack->callTimeoutMs(), 5000);
    ASSERT_NE(stack->brokerServer(), nullptr);
    EXPECT_EQ(registry->getTargetWrappers(), (std::vector<vuruvi::DoviWrapperHostInterface*>{&cpu, &memory}));
    EXPECT_EQ(memory.attached.size(), 1u);
    EXPECT_EQ(registry->getTarget("memory"), &memory.target);
    EXPECT_EQ(registry->getTarget("nothing"), nullptr);
    EXPECT_EQ(registry->getTargetName("memory"), "TestMemory2");
    EXPECT_EQ(registry->getTargetName("nothing"), "");
    const auto& entries = DoviConnServer::processInstance()->process().targets;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].targetName, "TestMemory2");
    // A bound channel's calls reach the target's server: a memory read without its fields is
    // refused as an illegal argument.
    EXPECT_EQ(ask(words({7}) + text("memory")), words({7, 0}));
    EXPECT_EQ(ask(words({0, 25})), words({0, 25, 3}));
    // Released: no further request is served, and the shutdown closes the channel.
    registry->releaseServer();
    ASSERT_TRUE(client.send(words({0, 25})));
    EXPECT_EQ(client.read(300), std::nullopt);
    registry->shutdown();
    EXPECT_TRUE(client.closedWithin(2000));
}

TEST_F(Registry, SendsConsoleOutputToTheWrapperOfTheGivenServer) {
    start(false);
    vuruvi::DoviServer stranger(nullptr, nullptr);
    testing::internal::CaptureStdout();
    registry->consoleOutput("hello", &stranger);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DoviServer: wrapper not found\n");
    EXPECT_THAT(cpu.console, testing::ElementsAre("hello"));
    registry->consoleOutput("to all", nullptr);
}

TEST(RegistrySettings, DebugLevelBannerAndPortLine) {
    setenv("DVSERVER_DEBUG", "0x10", 1);
    testing::internal::CaptureStdout();
    vuruvi::DVRegistry* registry = vuruvi::getDefaultDVRegistry();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DoviServer: TCP-only-version p0\n");
    EXPECT_EQ(vuruvi::serverDebugLevel(), 16);
    vuruvi::releaseDefaultDVRegistry();

    unsetenv("DVSERVER_DEBUG");
    setenv("SERVER_DOVI_PRINT_PORT", "", 1);
    setenv("SERVER_DOVI_TIMEOUT", "250", 1);
    registry = vuruvi::getDefaultDVRegistry();
    testing::internal::CaptureStdout();
    const int port = registry->startServer("127.0.0.1", 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Dovi server started listening to port " + std::to_string(port) + "\n");
    EXPECT_EQ(static_cast<vuruvi::DefaultDVRegistry*>(registry)->callTimeoutMs(), 250);
    EXPECT_EQ(vuruvi::listeningPort(), port);
    registry->shutdown();
    vuruvi::releaseDefaultDVRegistry();
}

TEST(RegistrySettings, AServerThatCannotBindReportsMinusOne) {
    std::unique_ptr<TCPIPConnection> taken(TCPIPConnection::createListener("127.0.0.1", 0, 0));
    ASSERT_NE(taken, nullptr);
    vuruvi::DVRegistry* registry = vuruvi::getDefaultDVRegistry();
    testing::internal::CaptureStderr();
    EXPECT_EQ(registry->startServer("127.0.0.1", taken->port(), taken->port()), -1);
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::HasSubstr("conn = TCPIPConnection::createListener(m_listenAddress, m_startPort, m_endPort) failed"));
    registry->shutdown();
    vuruvi::releaseDefaultDVRegistry();
}

} // namespace

namespace {

TEST(ConnectionRequestDebug, NamesEveryRequestAtANonZeroLevel) {
    setenv("DVCONNSERVER_DEBUG", "3 please", 1);
    vuruvi::ServerProcessInfo process;
    testing::internal::CaptureStdout();
    vuruvi::DoviConnServer requests(&process);
    const Bytes heartbeat = words({0, 3}), unknown = words({0, 12});
    EXPECT_EQ(requests.handleRequest(heartbeat.data(), 8), words({0, 3, 0}));
    EXPECT_EQ(requests.handleRequest(unknown.data(), 8), words({0, 12, 2}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "DoviConnServer: enable debug messages (vlevel=3).\n"
              "DVConnServer::handleRequest: DV_CONN_HEARTBEAT\n"
              "DoviConnServer::handleRequest: invalid request id '12'\n");
    setenv("DVCONNSERVER_DEBUG", "verbose", 1);
    testing::internal::CaptureStdout();
    vuruvi::DoviConnServer quiet(&process);
    quiet.handleRequest(heartbeat.data(), 8);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DoviConnServer: enable debug messages (vlevel=0).\n");
    unsetenv("DVCONNSERVER_DEBUG");
}

} // namespace

namespace {

TEST(ServerProcess, DescribesThisProcess) {
    vuruvi::ServerProcessInfo process;
    EXPECT_EQ(process.processId, std::to_string(getpid()));
    char directory[4096];
    ASSERT_NE(getcwd(directory, sizeof directory), nullptr);
    EXPECT_EQ(process.workingDirectory, directory);
    EXPECT_EQ(process.reserved, "Unknown");
    EXPECT_EQ(process.modelKind, "pelgar");
    ASSERT_EQ(process.startTime.size(), 24u);  // "Wed Jan  2 02:03:55 1980"
    EXPECT_EQ(process.startTime[3], ' ');
    EXPECT_EQ(process.startTime[19], ' ');
    process.addTargetEntry({"A", "a", "6666"});
    process.addTargetEntry({"B", "b", "6666"});
    process.addTargetEntry({"A2", "a", "6666"});
    ASSERT_EQ(process.targets.size(), 2u);
    EXPECT_EQ(process.targets[1].targetName, "A2");
}

} // namespace
