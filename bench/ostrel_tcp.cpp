// Ostrel over TCP: an instance_ping round trip in OstrelU64Json frames against a raw loopback echo
// of the same bytes, and the per-byte framing cost of a 16 MiB frame arriving in 4 KiB pieces
// against a 64 KiB frame.
#include "ostrel/OstrelGlobalInstance.h"
#include "ostrel/OstrelJson.h"
#include "ostrel/tcp/OstrelTcpFraming.h"
#include "ostrel/tcp/OstrelTcpFunctions.h"

#include "loopback_listener.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace ostrel::r0main;

int connectTo(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Reads until `data` holds a whole U64JSON frame; returns its size.
size_t readFrame(int fd, std::string& data) {
    char buffer[65536];
    for (;;) {
        if (data.size() >= 18) {
            uint32_t n;
            std::memcpy(&n, data.data() + 14, 4);
            if (data.size() >= 19 + size_t(n))
                return 19 + n;
        }
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return 0;
        data.append(buffer, size_t(got));
    }
}

std::string frameOf(const std::vector<uint64_t>& words) {
    std::string frame = "OstrelU64Json:";
    const uint32_t n = uint32_t(words.size() * 8);
    frame.append(reinterpret_cast<const char*>(&n), 4);
    frame.append(reinterpret_cast<const char*>(words.data()), n);
    frame.push_back('\n');
    return frame;
}

std::vector<uint64_t> words(const std::string& json) {
    OstrelU64JsonWriter writer;
    jsonToU64Json(json, writer);
    return writer.words();
}

double echoNs = 0;
double perByte64KiB = 0;

double nowNs() {
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

void BM_OstrelTcpPing(benchmark::State& state) {
    ostrel::impl::installOstrelTcp();
    OstrelGlobalInstance global;
    OstrelInstance tool(&global, "client.bench", 0);
    OstrelPendingRequest start("tcpServer_start", 0);
    start.params().writeMember("minPort", OstrelValue::numberU64(27100));
    start.params().writeMember("maxPort", OstrelValue::numberU64(27199));
    tool.call(start);
    const uint16_t port = uint16_t(start.getResult().readUint64());
    const int fd = connectTo(port);
    const std::string hello = "CONNECT / OstrelRpc/1.0\r\nSupported-Formats: OstrelU64Json\r\n\r\n";
    ::send(fd, hello.data(), hello.size(), 0);
    std::string data;
    char buffer[4096];
    while (data.find("\r\n\r\n") == std::string::npos)
        data.append(buffer, size_t(std::max<ssize_t>(0, ::recv(fd, buffer, sizeof buffer, 0))));
    data.clear();
    const std::string reg = frameOf(words(
        R"({"jsonrpc":"2.0","method":"instanceRegistry_registerInstance","params":{"instId":0,"instName":"client.remote"},"id":1})"));
    ::send(fd, reg.data(), reg.size(), 0);
    data.erase(0, readFrame(fd, data));
    const uint64_t instId = global.findInstance("client.remote");
    const std::string ping = frameOf(words(R"({"jsonrpc":"2.0","method":"instance_ping","params":{"instId":0},"id":)" +
                                           std::to_string((instId << 32) | 2) + "}"));
    const double begin = nowNs();
    for (auto _ : state) {
        ::send(fd, ping.data(), ping.size(), 0);
        data.erase(0, readFrame(fd, data));
    }
    const double each = (nowNs() - begin) / double(state.iterations());
    if (echoNs > 0)
        state.counters["ratio"] = each / echoNs;  // target: at most 3
    ::close(fd);
}

// The same bytes bounced by a plain echo thread.
void BM_RawEcho(benchmark::State& state) {
    uint16_t port = 0;
    const int listener = listenOnLoopback(port);
    std::thread echo([listener] {
        const int fd = ::accept(listener, nullptr, nullptr);
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            ::send(fd, buffer, size_t(n), 0);
        }
        ::close(fd);
    });
    const int fd = connectTo(port);
    const std::string ping = frameOf(words(R"({"jsonrpc":"2.0","method":"instance_ping","params":{"instId":0},"id":8589934594})"));
    std::string data;
    const double begin = nowNs();
    for (auto _ : state) {
        ::send(fd, ping.data(), ping.size(), 0);
        data.erase(0, readFrame(fd, data));
    }
    echoNs = (nowNs() - begin) / double(state.iterations());
    ::close(fd);
    echo.join();
    ::close(listener);
}

struct NullSink : ostrel::impl::OstrelFrameSink {
    void message(const uint64_t*, size_t) override {}
    void error(const std::string&) override {}
};

// Frames a frame of `size` bytes arriving in 4 KiB pieces the way the adapter does: each piece
// joins the connection's receive buffer, the front is framed and what was framed is consumed.
// The buffer lives as long as the connection: one frame follows another.
void frameInPieces(benchmark::State& state, size_t size) {
    std::vector<uint64_t> message(size / 8);
    message[0] = (uint64_t(0xE1) << 56) | (size / 8);
    const std::string frame = frameOf(message);
    NullSink sink;
    ostrel::impl::OstrelReceiveBuffer received;
    const double begin = nowNs();
    for (auto _ : state) {
        for (size_t at = 0; at < frame.size(); at += 4096) {
            received.append(frame.data() + at, std::min<size_t>(4096, frame.size() - at));
            received.consume(ostrel::impl::frameLengthPrefixed(received.data(), received.size(), sink));
        }
        benchmark::DoNotOptimize(received.size());
    }
    const double perByte = (nowNs() - begin) / double(state.iterations()) / double(frame.size());
    if (size == (64u << 10))
        perByte64KiB = perByte;
    else if (perByte64KiB > 0)
        state.counters["ratio"] = perByte / perByte64KiB;  // target: at most 2
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}

void BM_Frame16MiB(benchmark::State& state) { frameInPieces(state, 16u << 20); }
void BM_Frame64KiB(benchmark::State& state) { frameInPieces(state, 64u << 10); }

// Baselines first: the later benchmark reports the ratio.
BENCHMARK(BM_RawEcho)->UseRealTime();
BENCHMARK(BM_OstrelTcpPing)->UseRealTime();
BENCHMARK(BM_Frame64KiB);
BENCHMARK(BM_Frame16MiB);

} // namespace

BENCHMARK_MAIN();
