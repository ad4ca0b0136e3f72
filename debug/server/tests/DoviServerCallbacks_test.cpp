// Callbacks of a target and of the simulation, fanned out to the debuggers that registered, as
// they arrive on the debuggers' channels; and the broker's calls.
#include "debug/server/DVRegistry.h"
#include "debug/server/DoviIPCRemoteConnection.h"
#include "debug/server/tests/FakeSimulation.h"
#include "debug/server/tests/FakeTargets.h"
#include "debug/server/tests/LoopbackClient.h"
#include "debug/server/tests/RecordingTarget.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <thread>
#include <unistd.h>

namespace {

using namespace testing_dovi;

Bytes u8s(std::initializer_list<uint8_t> v) { return Bytes(v); }
Bytes u64(uint64_t v) { return words({static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)}); }
Bytes counted(const std::string& s) { return words({static_cast<uint32_t>(s.size() + 1)}) + text(s); }

Bytes flagsExcept(std::initializer_list<int> off) {
    Bytes flags(16, 1);
    for (int i : off)
        flags[static_cast<size_t>(i)] = 0;
    return flags;
}

// Only strings: profiling callbacks need no flag of their own.
Bytes onlyStrings() {
    Bytes flags(16, 0);
    flags[4] = 1;
    return flags;
}

class Debugger {
public:
    Debugger(int port, const std::string& name, const std::string& version) {
        EXPECT_TRUE(client.connect(port));
        EXPECT_EQ(client.read().value_or(Bytes{}).size(), 8u);
        EXPECT_TRUE(client.send(words({7}) + text(name)));
        EXPECT_EQ(client.read(), words({7, 0}));
        if (!version.empty())
            bypass("TUVO_VERSION " + version);
    }
    Bytes ask(const Bytes& request) {
        EXPECT_TRUE(client.send(request));
        return client.read().value_or(Bytes{0xEE});
    }
    void bypass(const std::string& command) {
        EXPECT_EQ(ask(words({0, 6, static_cast<uint32_t>(command.size())}) + text(command, false) + words({0})),
                  words({0, 6, 0}));
    }
    void addCallback(const Bytes& flags) { EXPECT_EQ(ask(words({0, 4}) + flags), words({0, 4, 0})); }
    LoopbackClient client;
};

class Callbacks : public testing::Test {
protected:
    void SetUp() override {
        setenv("SERVER_DOVI_TIMEOUT", replyTimeoutMs, 1);
        unsetenv("DVSERVER_DEBUG");
        registry = vuruvi::getDefaultDVRegistry();
        registry->setHostInterface(&host);
        registry->addTarget("memory", &memory, "TestMemory");
        registry->setBroker(&broker);
        port = registry->startServer("127.0.0.1", 0, 0);
        ASSERT_GT(port, 0);
        registry->acceptConnections();
        server = memory.server;
        ASSERT_NE(server, nullptr);
    }
    void TearDown() override {
        registry->shutdown();
        vuruvi::releaseDefaultDVRegistry();
        unsetenv("SERVER_DOVI_TIMEOUT");
    }

    // Short, for the cases whose reply never comes; where the debugger always answers, a loaded
    // machine may take longer than this to deliver the answer.
    const char* replyTimeoutMs = "400";
    vuruvi::DVRegistry* registry = nullptr;
    FakeHost host;
    RecordingWrapper memory;
    FakeBroker broker;
    vuruvi::DoviServer* server = nullptr;
    int port = 0;
};

