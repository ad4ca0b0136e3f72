#include "framework/viz/HostInstructionCounter.h"

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace viz {

HostInstructionCounter::~HostInstructionCounter() { close(); }

void HostInstructionCounter::open() {
    if (fd_ >= 0)
        return;
    perf_event_attr attr;
    std::memset(&attr, 0, sizeof(attr));
    attr.size = sizeof(attr);
    attr.type = PERF_TYPE_HARDWARE;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    attr.inherit = 1;
    // This process on any CPU, no group, no flags.
    const long fd = syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0);
    fd_ = fd >= 0 ? static_cast<int>(fd) : -1;
}

uint64_t HostInstructionCounter::read() const {
    uint64_t count = 0;
    if (fd_ < 0 || ::read(fd_, &count, sizeof(count)) != static_cast<ssize_t>(sizeof(count)))
        return 0;
    return count;
}

void HostInstructionCounter::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

} // namespace viz
