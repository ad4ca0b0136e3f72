#pragma once
// The host instructions this process executes in user space, counted by the kernel. Threads
// created after the counter opens are counted with it; threads that existed before are not.

#include <cstdint>

namespace viz {

class HostInstructionCounter {
public:
    HostInstructionCounter() = default;
    ~HostInstructionCounter();
    HostInstructionCounter(const HostInstructionCounter&) = delete;
    HostInstructionCounter& operator=(const HostInstructionCounter&) = delete;

    // Opens on the calling thread; a second call keeps the first counter. Many hosts and
    // containers refuse the counter: it then stays closed.
    void open();
    // 0 while closed or when the count cannot be read.
    uint64_t read() const;
    void close();

private:
    int fd_ = -1;
};

} // namespace viz
