#include "framework/component/OSRandom.h"

void AtomicXorShift64::seed(std::uint64_t value) { state_.store(value); }

std::uint64_t AtomicXorShift64::next() {
    std::uint64_t seen = state_.load();
    std::uint64_t x;
    // Each draw must advance from the state it read, or two threads would get the same value.
    do {
        x = seen;
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
    } while (!state_.compare_exchange_weak(seen, x));
    return x * 0x2545F4914F6CDD1DULL;
}
