#include "framework/corvan/PreResetQueue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PreResetQueue, EarlyWritesReplayOnceInArrivalOrderAtTheFirstReset) {
    zt::PreResetQueue queue;
    std::string log;
    queue.run([&] { log += "load;"; });
    queue.run([&] {
        log += "enable;";
        queue.run([&] { log += "nested;"; });  // written during the replay: runs at once
    });
    EXPECT_EQ(log, "");
    EXPECT_FALSE(queue.ready());

    log += "reset;";
    queue.reset();
    EXPECT_EQ(log, "reset;load;enable;nested;");
    EXPECT_TRUE(queue.ready());

    queue.run([&] { log += "late;"; });
    queue.reset();
    queue.reset();
    EXPECT_EQ(log, "reset;load;enable;nested;late;");
}

} // namespace