TEST_F(Callbacks, WithoutDebuggersTheDefaultsAnswerAndTextGoesToTheConsole) {
    EXPECT_EQ(memory.target.callbacks, std::vector<vuruvi::DoviCallbackObj*>{server});
    EXPECT_EQ(server->appliOpen("f", "r"), 0xFFFFFFFFu);
    EXPECT_EQ(server->appliClose(3), 0xFFFFFFFFu);
    char response[8] = {};
    EXPECT_EQ(server->bypass(2, "hi", sizeof response, response), 0u);
    EXPECT_EQ(server->lookupSymbol(2, "hi", sizeof response, response), 0u);
    uint32_t taken = 0;
    testing::internal::CaptureStdout();
    server->appliOutput(1, 5, &taken, "hello, world");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "hello");
    EXPECT_EQ(taken, 5u);
    char input[16] = {};
    uint32_t count = 0;
    memory.target.takeCalls();
    server->appliInput(0, sizeof input, &count, input);
    EXPECT_THAT(memory.target.takeCalls(), testing::ElementsAre("readConsoleInput(16)"));
    EXPECT_EQ(count, 8u);
}

TEST_F(Callbacks, TheLastDebuggerAnswersAndADisabledOneAnswersNothing) {
    Debugger first(port, "memory", "7.0"), second(port, "memory", "7.0");
    first.addCallback(flagsExcept({}));
    second.addCallback(flagsExcept({}));
    auto opened = std::async(std::launch::async, [&] { return server->appliOpen("a.txt", "rb"); });
    for (auto* debugger : {&first, &second}) {
        EXPECT_EQ(debugger->client.read(), words({1, 0}) + counted("a.txt") + counted("rb"));
        EXPECT_TRUE(debugger->client.send(words({2, 0, debugger == &first ? 5u : 6u})));
    }
    EXPECT_EQ(opened.get(), 6u);
    // The second debugger registers again with opening off: its newest object answers 0 unasked.
    second.addCallback(flagsExcept({0}));
    auto again = std::async(std::launch::async, [&] { return server->appliOpen("b", "w"); });
    for (auto* debugger : {&first, &second}) {
        EXPECT_EQ(debugger->client.read(), words({1, 0}) + counted("b") + counted("w"));
        EXPECT_TRUE(debugger->client.send(words({2, 0, 9})));
    }
    EXPECT_EQ(again.get(), 0u);
    EXPECT_EQ(server->callbackCount(), 3u);
    // Removing the callbacks of a channel removes every object of it.
    EXPECT_EQ(second.ask(words({0, 5})), words({0, 5, 0}));
    EXPECT_EQ(server->callbackCount(), 1u);
}

struct RuleCase {
    const char* version;
    Bytes flags;
    std::function<void(vuruvi::DoviServer&)> callback;
    Bytes expected; // the message the debugger gets, or nothing
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << "version " << c.version; }

class VersionRules : public Callbacks, public testing::WithParamInterface<RuleCase> {};

TEST_P(VersionRules, DecideWhatADebuggerHears) {
    Debugger debugger(port, "memory", GetParam().version);
    debugger.addCallback(GetParam().flags);
    GetParam().callback(*server);
    // A string after it shows that nothing else was sent before.
    server->doString("end");
    const Bytes end = words({1, 4}) + text("end");
    EXPECT_EQ(debugger.client.read(), GetParam().expected.empty() ? end : GetParam().expected);
    if (!GetParam().expected.empty()) {
        EXPECT_EQ(debugger.client.read(), end);
    }
}

vuruvi::DoviProfileRegisterHazard_t hazard() {
    vuruvi::DoviProfileRegisterHazard_t h{};
    h.bytes[0] = 1;
    h.bytes[2063] = 2;
    return h;
}

