// Callbacks to the debugger and their replies; the sorting of a bound channel's messages.
#include "debug/server/CommLog.h"
#include "debug/server/DoviCallSender.h"
#include "debug/server/tests/LoopbackClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

using namespace testing_dovi;
using vuruvi::DoviCallSender;

class FakeChannel : public vuruvi::IChannel {
public:
    explicit FakeChannel(uint32_t version) : version_(version) {}
    uint32_t getPeerVersion() override { return version_; }
    void setPeerVersion(uint32_t version) override { version_ = version; }
    vuruvi::IRequestServer* getRequestServer() override { return nullptr; }
    void setRequestServer(vuruvi::IRequestServer*) override {}
    bool send(MessageBlock block) override {
        std::lock_guard<std::mutex> hold(lock);
        sent.emplace_back(block.bytes, block.bytes + block.length);
        changed.notify_all();
        return true;
    }
    bool sendResponse(MessageBlock block) override { return send(block); }
    bool isValid() override { return true; }
    void disconnect() override {}

    bool waitSent(size_t count) {
        return waitUntil(lock, changed, [&] { return sent.size() >= count; });
    }

    std::mutex lock;
    std::condition_variable changed;
    std::vector<Bytes> sent;

private:
    uint32_t version_;
};

// A callback message as the server builds it: 8 spare bytes, then kind 1 and the callback type.
struct Callback {
    explicit Callback(uint32_t type) : storage(words({0, 0, 1, type})) {}
    MessageBlock block() { return {8, storage.data() + 8}; }
    Bytes storage;
};

class CallSender : public testing::Test {
protected:
    // Sends a callback that expects a reply on another thread; its reply comes back as bytes.
    std::future<Bytes> callAsync(DoviCallSender& sender, FakeChannel& channel, uint32_t type) {
        return std::async(std::launch::async, [&sender, &channel, type] {
            Callback callback(type);
            MessageBlock reply;
            sender.sendAndWait(reply, callback.block(), &channel);
            Bytes bytes(reply.bytes, reply.bytes + reply.length);
            delete[] reply.bytes;
            return bytes;
        });
    }
    void reply(DoviCallSender& sender, FakeChannel& channel, const Bytes& bytes) {
        Bytes copy = bytes;
        sender.responseReceived({static_cast<int32_t>(copy.size()), copy.data()}, &channel);
    }

    DoviWireCodec codec;
};

TEST_F(CallSender, ACallbackWithoutReplyEndsEmptyAfterItsTimeOut) {
    dovicomm::setLevel(0);
    for (int timeout : {0, 60}) {
        DoviCallSender sender(timeout, &codec, 0x20008);
        FakeChannel channel(0x70000);
        testing::internal::CaptureStderr();
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(callAsync(sender, channel, 0).get(), Bytes{});
        EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(timeout));
        EXPECT_THAT(testing::internal::GetCapturedStderr(),
                    testing::StartsWith("server:DoviComm: cond timeout\n, GetLastError = "));
        EXPECT_EQ(sender.sequenceCounter(), 1u);
        EXPECT_EQ(channel.sent, std::vector<Bytes>{words({1, 0})});  // no prefix at 7.0
    }
}

TEST_F(CallSender, AtVersion71CallbacksAreNumberedAndAStaleReplyIsDropped) {
    dovicomm::setLevel(1);
    DoviCallSender sender(200, &codec, 0x20008);
    FakeChannel channel(0x70001);
    testing::internal::CaptureStderr();
    EXPECT_EQ(callAsync(sender, channel, 9).get(), Bytes{});  // number 0 times out
    auto second = callAsync(sender, channel, 10);
    ASSERT_TRUE(channel.waitSent(2));
    reply(sender, channel, words({3, 0, 2, 9, 0}));   // the late answer to number 0
    reply(sender, channel, words({3, 1, 2, 10, 7}));  // the answer to number 1
    EXPECT_EQ(second.get(), words({3, 1, 2, 10, 7}));
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::HasSubstr("DoviServer error:  Discard out-of-sequence response message 0 1\n"));
    EXPECT_THAT(channel.sent, testing::ElementsAre(words({3, 0, 1, 9}), words({3, 1, 1, 10})));
    // A one-way callback carries the counter without moving it.
    Callback oneWay(4);
    sender.sendOneWay(oneWay.block(), &channel);
    EXPECT_EQ(channel.sent.back(), words({3, 2, 1, 4}));
    EXPECT_EQ(sender.sequenceCounter(), 2u);
}

TEST_F(CallSender, AtVersion70ALateReplyIsTakenByTheNextCallback) {
    dovicomm::setLevel(0);
    DoviCallSender sender(100, &codec, 0x20008);
    FakeChannel channel(0x70000);
    testing::internal::CaptureStderr();
    EXPECT_EQ(callAsync(sender, channel, 0).get(), Bytes{});
    auto next = callAsync(sender, channel, 1);
    ASSERT_TRUE(channel.waitSent(2));
    reply(sender, channel, words({2, 0, 5}));
    EXPECT_EQ(next.get(), words({2, 0, 5}));
    testing::internal::GetCapturedStderr();
}

