#include "ostrel/tcp/OstrelTcpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ostrel::impl {

using namespace r0main;

namespace {

OstrelErrorCode mapError(int error) {
    if (error == ETIMEDOUT)
        return E_timeout;
    if (error == ECONNREFUSED)
        return E_connection_refused;
    return E_socket_error;
}

constexpr size_t kMaxSendChunk = 0x40000000;
constexpr size_t kReceiveChunk = 4096;

} // namespace

OstrelTcpSocket::OstrelTcpSocket(OstrelLogger* logger, uint32_t verbose) : logger_(logger), verbose_(verbose) {}

OstrelTcpSocket::~OstrelTcpSocket() {
    if (hasHandle())
        close();
}

OstrelErrorCode OstrelTcpSocket::create() {
    if (hasHandle())
        throw OstrelInternalError("OstrelTcpSocket::create(): Socket was already created.");
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return mapError(errno);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    handle_ = fd;
    return E_ok;
}

OstrelErrorCode OstrelTcpSocket::connect(const std::string& host, uint16_t port, uint32_t timeoutMs) {
    if (!hasHandle())
        throw OstrelInternalError("OstrelTcpSocket::connect(): Socket not yet created.");
    if (isConnected())
        throw OstrelInternalError("OstrelTcpSocket::connect(): Socket already connected.");
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result)
        return E_socket_error;
    sockaddr_in address = *reinterpret_cast<sockaddr_in*>(result->ai_addr);
    ::freeaddrinfo(result);
    address.sin_port = htons(port);
    if (::connect(handle(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        connected_ = true;
        return E_ok;
    }
    if (errno != EINPROGRESS && errno != EWOULDBLOCK)
        return mapError(errno);
    const auto start = std::chrono::steady_clock::now();
    uint32_t remaining = timeoutMs;
    for (;;) {
        pollfd entry{handle(), POLLOUT, 0};
        const int n = ::poll(&entry, 1, static_cast<int>(remaining));
        if (n > 0) {
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(handle(), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                return mapError(errno);
            if (error != 0)
                return mapError(error);
            connected_ = true;
            return E_ok;
        }
        if (n < 0 && errno != EINTR)
            return mapError(errno);
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
        if (elapsed >= timeoutMs)
            return E_timeout;
        remaining = timeoutMs - static_cast<uint32_t>(elapsed);
    }
}

OstrelErrorCode OstrelTcpSocket::bindAndListen(uint16_t firstPort, uint16_t lastPort, bool allowRemote) {
    if (!hasHandle())
        throw OstrelInternalError("OstrelTcpSocket::bindAndListen(): Socket not yet created.");
    if (firstPort == 0 || lastPort < firstPort)
        throw OstrelInternalError("OstrelTcpSocket::bindAndListen(): Invalid ports specified");
    // SO_REUSEADDR lets a restarted server take its port back from TIME_WAIT connections; it does
    // not let two listeners share a port (SO_REUSEPORT would).
    int one = 1;
    ::setsockopt(handle(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(allowRemote ? INADDR_ANY : INADDR_LOOPBACK);
    bool bound = false;
    for (uint32_t port = firstPort; port <= lastPort; ++port) {
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (::bind(handle(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            port_ = static_cast<uint16_t>(port);
            bound = true;
            break;
        }
        if (errno != EADDRINUSE && errno != EADDRNOTAVAIL)
            return mapError(errno);
    }
    if (!bound)
        return E_socket_error;
    if (::listen(handle(), 10) != 0)
        return mapError(errno);
    serverSocket_ = true;
    return E_ok;
}

std::unique_ptr<OstrelTcpSocket> OstrelTcpSocket::accept() {
    if (!serverSocket_)
        throw OstrelInternalError("OstrelTcpSocket::accept(): Socket must be a server socket (call bindAndListen() "
                                  "before accepting connections).");
    sockaddr_in address{};
    socklen_t length = sizeof address;
    const int fd = ::accept4(handle(), reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
    if (fd < 0)
        return nullptr;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto socket = std::make_unique<OstrelTcpSocket>(logger_, verbose_);
    socket->handle_ = fd;
    socket->connected_ = true;
    std::memcpy(socket->peerAddress_, &address.sin_addr.s_addr, 4);
    socket->peerPort_ = ntohs(address.sin_port);
    return socket;
}

OstrelErrorCode OstrelTcpSocket::close() {
    if (verbose_ >= 3)
        logger_->info("OstrelTcpSocket::close()\n");
    const int fd = handle_.exchange(-1);
    connected_ = false;
    if (fd < 0)
        return E_socket_error;
    return ::close(fd) == 0 ? E_ok : mapError(errno);
}

bool OstrelTcpSocket::setNonBlocking() {
    const int fd = handle();
    if (fd < 0)
        return false;
    const int flags = ::fcntl(fd, F_GETFL, 0);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

OstrelErrorCode OstrelTcpSocket::adopt(int fd) {
    int type = 0;
    socklen_t length = sizeof type;
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
        return E_socket_error;
    handle_ = fd;
    connected_ = true;
    return E_ok;
}

OstrelErrorCode OstrelTcpSocket::sendPendingData() {
    if (!isConnected()) {
        if (verbose_ >= 3)
            logger_->info("OstrelTcpSocket::sendPendingData(): E_not_connected\n");
        return E_not_connected;
    }
    std::lock_guard<std::mutex> lock(sendLock_);
    if (pendingSendData_.empty())
        return E_ok;
    const ssize_t sent = ::send(handle(), pendingSendData_.data(), std::min(pendingSendData_.size(), kMaxSendChunk),
                                MSG_NOSIGNAL | MSG_DONTWAIT);
    const int error = errno;
    if (verbose_ >= 3)
        logger_->info("OstrelTcpSocket::sendPendingData(): send() numBytes=%d, getLastError()=%d, "
                      "pendingSendData.length()=%llu\n",
                      static_cast<int>(sent), sent < 0 ? error : 0,
                      static_cast<unsigned long long>(pendingSendData_.size()));
    if (sent < 0) {
        if (error == EWOULDBLOCK || error == EAGAIN || error == EINTR)
            return E_ok;
        close();
        return mapError(error);
    }
    pendingSendData_.erase(0, static_cast<size_t>(sent));
    return E_ok;
}

OstrelErrorCode OstrelTcpSocket::sendReceive() {
    if (const OstrelErrorCode result = sendPendingData())
        return result;
    std::lock_guard<std::mutex> lock(receiveLock_);
    char buffer[kReceiveChunk];
    for (;;) {
        const ssize_t n = ::recv(handle(), buffer, sizeof buffer, MSG_DONTWAIT);
        const int error = errno;
        if (verbose_ >= 3)
            logger_->info("OstrelTcpSocket::sendReceive(): recv() numBytes=%d, getLastError()=%d\n",
                          static_cast<int>(n), n < 0 ? error : 0);
        if (n > 0) {
            receivedData_.append(buffer, static_cast<size_t>(n));
            if (static_cast<size_t>(n) == sizeof buffer)
                continue;
            return E_ok;
        }
        if (n == 0) {
            if (verbose_ >= 3)
                logger_->info(
                    "OstrelTcpSocket::sendReceive(): Read 0 bytes: Peer closed connection. Closing our side as well.\n");
            close();
            return E_ok;
        }
        if (error == EWOULDBLOCK || error == EAGAIN || error == EINTR)
            return E_ok;
        if (error == ECONNABORTED) {
            if (verbose_ >= 3)
                logger_->info("OstrelTcpSocket::sendReceive(): Connection aborted. Closing socket.\n");
            close();
            return E_socket_error;
        }
        if (error == ECONNRESET || error == EPIPE) {
            if (verbose_ >= 3)
                logger_->info("OstrelTcpSocket::sendReceive(): Peer closed connection on error WSAECONNRESET. "
                              "Closing our side as well.\n");
            close();
            return E_socket_error;
        }
        if (error == EBADF || error == ENOTCONN || error == ENOTSOCK) {
            close();
            return E_socket_error;
        }
        return mapError(error);
    }
}

void OstrelTcpSocket::appendPendingSendData(const void* bytes, size_t count) {
    std::lock_guard<std::mutex> lock(sendLock_);
    pendingSendData_.append(static_cast<const char*>(bytes), count);
}

bool OstrelTcpSocket::hasPendingSendData() {
    std::lock_guard<std::mutex> lock(sendLock_);
    return !pendingSendData_.empty();
}

uint64_t OstrelTcpSocket::pendingSendDataSize() {
    std::lock_guard<std::mutex> lock(sendLock_);
    return pendingSendData_.size();
}

std::string OstrelTcpSocket::peekPendingReceivedData() {
    std::lock_guard<std::mutex> lock(receiveLock_);
    return receivedData_;
}

void OstrelTcpSocket::consumeReceivedData(size_t count) {
    std::lock_guard<std::mutex> lock(receiveLock_);
    receivedData_.erase(0, std::min(count, receivedData_.size()));
}

void OstrelTcpSocket::takeReceivedData(std::string& out) {
    std::lock_guard<std::mutex> lock(receiveLock_);
    if (out.empty())
        out.swap(receivedData_);
    else
        out.append(receivedData_);
    receivedData_.clear();
}

std::string OstrelTcpSocket::getPeerAddress() const {
    char text[80];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u:%d", peerAddress_[0], peerAddress_[1], peerAddress_[2],
                  peerAddress_[3], peerPort_);
    return text;
}

OstrelTcpSocketSet::OstrelTcpSocketSet(OstrelLogger* logger, uint32_t verbose) : logger_(logger), verbose_(verbose) {
    stopEvent_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (stopEvent_ < 0)
        throw OstrelErrorExceptionCString(E_socket_error, "OstrelTcpSocketSet: Error creating event.");
}

OstrelTcpSocketSet::~OstrelTcpSocketSet() { ::close(stopEvent_); }

void OstrelTcpSocketSet::addSocket(OstrelTcpSocket* socket) {
    std::lock_guard<std::mutex> lock(lock_);
    for (OstrelTcpSocket* s : sockets_)
        if (s == socket)
            return;
    sockets_.push_back(socket);
}

void OstrelTcpSocketSet::removeSocket(OstrelTcpSocket* socket) {
    std::lock_guard<std::mutex> lock(lock_);
    for (auto it = sockets_.begin(); it != sockets_.end(); ++it)
        if (*it == socket) {
            sockets_.erase(it);
            return;
        }
}

std::vector<OstrelTcpSocket*> OstrelTcpSocketSet::sockets() {
    std::lock_guard<std::mutex> lock(lock_);
    return sockets_;
}

OstrelErrorCode OstrelTcpSocketSet::waitForEvent(int timeoutMs) {
    std::vector<pollfd> entries{{stopEvent_, POLLIN, 0}};
    {
        std::lock_guard<std::mutex> lock(lock_);
        for (OstrelTcpSocket* socket : sockets_)
            if (socket->hasHandle()) {
                // Write interest only while bytes wait, or an idle socket would wake us at once.
                const short events = POLLIN | (socket->hasPendingSendData() ? POLLOUT : 0);
                entries.push_back({socket->handle(), events, 0});
            }
    }
    if (verbose_ >= 3)
        logger_->info("OstrelTcpSocketSet::waitForEvent(): configuring WSAWaitForMultipleEvents()\n");
    int n;
    do
        n = ::poll(entries.data(), entries.size(), timeoutMs);
    while (n < 0 && errno == EINTR && timeoutMs < 0);
    if (verbose_ >= 3)
        logger_->info("OstrelTcpSocketSet::waitForEvent(): WSAWaitForMultipleEvents() done. index=%d)\n", n);
    if (n < 0) {
        if (verbose_ >= 3)
            logger_->info("OstrelTcpSocketSet::waitForEvent(): E_socket_error\n");
        return E_socket_error;
    }
    if (n == 0) {
        if (verbose_ >= 3)
            logger_->info("OstrelTcpSocketSet::waitForEvent(): E_timeout\n");
        return E_timeout;
    }
    if (entries[0].revents) {
        uint64_t value;
        [[maybe_unused]] ssize_t r = ::read(stopEvent_, &value, sizeof value);
        if (verbose_ >= 3)
            logger_->info("OstrelTcpSocketSet::waitForEvent(): woken up by stopWaitForEvent()\n");
    }
    return E_ok;
}

void OstrelTcpSocketSet::stopWaitForEvent() {
    if (verbose_ >= 2)
        logger_->info("OstrelTcpSocketSet::stopWaitForEvent()\n");
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t r = ::write(stopEvent_, &one, sizeof one);
}

} // namespace ostrel::impl
