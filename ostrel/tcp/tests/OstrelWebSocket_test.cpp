// WebSocket frames over a live loopback socket: a client in the test sends masked frames to an
// adapter set to the WebSocket formats and reads the frames it answers with.
#include "ostrel/OstrelGlobalInstance.h"
#include "ostrel/OstrelJson.h"
#include "ostrel/tcp/OstrelRpcAdapterTcp.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <string>

namespace ostrel::impl {
namespace {

using namespace r0main;

struct Frame {
    int opcode = -1;  // -1: the connection closed, -2: nothing came
    bool fin = false;
    int lengthForm = 0;  // the length byte: the size itself, 126 or 127
    std::string payload;
};

// A frame as a client sends it: masked, the length in the form RFC 6455 asks for.
std::string clientFrame(int opcode, const std::string& payload, bool fin = true) {
    std::string frame;
    frame.push_back(static_cast<char>((fin ? 0x80 : 0) | opcode));
    const size_t n = payload.size();
    if (n < 126) {
        frame.push_back(static_cast<char>(0x80 | n));
    } else if (n <= 0xFFFF) {
        frame.push_back(static_cast<char>(0x80 | 126));
        frame.push_back(static_cast<char>(n >> 8));
        frame.push_back(static_cast<char>(n));
    } else {
        frame.push_back(static_cast<char>(0x80 | 127));
        for (int i = 7; i >= 0; --i)
            frame.push_back(static_cast<char>(uint64_t(n) >> (8 * i)));
    }
    const char mask[4] = {0x12, 0x34, 0x56, 0x78};
    frame.append(mask, 4);
    for (size_t i = 0; i < n; ++i)
        frame.push_back(static_cast<char>(payload[i] ^ mask[i % 4]));
    return frame;
}

std::string u64Json(const std::string& json) {
    OstrelU64JsonWriter writer;
    jsonToU64Json(json, writer);
    return std::string(reinterpret_cast<const char*>(writer.words().data()), writer.size() * 8);
}

std::string asJson(const std::string& bytes) {
    std::vector<uint64_t> words(bytes.size() / 8);
    std::memcpy(words.data(), bytes.data(), words.size() * 8);
    return u64JsonToJsonString(words.data(), words.size(), JSON_COMPACT);
}

// One connection: the adapter's side with its socket, and the client's descriptor.
struct Live {
    ~Live() {
        if (client_ >= 0)
            ::close(client_);
    }

    void start(int format) {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
        ASSERT_EQ(::listen(listener, 1), 0);
        socklen_t length = sizeof where;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&where), &length);
        client_ = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(::connect(client_, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
        ASSERT_EQ(socket_.adopt(::accept(listener, nullptr, nullptr)), E_ok);
        ::close(listener);
        socket_.setNonBlocking();
        ASSERT_EQ(adapter_.attach(&socket_, &set_, &global_, 0, OstrelRpcAdapterTcp::SERVER), E_ok);
        adapter_.setState(OstrelRpcAdapterTcp::CONNECTED);
        adapter_.setEffectiveSendingFormat(format);
    }
    void send(const std::string& bytes) { ASSERT_EQ(::send(client_, bytes.data(), bytes.size(), 0), ssize_t(bytes.size())); }

    // One pass of the connection, as the server's event thread makes it.
    void pass() {
        socket_.sendReceive();
        if (adapter_.state() == OstrelRpcAdapterTcp::CONNECTED && socket_.isConnected())
            adapter_.handleIncomingMessages();
        if (socket_.isConnected())
            socket_.sendReceive();
    }

    // The next frame the adapter sends, driving it meanwhile (5 s at most).
    Frame receive() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            Frame frame;
            if (const size_t n = parse(frame)) {
                received_.erase(0, n);
                return frame;
            }
            pass();
            pollfd readable{client_, POLLIN, 0};
            if (::poll(&readable, 1, 10) <= 0)
                continue;
            char buffer[65536];
            const ssize_t got = ::recv(client_, buffer, sizeof buffer, 0);
            if (got <= 0)
                return Frame{};
            received_.append(buffer, size_t(got));
        }
        Frame nothing;
        nothing.opcode = -2;
        return nothing;
    }

    size_t parse(Frame& frame) const {
        const auto* p = reinterpret_cast<const uint8_t*>(received_.data());
        if (received_.size() < 2)
            return 0;
        size_t at = 2;
        uint64_t length = p[1] & 0x7F;
        frame.lengthForm = int(length);
        if (length == 126) {
            if (received_.size() < 4)
                return 0;
            length = uint64_t(p[2]) << 8 | p[3];
            at = 4;
        } else if (length == 127) {
            if (received_.size() < 10)
                return 0;
            length = 0;
            for (int i = 0; i < 8; ++i)
                length = length << 8 | p[2 + i];
            at = 10;
        }
        if (p[1] & 0x80)
            ADD_FAILURE() << "a server never masks";
        if (received_.size() < at + length)
            return 0;
        frame.opcode = p[0] & 0x0F;
        frame.fin = p[0] & 0x80;
        frame.payload = received_.substr(at, size_t(length));
        return at + size_t(length);
    }

