#include "components/hostbridge/VEPTun.h"

#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
constexpr const char* kTunPath = "/dev/net/tun";
}

VEPTun::VEPTun(zt::SimulationContext* context, HostBridgeComponent& bridge, const std::string& interfaceName,
               VirtualEthernet& eth, uint32_t offload)
    : VEPBackend(context, bridge, eth, offload), interfaceName_(interfaceName), readBuffer_(kMaxRead) {}

VEPTun::~VEPTun() {
    stopWorker();
    if (device_ >= 0)
        ::close(device_);
    if (wake_ >= 0)
        ::close(wake_);
}

bool VEPTun::open() {
    int failure = 0;
    if (interfaceName_.size() >= IFNAMSIZ) {
        failure = ENAMETOOLONG;
    } else {
        device_ = ::open(kTunPath, O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (device_ < 0) {
            failure = errno;
        } else {
            ifreq request{};
            request.ifr_flags = IFF_TAP | IFF_NO_PI;
            std::memcpy(request.ifr_name, interfaceName_.data(), interfaceName_.size());
            if (::ioctl(device_, TUNSETIFF, &request) < 0) {
                failure = errno;
                ::close(device_);
                device_ = -1;
            }
        }
    }
    if (failure == 0) {
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_ < 0) {
            failure = errno;
            ::close(device_);
            device_ = -1;
        }
    }
    if (failure != 0) {
        error(std::string("Failed to open TAP at ") + kTunPath + " ('" + interfaceName_ + "'), Error=" +
              std::to_string(failure) + " (" + std::strerror(failure) + ")");
        return false;
    }
    offload_ = 0;
    return true;
}

void VEPTun::prepareStart() {
    uint64_t pending = 0;
    if (wake_ >= 0)
        [[maybe_unused]] ssize_t got = ::read(wake_, &pending, sizeof(pending));
}

void VEPTun::wakeWorker() {
    const uint64_t one = 1;
    if (wake_ >= 0)
        [[maybe_unused]] ssize_t put = ::write(wake_, &one, sizeof(one));
}

void VEPTun::pollOnce() {
    if (device_ < 0 || wake_ < 0) {
        // Nothing to read from: wait for the stop request only.
        pollfd wake{wake_, POLLIN, 0};
        ::poll(&wake, wake_ >= 0 ? 1 : 0, 10);
        return;
    }
    pollfd fds[2] = {{device_, POLLIN, 0}, {wake_, POLLIN, 0}};
    if (::poll(fds, 2, -1) <= 0 || stopRequested() || !(fds[0].revents & POLLIN))
        return;
    const ssize_t got = ::read(device_, readBuffer_.data(), readBuffer_.size());
    // A full ring drops the frame.
    if (got > 0)
        queueToGuest(readBuffer_.data(), uint32_t(got));
}

bool VEPTun::sendToHost(const uint8_t* bytes, uint32_t length, uint32_t* sent) {
    if (device_ < 0)
        return false;
    ssize_t put;
    do
        put = ::write(device_, bytes, length);
    while (put < 0 && errno == EINTR);
    if (sent)
        *sent = put > 0 ? uint32_t(put) : 0;
    return put == ssize_t(length);
}

bool VEPTun::setOffload(uint32_t value) {
    offload_ = value;
    info("Reconfigure TAP '" + interfaceName_ + "'");
    offload_ = 0;
    return true;
}
