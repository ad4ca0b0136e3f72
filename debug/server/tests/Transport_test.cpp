// The receiver and its framing over real loopback sockets.
#include "debug/server/CommLog.h"
#include "debug/server/IPCReceiver.h"
#include "debug/server/tests/LoopbackClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <map>
#include <stdexcept>
#include <thread>

namespace {

using namespace testing_dovi;
using vuruvi::IChannel;
using vuruvi::IPCReceiver;

// Records what the receiver reports; may throw for one payload to show a failing handler.
class Recorder : public vuruvi::IReceiveMessageCB, public vuruvi::IUpdateConnectionCB {
public:
    struct Message {
        int channel;
        Bytes payload;
    };

    void receiveMessage(IChannel* channel, const MessageBuffer& message) override {
        Bytes payload(message.start(), message.start() + message.length());
        if (payload == text("throw", false))
            throw std::runtime_error("handler failed");
        if (echo)
            channel->sendResponse({message.length(), message.start()});
        std::lock_guard<std::mutex> hold(lock);
        messages.push_back({idOf(channel), payload});
        changed.notify_all();
    }
    void channelConnected(IChannel* channel) override {
        std::lock_guard<std::mutex> hold(lock);
        connected.push_back(idOf(channel));
        channels[idOf(channel)] = channel;
        changed.notify_all();
    }
    void channelDisconnected(IChannel* channel) override {
        // The last moment the channel exists: a send on it must fail without touching the socket.
        sendAfterDisconnect = channel->send({0, nullptr});
        std::lock_guard<std::mutex> hold(lock);
        disconnected.push_back(idOf(channel));
        channels.erase(idOf(channel));
        changed.notify_all();
    }
    static int idOf(IChannel* channel) { return static_cast<vuruvi::ChannelInfo*>(channel)->id(); }

    bool waitMessages(size_t count) {
        return waitUntil(lock, changed, [&] { return messages.size() >= count; });
    }
    bool waitDisconnected(size_t count) {
        return waitUntil(lock, changed, [&] { return disconnected.size() >= count; });
    }
    bool waitConnected(size_t count) {
        return waitUntil(lock, changed, [&] { return connected.size() >= count; }, 10000);
    }

    std::mutex lock;
    std::condition_variable changed;
    std::vector<Message> messages;
    std::vector<int> connected, disconnected;
    std::map<int, IChannel*> channels;
    bool echo = false;
    bool sendAfterDisconnect = true;
};

class Receiver : public testing::Test {
protected:
    void start(const char* address = "127.0.0.1", bool accept = true) {
        TCPIPConnection* listener = TCPIPConnection::createListener(address, 0, 0);
        ASSERT_NE(listener, nullptr);
        port = listener->port();
        ASSERT_TRUE(receiver.initialize(listener));
        receiver.setMessageCallback(&recorder);
        receiver.setUpdateCallback(&recorder);
        ASSERT_TRUE(receiver.start());
        if (accept)
            receiver.enableAccept();
    }
    LoopbackClient greeted(uint32_t expectedId) {
        LoopbackClient client;
        EXPECT_TRUE(client.connect(port));
        EXPECT_EQ(client.read(), words({IPCReceiver::kGreetingAccepted, expectedId}));
        return client;
    }