TEST_F(CallSender, RepliesNobodyWaitsForOrFromAnotherChannelAreDiscarded) {
    DoviCallSender sender(3000, &codec, 0x20008);
    FakeChannel channel(0x20000), other(0x20000);
    testing::internal::CaptureStdout();
    reply(sender, channel, words({2, 0, 1}));
    auto waiting = callAsync(sender, channel, 3);
    ASSERT_TRUE(channel.waitSent(1));
    reply(sender, other, words({2, 3, 9}));
    reply(sender, channel, words({2, 3, 4}));
    EXPECT_EQ(waiting.get(), words({2, 3, 4}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "DoviCallSender: Received unexpected response; discarding\n"
              "DoviCallSender: Received unexpected response; discarding\n");
}

// Records where the connection callback sends each message.
class Routes : public vuruvi::IRequestServer, public vuruvi::ICallSender {
public:
    void handleRequest(vuruvi::ChannelMessage m) override { requests.emplace_back(m.block.bytes, m.block.bytes + m.block.length); }
    void channelClosed(vuruvi::IChannel*) override { ++closed; }
    void wake() override {}
    MessageBlock sendAndWait(MessageBlock& reply, MessageBlock, vuruvi::IChannel*) override { return reply = {}; }
    void sendOneWay(MessageBlock, vuruvi::IChannel*) override {}
    void responseReceived(MessageBlock block, vuruvi::IChannel*) override {
        replies.emplace_back(block.bytes, block.bytes + block.length);
    }
    std::vector<Bytes> requests, replies;
    int closed = 0;
};

struct RouteCase {
    const char* name;
    uint32_t version;
    Bytes message;
    int to;  // 0 request, 1 reply, 2 dropped
    const char* printed;
};

void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class ConnectionCallback : public testing::TestWithParam<RouteCase> {};

TEST_P(ConnectionCallback, SortsServerSideMessagesByKind) {
    Routes routes;
    DoviWireCodec codec;
    vuruvi::DoviConnectionCB callback(&codec, &routes, &routes, true);
    FakeChannel channel(GetParam().version);
    Bytes message = GetParam().message;
    testing::internal::CaptureStdout();
    callback.messageReceived({static_cast<int32_t>(message.size()), message.data()}, &channel);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), GetParam().printed);
    EXPECT_EQ(routes.requests, GetParam().to == 0 ? std::vector<Bytes>{message} : std::vector<Bytes>{});
    EXPECT_EQ(routes.replies, GetParam().to == 1 ? std::vector<Bytes>{message} : std::vector<Bytes>{});
    callback.channelLost(&channel);
    EXPECT_EQ(routes.closed, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionCallback,
    testing::Values(RouteCase{"Call", 0, words({0, 25}), 0, ""},
                    RouteCase{"CallbackReply", 0x20000, words({2, 4, 0}), 1, ""},
                    RouteCase{"Callback", 0, words({1, 4}), 2, "DoviServer: Dropping malformed CALLBACK packet\n"},
                    RouteCase{"UnknownKind", 0, words({7, 0}), 2, ""},
                    RouteCase{"PrefixBelow71IsAKind", 0x70000, words({3, 0, 0, 25}), 2, ""},
                    RouteCase{"SequencedCall", 0x70001, words({3, 5, 0, 25}), 0, ""},
                    RouteCase{"SequencedReply", 0x70001, words({3, 5, 2, 4}), 1, ""},
                    RouteCase{"ShorterThanItsHeader", 0, words({0}), 2, ""},
                    RouteCase{"ShorterThanItsSequencedHeader", 0x70001, words({3, 5, 0}), 2, ""}),
    [](const testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

TEST(CallTrace, DoviCallDebugTracesCallbacksRepliesAndDroppedPackets) {
    setenv("DOVI_CALL_DEBUG", "", 1);
    Routes routes;
    DoviWireCodec codec;
    vuruvi::DoviConnectionCB callback(&codec, &routes, &routes, true);
    EXPECT_TRUE(vuruvi::callTraceEnabled());
    FakeChannel channel(0x70001);
    Bytes unknown = words({7, 0});
    testing::internal::CaptureStdout();
    callback.messageReceived({8, unknown.data()}, &channel);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DoviServer warning: Dropping malformed packet\n");

    DoviCallSender sender(3000, &codec, 0x20008);
    testing::internal::CaptureStdout();
    auto waiting = std::async(std::launch::async, [&] {
        Callback bypass(9);
        MessageBlock reply;
        sender.sendAndWait(reply, bypass.block(), &channel);
        delete[] reply.bytes;
    });
    ASSERT_TRUE(channel.waitSent(1));
    Bytes answer = words({3, 0, 2, 9, 5});
    sender.responseReceived({static_cast<int32_t>(answer.size()), answer.data()}, &channel);
    waiting.get();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "sending 3 0 1 9 DOVI_CB_Bypass\n"
              "response x[0]:3 x[1]:0 x[2]:2 x[3]:9 DOVI_CB_Bypass x[4]:5 / seq:0\n");
}

} // namespace
