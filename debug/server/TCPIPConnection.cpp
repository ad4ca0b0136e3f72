#include "debug/server/TCPIPConnection.h"

#include "debug/server/CommLog.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

using dovicomm::Line;

namespace {

// Only the receiver thread accepts, but tests start several receivers in one process.
std::atomic<int> g_channelCounter{0};
std::atomic<int> g_sendTimeoutMs{30000};

constexpr int kMostSendCalls = 200;
// A claimed length is allocated only as its bytes arrive, this much at a time.
constexpr size_t kReceiveChunk = 1 << 20;

bool resolve(const char* host, in_addr& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &result) != 0 || !result)
        return false;
    address = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr;
    freeaddrinfo(result);
    return true;
}

void setTimeout(int socket, int option, int milliseconds) {
    timeval tv{milliseconds / 1000, (milliseconds % 1000) * 1000};
    if (setsockopt(socket, SOL_SOCKET, option, &tv, sizeof tv) != 0)
        dovicomm::write(option == SO_RCVTIMEO ? Line::ReceiveTimeoutFailed : Line::SendTimeoutFailed);
}

void setNoDelay(int socket) {
    int one = 1;
    if (setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0)
        dovicomm::write(Line::NoDelayFailed);
}

} // namespace

MessageBuffer::MessageBuffer(int32_t length) : length_(length) {
    if (length > 0) {
        start_ = cursor_ = new uint8_t[length];
        owns_ = true;
    }
}

void MessageBuffer::release() {
    if (owns_ || adopted_)
        delete[] start_;
    start_ = cursor_ = nullptr;
    owns_ = adopted_ = false;
}

void MessageBuffer::wrap(const void* bytes, int32_t length, bool copy) {
    release();
    length_ = length;
    if (!copy) {
        start_ = cursor_ = static_cast<uint8_t*>(const_cast<void*>(bytes));
    } else if (length > 0) {
        start_ = cursor_ = new uint8_t[length];
        std::memcpy(start_, bytes, length);
        owns_ = true;
    }
}

void MessageBuffer::adopt(uint8_t* bytes, int32_t length, bool copy, bool take) {
    wrap(bytes, length, copy);
    if (take && !copy)
        adopted_ = true;
    else if (take)
        delete[] bytes;
}

void MessageBuffer::prepare(int32_t length) {
    if (length <= length_ && start_) {
        length_ = length;
        cursor_ = start_;
        return;
    }
    release();
    length_ = std::max(length, 0);
    if (length_ > 0) {
        start_ = cursor_ = new uint8_t[length_];
        owns_ = true;
    }
}

void MessageBuffer::putWord(uint32_t word) {
    for (int i = 0; i < 4; ++i)
        *cursor_++ = static_cast<uint8_t>(word >> (8 * i));
}

uint32_t MessageBuffer::getWord() {
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word |= static_cast<uint32_t>(*cursor_++) << (8 * i);
    return word;
}

TCPIPConnection::~TCPIPConnection() { close(); }

void TCPIPConnection::setSendTimeoutMs(int milliseconds) { g_sendTimeoutMs = milliseconds; }

TCPIPConnection* TCPIPConnection::adoptSocket(int socket, int port, int channelId) {
    auto* connection = new TCPIPConnection;
    connection->socket_ = socket;
    connection->port_ = port;
    connection->host_ = "localhost";
    connection->channelId_ = channelId;
    return connection;
}

int TCPIPConnection::createSocket() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (s < 0) {
        dovicomm::write(Line::AllocatingSocketFailed);
        return -1;
    }
    setNoDelay(s);
    setTimeout(s, SO_RCVTIMEO, 30000);
    return s;
}

