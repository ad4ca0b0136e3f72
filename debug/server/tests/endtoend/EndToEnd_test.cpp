// The Dovi server through the platform library, as a debugger in another process meets it: the
// host starts the engine with --dovi-server, the debugger finds the port and the targets and
// binds a target's channel, and the end of the run closes it.
#include "debug/server/tests/LoopbackClient.h"
#include "host/tests/HostFixture.h"

#include <gmock/gmock.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

using namespace testing_dovi;

class DoviServerHost : public host_test::LibraryHost {
protected:
    // Instantiates with the server on and answers the port it printed.
    int startWithServer() {
        std::string error;
        EXPECT_TRUE(library.applyEngineOption("dovi-server", "", error)) << error;
        testing::internal::CaptureStdout();
        simulation = instantiate();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(simulation, nullptr);
        const std::string line = "Dovi server started listening to port ";
        const size_t at = out.find(line);
        if (at == std::string::npos) {
            ADD_FAILURE() << out;
            return -1;
        }
        return std::atoi(out.c_str() + at + line.size());
    }
    // The connection-level target list, as (instance name, target name) pairs; the process id
    // first.
    std::vector<std::string> targetList(LoopbackClient& client, uint32_t& processId) {
        EXPECT_TRUE(client.send(words({0, 1})));
        const Bytes reply = client.read().value_or(Bytes{});
        std::vector<std::string> texts;
        if (reply.size() < 12)
            return texts;
        processId = wordAt(reply, 2);
        size_t at = 12;
        auto next = [&] {
            std::string s;
            while (at < reply.size() && reply[at])
                s += static_cast<char>(reply[at++]);
            ++at;
            return s;
        };
        for (int i = 0; i < 5; ++i)
            next();  // host, directory, reserved, start time, model kind
        const uint32_t count = wordAt(Bytes(reply.begin() + at, reply.begin() + at + 4), 0);
        at += 4;
        for (uint32_t i = 0; i < count && at < reply.size(); ++i) {
            const std::string instance = next();
            texts.push_back(instance + "/" + next());
            at += 4;
        }
        return texts;
    }

    // Right after instantiation the engine is still on its way to its first stop, and a running
    // target is busy: continue as soon as it takes the request (30 s at most on a loaded machine).
    static vuruvi::DoviReturn_t continueWhenStopped(vuruvi::Dovi& target) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        vuruvi::DoviReturn_t status = target.DoviExecContinue();
        while (status == vuruvi::DOVI_STATUS_TargetBusy && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            status = target.DoviExecContinue();
        }
        return status;
    }

    vuruvi::DoviSimulation* simulation = nullptr;
};

TEST_F(DoviServerHost, ADebuggerFindsThePortAndTheTargetsAndBindsMemory) {
    const int port = startWithServer();
    ASSERT_GE(port, 7000);
    ASSERT_LE(port, 7063);
    LoopbackClient client;
    ASSERT_TRUE(client.connect(port));
    ASSERT_EQ(client.read().value_or(Bytes{}).size(), 8u);
    uint32_t processId = 0;
    EXPECT_THAT(targetList(client, processId), testing::Contains("memory/TestMemory"));
    EXPECT_EQ(processId, static_cast<uint32_t>(getpid()));
    ASSERT_TRUE(client.send(words({7}) + text("memory")));
    EXPECT_EQ(client.read(), words({7, 0}));
    ASSERT_TRUE(client.send(words({0, 25})));
    EXPECT_EQ(client.read(), words({0, 25, 3}));
    vuruvi::Dovi* memory = host::findTarget(*simulation, "memory");
    ASSERT_NE(memory, nullptr);
    ASSERT_EQ(continueWhenStopped(*memory), vuruvi::DOVI_STATUS_OK);
    broker->Release();
    broker = nullptr;
    EXPECT_TRUE(client.closedWithin(5000));
}

TEST_F(DoviServerHost, RequestsInALoopWhileTheSimulationEndsLeaveNoHang) {
    const int port = startWithServer();
    ASSERT_GT(port, 0);
    vuruvi::Dovi* memory = host::findTarget(*simulation, "memory");
    ASSERT_NE(memory, nullptr);
    std::atomic<bool> closed{false};
    std::atomic<int> answered{0};
    std::thread debugger([&] {
        LoopbackClient client;
        if (!client.connect(port) || !client.read())
            return;
        client.send(words({7}) + text("memory"));
        client.read();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int i = 0; i < 100000 && std::chrono::steady_clock::now() < end; ++i) {
            const uint32_t callType = static_cast<uint32_t>(i % 200);
            if (callType == 161 || callType == 165)
                continue;  // answered by no reply at all
            if (!client.send(words({0, callType})) || !client.read(2000)) {
                closed = true;
                return;
            }
            ++answered;
        }
    });
    // The debugger's own calls start and stop the run too; the thread is joined whatever comes.
    EXPECT_EQ(continueWhenStopped(*memory), vuruvi::DOVI_STATUS_OK);
    while (answered < 50 && !closed)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto begin = std::chrono::steady_clock::now();
    broker->Release();
    broker = nullptr;
    debugger.join();
    EXPECT_TRUE(closed);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
}

