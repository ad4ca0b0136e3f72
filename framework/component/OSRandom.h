#pragma once

#include <atomic>
#include <cstdint>

// xorshift64* generator that any thread may draw from without a lock.
class AtomicXorShift64 {
public:
    void seed(std::uint64_t value);
    std::uint64_t next();

private:
    std::atomic<std::uint64_t> state_{0};
};
