#include "components/terminal/tests/TerminalTestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>

// The SystemC library wants one; nothing here elaborates.
extern "C" int sc_main(int, char**) { return 0; }

namespace {

using namespace terminal_test;

// --- The ring ---

TEST(ByteRing, HoldsOneLessThanItsSizeAndWrapsInBulk) {
    ByteRing ring(8);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(ring.push(uint8_t(i)), 1);
    EXPECT_TRUE(ring.isFull());
    EXPECT_EQ(ring.push(99), -1);
    uint8_t out[8] = {};
    EXPECT_EQ(ring.takeLocked(out, 5), 5u);
    const uint8_t more[] = {10, 11, 12, 13, 14, 15};
    EXPECT_EQ(ring.write(more, sizeof(more)), 5u);  // wraps at the end of the storage
    std::vector<int> rest;
    for (int b = ring.pop(); b >= 0; b = ring.pop())
        rest.push_back(b);
    EXPECT_EQ(rest, (std::vector<int>{5, 6, 10, 11, 12, 13, 14}));
    EXPECT_TRUE(ring.isEmpty());
    EXPECT_EQ(ring.pop(), -1);
}

// Discarding producer against a consuming thread: every byte is either taken once, discarded
// once, or still queued, and what is taken keeps its order.
TEST(ByteRing, DiscardOfTheOldestNeverRacesTheConsumer) {
    ByteRing ring(64);
    constexpr uint32_t kBytes = 400000;
    std::atomic<bool> done{false};
    uint64_t taken = 0;
    bool ordered = true;
    std::thread consumer([&] {
        uint8_t block[16];
        int last = -1;
        while (!done.load() || !ring.isEmpty()) {
            const size_t n = ring.takeLocked(block, sizeof(block));
            for (size_t i = 0; i < n; ++i) {
                // Bytes carry the low bits of a counter; a discard only ever skips ahead.
                if (last >= 0 && block[i] == uint8_t(last))
                    ordered = false;
                last = block[i];
            }
            taken += n;
        }
    });
    uint64_t discarded = 0;
    for (uint32_t i = 0; i < kBytes; ++i) {
        if (ring.isFull() && ring.discardOldest())
            ++discarded;
        ASSERT_EQ(ring.push(uint8_t(i)), 1);
    }
    done = true;
    consumer.join();
    EXPECT_EQ(taken + discarded, kBytes);
    EXPECT_TRUE(ordered);
}

// --- The line as the device sees it ---

TEST(RawTerminal, SignalsAndReceiveOnAnEmptyLine) {
    Line line({{"mode", "raw"}, {"start_telnet", "0"}});
    EXPECT_EQ(line.signals(), 0x0E);
    line.device[P::signalsSet](0x25);
    EXPECT_EQ(line.signals(), 0x2E);  // the line's own nibble is not the device's to set
    EXPECT_EQ(line.receive(), 0x1000);
}

TEST(RawTerminal, ClientBytesReachTheDeviceInOrderAndSurviveTheClientLeaving) {
    Line line({{"mode", "raw"}, {"start_telnet", "0"}});
    {
        Client client(line.port());
        ASSERT_TRUE(client.connected());
        client.write("abc");
        ASSERT_TRUE(eventually([&] { return line.terminal->isConnected(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The client is gone; what it sent is still there for the device.
    ASSERT_TRUE(eventually([&] { return !line.terminal->isConnected(); }));
    EXPECT_EQ(line.receive(), 0x61);
    EXPECT_EQ(line.receive(), 0x62);
    EXPECT_EQ(line.receive(), 0x63);
    EXPECT_EQ(line.receive(), 0x1000);
}

TEST(RawTerminal, WithoutFlowControlAFullRingKeepsTheLatestCharacters) {
    Line line({{"mode", "raw"}, {"start_telnet", "0"}});
    line.port();
    for (uint32_t i = 0; i < RawTerminal::kRingSize; ++i) {
        line.send(uint8_t(i));
        ASSERT_TRUE(line.signals() & 0x02) << "CTS dropped at " << i;
    }
    EXPECT_TRUE(line.terminal->lostData());
    Client client(line.port());
    const std::string got = client.read(RawTerminal::kRingSize - 1);
    ASSERT_EQ(got.size(), RawTerminal::kRingSize - 1);
    EXPECT_EQ(uint8_t(got[0]), 1);  // 0 was the one discarded
    EXPECT_EQ(uint8_t(got.back()), uint8_t(RawTerminal::kRingSize - 1));
}

TEST(RawTerminal, FlowControlDropsCtsWhileTheRingIsFull) {
    Line line({{"mode", "raw"}, {"start_telnet", "1"}});
    line.port();
    for (uint32_t i = 0; i < RawTerminal::kRingSize - 1; ++i)
        line.send('x');
    EXPECT_EQ(line.signals() & 0x02, 0);
    EXPECT_FALSE(line.terminal->lostData());
    Client client(line.port());
    EXPECT_EQ(client.read(100).size(), 100u);
    EXPECT_TRUE(eventually([&] { return (line.signals() & 0x02) != 0; }));
}

TEST(RawTerminal, LostDataIsReportedOnceWhenFlowControlComesOn) {
    Line line({{"mode", "raw"}, {"start_telnet", "0"}, {"quiet", "0"}});
    line.port();
    for (uint32_t i = 0; i < RawTerminal::kRingSize; ++i)
        line.send('y');
    testing::internal::CaptureStderr();
    line.terminal->setCtsFlowControl(true);
    line.terminal->setCtsFlowControl(true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "terminal_0: warning: lost data because CTS flow control was disabled (now enabling CTS flow control)");
}

TEST(RawTerminal, ANewerClientTakesOverAndGetsWhatIsQueued) {
    Line line({{"mode", "raw"}, {"start_telnet", "0"}});
    Client first(line.port());
    ASSERT_TRUE(eventually([&] { return line.terminal->isConnected(); }));
    Client second(line.port());
    EXPECT_TRUE(first.closedByPeer());
    for (char c : std::string("hello"))
        line.send(uint8_t(c));
    EXPECT_EQ(second.read(5), "hello");
}

TEST(RawTerminal, QueuedCharactersWaitForTheNextClient) {
    Line line({{"mode", "raw"}, {"start_telnet", "0"}});
    {
        Client gone(line.port());
        ASSERT_TRUE(eventually([&] { return line.terminal->isConnected(); }));
    }
    ASSERT_TRUE(eventually([&] { return !line.terminal->isConnected(); }));
    for (char c : std::string("kept"))
        line.send(uint8_t(c));
    Client next(line.port());
    EXPECT_EQ(next.read(4), "kept");
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST(RawTerminal, AResetConnectionLeavesNoThreadSpinning) {
    Line line({{"mode", "raw"}, {"start_telnet", "0"}});
    Client client(line.port());
    ASSERT_TRUE(eventually([&] { return line.terminal->isConnected(); }));
    client.reset();
    ASSERT_TRUE(eventually([&] { return !line.terminal->isConnected(); }));
    const double before = cpuSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_LT(cpuSeconds() - before, 0.3);
    Client again(line.port());
    line.send('!');
    EXPECT_EQ(again.read(1), "!");
}

// Also while a client that never answers holds the thread in its telnet negotiation.
TEST(RawTerminal, TerminateEndsTheSocketThreadPromptly) {
    for (bool client : {false, true}) {
        Line line({{"mode", "telnet"}, {"start_telnet", "0"}});
        std::unique_ptr<Client> silent;
        if (client) {
            silent = std::make_unique<Client>(line.port());
            ASSERT_TRUE(eventually([&] { return line.terminal->isConnected(); }));
        }
        line.port();
        const auto start = std::chrono::steady_clock::now();
        line.control.terminate();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
        if (client) {
            EXPECT_TRUE(silent->closedByPeer());
        }
        line.terminal.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1100));
    }
}

// The listening socket's local address, from the kernel's table: "0100007F" is 127.0.0.1.
std::string listeningAddress(uint16_t port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    char wanted[8];
    std::snprintf(wanted, sizeof(wanted), ":%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "0A" && local.size() > 8 && local.substr(8) == wanted)
            return local.substr(0, 8);
    }
    return "";
}

TEST(RawTerminal, ListensOnLoopbackUnlessAllInterfacesAreAskedFor) {
    for (const char* listenAll : {static_cast<const char*>(nullptr), "0", "true"}) {
        if (listenAll)
            setenv("QZ_TERMINAL_LISTEN_ALL", listenAll, 1);
        else
            unsetenv("QZ_TERMINAL_LISTEN_ALL");
        testing::internal::CaptureStdout();
        uint16_t port = 0;
        {
            Line line({{"mode", "raw"}, {"start_telnet", "0"}, {"quiet", "0"}});
            port = line.port();
            EXPECT_EQ(listeningAddress(port), "0100007F") << (listenAll ? listenAll : "unset");
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "terminal_0: Listening for serial connection on port " + std::to_string(port) + "\n");
    }
    // Only 1 opens every interface; the socket layer is not started, so nothing listens publicly.
    setenv("QZ_TERMINAL_LISTEN_ALL", "1", 1);
    EXPECT_TRUE(SocketIO("t", 16).listensOnAllInterfaces());
    unsetenv("QZ_TERMINAL_LISTEN_ALL");
    EXPECT_FALSE(SocketIO("t", 16).listensOnAllInterfaces());
}

} // namespace
