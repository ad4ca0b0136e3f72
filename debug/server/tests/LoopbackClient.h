#pragma once
// A debugger's end of a Dovi channel for tests: a plain loopback socket that frames what it
// sends and reads frames with a time-out, so no test waits for ever.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace testing_dovi {

using Bytes = std::vector<uint8_t>;

inline Bytes words(std::initializer_list<uint32_t> values) {
    Bytes out;
    for (uint32_t v : values)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return out;
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes text(const std::string& s, bool nul = true) {
    Bytes out(s.begin(), s.end());
    if (nul)
        out.push_back(0);
    return out;
}

inline uint32_t wordAt(const Bytes& b, size_t index) {
    const uint8_t* p = b.data() + 4 * index;
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

class LoopbackClient {
public:
    LoopbackClient() = default;
    ~LoopbackClient() { close(); }
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;
    LoopbackClient(LoopbackClient&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

    bool connect(int port, const char* address = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, address, &where.sin_addr);
        int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return ::connect(fd_, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
    }
    bool sendRaw(const Bytes& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    bool send(const Bytes& payload) { return sendRaw(words({static_cast<uint32_t>(payload.size())}) + payload); }

    // One frame, or nothing when none arrives within the time or the peer closed.
    std::optional<Bytes> read(int timeoutMs = 3000) {
        Bytes length(4);
        if (!receive(length.data(), 4, timeoutMs))
            return std::nullopt;
        Bytes payload(wordAt(length, 0));
        if (!receive(payload.data(), payload.size(), timeoutMs))
            return std::nullopt;
        return payload;
    }
    // Whether the peer closed (or reset) the connection within the time; data before that is skipped.
    bool closedWithin(int timeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        uint8_t scratch[4096];
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t got = ::recv(fd_, scratch, sizeof scratch, 0);
            if (got <= 0)
                return true;
        }
        return false;
    }
    void close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    int fd() const { return fd_; }

private:
    bool receive(uint8_t* into, size_t count, int timeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (count > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return false;
            const ssize_t got = ::recv(fd_, into, count, 0);
            if (got <= 0)
                return false;
            into += got;
            count -= static_cast<size_t>(got);
        }
        return true;
    }
    int fd_ = -1;
};

// Waits, at most `timeoutMs`, until `done` holds; re-checked whenever `changed` is signalled.
inline bool waitUntil(std::mutex& lock, std::condition_variable& changed, const std::function<bool()>& done,
                      int timeoutMs = 3000) {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), done);
}

} // namespace testing_dovi
