// The Dovi server through the platform library, as a debugger in another process meets it: the
// host starts the engine with --dovi-server, the debugger finds the port and the targets and
// binds a target's channel, and the end of the run closes it.
#include "debug/server/tests/LoopbackClient.h"
#include "host/tests/HostFixture.h"

#include <gmock/gmock.h>

#include <unistd.h>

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
    ASSERT_EQ(memory->DoviExecContinue(), vuruvi::DOVI_STATUS_OK);
    broker->Release();
    broker = nullptr;
    EXPECT_TRUE(client.closedWithin(5000));
}

TEST_F(DoviServerHost, RequestsInALoopWhileTheSimulationEndsLeaveNoHang) {
    const int port = startWithServer();
    ASSERT_GT(port, 0);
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
            if (!client.send(words({0, static_cast<uint32_t>(i % 200)})) || !client.read(2000)) {
                closed = true;
                return;
            }
            ++answered;
        }
    });
    vuruvi::Dovi* memory = host::findTarget(*simulation, "memory");
    ASSERT_NE(memory, nullptr);
    ASSERT_EQ(memory->DoviExecContinue(), vuruvi::DOVI_STATUS_OK);
    while (answered < 50 && !closed)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto begin = std::chrono::steady_clock::now();
    broker->Release();
    broker = nullptr;
    debugger.join();
    EXPECT_TRUE(closed);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
}

TEST_F(DoviServerHost, WithoutTheOptionNothingListens) {
    testing::internal::CaptureStdout();
    simulation = instantiate();
    EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::Not(testing::HasSubstr("Dovi server started")));
}

} // namespace
