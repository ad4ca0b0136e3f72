#include "ostrel/tcp/OstrelEventThread.h"

#include "ostrel/tcp/OstrelTcpSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace ostrel::impl {
namespace {

using namespace std::chrono_literals;

// Waits on a real socket set, so only a stop request can wake it.
struct Owner : OstrelProcessEventsInterface {
    r0main::OstrelLogger logger{"test"};
    OstrelTcpSocketSet set{&logger, 0};
    std::atomic<int> started{0};
    std::atomic<int> passes{0};
    void eventThreadStarted() override { ++started; }
    void processEvents() override { ++passes; }
    void waitForEvent() override { set.waitForEvent(-1); }
    void stopWaitForEvent() override { set.stopWaitForEvent(); }
};

TEST(OstrelEventThread, DestroyingRightAfterConstructionStartsAndFinishesTheThread) {
    Owner owner;
    for (int i = 0; i < 20; ++i) {
        OstrelEventThread thread(&owner, "TcpServerSock");
    }
    EXPECT_EQ(owner.started.load(), 20);
    EXPECT_LE(owner.passes.load(), 20);
}

TEST(OstrelEventThread, AStopWakesABlockedWaitAndRunsOneMorePass) {
    Owner owner;
    OstrelEventThread thread(&owner, "TcpServerSock");
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(owner.passes.load(), 0);  // blocked, not polling
    const auto start = std::chrono::steady_clock::now();
    thread.requestStop();
    for (int i = 0; i < 200 && !thread.finished(); ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(thread.finished());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(owner.passes.load(), 1);
}

} // namespace
} // namespace ostrel::impl
