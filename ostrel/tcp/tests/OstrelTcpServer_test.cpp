// The TCP server as a tool meets it: a real loopback client in the test, the server started through
// instance 0 on ports of its own and read back.
#include "ostrel/OstrelGlobalInstance.h"
#include "ostrel/OstrelJson.h"
#include "ostrel/OstrelUtilities.h"
#include "ostrel/tcp/OstrelTcpFunctions.h"
#include "ostrel/tcp/OstrelTcpServer.h"
#include "ostrel/tcp/tests/RegisterTarget.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace ostrel::impl {
namespace {

using namespace r0main;
using namespace std::chrono_literals;

// Each test searches ports of its own, so parallel test processes rarely meet.
uint16_t basePort() { return static_cast<uint16_t>(20000 + (::getpid() % 400) * 64); }

// A blocking loopback client whose reads are bounded in time.
class Client {
public:
    explicit Client(uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { close(); }
    void close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    void send(const std::string& bytes) { ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }
    // Reads until `until` is in the data, the peer closes, or two seconds pass.
    std::string readUntil(const std::string& until, size_t atLeast = 0) {
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!until.empty() && data.find(until) != std::string::npos && data.size() >= atLeast)
                break;
            pollfd entry{fd_, POLLIN, 0};
            if (::poll(&entry, 1, 50) <= 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                closedByPeer = true;
                break;
            }
            data.append(buffer, size_t(n));
        }
        return data;
    }
    // One OstrelJson frame's text, removed from the data.
    std::string readJsonFrame() {
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (std::chrono::steady_clock::now() < deadline) {
            const size_t start = data.find("OstrelJson:");
            if (start != std::string::npos) {
                const size_t colon = data.find(':', start + 11);
                if (colon != std::string::npos) {
                    const size_t n = std::stoul(data.substr(start + 11, colon - start - 11));
                    if (data.size() >= colon + 1 + n + 1) {
                        std::string text = data.substr(colon + 1, n);
                        data.erase(0, colon + 1 + n + 1);
                        return text;
                    }
                }
            }
            pollfd entry{fd_, POLLIN, 0};
            if (::poll(&entry, 1, 50) <= 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            data.append(buffer, size_t(n));
        }
        return {};
    }
    static std::string jsonFrame(const std::string& text) {
        return "OstrelJson:" + std::to_string(text.size()) + ":" + text + "\n";
    }
    int fd() const { return fd_; }

    bool connected = false;
    bool closedByPeer = false;
    std::string data;

private:
    int fd_ = -1;
};

// An in-process instance that records what reaches it and answers requests with Null.
struct Recorder : OstrelInterface {
    explicit Recorder(OstrelGlobalInstance& global, const std::string& name) : global(global) {
        channelId = global.registerOstrelInterface(this);
        std::string n = name;
        instId = global.registerInstance(n, channelId, false);
    }
    ~Recorder() override { global.unregisterOstrelInterface(channelId); }
    OstrelErrorCode ostrelHandleMessage(const uint64_t* words, size_t count) override {
        const size_t length = messageLengthWords(words[0]);
        {
            std::lock_guard<std::mutex> lock(mutex);
            received.push_back(u64JsonToJsonString(words, std::min(length, count), JSON_COMPACT));
        }
        if ((words[0] >> 56) == message::kRequest) {
            OstrelU64JsonRequestReader request(words, count);
            request.setNullResult();
            const std::vector<uint64_t>& answer = request.finishResponse();
            global.ostrelHandleMessage(answer.data(), answer.size());
        }
        return E_ok;
    }
    std::vector<std::string> messages() {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }
    bool waitFor(size_t count) {
        for (int i = 0; i < 200 && messages().size() < count; ++i)
            std::this_thread::sleep_for(10ms);
        return messages().size() >= count;
    }