INSTANTIATE_TEST_SUITE_P(
    Table, VersionRules,
    testing::Values(
        RuleCase{"7.0", flagsExcept({}), [](vuruvi::DoviServer& s) { s.refresh(4); }, words({1, 13, 4})},
        RuleCase{"6.0", flagsExcept({}), [](vuruvi::DoviServer& s) { s.refresh(4); }, words({1, 5, 0, 0})},
        RuleCase{"6.0", flagsExcept({5}), [](vuruvi::DoviServer& s) { s.refresh(4); }, {}},
        RuleCase{"7.0", flagsExcept({5}), [](vuruvi::DoviServer& s) { s.modeChange(1, 2); }, {}},
        RuleCase{"7.0", flagsExcept({}), [](vuruvi::DoviServer& s) { s.modeChange(2, 7); }, words({1, 5, 2, 7})},
        RuleCase{"", flagsExcept({}),
                 [](vuruvi::DoviServer& s) {
                     char response[4];
                     EXPECT_EQ(s.bypass(1, "x", 4, response), 0u);
                     EXPECT_EQ(s.lookupSymbol(1, "x", 4, response), 0u);
                 },
                 {}},
        RuleCase{"7.0", onlyStrings(), [](vuruvi::DoviServer& s) { s.profileResourceAccess("bus", 3); },
                 words({1, 150}) + counted("bus") + words({3})},
        RuleCase{"6.0", flagsExcept({}), [](vuruvi::DoviServer& s) { s.profileResourceAccess("bus", 3); }, {}},
        RuleCase{"7.0", onlyStrings(),
                 [](vuruvi::DoviServer& s) {
                     const auto h = hazard();
                     s.profileRegisterHazard(&h);
                 },
                 words({1, 151}) + u8s({1}) + Bytes(2062, 0) + u8s({2})},
        RuleCase{"7.0", flagsExcept({}), [](vuruvi::DoviServer& s) { s.reset(3); }, words({1, 6, 3})},
        RuleCase{"7.0", flagsExcept({}), [](vuruvi::DoviServer& s) { s.cycleTick(); }, words({1, 7})}));

TEST_F(Callbacks, OutputGoesAsStringsToADebuggerThatTakesNoOutput) {
    Debugger debugger(port, "memory", "7.0");
    debugger.addCallback(flagsExcept({2}));
    uint32_t taken = 0;
    server->appliOutput(1, 5, &taken, "hello, world");
    EXPECT_EQ(taken, 5u);
    EXPECT_EQ(debugger.client.read(), words({1, 4}) + text("hello"));
}

TEST_F(Callbacks, OutputWhoseReplyNeverComesTookNothing) {
    Debugger debugger(port, "memory", "7.0");
    debugger.addCallback(flagsExcept({}));
    uint32_t taken = 99;
    server->appliOutput(1, 3, &taken, "abc");
    EXPECT_EQ(taken, 0u);
    EXPECT_EQ(debugger.client.read(), words({1, 2, 1, 3}) + text("abc", false));
}

TEST_F(Callbacks, KillInterfaceTellsEveryDebuggerOnceAndClosesItsChannel) {
    Debugger first(port, "memory", "7.0"), second(port, "memory", "2.0");
    first.addCallback(Bytes(16, 0));
    second.addCallback(Bytes(16, 0));
    server->killInterface();
    EXPECT_EQ(first.client.read(), words({1, 8}));
    EXPECT_EQ(second.client.read(), words({1, 8}));
    EXPECT_TRUE(first.client.closedWithin(2000));
    EXPECT_TRUE(second.client.closedWithin(2000));
    EXPECT_EQ(server->callbackCount(), 0u);
    EXPECT_FALSE(server->callbacksAdded());
}

// A 7.1 debugger that accepts input: the first answer is taken, the server waits for the
// notification and asks again; the second answer is the one the caller gets.
class Input : public Callbacks, public testing::WithParamInterface<int> {
protected:
    Input() { replyTimeoutMs = "30000"; }
};

