// A debugger's 4-byte memory read through the Dovi server on loopback (framing, receiver thread,
// header, dispatch, the target's read, the reply), against a plain echo of a framed message of
// the same size on loopback in the same run: the ratio is what the server adds to the socket
// round trip. Target: at most 2.
#include "debug/server/DVRegistry.h"
#include "debug/server/tests/LoopbackClient.h"

#include "loopback_listener.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

using namespace testing_dovi;

class Memory : public vuruvi::DoviAllUnsupported {
public:
    vuruvi::DoviReturn_t DoviXfaceAddCallback(vuruvi::DoviCallbackObj*, const char*) override { return vuruvi::DOVI_STATUS_OK; }
    vuruvi::DoviReturn_t DoviXfaceRemoveCallback(vuruvi::DoviCallbackObj*) override { return vuruvi::DOVI_STATUS_OK; }
    vuruvi::DoviReturn_t DoviMemRead(vuruvi::DoviAddrComplete_t start, uint32_t units, uint32_t size, void* data,
                                     uint32_t* read, bool) override {
        const uint64_t bytes = uint64_t{units} * size;
        for (uint64_t i = 0; i < bytes; ++i)
            static_cast<uint8_t*>(data)[i] = static_cast<uint8_t>(start.location.addr + i);
        *read = units;
        return vuruvi::DOVI_STATUS_OK;
    }
};

class Wrapper : public vuruvi::DoviWrapperHostInterface {
public:
    void attachServer(vuruvi::DoviServer*) override {}
    vuruvi::Dovi* getDovi() override { return &memory; }
    vuruvi::DoviReturn_t addRef(uint16_t&) override { return vuruvi::DOVI_STATUS_OK; }
    vuruvi::DoviReturn_t release(uint16_t&) override { return vuruvi::DOVI_STATUS_OK; }
    void released() override {}
    void setPeerVersion(uint32_t) override {}
    vuruvi::DoviReturn_t setApplication(const char*) override { return vuruvi::DOVI_STATUS_OK; }
    void consoleOutput(const char*) override {}
    void readConsoleInput(uint32_t, uint32_t, uint32_t* count, char*) override { *count = 0; }
    Memory memory;
};

class Host : public vuruvi::DoviHostInterface {
public:
    void simulationSelected() override {}
    void shutdownRequested(bool) override {}
    void dispatchRequest(vuruvi::ChannelMessage request, vuruvi::DoviCallReceiver* receiver) override {
        receiver->handleRequest(request);
    }
    void getTargetInfo(const vuruvi::ServerTargetEntry&, vuruvi::DoviTargetInfo_t*) override {}
};

// Sends every frame it gets straight back.
class Echo {
public:
    Echo() {
        uint16_t listening = 0;
        listener_ = listenOnLoopback(listening, SOCK_CLOEXEC);
        port = listening;
        thread_ = std::thread([this] { serve(); });
    }
    ~Echo() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        if (peer_ >= 0)
            ::shutdown(peer_, SHUT_RDWR);
        thread_.join();
        if (peer_ >= 0)
            ::close(peer_);
    }
    int port = 0;

private:
    bool receive(uint8_t* into, size_t count) {
        while (count) {
            const ssize_t got = ::recv(peer_, into, count, 0);
            if (got <= 0)
                return false;
            into += got;
            count -= static_cast<size_t>(got);
        }
        return true;
    }
    void serve() {
        peer_ = ::accept(listener_, nullptr, nullptr);
        if (peer_ < 0)
            return;
        int one = 1;
        setsockopt(peer_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        uint8_t buffer[4096];
        for (;;) {
            if (!receive(buffer, 4))
                return;
            uint32_t length;
            std::memcpy(&length, buffer, 4);
            if (length > sizeof buffer - 4 || !receive(buffer + 4, length))
                return;
            if (::send(peer_, buffer, length + 4, MSG_NOSIGNAL) != static_cast<ssize_t>(length + 4))
                return;
        }
    }
    int listener_ = -1;
    int peer_ = -1;
    std::thread thread_;
};

struct Stack {
    Host host;
    Wrapper wrapper;
    vuruvi::DVRegistry* registry = vuruvi::getDefaultDVRegistry();
    LoopbackClient server, echo;
    Echo echoServer;
    Bytes request;
    bool ready = false;

    Stack() {
        registry->setHostInterface(&host);
        registry->addTarget("memory", &wrapper, "Memory");
        const int port = registry->startServer("127.0.0.1", 0, 0);
        registry->acceptConnections();
        if (port <= 0 || !server.connect(port) || !server.read())
            return;
        server.send(words({7}) + text("memory"));
        const std::string announce = "TUVO_VERSION 7.0";
        server.read();
        server.send(words({0, 6, static_cast<uint32_t>(announce.size())}) + text(announce, false) + words({0}));
        server.read();
        request = words({0, 25, 0, 0, 0x100, 0, 4, 1}) + Bytes{0};
        ready = echo.connect(echoServer.port);
    }
    ~Stack() {
        server.close();
        registry->shutdown();
        vuruvi::releaseDefaultDVRegistry();
    }
};

void BM_ServerReadOverEcho(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Stack stack;
    if (!stack.ready) {
        state.SkipWithError("no loopback server");
        return;
    }
    constexpr int kBatch = 100;
    Clock::duration served{}, echoed{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            stack.server.send(stack.request);
            benchmark::DoNotOptimize(stack.server.read());
        }
        auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            stack.echo.send(stack.request);
            benchmark::DoNotOptimize(stack.echo.read());
        }
        auto t2 = Clock::now();
        served += t1 - t0;
        echoed += t2 - t1;
    }
    const double calls = static_cast<double>(state.iterations()) * kBatch;
    state.counters["server_us"] = std::chrono::duration<double, std::micro>(served).count() / calls;
    state.counters["echo_us"] = std::chrono::duration<double, std::micro>(echoed).count() / calls;
    state.counters["ratio"] = static_cast<double>(served.count()) / static_cast<double>(echoed.count());
}

BENCHMARK(BM_ServerReadOverEcho)->Iterations(100);

} // namespace

BENCHMARK_MAIN();