// A debugger's session on the memory target: replies are told from callbacks by their kind.
class Session {
public:
    explicit Session(int port) {
        EXPECT_TRUE(client.connect(port));
        EXPECT_TRUE(client.read());
        EXPECT_TRUE(client.send(words({7}) + text("memory")));
        EXPECT_EQ(client.read(), words({7, 0}));
    }
    // The reply's fields after kind and call type.
    Bytes call(uint32_t callType, const Bytes& fields) {
        EXPECT_TRUE(client.send(words({0, callType}) + fields));
        const Bytes message = reply();
        if (message.size() >= 8)
            return Bytes(message.begin() + 8, message.end());
        ADD_FAILURE() << "no reply to call " << callType;
        return {};
    }
    // The next message that is no callback, whole; the callbacks that come first are kept.
    Bytes reply() {
        for (int i = 0; i < 100; ++i) {
            const Bytes message = client.read(5000).value_or(Bytes{});
            if (message.size() < 8)
                break;
            const size_t first = version > 0x70000 && wordAt(message, 0) == 3 ? 2 : 0;
            if (wordAt(message, first) == 1) {
                callbacks.push_back(Bytes(message.begin() + 4 * (first + 1), message.end()));
                continue;
            }
            return message;
        }
        return {};
    }
    // Mode-change callbacks as they came: the new modes, in order, once `last` is among them.
    // The target may tell its new mode to a caller before its callback has crossed the socket,
    // so the callbacks are read until that mode came (30 s at most on a loaded machine).
    std::vector<uint32_t> modesUntil(uint32_t last) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!hasMode(last) && std::chrono::steady_clock::now() < end)
            if (auto message = client.read(100))
                if (message->size() >= 20 && wordAt(*message, 2) == 1)
                    callbacks.push_back(Bytes(message->begin() + 12, message->end()));
        std::vector<uint32_t> seen;
        for (const Bytes& callback : callbacks)
            if (wordAt(callback, 0) == vuruvi::DOVI_CB_ModeChange)
                seen.push_back(wordAt(callback, 1));
        return seen;
    }
    bool hasMode(uint32_t mode) {
        for (const Bytes& callback : callbacks)
            if (wordAt(callback, 0) == vuruvi::DOVI_CB_ModeChange && wordAt(callback, 1) == mode)
                return true;
        return false;
    }
    LoopbackClient client;
    std::vector<Bytes> callbacks;
    uint32_t version = 0;
};

Bytes u64(uint64_t v) { return words({static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)}); }
uint32_t lastWord(const Bytes& b) { return b.size() >= 4 ? wordAt(b, b.size() / 4 - 1) : 0xEEEEEEEE; }
uint32_t wordAtByte(const Bytes& b, size_t at) { return at + 4 <= b.size() ? wordAt(Bytes(b.begin() + at, b.begin() + at + 4), 0) : 0xEEEEEEEE; }