TEST_P(Input, WaitsForTheNotificationWhetherItComesBeforeOrAfterTheWait) {
    Debugger debugger(port, "memory", "7.1");
    debugger.bypass("AcceptsAppliInput:Console");
    debugger.addCallback(flagsExcept({}));
    auto read = std::async(std::launch::async, [&] {
        char buffer[16] = {};
        uint32_t count = 0;
        server->appliInput(0, 4, &count, buffer);
        return std::string(buffer, count);
    });
    const Bytes first = debugger.client.read().value_or(Bytes{});
    ASSERT_EQ(first.size(), 24u);
    EXPECT_EQ(Bytes(first.begin() + 8, first.end()), words({1, 1, 0, 4}));
    // An answer longer than the caller's buffer is cut to it.
    EXPECT_TRUE(debugger.client.send(words({3, wordAt(first, 1), 2, 1, 9}) + text("abcdefgh", false)));
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
    // The notification wakes the waiting reader, whose second question may overtake the
    // notification's reply: they are told apart by the sequence prefix.
    EXPECT_TRUE(debugger.client.send(words({0, 107, 0xFFFFFFFF})));
    Bytes reply, second;
    for (int i = 0; i < 2; ++i) {
        const Bytes message = debugger.client.read().value_or(Bytes{});
        (message.size() >= 4 && wordAt(message, 0) == 3 ? second : reply) = message;
    }
    EXPECT_EQ(reply, words({0, 107, 0}));
    ASSERT_EQ(second.size(), 24u);
    EXPECT_TRUE(debugger.client.send(words({3, wordAt(second, 1), 2, 1, 3}) + text("xyz", false)));
    EXPECT_EQ(read.get(), "xyz");
}

INSTANTIATE_TEST_SUITE_P(Delays, Input, testing::Values(0, 200));

TEST_F(Callbacks, AnInputReplyIsCutToTheBufferAndToTheBytesItCarries) {
    Debugger debugger(port, "memory", "7.0");
    debugger.bypass("AcceptsAppliInput");
    debugger.addCallback(flagsExcept({}));
    struct Case {
        uint32_t announced;
        Bytes carried;
        uint32_t expected;
        std::string text;
    };
    for (const Case& c : {Case{9, text("abcdefgh", false), 4, "abcd"}, Case{9, text("ab", false), 2, "ab"},
                          Case{0xFFFFFFFF, {}, 0xFFFFFFFF, ""}}) {
        auto read = std::async(std::launch::async, [&] {
            char buffer[8] = {};
            uint32_t count = 0;
            server->appliInput(2, 4, &count, buffer);
            return std::make_pair(count, std::string(buffer));
        });
        EXPECT_EQ(debugger.client.read(), words({1, 1, 2, 4}));
        EXPECT_TRUE(debugger.client.send(words({2, 1, c.announced}) + c.carried));
        EXPECT_EQ(read.get(), std::make_pair(c.expected, c.text));
    }
}

TEST_F(Callbacks, InputFallsBackToTheConsoleWhenTheDebuggerGoes) {
    Debugger debugger(port, "memory", "7.1");
    debugger.addCallback(flagsExcept({}));
    debugger.bypass("AcceptsAppliInput");
    auto read = std::async(std::launch::async, [&] {
        char buffer[16] = {};
        uint32_t count = 0;
        server->appliInput(0, sizeof buffer, &count, buffer);
        return std::string(buffer, count);
    });
    const Bytes first = debugger.client.read().value_or(Bytes{});
    ASSERT_EQ(first.size(), 24u);
    EXPECT_TRUE(debugger.client.send(words({3, wordAt(first, 1), 2, 1, 0})));
    debugger.client.close();
    EXPECT_EQ(read.get(), "console\n");
}

TEST(ConsoleInput, ThePluginsWrapperReadsALineOfStandardInput) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const int saved = dup(0);
    dup2(fds[0], 0);
    ASSERT_EQ(write(fds[1], "typed\nmore\n", 11), 11);
    vuruvi::DoviAllUnsupported target;
    DoviIPCRemoteConnection::DoviWrapperHostInterface wrapper(&target);
    vuruvi::DoviServer server(nullptr, nullptr);
    server.setTarget(&target, &wrapper);
    char buffer[16] = {};
    uint32_t count = 0;
    server.appliInput(0, sizeof buffer, &count, buffer);
    dup2(saved, 0);
    close(saved);
    close(fds[0]);
    close(fds[1]);
    EXPECT_EQ(std::string(buffer, count), "typed\n");
}

// ---- Broker ----