    Recorder recorder;
    IPCReceiver receiver;
    int port = 0;
};

TEST_F(Receiver, GreetsEveryClientWithTheNextChannelIdAndDeliversItsMessagesInOrder) {
    start();
    LoopbackClient first = greeted(1);
    LoopbackClient second = greeted(2);
    // An empty message, then two sent back to back, then payloads that grow and shrink.
    const Bytes big(300000, 0xA5);
    ASSERT_TRUE(first.sendRaw(words({0}) + words({3}) + text("abc", false) + words({2}) + text("de", false)));
    ASSERT_TRUE(second.send(big));
    ASSERT_TRUE(second.send(text("tiny", false)));
    ASSERT_TRUE(recorder.waitMessages(5));
    std::vector<Bytes> fromFirst, fromSecond;
    for (const auto& m : recorder.messages)
        (m.channel == 1 ? fromFirst : fromSecond).push_back(m.payload);
    EXPECT_THAT(fromFirst, testing::ElementsAre(Bytes{}, text("abc", false), text("de", false)));
    EXPECT_THAT(fromSecond, testing::ElementsAre(big, text("tiny", false)));
    EXPECT_THAT(recorder.connected, testing::ElementsAre(1, 2));
}

TEST_F(Receiver, AClientThatConnectsBeforeAcceptingIsGreetedOnlyOnceAcceptingIsOn) {
    start("127.0.0.1", false);
    LoopbackClient early;
    ASSERT_TRUE(early.connect(port));
    EXPECT_EQ(early.read(300), std::nullopt);
    receiver.enableAccept();
    EXPECT_EQ(early.read(), words({IPCReceiver::kGreetingAccepted, 1}));
    receiver.disableAccept();
    LoopbackClient late;
    ASSERT_TRUE(late.connect(port));
    EXPECT_EQ(late.read(300), std::nullopt);
}

TEST_F(Receiver, RepliesFromInsideTheHandlerReachTheSender) {
    start();
    recorder.echo = true;
    LoopbackClient client = greeted(1);
    ASSERT_TRUE(client.send(text("ping", false)));
    EXPECT_EQ(client.read(), text("ping", false));
}

struct DropCase {
    const char* name;
    Bytes bytes;  // what the dropped client sends before it closes (or not)
    bool closeAfter;
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class ChannelDrops : public Receiver, public testing::WithParamInterface<DropCase> {};

TEST_P(ChannelDrops, CostOnlyThatChannel) {
    start();
    LoopbackClient bad = greeted(1);
    LoopbackClient good = greeted(2);
    ASSERT_TRUE(bad.sendRaw(GetParam().bytes));
    if (GetParam().closeAfter)
        bad.close();
    ASSERT_TRUE(recorder.waitDisconnected(1));
    EXPECT_THAT(recorder.disconnected, testing::ElementsAre(1));
    if (!GetParam().closeAfter) {
        EXPECT_TRUE(bad.closedWithin(3000));
    }
    ASSERT_TRUE(good.send(text("still here", false)));
    ASSERT_TRUE(recorder.waitMessages(1));
    EXPECT_EQ(recorder.messages.back().channel, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelDrops,
    testing::Values(DropCase{"ClosedMidMessage", words({100}) + text("partial", false), true},
                    DropCase{"ClosedInsideTheLengthWord", Bytes{5, 0}, true},
                    DropCase{"NegativeLength", words({0xFFFFFFFBu}), false},
                    DropCase{"LengthAboveTheCap", words({TCPIPConnection::kMaxMessageLength + 1u}), false},
                    DropCase{"HandlerThrows", words({5}) + text("throw", false), false}),
    [](const testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

TEST_F(Receiver, AHandlerThatThrowsPrintsTcpCrash) {
    start();
    LoopbackClient client = greeted(1);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(client.send(text("throw", false)));
    ASSERT_TRUE(recorder.waitDisconnected(1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tcp crash\n");
}

TEST_F(Receiver, AChannelDisconnectedByAnotherThreadIsDroppedAndReported) {
    start();
    LoopbackClient client = greeted(1);
    ASSERT_TRUE(recorder.waitConnected(1));
    IChannel* channel = recorder.channels.at(1);
    channel->disconnect();  // the receiver may delete the channel from here on
    ASSERT_TRUE(recorder.waitDisconnected(1));
    EXPECT_FALSE(recorder.sendAfterDisconnect);
    EXPECT_TRUE(client.closedWithin(3000));
}

TEST_F(Receiver, ASendToAPeerThatStopsReadingTimesOutAndDropsTheChannel) {
    TCPIPConnection::setSendTimeoutMs(300);
    start();
    LoopbackClient stalled = greeted(1);
    ASSERT_TRUE(recorder.waitConnected(1));
    IChannel* channel = recorder.channels.at(1);
    std::vector<uint8_t> chunk(1 << 20, 1);
    bool failed = false;
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < 200 && !failed; ++i)
        failed = !channel->send({static_cast<int32_t>(chunk.size()), chunk.data()});
    EXPECT_TRUE(failed);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(20));
    EXPECT_TRUE(recorder.waitDisconnected(1));
}

TEST_F(Receiver, StopsWithAndWithoutClientsClosingEveryChannelSilently) {
    start();
    {
        LoopbackClient a = greeted(1);
        LoopbackClient b = greeted(2);
        ASSERT_TRUE(recorder.waitConnected(2));
        EXPECT_TRUE(receiver.stop());
        EXPECT_TRUE(a.closedWithin(2000));
        EXPECT_TRUE(b.closedWithin(2000));
        EXPECT_TRUE(recorder.disconnected.empty());
    }
    IPCReceiver idle;
    TCPIPConnection* listener = TCPIPConnection::createListener("127.0.0.1", 0, 0);
    ASSERT_TRUE(idle.initialize(listener));
    ASSERT_TRUE(idle.start());
    EXPECT_TRUE(idle.stop());
}

TEST_F(Receiver, StopsPromptlyWhileAClientIsHalfwayThroughAMessage) {
    start();
    LoopbackClient client = greeted(1);
    ASSERT_TRUE(client.sendRaw(words({1000}) + text("the beginning", false)));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the receiver now waits for the rest
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_TRUE(receiver.stop());
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(Receiver, StopsAListenerTheSelfConnectionCannotReach) {
    start("127.0.0.2");
    LoopbackClient client;
    ASSERT_TRUE(client.connect(port, "127.0.0.2"));
    EXPECT_EQ(client.read(), words({IPCReceiver::kGreetingAccepted, 1}));
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_TRUE(receiver.stop());
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
}

TEST_F(Receiver, RefusesTheClientBeyondTheChannelLimitAndGoesOn) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    const rlim_t needed = 2 * (IPCReceiver::kMaxChannels + 2) + 64;
    if (limit.rlim_cur < needed) {
        limit.rlim_cur = std::min(needed, limit.rlim_max);
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur < needed)
        GTEST_SKIP() << "needs " << needed << " descriptors";
    start();
    std::vector<LoopbackClient> clients;
    for (uint32_t id = 1; id <= IPCReceiver::kMaxChannels; ++id) {
        clients.emplace_back();
        ASSERT_TRUE(clients.back().connect(port));
        ASSERT_EQ(clients.back().read(), words({IPCReceiver::kGreetingAccepted, id}));
    }
    LoopbackClient refused;
    ASSERT_TRUE(refused.connect(port));
    EXPECT_EQ(refused.read(), words({IPCReceiver::kGreetingRefused, 1024}));
    EXPECT_TRUE(refused.closedWithin(3000));
    ASSERT_TRUE(clients.front().send(text("alive", false)));
    ASSERT_TRUE(recorder.waitMessages(1));
    clients.front().close();
    ASSERT_TRUE(recorder.waitDisconnected(1));
    LoopbackClient next;
    ASSERT_TRUE(next.connect(port));
    EXPECT_EQ(next.read(), words({IPCReceiver::kGreetingAccepted, 1025}));
}

TEST(Listener, TakesTheFirstFreePortOfItsRange) {
    std::unique_ptr<TCPIPConnection> taken(TCPIPConnection::createListener("127.0.0.1", 0, 0));
    ASSERT_NE(taken, nullptr);
    const int port = taken->port();
    std::unique_ptr<TCPIPConnection> next(TCPIPConnection::createListener("127.0.0.1", port, port + 20));
    ASSERT_NE(next, nullptr);
    EXPECT_GT(next->port(), port);
    EXPECT_LE(next->port(), port + 20);
}

TEST(Listener, FailsWhenEveryPortIsTakenOrTheRangeIsEmpty) {
    std::unique_ptr<TCPIPConnection> taken(TCPIPConnection::createListener("127.0.0.1", 0, 0));
    ASSERT_NE(taken, nullptr);
    const int port = taken->port();
    for (auto [first, last] : {std::pair{port, port}, std::pair{port + 5, port + 4}}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(TCPIPConnection::createListener("127.0.0.1", first, last), nullptr);
        EXPECT_THAT(testing::internal::GetCapturedStderr(),
                    testing::StartsWith("server:DoviComm: Failed to connect to any port in range, GetLastError = "));
    }
    dovicomm::setLevel(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(TCPIPConnection::createListener("no-such-host.invalid", 7000, 7001), nullptr);
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::HasSubstr("Could not resolve address of host: no-such-host.invalid"));
}

} // namespace
