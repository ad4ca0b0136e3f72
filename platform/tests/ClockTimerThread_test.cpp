#include "platform/ClockTimerThread.h"
#include "PlatformTestSupport.h"

#include "platform/SchedulerThread.h"

#include <gtest/gtest.h>

#include <functional>

int sc_main(int, char**) { return 0; }

namespace {

using namespace platform_test;
using namespace Tovo4_RD_Halvard_NMS;

void waitTicks(uint64_t ticks) { sc_core::wait(sc_core::sc_time::from_value(ticks)); }

// The owner of a thread-based timer: its control and a signal handler that may wait.
template <class Control, class Callback, class Count>
struct Owner {
    // A short name: the scheduler mapping copies a thread's name onto the thread's own stack,
    // and this thread body never returns, so a name beyond the short-string size outlives the
    // simulation there.
    // beforeReset runs once the timer is wired and clocked, just before the component's reset.
    Owner(Simulation& sim, zt::ComponentFactory* (*factory)(), Clock& clock,
          const std::function<void(Control&)>& beforeReset = {})
        : made(sim, factory, "t", {}) {
        control.connect(made.port("timer_control"));
        callback[Callback::Descriptor::signal].template bind<&Owner::signal>(this);
        made.port("timer_callback").connect(callback);
        clock.out().connect(made.port("clk_in"));
        clock.announce();
        made.engine = std::make_unique<Engine>(*made.component);
        made.engine->port.configure(made.params);
        made.engine->port.init();
        made.engine->port.interconnect();
        if (beforeReset)
            beforeReset(control);
        made.engine->port.reset(0);
    }
    Count signal() {
        signalledAt.push_back(now());
        return onSignal ? onSignal() : 0;
    }
    Made made;
    Control control;
    Callback callback;
    std::function<Count()> onSignal;
    std::vector<uint64_t> signalledAt;
};

using Owner64 = Owner<TimerControl64_93, TimerCallback64_93, uint64_t>;

// 1 kHz: one clock tick per simulator tick.
struct Fixture {
    Simulation sim;
    Clock clock{sim, 1000};
};

TEST(ClockTimerThread64, SignalMayWaitAndTheRestartCountsFromItsReturn) {
    Fixture f;
    Owner64 o(f.sim, &ClockTimerThread64_ComponentFactoryClass_new, f.clock);
    std::vector<bool> setInsideSignal;
    int calls = 0;
    o.onSignal = [&]() -> uint64_t {
        setInsideSignal.push_back(o.control[proto::TimerControl64::isSet]());
        f.sim.scheduler()->wait(uint64_t(50));
        return ++calls == 1 ? 100 : 0;
    };
    f.sim.run([&] {
        o.control[proto::TimerControl64::set](10);
        waitTicks(500);
    });
    EXPECT_EQ(o.signalledAt, (std::vector<uint64_t>{10, 160}));
    EXPECT_EQ(setInsideSignal, (std::vector<bool>{false, false}));
}

TEST(ClockTimerThread64, AnExpiryWhileSignalIsBusyIsNotLost) {
    Fixture f;
    Owner64 o(f.sim, &ClockTimerThread64_ComponentFactoryClass_new, f.clock);
    int calls = 0;
    o.onSignal = [&]() -> uint64_t {
        if (++calls == 1) {
            o.control[proto::TimerControl64::set](5);
            f.sim.scheduler()->wait(uint64_t(10));
        }
        return 0;
    };
    f.sim.run([&] {
        o.control[proto::TimerControl64::set](3);
        waitTicks(100);
    });
    EXPECT_EQ(o.signalledAt, (std::vector<uint64_t>{3, 13}));
}

TEST(ClockTimerThread64, CancelBeforeExpiryCallsNothing) {
    Fixture f;
    Owner64 o(f.sim, &ClockTimerThread64_ComponentFactoryClass_new, f.clock);
    f.sim.run([&] {
        o.control[proto::TimerControl64::set](10);
        waitTicks(4);
        EXPECT_EQ(o.control[proto::TimerControl64::remaining](), 6u);
        o.control[proto::TimerControl64::cancel]();
        waitTicks(50);
    });
    EXPECT_TRUE(o.signalledAt.empty());
}

TEST(ClockTimerThread, CountsThirtyTwoBitTicks) {
    Fixture f;
    Owner<TimerControl_93, TimerCallback_93, uint32_t> o(f.sim, &ClockTimerThread_ComponentFactoryClass_new, f.clock);
    uint32_t remaining = 0;
    int calls = 0;
    o.onSignal = [&] { return ++calls == 1 ? 2u : 0u; };
    f.sim.run([&] {
        o.control[proto::TimerControl64::set](0xFFFFFFFFu);
        waitTicks(1);
        remaining = o.control[proto::TimerControl64::remaining]();
        waitTicks(0xFFFFFFFFull + 3);
    });
    EXPECT_EQ(remaining, 0xFFFFFFFEu);
    EXPECT_EQ(o.signalledAt, (std::vector<uint64_t>{0xFFFFFFFFull, 0xFFFFFFFFull + 2}));
}

// An owner that arms its timer in its own reset, which may run before the timer's, and one that
// re-arms it inside signal while answering 0: both settings must stand.
TEST(ClockTimerThread, KeepsASetMadeJustBeforeItsResetAndASetInsideSignalReturningZero) {
    Fixture f;
    using Owner32 = Owner<TimerControl_93, TimerCallback_93, uint32_t>;
    Owner32 o(f.sim, &ClockTimerThread_ComponentFactoryClass_new, f.clock, [](TimerControl_93& c) { c[proto::TimerControl::set](5); });
    int calls = 0;
    o.onSignal = [&]() -> uint32_t {
        if (++calls < 3)
            o.control[proto::TimerControl::set](1);
        return 0;
    };
    f.sim.run([&] { waitTicks(20); });
    EXPECT_EQ(o.signalledAt, (std::vector<uint64_t>{5, 6, 7}));
}

TEST(ClockTimerThread64, KeepsASetMadeJustBeforeItsResetAndASetInsideSignalReturningZero) {
    Fixture f;
    Owner64 o(f.sim, &ClockTimerThread64_ComponentFactoryClass_new, f.clock, [](TimerControl64_93& c) { c[proto::TimerControl64::set](5); });
    int calls = 0;
    o.onSignal = [&]() -> uint64_t {
        if (++calls < 3)
            o.control[proto::TimerControl64::set](1);
        return 0;
    };
    f.sim.run([&] { waitTicks(20); });
    EXPECT_EQ(o.signalledAt, (std::vector<uint64_t>{5, 6, 7}));
}

// An owner of a scheduler thread component: its body runs on the thread.
struct ThreadOwner {
    ThreadOwner(Simulation& sim, Clock* clock) : thread(sim, &SchedulerThread_ComponentFactoryClass_new, "top:th", {}) {
        control[proto::SchedulerThreadControl::threadProc].bind<&ThreadOwner::run>(this);
        control.connect(thread.port("control"));
        std::vector<std::unique_ptr<Clock>> none;
        if (clock) {
            clock->out().connect(thread.port("clk_in"));
            clock->announce();
        }
        thread.start(none);
    }
    void run(uint32_t, void*) {
        started = now();
        control[proto::SchedulerThreadControl::waitTicks](ticks);
        woke = now();
    }
    Made thread;
    SchedulerThreadControl_93 control;
    uint64_t ticks = 0;
    uint64_t started = 99, woke = 99;
};

TEST(SchedulerThread, WaitTicksFollowsTheClock) {
    Fixture f;
    ThreadOwner clocked(f.sim, &f.clock);
    clocked.ticks = 3;
    f.sim.run([&] { waitTicks(20); });
    EXPECT_EQ(clocked.started, 0u);
    EXPECT_EQ(clocked.woke, 3u);
}

TEST(SchedulerThread, UnclockedWaitTicksReturnsAtOnce) {
    Simulation sim;
    ThreadOwner unclocked(sim, nullptr);
    unclocked.ticks = 1000;
    sim.run([&] { waitTicks(20); });
    EXPECT_EQ(unclocked.started, 0u);
    EXPECT_EQ(unclocked.woke, 0u);
}

TEST(SchedulerThreadEvent, ANotifyWithoutAWaiterIsNotRemembered) {
    Simulation sim;
    Made event(sim, &SchedulerThreadEvent_ComponentFactoryClass_new, "top:ev", {});
    std::vector<std::unique_ptr<Clock>> none;
    event.start(none);
    SchedulerThreadEventControl_93 control;
    control.connect(event.port("control"));
    viz_test::Runnable waiter;
    uint64_t woke = 0;
    waiter.body = [&] {
        control[proto::SchedulerThreadEventControl::wait]();
        woke = now();
    };
    std::unique_ptr<zt::v1_scheduler::SchedulerThread> thread(sim.scheduler()->createThread("waiter", &waiter));
    sim.run([&] {
        control[proto::SchedulerThreadEventControl::notify](); // nobody waits yet
        thread->start();
        waitTicks(10);
        control[proto::SchedulerThreadEventControl::notify]();
        waitTicks(10);
    });
    EXPECT_EQ(woke, 10u);
}

} // namespace