class CountingFactory : public FakeFactory {
public:
    vuruvi::DoviSimulation* Instantiate(vuruvi::DoviParameterValue_t* values, vuruvi::DoviErrorCallback* error,
                                        vuruvi::DoviSimulationCallback* callback, const char*) override {
        ++instantiations;
        lastId = values[0].parameterID;
        errorCallback = error;
        simulationCallback = callback;
        return simulation;
    }
    vuruvi::DoviSimulation* simulation = nullptr;
    vuruvi::DoviErrorCallback* errorCallback = nullptr;
    vuruvi::DoviSimulationCallback* simulationCallback = nullptr;
    int instantiations = 0;
    uint32_t lastId = 0;
};

class RecordingSimulation : public FakeSimulation {
public:
    void Release(bool shutdown) override { releases.push_back(shutdown); }
    std::vector<bool> releases;
};

class SelectingBroker : public FakeBroker {
public:
    vuruvi::DoviReturn_t GetSimulationFactories(uint32_t start, uint32_t desired, vuruvi::DoviSimulationFactory** factories,
                                                uint32_t* actual) override {
        if (!factories || !actual || desired == 0 || start != 0)
            return vuruvi::DOVI_STATUS_IllegalArgument;
        factories[0] = &counting;
        *actual = 1;
        return vuruvi::DOVI_STATUS_OK;
    }
    CountingFactory counting;
    vuruvi::DoviSimulation* SelectSimulation(uint32_t, vuruvi::DoviErrorCallback*, vuruvi::DoviSimulationCallback*,
                                             const char*) override {
        ++selections;
        return simulation;
    }
    vuruvi::DoviSimulation* simulation = nullptr;
    int selections = 0;
};

class Broker : public testing::Test {
protected:
    void SetUp() override {
        unsetenv("DVSERVER_DEBUG");
        simulation.resize(2);
        registry = vuruvi::getDefaultDVRegistry();
        registry->setHostInterface(&host);
        broker.simulation = &simulation;
        broker.counting.simulation = &simulation;
        registry->setBroker(&broker);
        port = registry->startServer("127.0.0.1", 0, 0);
        ASSERT_GT(port, 0);
        registry->acceptConnections();
    }
    void TearDown() override {
        registry->shutdown();
        vuruvi::releaseDefaultDVRegistry();
    }
    vuruvi::DoviServer* brokerServer() { return static_cast<vuruvi::DefaultDVRegistry*>(registry)->brokerServer(); }
    Bytes factory() { return u64(reinterpret_cast<uintptr_t>(&broker.counting)); }

    vuruvi::DVRegistry* registry = nullptr;
    FakeHost host;
    RecordingSimulation simulation;
    SelectingBroker broker;
    int port = 0;
};

TEST_F(Broker, SelectionListsTargetsStatusFirstAndForwardsSimulationCallbacksWithTheirHandles) {
    Debugger debugger(port, "_BROKER_CHANNEL_", "5.0");
    EXPECT_EQ(debugger.ask(words({0, 164}) + u64(0) + words({0, 4})), words({0, 164, 1, 0})) << "nothing selected yet";
    EXPECT_EQ(debugger.ask(words({0, 163, 0}) + u64(0x1234) + u64(0x5678) + u8s({1, 0, 1})),
              words({0, 163}) + u64(reinterpret_cast<uintptr_t>(&simulation)));
    EXPECT_EQ(broker.selections, 1);
    const Bytes infos = debugger.ask(words({0, 164}) + u64(0) + words({1, 4}));
    ASSERT_GE(infos.size(), 16u);
    EXPECT_EQ(wordAt(infos, 2), 0u) << "status first";
    EXPECT_EQ(wordAt(infos, 3), 1u) << "one target from index 1";
    vuruvi::DoviServer* server = brokerServer();
    server->Error(2, 7, 9, "bad");
    EXPECT_EQ(debugger.client.read(), words({1, 166}) + u64(0x1234) + words({9}) + counted("bad"));
    server->simMessage("hi");
    server->simShutdown();
    server->simKilled();
    EXPECT_EQ(debugger.client.read(), words({1, 167}) + u64(0x5678) + counted("hi"));
    EXPECT_EQ(debugger.client.read(), words({1, 169}) + u64(0x5678));
    // Release removes the simulation callbacks of the channel and sends nothing back.
    ASSERT_TRUE(debugger.client.send(words({0, 165}) + u64(0) + u8s({1})));
    EXPECT_EQ(debugger.client.read(300), std::nullopt);
    server->simKilled();
    EXPECT_EQ(debugger.client.read(300), std::nullopt);
    // Shutdown releases the simulation and tells the host; no reply.
    ASSERT_TRUE(debugger.client.send(words({0, 161, 1})));
    EXPECT_EQ(debugger.client.read(300), std::nullopt);
    EXPECT_THAT(simulation.releases, testing::ElementsAre(true));
    EXPECT_THAT(host.shutdowns, testing::ElementsAre(true));
}

