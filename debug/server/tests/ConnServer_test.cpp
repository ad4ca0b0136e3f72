// The connection server's binding and routing over a loopback channel.
#include "debug/server/CommLog.h"
#include "debug/server/ConnServer.h"
#include "debug/server/DoviConnServer.h"
#include "debug/server/tests/LoopbackClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace testing_dovi;
using vuruvi::ConnServer;
using vuruvi::DoviConnServer;

class StubRequestServer : public vuruvi::IRequestServer {
public:
    void handleRequest(vuruvi::ChannelMessage) override {}
    void channelClosed(vuruvi::IChannel*) override {}
};

// What the connection callback is given: bound channels' messages and losses.
class RecordingCallback : public vuruvi::IConnectionCB {
public:
    void messageReceived(MessageBlock block, vuruvi::IChannel* channel) override {
        std::lock_guard<std::mutex> hold(lock);
        messages.emplace_back(block.bytes, block.bytes + block.length);
        servers.push_back(channel->getRequestServer());
        changed.notify_all();
    }
    void channelLost(vuruvi::IChannel* channel) override {
        std::lock_guard<std::mutex> hold(lock);
        lost.push_back(channel->getRequestServer());
        changed.notify_all();
    }
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Bytes> messages;
    std::vector<vuruvi::IRequestServer*> servers, lost;
};

class ConnServerTest : public testing::Test {
protected:
    void SetUp() override {
        server = ConnServer::getInstance();
        ASSERT_TRUE(server->initialize("127.0.0.1", 0, 0, &callback));
        server->registerServer("_BROKER_CHANNEL_", &first);
        server->registerServer("memory", &first);
        server->registerServer("memory", &second);  // the later one stays
        ASSERT_TRUE(server->start());
        EXPECT_TRUE(server->start());  // no second listener
        server->enableAccept();
        ASSERT_TRUE(client.connect(server->getListenPort()));
        ASSERT_EQ(client.read(), words({123456, 1}));
    }
    void TearDown() override {
        EXPECT_TRUE(server->stop());
        ConnServer::destroyInstance();
    }
    Bytes bind(const std::string& name) { return words({7}) + text(name); }

    RecordingCallback callback;
    StubRequestServer first, second;
    ConnServer* server = nullptr;
    LoopbackClient client;
};

TEST_F(ConnServerTest, ABadBindLeavesTheChannelUnboundAndAGoodOneBindsIt) {
    LoopbackClient other;
    ASSERT_TRUE(other.connect(server->getListenPort()));
    ASSERT_EQ(other.read(), words({123456, 2}));
    ASSERT_TRUE(other.send(bind("_BROKER_CHANNEL_")));
    EXPECT_EQ(other.read(), words({7, 0}));
    ASSERT_TRUE(client.send(bind("nobody")));
    EXPECT_EQ(client.read(300), std::nullopt);
    ASSERT_TRUE(client.send(bind("memory")));
    EXPECT_EQ(client.read(), words({7, 0}));
    // Bound now: a further bind and a connection request are ordinary messages.
    ASSERT_TRUE(client.send(bind("_BROKER_CHANNEL_")));
    ASSERT_TRUE(client.send(words({0, 3})));
    ASSERT_TRUE(waitUntil(callback.lock, callback.changed, [&] { return callback.messages.size() == 2; }));
    EXPECT_THAT(callback.messages, testing::ElementsAre(bind("_BROKER_CHANNEL_"), words({0, 3})));
    EXPECT_THAT(callback.servers, testing::ElementsAre(&second, &second));
    client.close();
    ASSERT_TRUE(waitUntil(callback.lock, callback.changed, [&] { return callback.lost.size() == 1; }));
    EXPECT_EQ(callback.lost.front(), &second);
}

TEST_F(ConnServerTest, TheBrokerChannelBindsWithAnEightByteReply) {
    ASSERT_TRUE(client.send(bind("_BROKER_CHANNEL_")));
    EXPECT_EQ(client.read(), (Bytes{7, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ConnServerTest, MessagesThatWouldBeReadPastTheirEndAreDropped) {
    DoviConnServer::setProcessInstance(nullptr);
    for (const Bytes& bad : {Bytes{}, Bytes{7, 0}, words({7}) + text("memory", false), words({9, 1}), words({0, 3})}) {
        ASSERT_TRUE(client.send(bad));
        EXPECT_EQ(client.read(150), std::nullopt);
    }
    ASSERT_TRUE(client.send(bind("memory")));
    EXPECT_EQ(client.read(), words({7, 0}));
}

TEST_F(ConnServerTest, AnUnboundChannelsRequestsGoToTheConnectionRequestServer) {
    vuruvi::ServerProcessInfo process;
    vuruvi::DoviConnServer requests(&process);
    DoviConnServer::setProcessInstance(&requests);
    ASSERT_TRUE(client.send(words({0, 3})));
    EXPECT_EQ(client.read(), words({0, 3, 0}));
    ASSERT_TRUE(client.send(Bytes{0, 0, 0, 0, 3}));  // a request id cut short
    EXPECT_EQ(client.read(), words({0, 0, 2}));
    DoviConnServer::setProcessInstance(nullptr);
}

TEST(ConnServerAlone, StopBeforeStartOnlySaysSo) {
    dovicomm::setLevel(2);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ConnServer::getInstance()->stop());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "server:DoviComm: ConnServer wasn't running\n");
    ConnServer::destroyInstance();
}

} // namespace