    OstrelGlobalInstance& global;
    uint64_t channelId;
    uint64_t instId;
    std::mutex mutex;
    std::vector<std::string> received;
};

struct TcpServer : testing::Test {
    bool installed = (installOstrelTcp(), true);
    std::unique_ptr<OstrelGlobalInstance> global = std::make_unique<OstrelGlobalInstance>();
    std::unique_ptr<OstrelInstance> tool = std::make_unique<OstrelInstance>(global.get(), "client.test", 0);

    ~TcpServer() override {
        tool.reset();
        global.reset();
    }

    // tcpServer_start with a connectionSpec: the code, the message, the port (0: none).
    int32_t start(const std::string& connection, std::string* message = nullptr, uint64_t* port = nullptr) {
        OstrelPendingRequest request("tcpServer_start", 0);
        request.params().writeMember("connectionSpec", OstrelValue::string(connection));
        const int32_t code = tool->call(request);
        if (message)
            *message = request.getErrorMessage();
        if (port && code == E_ok) {
            OstrelU64JsonReader result = request.getResult();
            const OstrelValue value = result.readValue();
            *port = 0;
            OstrelU64JsonReader object(value);
            std::string json = u64JsonToJsonString(request.getResponseWords().data(), request.getResponseWords().size(),
                                                   JSON_COMPACT);
            const size_t at = json.find("\"port\":");
            if (at != std::string::npos)
                *port = std::stoull(json.substr(at + 7));
        }
        return code;
    }
    uint16_t startOnOwnPorts() {
        uint64_t port = 0;
        std::string message;
        const uint16_t base = basePort();
        EXPECT_EQ(start("tcpserver,port=" + std::to_string(base) + ",endport=" + std::to_string(base + 63), &message,
                        &port),
                  E_ok)
            << message;
        return static_cast<uint16_t>(port);
    }
    int32_t simple(const char* method, std::string* message = nullptr) {
        OstrelPendingRequest request(method, 0);
        const int32_t code = tool->call(request);
        if (message)
            *message = request.getErrorMessage();
        return code;
    }
    uint64_t getPort() {
        OstrelPendingRequest request("tcpServer_getPort", 0);
        EXPECT_EQ(tool->call(request), E_ok);
        return request.getResult().readUint64();
    }
};

const char kConnectBoth[] = "CONNECT / OstrelRpc/1.0\r\nSupported-Formats: OstrelU64Json, OstrelJson\r\n\r\n";
const char kConnectJson[] = "CONNECT / OstrelRpc/1.0\r\nSupported-Formats: OstrelJson\r\n\r\n";

TEST_F(TcpServer, HandshakesAnswerOrRefuseAndClose) {
    const uint16_t port = startOnOwnPorts();
    ASSERT_NE(port, 0);
    EXPECT_EQ(getPort(), port);
    const struct Case {
        const char* request;
        const char* answer;
        bool closes;
    } cases[] = {
        {kConnectBoth, kServerAnswer200, false},
        {kConnectJson, kServerAnswer200, false},
        {"CONNECT / OstrelRpc/1.0\r\n\r\n",
         "OstrelRpc/1.0 501 Not implemented (server does not support any of the formats supported by the "
         "client)\r\n\r\n",
         true},
        {"CONNECT /x OstrelRpc/1.0\r\n\r\n", "OstrelRpc/1.0 404 Not found (please always specify '/' as path)\r\n\r\n",
         true},
        {"PUT / HTTP/1.1\r\n\r\n",
         "OstrelRpc/1.0 405 Method Not Allowed (please specify CONNECT)\r\nAllow: CONNECT\r\n\r\n", true},
        {"CONNECT / OstrelRpc/2.0\r\n\r\n", "OstrelRpc/1.0 505 OstrelRpc version not supported\r\n\r\n", true},
        {"GET / HTTP/1.1\r\nUpgrade: websocket\r\nSec-WebSocket-Key: abc\r\n\r\n",
         "OstrelRpc/1.0 501 Not implemented (server does not support any of the formats supported by the "
         "client)\r\n\r\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        Client client(port);
        ASSERT_TRUE(client.connected);
        client.send(c.request);
        if (c.closes) {
            EXPECT_EQ(client.readUntil(""), c.answer);
            EXPECT_TRUE(client.closedByPeer);
        } else {
            EXPECT_EQ(client.readUntil("\r\n\r\n"), c.answer);
            EXPECT_FALSE(client.closedByPeer);
        }
    }
}

TEST_F(TcpServer, JsonClientRegistersAndCallsTheRegistry) {
    const uint16_t port = startOnOwnPorts();
    Client client(port);
    client.send(kConnectJson);
    client.readUntil("\r\n\r\n");
    client.data.clear();
    // Noise first, then the registration arriving byte by byte.
    client.send("0123456789");
    const std::string registration = Client::jsonFrame(
        R"({"jsonrpc":"2.0","method":"instanceRegistry_registerInstance","params":{"instId":0,"instName":"client.demo","channelId":12345},"id":1})");
    for (char c : registration)
        client.send(std::string(1, c));
    const std::string answer = client.readJsonFrame();
    ASSERT_NE(answer.find("\"instName\":\"client.demo\""), std::string::npos) << answer;
    const uint64_t instId = std::stoull(answer.substr(answer.find("\"instId\":") + 9));
    EXPECT_NE(global->findInstance("client.demo"), ~uint64_t(0));

    const uint64_t id = (instId << 32) | 2;
    client.send(Client::jsonFrame(R"({"jsonrpc":"2.0","method":"instanceRegistry_getList","params":{"instId":0},"id":)" +
                                  std::to_string(id) + "}"));
    const std::string list = client.readJsonFrame();
    EXPECT_NE(list.find("\"id\":" + std::to_string(id)), std::string::npos) << list;
    EXPECT_NE(list.find("client.demo"), std::string::npos) << list;

    // Leaving unregisters the tool's instance with its channel.
    client.close();
    for (int i = 0; i < 200 && global->findInstance("client.demo") != ~uint64_t(0); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(global->findInstance("client.demo"), ~uint64_t(0));
}

TEST_F(TcpServer, HttpRegistrationThenSecondPostOnTheSameConnection) {
    const uint16_t port = startOnOwnPorts();
    Client client(port);
    const auto post = [](const std::string& body) {
        return "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    client.send(post(R"({"jsonrpc":"2.0","method":"instanceRegistry_registerInstance","params":{"instId":0,"instName":"client.curl"},"id":1})"));
    std::string first = client.readUntil("}}");
    ASSERT_EQ(first.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << first;
    EXPECT_NE(first.find("client.curl"), std::string::npos);
    const uint64_t instId = global->findInstance("client.curl");
    client.data.clear();
    client.send(post(R"({"jsonrpc":"2.0","method":"instance_ping","params":{"instId":0},"id":)" +
                     std::to_string((instId << 32) | 7) + "}"));
    const std::string second = client.readUntil("}");
    EXPECT_EQ(second.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << second;
    EXPECT_NE(second.find("\"id\":" + std::to_string((instId << 32) | 7)), std::string::npos) << second;
}

TEST_F(TcpServer, RequestsInFlightAreAnsweredInOrderWhenThePeerGoes) {
    const uint16_t port = startOnOwnPorts();
    Client client(port);
    client.send(kConnectJson);
    client.readUntil("\r\n\r\n");
    client.send(Client::jsonFrame(
        R"({"jsonrpc":"2.0","method":"instanceRegistry_registerInstance","params":{"instId":0,"instName":"client.silent"},"id":1})"));
    client.readJsonFrame();
    const uint64_t remote = global->findInstance("client.silent");
    ASSERT_NE(remote, ~uint64_t(0));

    Recorder caller(*global, "client.caller");
    for (uint64_t n : {1, 2}) {
        OstrelPendingRequest request("instance_ping", remote);
        const std::vector<uint64_t>& words = request.finish((caller.instId << 32) | n);
        global->ostrelHandleMessage(words.data(), words.size());
    }
    client.readJsonFrame();
    client.readJsonFrame();
    // A response to an id that is not in flight on this connection is dropped.
    client.send(Client::jsonFrame(R"({"jsonrpc":"2.0","result":null,"id":)" +
                                  std::to_string((caller.instId << 32) | 99) + "}"));
    client.close();
    ASSERT_TRUE(caller.waitFor(2));
    std::this_thread::sleep_for(50ms);
    const std::vector<std::string> answers = caller.messages();
    ASSERT_EQ(answers.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NE(answers[i].find(std::to_string(int32_t(E_not_connected))), std::string::npos) << answers[i];
        const std::string text = "Connection lost while waiting for a response (requestId=0x" +
                                 formatU64((caller.instId << 32) | (i + 1), "%llx") +
                                 ", callerInstId=" + std::to_string(caller.instId) + ")";
        EXPECT_NE(answers[i].find(text), std::string::npos) << answers[i];
    }
}

TEST_F(TcpServer, AResponseForAnotherCallerIsDropped) {
    const uint16_t port = startOnOwnPorts();
    Recorder bystander(*global, "client.bystander");
    Client client(port);
    client.send(kConnectJson);
    client.readUntil("\r\n\r\n");
    client.send(Client::jsonFrame(R"({"jsonrpc":"2.0","result":null,"id":)" +
                                  std::to_string((bystander.instId << 32) | 5) + "}"));
    // A ping afterwards shows the connection has handled the response.
    client.send(Client::jsonFrame(R"({"jsonrpc":"2.0","method":"instance_ping","params":{"instId":0},"id":3})"));
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(bystander.messages().empty());
}

TEST_F(TcpServer, ARegistrationSentAsANotificationIsDroppedAndTheConnectionLives) {
    const uint16_t port = startOnOwnPorts();
    Client client(port);
    client.send(kConnectJson);
    client.readUntil("\r\n\r\n");
    client.send(Client::jsonFrame(
        R"({"jsonrpc":"2.0","method":"instanceRegistry_registerInstance","params":{"instId":0,"instName":"client.note"}})"));
    client.send(Client::jsonFrame(
        R"({"jsonrpc":"2.0","method":"instanceRegistry_registerInstance","params":{"instId":0,"instName":"client.after"},"id":1})"));
    EXPECT_NE(client.readJsonFrame().find("client.after"), std::string::npos);
}

TEST_F(TcpServer, APeerThatStopsReadingThrottlesTheSender) {
    ::setenv("OSTREL_TCP_SEND_BUFFER_LIMIT", "4096", 1);
    const uint16_t port = startOnOwnPorts();
    ::unsetenv("OSTREL_TCP_SEND_BUFFER_LIMIT");
    Client client(port);
    client.send(kConnectBoth);
    client.readUntil("\r\n\r\n");
    client.send(Client::jsonFrame(
        R"({"jsonrpc":"2.0","method":"instanceRegistry_registerInstance","params":{"instId":0,"instName":"client.slow"},"id":1})"));
    client.readUntil("client.slow");
    const uint64_t remote = global->findInstance("client.slow");
    ASSERT_NE(remote, ~uint64_t(0));
    auto sender = std::async(std::launch::async, [&] {
        for (int i = 0; i < 2000; ++i) {
            OstrelPendingRequest note("ec_big", remote);
            note.setExpectsResponse(false);
            note.params().writeMember("pad", OstrelValue::string(std::string(16384, 'p')));
            const std::vector<uint64_t>& words = note.finish(0);
            global->ostrelHandleMessage(words.data(), words.size());
        }
    });
    EXPECT_EQ(sender.wait_for(300ms), std::future_status::timeout);
    // Reading lets it go on.
    size_t total = 0;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (sender.wait_for(0ms) != std::future_status::ready && std::chrono::steady_clock::now() < deadline) {
        char buffer[65536];
        pollfd entry{client.fd(), POLLIN, 0};
        if (::poll(&entry, 1, 10) > 0) {
            const ssize_t got = ::recv(client.fd(), buffer, sizeof buffer, 0);
            ASSERT_GT(got, 0);
            total += size_t(got);
        }
    }
    ASSERT_EQ(sender.wait_for(0ms), std::future_status::ready) << total;
    sender.get();
}

TEST_F(TcpServer, ConnectionParameters) {
    const struct Case {
        std::string connection;
        int32_t code;
        std::string message;
    } cases[] = {
        {"help", E_help_message, OstrelTcpServer::kHelpText},
        {"tcpserver,help,port=1", E_help_message, OstrelTcpServer::kHelpText},
        {"tcpserver,port=70000", E_data_size_error, "port out of range [0..65535]"},
        {"tcpserver,foo", E_not_connected, "Error in connection parameters: Unused parameter(s): foo"},
        {"tcpserver, ,port=9000", E_syntax_error, "Parameter name in parameter assignment must not be empy (got ' ')"},
        {"tcpserver,port=x", E_syntax_error, "Parse error in uint value 'x' of parameter 'port'"},
        {"tcpserver,allowRemote=maybe", E_syntax_error, "Parse error in bool value 'maybe' of parameter 'allowRemote'"},
        {"tcpserver,socketfd=3", E_not_connected,
         "Exactly one out of \"tcpserver\", \"socketfd\" and \"help\" must be specified. Specify \"help\" to get a list "
         "of all supported connection types."},
        {"", E_not_connected,
         "Exactly one out of \"tcpserver\", \"socketfd\" and \"help\" must be specified. Specify \"help\" to get a list "
         "of all supported connection types."},
        {"socketfd=0", E_socket_error, "Error initializing server on socketfd."},
        {"socketfd=99999", E_socket_error, "Error initializing server on socketfd."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connection);
        std::string message;
        EXPECT_EQ(start(c.connection, &message), c.code);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(simple("tcpServer_getPort"), E_server_not_running);
    }
}

TEST_F(TcpServer, TakenPortsAreSkippedAndAFullRangeFails) {
    // A port the kernel hands out is surely free of other tests.
    const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);
    const uint16_t base = ntohs(address.sin_port);
    ASSERT_LT(base, 65000);
    std::string message;
    EXPECT_EQ(start("tcpserver,port=" + std::to_string(base) + ",endport=" + std::to_string(base), &message),
              E_socket_error);
    EXPECT_EQ(message, "Error starting TCP server.");
    uint64_t port = 0;
    EXPECT_EQ(start("tcpserver,port=" + std::to_string(base) + ",endport=" + std::to_string(base + 20), &message, &port),
              E_ok);
    EXPECT_GT(port, base);
    EXPECT_EQ(start("tcpserver", &message), E_server_already_running);
    EXPECT_EQ(message, "Failed to start Ostrel server. Ostrel server is already running");
    EXPECT_EQ(simple("tcpServer_stop"), E_ok);
    EXPECT_EQ(simple("tcpServer_stop", &message), E_server_not_running);
    EXPECT_EQ(message, "Cannot stop Ostrel server. Ostrel server is not running");
    ::close(taken);
}

TEST_F(TcpServer, MinAndMaxPortAnswerTheBarePort) {
    const uint16_t base = basePort() + 20;
    OstrelPendingRequest request("tcpServer_start", 0);
    request.params().writeMember("minPort", OstrelValue::numberU64(base));
    request.params().writeMember("maxPort", OstrelValue::numberU64(base + 5));
    ASSERT_EQ(tool->call(request), E_ok) << request.getErrorMessage();
    const uint64_t port = request.getResult().readUint64();
    EXPECT_GE(port, base);
    EXPECT_LE(port, base + 5u);
}

TEST_F(TcpServer, StopAskedOverTheServerItselfAnswersFirst) {
    const uint16_t port = startOnOwnPorts();
    Client client(port);
    client.send(kConnectJson);
    client.readUntil("\r\n\r\n");
    client.send(Client::jsonFrame(
        R"({"jsonrpc":"2.0","method":"instanceRegistry_registerInstance","params":{"instId":0,"instName":"client.stopper"},"id":1})"));
    client.readJsonFrame();
    const uint64_t instId = global->findInstance("client.stopper");
    client.send(Client::jsonFrame(R"({"jsonrpc":"2.0","method":"tcpServer_stop","params":{"instId":0},"id":)" +
                                  std::to_string((instId << 32) | 2) + "}"));
    EXPECT_NE(client.readJsonFrame().find("\"result\":null"), std::string::npos);
    client.readUntil("");
    EXPECT_TRUE(client.closedByPeer);
    for (int i = 0; i < 200 && simple("tcpServer_getPort") != E_server_not_running; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(simple("tcpServer_getPort"), E_server_not_running);
}

TEST_F(TcpServer, SocketFdServesOneConnectionAndShutsTheSimulationDownOnce) {
    Recorder engine(*global, "framework.SimulationEngine");
    ASSERT_EQ(engine.instId, 1u);
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    uint64_t port = 0;
    std::string message;
    ASSERT_EQ(start("socketfd=" + std::to_string(pair[0]), &message, &port), E_ok) << message;
    EXPECT_EQ(port, 0u);  // no "port" member
    const std::string hello = kConnectJson;
    ASSERT_EQ(::write(pair[1], hello.data(), hello.size()), ssize_t(hello.size()));
    char buffer[256];
    pollfd entry{pair[1], POLLIN, 0};
    ASSERT_GT(::poll(&entry, 1, 2000), 0);
    const ssize_t n = ::read(pair[1], buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, size_t(std::max<ssize_t>(n, 0))), kServerAnswer200);
    ::close(pair[1]);
    ASSERT_TRUE(engine.waitFor(1));
    std::this_thread::sleep_for(100ms);
    const std::vector<std::string> calls = engine.messages();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].find("simulation_requestShutdown"), std::string::npos);
}

// A debugger over the socket sets a register breakpoint on a component; the component's own write of
// the register sends the hit to the debugger and leaves the simulation stopped.
TEST_F(TcpServer, ARegisterBreakpointSetOverTheSocketDeliversTheHitAndStopsTheSimulation) {
    test_target::StoppableEngine engine(*global);
    ASSERT_EQ(engine.instance().getInstId(), 1u) << "stops go to instance 1";
    test_target::RegisterComponent component(*global, "component.regs");
    const uint16_t port = startOnOwnPorts();
    Client client(port);
    client.send(kConnectJson);
    client.readUntil("\r\n\r\n");
    client.data.clear();
    client.send(Client::jsonFrame(
        R"({"jsonrpc":"2.0","method":"instanceRegistry_registerInstance","params":{"instId":0,"instName":"client.debugger"},"id":1})"));
    client.readJsonFrame();
    const uint64_t me = global->findInstance("client.debugger");
    ASSERT_NE(me, ~uint64_t(0));
    uint64_t next = 1;
    // One request; the answer's text. Nothing else may arrive meanwhile.
    const auto call = [&](const std::string& method, uint64_t instId, const std::string& params) {
        const std::string id = std::to_string((me << 32) | ++next);
        client.send(Client::jsonFrame(R"({"jsonrpc":"2.0","method":")" + method + R"(","params":{"instId":)" +
                                      std::to_string(instId) + params + R"(},"id":)" + id + "}"));
        const std::string answer = client.readJsonFrame();
        EXPECT_NE(answer.find("\"id\":" + id), std::string::npos) << method << ": " << answer;
        return answer;
    };
    const uint64_t target = component.instance().getInstId();
    const std::string source = call("event_getEventSource", target, R"(,"name":"OSTREL_BREAKPOINT_HIT")");
    const size_t at = source.find("\"evSrcId\":");
    ASSERT_NE(at, std::string::npos) << source;
    const std::string evSrcId = source.substr(at + 10, source.find_first_of(",}", at) - at - 10);
    EXPECT_NE(call("eventStream_create", target,
                   ",\"evSrcId\":" + evSrcId + ",\"ecInstId\":" + std::to_string(me) + R"(,"ecFunc":"ec_hit")")
                  .find("\"result\":0"),
              std::string::npos);
    EXPECT_NE(call("breakpoint_set", target, R"(,"type":"register","rscId":1,"rwMode":"w")").find("\"result\":0"),
              std::string::npos);

    // The simulation runs: accesses that do not match pass without a word to the debugger.
    component.write(test_target::RegisterComponent::CTRL, 1);
    component.read(test_target::RegisterComponent::DATA);
    EXPECT_TRUE(engine.running());
    component.write(test_target::RegisterComponent::DATA, 0x1234);
    EXPECT_FALSE(engine.running());
    const std::string hit = client.readJsonFrame();
    EXPECT_NE(hit.find("\"method\":\"ec_hit\""), std::string::npos) << hit;
    for (const char* field : {"\"BPT_ID\":0", "\"TYPE\":\"register\"", "\"RESOURCE_ID\":1", "\"ACCESS_RW\":\"w\"",
                              "\"ACCESS_DATA\":[4660]", "\"PC\":18446744073709551615"})
        EXPECT_NE(hit.find(field), std::string::npos) << field << " in " << hit;
    EXPECT_EQ(hit.find("DONTSTOP"), std::string::npos) << hit;
    EXPECT_NE(call("simulationTime_get", 1, "").find("\"running\":false"), std::string::npos);
}

} // namespace
} // namespace ostrel::impl

namespace ostrel::impl {
namespace {

// service_connect and service_disconnect from a second global instance of the process.
int32_t serviceCall(OstrelInstance& tool, const char* method, const std::string& host, uint64_t port,
                    std::string* message = nullptr) {
    OstrelPendingRequest request(method, 0);
    request.params().writeMember("hostname", OstrelValue::string(host));
    request.params().writeMember("port", OstrelValue::numberU64(port));
    const int32_t code = tool.call(request);
    if (message)
        *message = request.getErrorMessage();
    return code;
}

TEST_F(TcpServer, AServiceIsConnectedOnceKeyedByHostAndPortAndDisconnected) {
    const uint16_t port = startOnOwnPorts();
    ASSERT_NE(port, 0);
    OstrelGlobalInstance other;
    OstrelInstance otherTool(&other, "client.other", 0);
    std::string message;
    EXPECT_EQ(serviceCall(otherTool, "service_disconnect", "127.0.0.1", port, &message), E_internal_error);
    EXPECT_EQ(message, "Cannot disconnect Ostrel Client.Ostrel client not created");
    ASSERT_EQ(serviceCall(otherTool, "service_connect", "127.0.0.1", port, &message), E_ok) << message;
    EXPECT_EQ(serviceCall(otherTool, "service_connect", "127.0.0.1", port, &message), E_already_connected);
    EXPECT_EQ(message, "Failed to connect to OstrelService");

    // Only the low 16 bits of these would name the connected port.
    for (const char* method : {"service_connect", "service_disconnect"}) {
        EXPECT_EQ(serviceCall(otherTool, method, "127.0.0.1", port + 65536ull, &message), E_data_size_error) << method;
        EXPECT_EQ(message, "Port is too large");
    }
    EXPECT_EQ(serviceCall(otherTool, "service_disconnect", "localhost", port, &message), E_not_connected)
        << "the key is the host name as given";
    EXPECT_EQ(message, "Failed to disconnect from OstrelService.");
    EXPECT_EQ(serviceCall(otherTool, "service_disconnect", "127.0.0.1", port), E_ok);
    // The closed connection goes at the client's next pass; then it may be made again.
    int32_t again = E_already_connected;
    for (int i = 0; i < 100 && again == E_already_connected; ++i) {
        std::this_thread::sleep_for(10ms);
        again = serviceCall(otherTool, "service_connect", "127.0.0.1", port);
    }
    EXPECT_EQ(again, E_ok);
}

TEST_F(TcpServer, ASilentListenerTimesTheServiceConnectionOut) {
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
    std::string message;
    EXPECT_NE(serviceCall(*tool, "service_connect", "127.0.0.1", ntohs(address.sin_port), &message), E_ok);
    EXPECT_EQ(message, "Failed to connect to OstrelService");
    ::close(silent);
}

} // namespace
} // namespace ostrel::impl