TEST_F(Broker, ErrorCallbacksFollowTheVersion) {
    Debugger old(port, "_BROKER_CHANNEL_", ""), recent(port, "_BROKER_CHANNEL_", "6.0");
    EXPECT_EQ(old.ask(words({0, 163, 0, 0x11, 0x22}) + u8s({1, 1, 1})),
              words({0, 163, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&simulation))}));
    EXPECT_EQ(recent.ask(words({0, 163, 0}) + u64(0x33) + u64(0x44) + u8s({1, 1, 1})),
              words({0, 163}) + u64(reinterpret_cast<uintptr_t>(&simulation)));
    brokerServer()->Error(2, -7, 9, "bad");
    // 2.0: a 4-byte handle, the third value and the message; 6.0: all three values.
    EXPECT_EQ(old.client.read(), words({1, 166, 0x11, 9}) + counted("bad"));
    EXPECT_EQ(recent.client.read(), words({1, 166}) + u64(0x33) + words({2, 0xFFFFFFF9, 9}) + counted("bad"));
}

TEST_F(Broker, AFactoryInstantiatesOnceAndOnlyWhenTheListEnds) {
    Debugger debugger(port, "_BROKER_CHANNEL_", "7.0");
    const Bytes terminator = words({0xFFFFFFFF, 0}) + u64(0) + text("");
    const Bytes callbacks = u64(1) + u64(2) + u8s({1, 1, 1});
    // A handle no factory list gave out: nothing is instantiated, the current handle (none) comes back.
    EXPECT_EQ(debugger.ask(words({0, 171}) + u64(0xDEAD) + terminator + callbacks), words({0, 171}) + u64(0));
    // A list without its terminator instantiates nothing.
    EXPECT_EQ(debugger.ask(words({0, 171}) + factory() + words({5, 3}) + u64(1) + text("x")), words({0, 171}) + u64(0));
    EXPECT_EQ(debugger.ask(words({0, 170}) + u64(0xDEAD) + words({0, 4})), words({0, 170, 1, 0}));
    EXPECT_EQ(debugger.ask(words({0, 170}) + factory() + words({0, 4})), words({0, 170, 0, 0}));
    EXPECT_EQ(broker.counting.instantiations, 0);
    const Bytes handle = u64(reinterpret_cast<uintptr_t>(&simulation));
    EXPECT_EQ(debugger.ask(words({0, 171}) + factory() + words({5, 3}) + u64(1) + text("x") + terminator + callbacks),
              words({0, 171}) + handle);
    EXPECT_EQ(broker.counting.lastId, 5u);
    EXPECT_EQ(broker.counting.errorCallback, static_cast<vuruvi::DoviErrorCallback*>(brokerServer()));
    // The second instantiation answers the first simulation and instantiates nothing.
    EXPECT_EQ(debugger.ask(words({0, 171}) + factory() + terminator + callbacks), words({0, 171}) + handle);
    EXPECT_EQ(broker.counting.instantiations, 1);
    // Both instantiations added their callback objects: a simulation message reaches the debugger twice.
    brokerServer()->simMessage("m");
    EXPECT_EQ(debugger.client.read(), words({1, 167}) + u64(2) + counted("m"));
    EXPECT_EQ(debugger.client.read(), words({1, 167}) + u64(2) + counted("m"));
}

} // namespace