TCPIPConnection* TCPIPConnection::createListener(const char* address, int startPort, int endPort) {
    const int s = createSocket();
    if (s < 0)
        return nullptr;
    in_addr resolved{};
    if (!address || !resolve(address, resolved)) {
        ::close(s);
        dovicomm::write(Line::ResolveFailed, address ? address : "(null)");
        return nullptr;
    }
    // A port left in TIME_WAIT by an earlier run is free for us; one in use is still refused.
    int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    for (int port = startPort; port <= endPort && port >= 0 && port <= 65535; ++port) {
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_addr = resolved;
        where.sin_port = htons(static_cast<uint16_t>(port));
        if (::bind(s, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0) {
            if (::listen(s, SOMAXCONN) != 0) {
                dovicomm::write(Line::ListenFailed);
                ::close(s);
                return nullptr;
            }
            TCPIPConnection* listener = adoptSocket(s, port, 0);
            if (port == 0) {  // the system's choice
                sockaddr_in bound{};
                socklen_t size = sizeof bound;
                if (getsockname(s, reinterpret_cast<sockaddr*>(&bound), &size) == 0)
                    listener->port_ = ntohs(bound.sin_port);
            }
            return listener;
        }
        if (errno != EADDRINUSE && errno != EADDRNOTAVAIL) {
            dovicomm::write(Line::BindFailed);
            ::close(s);
            return nullptr;
        }
    }
    dovicomm::write(Line::NoPortInRange);
    ::close(s);
    return nullptr;
}

TCPIPConnection* TCPIPConnection::accept() {
    int s;
    do {
        s = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
    } while (s < 0 && errno == EINTR);
    if (s < 0) {
        dovicomm::write(Line::AcceptFailed);
        return nullptr;
    }
    setNoDelay(s);
    // A client that stops reading must not hold a sender for ever.
    setTimeout(s, SO_SNDTIMEO, g_sendTimeoutMs);
    TCPIPConnection* connection = adoptSocket(s, port_, ++g_channelCounter);
    connection->host_ = host_;
    return connection;
}

bool TCPIPConnection::connect(const std::string& host, int port) {
    close();
    socket_ = createSocket();
    if (socket_ < 0)
        return false;
    port_ = port;
    host_ = host;
    receiveBuffer_.assign(524288, 0);
    in_addr resolved{};
    if (!resolve(host.c_str(), resolved)) {
        dovicomm::write(Line::ConnectResolveFailed);
        return false;
    }
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr = resolved;
    where.sin_port = htons(static_cast<uint16_t>(port));
    return ::connect(socket_, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
}

bool TCPIPConnection::rawSend(const void* bytes, size_t count) {
    const auto* next = static_cast<const uint8_t*>(bytes);
    for (int call = 0; call < kMostSendCalls; ++call) {
        if (count == 0)
            return true;
        const ssize_t sent = ::send(socket_, next, count, MSG_NOSIGNAL);
        if (sent > 0) {
            next += sent;
            count -= static_cast<size_t>(sent);
        } else if (sent == 0) {
            dovicomm::write(Line::SendZero);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Blocking sockets say this only when the send time-out passed: the peer stopped
            // reading. Shutting the socket down makes the receiver drop the channel.
            dovicomm::write(Line::SendTimedOut);
            ::shutdown(socket_, SHUT_RDWR);
            return false;
        } else if (errno != EINTR) {
            dovicomm::write(Line::SendError, errno);
            return false;
        }
    }
    return count == 0;
}

bool TCPIPConnection::rawReceive(void* destination, size_t count) {
    auto* next = static_cast<uint8_t*>(destination);
    while (count > 0) {
        const ssize_t got = ::recv(socket_, next, count, 0);
        if (got > 0) {
            next += got;
            count -= static_cast<size_t>(got);
        } else if (got == 0) {
            dovicomm::write(Line::ReceiveClosed);
            return false;
        } else if (errno != EINTR && errno != ENOTCONN) {
            // A receive time-out ends here too: a peer that stalls mid-message is dropped.
            dovicomm::write(Line::ReceiveFailed, errno);
            return false;
        }
    }
    return true;
}

bool TCPIPConnection::writeMessage(const MessageBuffer& buffer) {
    std::lock_guard<std::mutex> guard(sendMutex_);
    uint8_t length[4];
    const auto n = static_cast<uint32_t>(buffer.length());
    for (int i = 0; i < 4; ++i)
        length[i] = static_cast<uint8_t>(n >> (8 * i));
    return rawSend(length, 4) && rawSend(buffer.start(), static_cast<size_t>(std::max(buffer.length(), 0)));
}

bool TCPIPConnection::readMessage(MessageBuffer& buffer) {
    uint8_t word[4];
    if (!rawReceive(word, 4))
        return false;
    const auto length = static_cast<int32_t>(word[0] | word[1] << 8 | word[2] << 16 | static_cast<uint32_t>(word[3]) << 24);
    if (length < 0 || length > kMaxMessageLength) {
        errno = EMSGSIZE;
        dovicomm::write(Line::FrameRefused, length, kMaxMessageLength);
        return false;
    }
    const auto total = static_cast<size_t>(length);
    for (size_t have = 0; have < total;) {
        const size_t chunk = std::min(total - have, kReceiveChunk);
        if (receiveBuffer_.size() < have + chunk)
            receiveBuffer_.resize(have + chunk, 0);
        if (!rawReceive(receiveBuffer_.data() + have, chunk))
            return false;
        have += chunk;
    }
    buffer.wrap(receiveBuffer_.data(), length, false);
    return true;
}

bool TCPIPConnection::shutdown() {
    if (port_ != 0 && socket_ >= 0) {
        port_ = 0;
        ::shutdown(socket_, SHUT_RDWR);
    }
    return true;
}

bool TCPIPConnection::close() {
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
    return true;
}