TEST_F(DoviServerHost, ADebuggerAt71ReadsWritesListsSetsBreakpointsAndHearsModeChanges) {
    const int port = startWithServer();
    ASSERT_GT(port, 0);
    Session debugger(port);
    const std::string announce = "TUVO_VERSION 7.1";
    EXPECT_EQ(debugger.call(6, words({static_cast<uint32_t>(announce.size())}) + text(announce, false) + words({0})),
              words({0}));
    debugger.version = 0x70001;
    Bytes flags(16, 0);
    flags[vuruvi::DOVI_CB_ModeChange] = 1;
    EXPECT_EQ(debugger.call(4, flags), words({0}));

    const Bytes at100 = words({0, 0}) + u64(0x100);
    EXPECT_EQ(debugger.call(24, at100 + words({4, 1}) + Bytes{1, 2, 3, 4} + Bytes{0}), words({4, 0}));
    const Bytes fourRead = words({4}) + Bytes{1, 2, 3, 4} + words({0});
    EXPECT_EQ(debugger.call(25, at100 + words({4, 1}) + Bytes{0}), fourRead);
    // A sequenced request gets its number back.
    ASSERT_TRUE(debugger.client.send(words({3, 77, 0, 25}) + at100 + words({2, 1}) + Bytes{0}));
    const Bytes twoRead = words({3, 77, 0, 25, 2}) + Bytes{1, 2} + words({0});
    EXPECT_EQ(debugger.reply(), twoRead);

    const Bytes spaces = debugger.call(22, words({0, 8}));
    ASSERT_GE(wordAt(spaces, 0), 1u);
    EXPECT_EQ(lastWord(spaces), 0u);
    size_t at = 4;
    for (int texts = 0; texts < 2 && at < spaces.size(); ++at)
        texts += spaces[at] == 0;
    const uint32_t spaceId = wordAtByte(spaces, at);
    const Bytes blocks = debugger.call(23, words({spaceId, 0, 8}));
    EXPECT_EQ(lastWord(blocks), 0u);
    const Bytes groups = debugger.call(27, words({0, 8}));
    ASSERT_GE(groups.size(), 8u);
    const Bytes map = debugger.call(28, words({0, 0, 8}));
    ASSERT_GE(map.size(), 8u);
    EXPECT_EQ(wordAt(map, 1), wordAt(groups, 1)) << "the register calls answer alike";

    // A program breakpoint at the first instruction, listed back with its number.
    const Bytes request = at100 + u64(0) + words({1}) + Bytes(1024, 0) + Bytes{0} + words({0}) + u64(0) +
                          words({0, 0, 0}) + words({vuruvi::DOVI_BPT_PROGRAM, 0, 0}) + Bytes{0} + words({0});
    const Bytes set = debugger.call(8, request);
    ASSERT_EQ(set.size(), 8u);
    const Bytes list = debugger.call(7, words({0, 8}));
    if (wordAt(set, 1) == vuruvi::DOVI_STATUS_OK) {
        EXPECT_EQ(wordAt(list, 0), 1u);
        EXPECT_EQ(wordAt(list, 1), wordAt(set, 0));
        EXPECT_EQ(debugger.call(9, words({wordAt(set, 0)})), words({0}));
    } else
        EXPECT_EQ(wordAt(list, 0), 0u);

    Bytes continued = debugger.call(17, {});
    for (int i = 0; i < 3000 && continued == words({vuruvi::DOVI_STATUS_TargetBusy}); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continued = debugger.call(17, {});
    }
    EXPECT_EQ(continued, words({0})) << "continued once the engine first stopped";
    // The engine starts a run on its own thread and drops a stop that overtakes the start, so,
    // as a debugger watching the callbacks does, the stop follows the run's callback.
    debugger.modesUntil(vuruvi::DOVI_EXECMODE_Run);
    ASSERT_TRUE(debugger.hasMode(vuruvi::DOVI_EXECMODE_Run));
    EXPECT_EQ(debugger.call(18, {}), words({0}));
    // As a debugger does, ask for the mode until the target has stopped; a loaded machine may take
    // seconds, so the bound is generous and the loop ends as soon as it stops.
    for (int i = 0; i < 3000 && debugger.call(14, {}) != words({vuruvi::DOVI_EXECMODE_Stop, 0}); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<uint32_t> seen = debugger.modesUntil(vuruvi::DOVI_EXECMODE_Stop);
    seen.erase(std::remove(seen.begin(), seen.end(), uint32_t(vuruvi::DOVI_EXECMODE_RunUnconditionally)), seen.end());
    // A debugger that registers before the engine first reached its stop hears that stop too.
    seen.erase(seen.begin(), std::find(seen.begin(), seen.end(), uint32_t(vuruvi::DOVI_EXECMODE_Run)));
    EXPECT_THAT(seen, testing::ElementsAre(vuruvi::DOVI_EXECMODE_Run, vuruvi::DOVI_EXECMODE_Stop));
}

TEST_F(DoviServerHost, ShutdownFromTheBrokerChannelEndsTheRun) {
    const int port = startWithServer();
    ASSERT_GT(port, 0);
    LoopbackClient client;
    ASSERT_TRUE(client.connect(port));
    ASSERT_TRUE(client.read());
    ASSERT_TRUE(client.send(words({7}) + text("_BROKER_CHANNEL_")));
    ASSERT_EQ(client.read(), words({7, 0}));
    ASSERT_TRUE(client.send(words({0, 163, 0, 1, 2}) + Bytes{1, 1, 1}));
    const Bytes selected = client.read().value_or(Bytes{});
    ASSERT_EQ(selected.size(), 12u);
    EXPECT_NE(wordAt(selected, 2), 0u) << "the simulation's handle";
    ASSERT_TRUE(client.send(words({0, 161, 1})));
    EXPECT_TRUE(client.closedWithin(10000));
    // The host that instantiated the simulation hears of the end too, so it can let go of it.
    for (int i = 0; i < 3000 && events.shutdowns == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(events.shutdowns, 1);
}

TEST_F(DoviServerHost, WithoutTheOptionNothingListens) {
    testing::internal::CaptureStdout();
    simulation = instantiate();
    EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::Not(testing::HasSubstr("Dovi server started")));
}

} // namespace