    uint64_t registerClient(bool binary, const std::string& more = "") {
        const std::string registration =
            R"({"jsonrpc":"2.0","method":"instanceRegistry_registerInstance","params":{"instId":0,"instName":"client.ws")" +
            more + R"(},"id":1})";
        send(binary ? clientFrame(2, u64Json(registration)) : clientFrame(1, registration));
        const Frame answer = receive();
        EXPECT_EQ(answer.opcode, binary ? 2 : 1);
        const std::string text = binary ? asJson(answer.payload) : answer.payload;
        const size_t at = text.find("\"instId\":");
        if (at == std::string::npos || !std::isdigit(static_cast<unsigned char>(text[at + 9]))) {
            ADD_FAILURE() << "no instId in " << text;
            return 0;
        }
        return std::stoull(text.substr(at + 9));
    }

    OstrelGlobalInstance global_;
    OstrelLogger logger_{"test"};
    OstrelTcpSocketSet set_{&logger_, 0};
    OstrelTcpSocket socket_{&logger_, 0};
    OstrelRpcAdapterTcp adapter_{&logger_};
    int client_ = -1;
    std::string received_;
};

TEST(LiveWebSocket, TextMessagesInFragmentsWithAPingBetween) {
    Live live;
    live.start(FORMAT_WEBSOCKET_JSON);
    const uint64_t instId = live.registerClient(false);
    ASSERT_NE(instId, 0u);
    const std::string list = R"({"jsonrpc":"2.0","method":"instanceRegistry_getList","params":{"instId":0},"id":)" +
                             std::to_string((instId << 32) | 2) + "}";
    const size_t half = list.size() / 2;
    live.send(clientFrame(1, list.substr(0, half), false) + clientFrame(9, "hi") + clientFrame(0, list.substr(half)));
    const Frame pong = live.receive();
    EXPECT_EQ(pong.opcode, 10);
    EXPECT_EQ(pong.payload, "hi");
    const Frame answer = live.receive();
    EXPECT_EQ(answer.opcode, 1);
    EXPECT_TRUE(answer.fin);
    EXPECT_NE(answer.payload.find(R"("instName":"client.ws")"), std::string::npos) << answer.payload;
    EXPECT_NE(answer.payload.find(R"("instName":"framework.GlobalInstance")"), std::string::npos);
}

// A tool whose JSON reader has only doubles asks for 64-bit integers as two 32-bit halves.
TEST(LiveWebSocket, IntegersAsObjectsWhenTheRegistrationAsksForThem) {
    for (const bool asObjects : {false, true}) {
        Live live;
        live.start(FORMAT_WEBSOCKET_JSON);
        const uint64_t instId = live.registerClient(false, asObjects ? R"(,"__sendIntegersAsObjects":true)" : "");
        ASSERT_NE(instId, 0u);
        const uint64_t id = (instId << 32) | 7;
        live.send(clientFrame(1, R"({"jsonrpc":"2.0","method":"instance_ping","params":{"instId":0},"id":)" +
                                     std::to_string(id) + "}"));
        const Frame answer = live.receive();
        const std::string halves = "{\"__OstrelU64H\":" + std::to_string(instId) + ",\"__Ostrel64L\":7}";
        EXPECT_NE(answer.payload.find("\"id\":" + (asObjects ? halves : std::to_string(id))), std::string::npos)
            << answer.payload;
    }
}

TEST(LiveWebSocket, BinaryMessagesOfEveryLengthForm) {
    Live live;
    live.start(FORMAT_WEBSOCKET_U64JSON);
    const uint64_t instId = live.registerClient(true);
    ASSERT_NE(instId, 0u);
    struct Case {
        size_t payload;
        int lengthForm;
    };
    for (const Case& c : {Case{200, 126}, Case{70000, 127}}) {
        const std::string text(c.payload, 'p');
        const std::string ping = R"({"jsonrpc":"2.0","method":"instance_ping","params":{"instId":0,"payload":")" +
                                 text + R"("},"id":)" + std::to_string((instId << 32) | 3) + "}";
        live.send(clientFrame(2, u64Json(ping)));
        const Frame answer = live.receive();
        EXPECT_EQ(answer.opcode, 2);
        EXPECT_EQ(answer.lengthForm, c.lengthForm);
        EXPECT_NE(asJson(answer.payload).find(text), std::string::npos) << c.payload << " bytes echoed";
    }
    // A text message on a binary connection is dropped; the connection lives on.
    live.send(clientFrame(1, "{}") + clientFrame(9, "still"));
    const Frame pong = live.receive();
    EXPECT_EQ(pong.opcode, 10);
    EXPECT_EQ(pong.payload, "still");
}

TEST(LiveWebSocket, CloseAndProtocolErrorsEndTheConnection) {
    struct Case {
        const char* what;
        std::string frames;
        int answeredWith;  // the frame before the end, or -1 for none
    };
    const Case cases[] = {
        {"close", clientFrame(8, std::string("\x03\xe8", 2)), 8},
        {"reserved opcode 3", clientFrame(3, "x"), -1},
        {"continuation without a message", clientFrame(0, "x"), -1},
        {"long control frame", clientFrame(9, std::string(126, 'x')), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Live live;
        live.start(FORMAT_WEBSOCKET_JSON);
        live.send(c.frames);
        Frame frame = live.receive();
        if (c.answeredWith >= 0) {
            EXPECT_EQ(frame.opcode, c.answeredWith);
            EXPECT_EQ(frame.payload, std::string("\x03\xe8", 2));
            frame = live.receive();
        }
        EXPECT_EQ(frame.opcode, -1) << "the server closed";
        EXPECT_EQ(live.adapter_.state(), OstrelRpcAdapterTcp::DISCONNECTED);
    }
}

}  // namespace
}  // namespace ostrel::impl
