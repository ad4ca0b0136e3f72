#include "components/hostbridge/UserNet.h"

#include "components/hostbridge/HostBridge.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <slirp/libslirp.h>

#include <algorithm>
#include <chrono>

struct UserNet::Timer {
    SlirpTimerCb callback;
    void* opaque;
    int64_t expireMs = -1; // -1: not armed
};

namespace {

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

in_addr networkOrder(uint32_t address) {
    in_addr a{};
    a.s_addr = htonl(address);
    return a;
}

struct PollSet {
    std::vector<pollfd> fds;
};

int addPoll(int fd, int events, void* opaque) {
    auto& set = static_cast<PollSet*>(opaque)->fds;
    short wanted = 0;
    if (events & SLIRP_POLL_IN)
        wanted |= POLLIN;
    if (events & SLIRP_POLL_OUT)
        wanted |= POLLOUT;
    if (events & SLIRP_POLL_PRI)
        wanted |= POLLPRI;
    set.push_back({fd, wanted, 0});
    return int(set.size() - 1);
}

int getRevents(int index, void* opaque) {
    const auto& set = static_cast<PollSet*>(opaque)->fds;
    if (index < 0 || size_t(index) >= set.size())
        return 0;
    const short r = set[size_t(index)].revents;
    return (r & POLLIN ? SLIRP_POLL_IN : 0) | (r & POLLOUT ? SLIRP_POLL_OUT : 0) |
           (r & POLLPRI ? SLIRP_POLL_PRI : 0) | (r & POLLERR ? SLIRP_POLL_ERR : 0) |
           (r & POLLHUP ? SLIRP_POLL_HUP : 0);
}

} // namespace

// libslirp calls these on the network thread only (and while configuring, when no thread runs).
struct UserNet::Callbacks {
    static ssize_t sendPacket(const void* bytes, size_t length, void* opaque) {
        // A full guest-bound ring drops the frame, as a wire would.
        static_cast<UserNet*>(opaque)->queueToGuest(static_cast<const uint8_t*>(bytes), uint32_t(length));
        return ssize_t(length);
    }
    static void guestError(const char*, void*) {}
    static int64_t clock(void*) { return nowNs(); }
    static void* timerNew(SlirpTimerCb callback, void* callbackOpaque, void* opaque) {
        auto& timers = static_cast<UserNet*>(opaque)->timers_;
        timers.push_back(std::make_unique<Timer>(Timer{callback, callbackOpaque, -1}));
        return timers.back().get();
    }
    static void timerFree(void* timer, void* opaque) {
        auto& timers = static_cast<UserNet*>(opaque)->timers_;
        timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const auto& t) { return t.get() == timer; }),
                     timers.end());
    }
    static void timerMod(void* timer, int64_t expireMs, void*) { static_cast<Timer*>(timer)->expireMs = expireMs; }
    static void registerPollFd(int, void*) {}
    static void unregisterPollFd(int, void*) {}
    static void notify(void* opaque) { static_cast<UserNet*>(opaque)->wakeWorker(); }
};

namespace {
const SlirpCb kCallbacks = {
    &UserNet::Callbacks::sendPacket, &UserNet::Callbacks::guestError,     &UserNet::Callbacks::clock,
    &UserNet::Callbacks::timerNew,   &UserNet::Callbacks::timerFree,      &UserNet::Callbacks::timerMod,
    &UserNet::Callbacks::registerPollFd, &UserNet::Callbacks::unregisterPollFd, &UserNet::Callbacks::notify,
    nullptr,                         nullptr,
};
} // namespace

UserNet::UserNet(zt::SimulationContext* context, HostBridgeComponent& bridge, const std::string& subnet,
                 const std::string& ports, const std::string& options, VirtualEthernet& eth, uint32_t offload)
    : VEPBackend(context, bridge, eth, offload & ~0x10u), subnetText_(subnet), portsText_(ports),
      optionsText_(options) {}

UserNet::~UserNet() {
    stopWorker();
    destroyNetwork();
    if (wake_ >= 0)
        ::close(wake_);
}

bool UserNet::open() {
    options_ = usernet::parseOptions(optionsText_);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) {
        error("Unable to establish inter-thread communication");
        return false;
    }
    return true;
}

void UserNet::destroyNetwork() {
    if (slirp_)
        slirp_cleanup(slirp_);
    slirp_ = nullptr;
    timers_.clear();
}

