#include "SchedulerFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

int sc_main(int, char**) { return 0; }

namespace {

using namespace viz_test;
using std::chrono::milliseconds;

// A kernel whose controller notifications are recorded.
struct Controlled : SchedulerFixture {
    Recorder rec;
    Controlled() { controller.add_callback(&rec); }
};

// A host thread stops the kernel, waits for `debuggable` debuggable notifications, then acts.
std::thread stopFromHost(Controlled& f, int debuggable, std::function<void()> then) {
    return std::thread([&f, debuggable, then] {
        Recorder& rec = f.rec;
        f.controller.stop();
        EXPECT_TRUE(waitFor([&] { return rec.count('D') >= debuggable; }));
        then();
    });
}

TEST(SimController, StopPeriodFromTheEnvironment) {
    struct Case {
        const char* value; // null: unset
        int period;
    } cases[] = {{nullptr, 20}, {"250", 250}, {"2", 2}, {"0", 1}, {"1", 1}, {"-5", 1}, {"often", 1}, {"30ms", 30}, {"99999999999", INT_MAX}};
    for (const Case& c : cases) {
        if (c.value)
            setenv("QZ_VIZ_STOP_PERIOD", c.value, 1);
        else
            unsetenv("QZ_VIZ_STOP_PERIOD");
        viz::viz_simcontroller ctl;
        EXPECT_EQ(ctl.stop_period_ms(), c.period) << (c.value ? c.value : "(unset)");
    }
}

TEST(SimController, NotifiesEveryRegistrationAndRemovesAllOfOne) {
    viz::viz_simcontroller ctl;
    Recorder a, b;
    ctl.add_callback(&a);
    ctl.add_callback(&a);
    ctl.add_callback(&b);
    ctl.add_callback(nullptr);
    ctl.process_debuggable();
    EXPECT_EQ(a.count('D'), 2);
    EXPECT_EQ(b.count('D'), 1);
    ctl.remove_callback(&a);
    ctl.process_idle();
    EXPECT_EQ(a.count('I'), 0);
    EXPECT_EQ(b.count('I'), 1);
    EXPECT_FALSE(ctl.is_running()) << "not simulating yet";
}

// The whole kernel parks in the acknowledgement; a host thread stops and resumes it.
TEST(SimController, HostStopParksTheKernelAndServesDebuggerWork) {
    setenv("QZ_VIZ_STOP_PERIOD", "10", 1);
    Controlled f;
    Recorder& rec = f.rec;
    std::atomic<uint64_t> simTime{0};
    std::thread host;
    f.run([&] {
        host = stopFromHost(f, 5, [&] {
            uint64_t parkedAt = simTime;
            std::this_thread::sleep_for(milliseconds(30));
            EXPECT_EQ(simTime.load(), parkedAt) << "the kernel advanced while stopped";
            EXPECT_FALSE(f.controller.is_running());
            f.controller.run();
            waitFor([&] { return rec.count('R') == 1; });
            f.controller.shutdown();
        });
        for (;;) {
            simTime = now();
            sc_core::wait(sc_core::sc_time(1, sc_core::SC_US));
        }
    });
    host.join();
    EXPECT_EQ(rec.count('S'), 1);
    EXPECT_EQ(rec.count('R'), 1);
    auto debuggable = rec.times('D');
    ASSERT_GE(debuggable.size(), 5u);
    for (size_t i = 1; i < debuggable.size(); ++i)
        EXPECT_LT(debuggable[i] - debuggable[i - 1], milliseconds(250)) << "a stop period passed unserved";
    EXPECT_GE(rec.count('I'), 1) << "idle work is paced by the stop period";
}

TEST(SimController, RunWakesTheStopLoopAtOnce) {
    setenv("QZ_VIZ_STOP_PERIOD", "5000", 1);
    Controlled f;
    Clock::time_point runAt;
    std::thread host;
    f.run([&] {
        host = std::thread([&] {
            f.controller.stop();
            EXPECT_TRUE(waitFor([&] { return f.rec.count('S') == 1; }));
            std::this_thread::sleep_for(milliseconds(50)); // into the loop's wait
            runAt = Clock::now();
            f.controller.run();
        });
        while (f.rec.count('R') == 0)
            sc_core::wait(sc_core::sc_time(1, sc_core::SC_US));
    });
    host.join();
    EXPECT_LT(f.rec.times('R')[0] - runAt, milliseconds(2500)) << "the loop waited out its period";
}

TEST(SimController, RunBeforeTheAcknowledgementResumesAtOnce) {
    Controlled f;
    Recorder& rec = f.rec;
    f.run([&] {
        f.controller.stop();
        f.controller.run();
        sc_core::wait(sc_core::sc_time(1, sc_core::SC_NS));
        EXPECT_TRUE(f.controller.is_running());
    });
    EXPECT_EQ(rec.count('S'), 0);
    EXPECT_EQ(rec.count('D'), 0);
    EXPECT_EQ(rec.count('R'), 1);
}

// A debugger may stop right after it asked to run, before the kernel has started running:
// the stop must not be lost, whichever of the two the kernel sees first.
TEST(SimController, AStopWhileARunIsPendingIsNotLost) {
    Controlled f;
    Recorder& rec = f.rec;
    std::thread host;
    f.run([&] {
        host = stopFromHost(f, 1, [&] {
            f.controller.run();
            f.controller.stop();
            const int served = rec.count('D');
            EXPECT_TRUE(waitFor([&] { return rec.count('D') >= served + 2; })) << "the kernel ran on";
            EXPECT_EQ(rec.count('R') + 1, rec.count('S')) << "every run heard of is followed by its stop";
            f.controller.shutdown();
        });
        for (;;)
            sc_core::wait(sc_core::sc_time(1, sc_core::SC_US));
    });
    host.join();
}

TEST(SimController, StopOutsideRunningAndRepeatedShutdownDoNothing) {
    ReportLog log;
    Controlled f;
    Recorder& rec = f.rec;
    f.run([&] {
        f.controller.shutdown();
        f.controller.shutdown();
        f.controller.stop();
        f.controller.run();
        sc_core::wait(sc_core::sc_time(1, sc_core::SC_NS));
    });
    EXPECT_EQ(rec.count('S'), 0);
    EXPECT_EQ(log.count("sc_stop has already been called"), 0);
}

TEST(SimController, ShutdownWhileStoppedEndsTheLoopAndTheKernel) {
    ReportLog log;
    Controlled f;
    Recorder& rec = f.rec;
    std::thread host;
    f.run([&] {
        host = stopFromHost(f, 1, [&] { f.controller.shutdown(); });
        for (;;)
            sc_core::wait(sc_core::sc_time(1, sc_core::SC_US));
    });
    host.join();
    EXPECT_EQ(rec.count('S'), 1);
    EXPECT_EQ(rec.count('R'), 0);
    EXPECT_EQ(log.count("sc_stop has already been called"), 0);
}

TEST(SimController, DisabledIdleIsNeverNotifiedAndSaysSoOnce) {
    setenv("QZ_VIZ_DISABLE_IDLE", "0", 1);
    setenv("QZ_VIZ_STOP_PERIOD", "2", 1);
    ReportLog log;
    Controlled f;
    Recorder& rec = f.rec;
    std::thread host;
    f.run([&] {
        host = stopFromHost(f, 10, [&] { f.controller.run(); });
        while (rec.count('R') == 0)
            sc_core::wait(sc_core::sc_time(1, sc_core::SC_US));
    });
    host.join();
    f.controller.process_idle();
    f.controller.process_idle();
    EXPECT_EQ(rec.count('I'), 0);
    EXPECT_EQ(log.count("process_idle() disabled as QZ_VIZ_DISABLE_IDLE was defined"), 1);
}

} // namespace
