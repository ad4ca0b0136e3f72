#include "components/terminal/SocketIO.h"

#include "framework/component/EnvironmentVariables.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Waits for events on the given descriptors; EINTR is retried with the time that is left.
int pollFor(pollfd* fds, nfds_t count, long microseconds) {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const long long end = deadline.tv_sec * 1000000000LL + deadline.tv_nsec + microseconds * 1000LL;
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        long long left = end - (now.tv_sec * 1000000000LL + now.tv_nsec);
        if (left < 0)
            left = 0;
        const timespec wait{time_t(left / 1000000000LL), long(left % 1000000000LL)};
        const int ready = ppoll(fds, count, &wait, nullptr);
        if (ready >= 0 || errno != EINTR)
            return ready;
    }
}

bool transient(int error) { return error == EINTR || error == EAGAIN || error == EWOULDBLOCK; }

} // namespace

SocketIO::EventHandler::~EventHandler() = default;
void SocketIO::EventHandler::connected(int) {}
void SocketIO::EventHandler::disconnected() {}
size_t SocketIO::EventHandler::filterReceived(uint8_t*, size_t length) { return length; }
size_t SocketIO::EventHandler::filterTransmit(const uint8_t* buffer, size_t length, uint8_t* out) {
    std::memcpy(out, buffer, length);
    return length;
}

SocketIO::SocketIO(const std::string& name, uint32_t ringSize)
    : name_(name), handler_(&defaultHandler_), received_(ringSize), toSend_(ringSize), pending_(2 * kBlock) {
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::string listenAll;
    listenAll_ = QZEnvironmentVariables::try_get_env("QZ_TERMINAL_LISTEN_ALL", listenAll) && listenAll == "1";
}

SocketIO::~SocketIO() {
    closeListening();
    const int client = clientSocket_.exchange(-1);
    if (client >= 0)
        ::close(client);
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

void SocketIO::requestStop() {
    stopRequested_.store(true, std::memory_order_release);
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(wakeFd_, &one, sizeof(one));
    }
}

bool SocketIO::waitReadable(int socket, int milliseconds) {
    pollfd fds[2] = {{socket, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (stopRequested() || pollFor(fds, 2, long(milliseconds) * 1000) <= 0)
        return false;
    return !stopRequested() && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

void SocketIO::pause(int milliseconds) {
    pollfd fd{wakeFd_, POLLIN, 0};
    if (!stopRequested())
        pollFor(&fd, 1, long(milliseconds) * 1000);
}

void SocketIO::run() {
    while (!stopRequested()) {
        if (isConnected())
            servicePass();
        else if (listenSocket_ < 0)
            searchPort();
        else
            acceptPoll(1000);
    }
    closeListening();
    if (isConnected()) {
        handler_->disconnected();
        ::close(clientSocket_.exchange(-1));
    }
}

void SocketIO::searchPort() {
    for (uint32_t k = 0; k < kPortsPerSearch && !stopRequested(); ++k) {
        const uint16_t port = uint16_t(startPort_ + k);
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s < 0)
            break;
        const linger off{0, 0};
        const int on = 1;
        setsockopt(s, SOL_SOCKET, SO_LINGER, &off, sizeof(off));
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(listenAll_ ? INADDR_ANY : INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && ::listen(s, 2) == 0 &&
            getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            listenSocket_ = s;
            boundPort_.store(ntohs(address.sin_port), std::memory_order_release);
            if (!quiet_) {
                std::printf("%s: Listening for serial connection on port %d%s\n", name_.c_str(), int(getPort()),
                            listenAll_ ? " on all interfaces" : "");
                std::fflush(stdout);
            }
            return;
        }
        ::close(s);
    }
    // Every port taken (or no sockets at all): try again later instead of spinning.
    pause(1000);
}

void SocketIO::acceptPoll(int milliseconds) {
    if (listenSocket_ < 0)
        return;
    if (!waitReadable(listenSocket_, stopRequested() ? 0 : milliseconds))
        return;
    const int client = ::accept4(listenSocket_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
        // Out of descriptors, say: the waiting client stays readable, so do not spin on it.
        if (!transient(errno) && errno != ECONNABORTED)
            pause(100);
        return;
    }
    clientSocket_.store(client, std::memory_order_release);
    handler_->connected(client);
}

void SocketIO::disconnect() {
    if (isConnected()) {
        handler_->disconnected();
        ::close(clientSocket_.exchange(-1));
    }
    acceptPoll(stopRequested() ? 0 : 1000);
}

void SocketIO::servicePass() {
    const int client = clientSocket_.load(std::memory_order_acquire);
    const bool room = !received_.isFull();
    const bool output = pendingAt_ < pendingEnd_ || !toSend_.isEmpty();
    pollfd fds[3] = {{client, short((room ? POLLIN : 0) | (output ? POLLOUT : 0)), 0},
                     {listenSocket_, POLLIN, 0},
                     {wakeFd_, POLLIN, 0}};
    if (pollFor(fds, 3, 500) <= 0 || stopRequested())
        return;
    const short events = fds[0].revents;
    if (events & (POLLERR | POLLNVAL)) {
        disconnect();
        return;
    }
    if (events & POLLIN) {
        receiveFromClient(client);
    } else if (events & POLLHUP) {
        if (!room) {
            // The peer is gone but its last bytes wait for room in the ring.
            pause(1);
            return;
        }
        receiveFromClient(client);
    }
    if (!isConnected())
        return;
    if (events & POLLOUT)
        sendToClient(client);
    if (isConnected() && (fds[1].revents & POLLIN))
        disconnect();  // a newer client is waiting: it takes over
}

void SocketIO::receiveFromClient(int client) {
    uint8_t buffer[kBlock];
    const size_t want = std::min<size_t>(received_.free(), kBlock);
    if (want == 0)
        return;
    const ssize_t got = ::recv(client, buffer, want, MSG_DONTWAIT);
    if (got > 0) {
        const size_t keep = std::min(handler_->filterReceived(buffer, size_t(got)), size_t(got));
        received_.write(buffer, keep);
    } else if (got == 0 || !transient(errno)) {
        disconnect();
    }
}

void SocketIO::sendToClient(int client) {
    if (pendingAt_ == pendingEnd_) {
        uint8_t block[kBlock];
        const size_t taken = toSend_.takeLocked(block, kBlock);
        pendingAt_ = 0;
        pendingEnd_ = std::min(handler_->filterTransmit(block, taken, pending_.data()), pending_.size());
    }
    if (pendingAt_ == pendingEnd_)
        return;
    const ssize_t sent = ::send(client, &pending_[pendingAt_], pendingEnd_ - pendingAt_, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0)
        pendingAt_ += size_t(sent);
    else if (sent < 0 && !transient(errno))
        disconnect();
}

void SocketIO::closeListening() {
    if (listenSocket_ >= 0)
        ::close(listenSocket_);
    listenSocket_ = -1;
}