void UserNet::prepareStart() {
    destroyNetwork();
    actualPorts_.clear();
    configureNetwork();
    toHost_.release();
    uint64_t pending = 0;
    if (wake_ >= 0)
        [[maybe_unused]] ssize_t got = ::read(wake_, &pending, sizeof(pending));
}

void UserNet::configureNetwork() {
    std::string warning;
    const usernet::Subnet subnet = usernet::parseSubnet(subnetText_, &warning);
    if (!warning.empty())
        bridge_.report(zt::kSeverityWarning, warning);
    const uint32_t mask = ~((uint32_t(1) << (32 - subnet.prefix)) - 1);
    const uint32_t broadcast = subnet.network | ~mask;
    SlirpConfig config{};
    config.version = 4;
    config.in_enabled = true;
    config.vnetwork = networkOrder(subnet.network);
    config.vnetmask = networkOrder(mask);
    config.vhost = networkOrder(broadcast - 1);
    config.vnameserver = networkOrder(broadcast - 1);
    config.vdhcp_start = networkOrder(subnet.network + 1);
    config.in6_enabled = false;
    config.disable_host_loopback = true;
    slirp_ = slirp_new(&config, &kCallbacks, this);
    if (!slirp_)
        return;
    std::vector<std::string> warnings;
    for (const usernet::PortForward& f : usernet::parsePorts(portsText_, subnet, warnings)) {
        int bound = 0;
        for (int port = f.hostPort; port <= std::min(f.hostPort + 99, 65535) && !bound; ++port)
            if (slirp_add_hostfwd(slirp_, 0, networkOrder(f.hostAddress), port, networkOrder(f.guestAddress),
                                  f.guestPort) == 0)
                bound = port;
        if (!bound) {
            warnings.push_back("Unable to listen on port " + std::to_string(f.hostPort) + " or the 99 after it");
            continue;
        }
        if (bound != f.hostPort)
            bridge_.report(zt::kSeverityInfo, "...binding to port " + std::to_string(bound) + " instead");
        actualPorts_ += std::to_string(bound) + "=" + f.guestText + ",";
    }
    for (const std::string& w : warnings)
        bridge_.report(zt::kSeverityWarning, w);
    if (!actualPorts_.empty())
        actualPorts_.pop_back();
}

void UserNet::wakeWorker() {
    const uint64_t one = 1;
    if (wake_ >= 0)
        [[maybe_unused]] ssize_t put = ::write(wake_, &one, sizeof(one));
}

bool UserNet::sendToHost(const uint8_t* bytes, uint32_t length, uint32_t* sent) {
    if (length > kMaxFrame || !toHost_.push(bytes, length))
        return false;
    wakeWorker();
    if (sent)
        *sent = length;
    return true;
}

void UserNet::pollOnce() {
    if (!slirp_) {
        pollfd wake{wake_, POLLIN, 0};
        ::poll(&wake, 1, 100);
        return;
    }
    uint32_t timeoutMs = 100;
    PollSet set;
    slirp_pollfds_fill(slirp_, &timeoutMs, &addPoll, &set);
    const int64_t nowMs = nowNs() / 1000000;
    for (const auto& t : timers_)
        if (t->expireMs >= 0)
            timeoutMs = uint32_t(std::clamp<int64_t>(t->expireMs - nowMs, 0, timeoutMs));
    set.fds.push_back({wake_, POLLIN, 0});
    const int ready = ::poll(set.fds.data(), nfds_t(set.fds.size()), int(std::min<uint32_t>(timeoutMs, 100)));
    uint64_t pending = 0;
    if (set.fds.back().revents & POLLIN)
        [[maybe_unused]] ssize_t got = ::read(wake_, &pending, sizeof(pending));
    set.fds.pop_back();
    slirp_pollfds_poll(slirp_, ready < 0, &getRevents, &set);
    toHost_.drain([&](const uint8_t* bytes, uint32_t length) { slirp_input(slirp_, bytes, int(length)); });
    const int64_t afterMs = nowNs() / 1000000;
    for (size_t i = 0; i < timers_.size(); ++i) {
        Timer* t = timers_[i].get();
        if (t->expireMs >= 0 && t->expireMs <= afterMs) {
            t->expireMs = -1;
            t->callback(t->opaque);
        }
    }
}
