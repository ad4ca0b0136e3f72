// The kernel's instruction counter: hosts that refuse it (most containers) read 0 throughout.
#include "framework/viz/HostInstructionCounter.h"

#include <gtest/gtest.h>
#include <systemc>

#include <thread>

int sc_main(int, char**) { return 0; }

namespace {

uint64_t work() {
    volatile uint64_t sum = 0;
    for (uint64_t i = 0; i < 100000; ++i)
        sum = sum + i;
    return sum;
}

TEST(HostInstructionCounter, CountsOnlyWhileOpenAndNeverGoesBack) {
    viz::HostInstructionCounter counter;
    EXPECT_EQ(counter.read(), 0u) << "closed";
    counter.open();
    work();
    const uint64_t first = counter.read();
    counter.open();  // keeps the first counter
    std::thread([] { work(); }).join();
    const uint64_t second = counter.read();
    if (first != 0) {
        // A thread made after opening is counted once it ended.
        EXPECT_GT(second, first + 100000);
    } else {
        EXPECT_EQ(second, 0u) << "a refused counter stays at 0";
    }
    counter.close();
    EXPECT_EQ(counter.read(), 0u);
}

} // namespace
