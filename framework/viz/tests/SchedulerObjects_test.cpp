#include "SchedulerFixture.h"

#include <gtest/gtest.h>

#include <tlm>

#include <cstdlib>
#include <memory>
#include <stdexcept>

int sc_main(int, char**) { return 0; }

namespace {

using namespace viz_test;
using sc_core::sc_time;
using sc_core::SC_NS;

template <typename T>
using Owned = std::unique_ptr<T>;

TEST(SchedulerThread, CreationRulesAndNames) {
    SchedulerFixture f;
    EXPECT_EQ(f.scheduler->createThread("x", nullptr), nullptr);
    EXPECT_EQ(f.scheduler->createTimer("x", nullptr), nullptr);
    Runnable r;
    TimerCb cb;
    Owned<SchedulerThread> t(f.scheduler->createThread(nullptr, &r));
    Owned<Timer> timer(f.scheduler->createTimer(nullptr, &cb));
    Owned<ThreadSignal> s(f.scheduler->createThreadSignal(nullptr));
    EXPECT_STREQ(t->getName(), "_anonymous_thread_");
    EXPECT_STREQ(timer->getName(), "_anonymous_timer_");
    EXPECT_STREQ(s->getName(), "_anonymous_thread_signal_");
    EXPECT_EQ(t->getRunnable(), &r);
}

TEST(SchedulerThread, StackSizeIsAtLeast128KiBInWholePages) {
    sc_core::sc_report_handler::set_verbosity_level(500);
    setenv("VIZ_EVS_VERBOSE", "0x2", 1);
    ReportLog log;
    SchedulerFixture f;
    struct Case {
        uint64_t asked;
        const char* spawned;
    } cases[] = {{0, "stack_size=131072"}, {64 * 1024, "stack_size=131072"}, {200000, "stack_size=200704"}};
    std::vector<Owned<Runnable>> runnables;
    std::vector<Owned<SchedulerThread>> threads;
    for (const Case& c : cases) {
        runnables.push_back(std::make_unique<Runnable>());
        runnables.back()->stackSize = c.asked;
        threads.emplace_back(f.scheduler->createThread("t", runnables.back().get()));
        ReportLog::messages().clear();
        threads.back()->start();
        EXPECT_EQ(log.count(c.spawned), 1) << c.asked;
    }
    f.run([] { sc_core::wait(sc_time(1, SC_NS)); });
}

TEST(SchedulerThread, RunsItsBodyOnceAndKnowsItself) {
    SchedulerFixture f;
    Runnable r;
    TimerCb cb;
    SchedulerThread* seenInBody = nullptr;
    SchedulerThread* seenInTimer = reinterpret_cast<SchedulerThread*>(1);
    Owned<SchedulerThread> t(f.scheduler->createThread("worker", &r));
    Owned<Timer> timer(f.scheduler->createTimer("tm", &cb));
    std::vector<uint64_t> wokeAt;
    r.body = [&] {
        seenInBody = f.scheduler->getCurrentThread();
        f.scheduler->wait(uint64_t(100));
        wokeAt.push_back(now());
        f.scheduler->wait(uint64_t(0)); // one delta: same time
        wokeAt.push_back(now());
    };
    cb.body = [&] {
        seenInTimer = f.scheduler->getCurrentThread();
        return 0;
    };
    EXPECT_EQ(f.scheduler->getCurrentThread(), nullptr);
    f.run([&] {
        t->start();
        t->start();
        timer->set(10);
        sc_core::wait(sc_time(1, SC_NS));
        t->start(); // after the body returned
        sc_core::wait(sc_time(1, SC_NS));
    });
    EXPECT_EQ(r.runs, 1);
    EXPECT_EQ(seenInBody, t.get());
    EXPECT_EQ(seenInTimer, nullptr);
    EXPECT_EQ(wokeAt, (std::vector<uint64_t>{100, 100}));
}

TEST(SchedulerThread, AnExceptionEndsOnlyThatThread) {
    ReportLog log;
    SchedulerFixture f;
    Runnable bad, good;
    bad.body = [] { throw std::runtime_error("boom"); };
    good.body = [&] { f.scheduler->wait(uint64_t(5000)); };
    Owned<SchedulerThread> b(f.scheduler->createThread("bad", &bad));
    Owned<SchedulerThread> g(f.scheduler->createThread("good", &good));
    uint64_t end = 0;
    f.run([&] {
        b->start();
        g->start();
        sc_core::wait(sc_time(10, SC_NS));
        end = now();
    });
    EXPECT_EQ(log.count("bad: Uncaught exception, thread terminated - boom"), 1);
    EXPECT_EQ(end, 10000u);
}

// The body's code may be gone with its thread: a process suspended in a wait must never
// resume into it. ASan reports any touch of the freed runnable.
TEST(SchedulerThread, DestroyedWhileWaitingNeverResumes) {
    SchedulerFixture f;
    auto r = std::make_unique<Runnable>();
    Owned<ThreadSignal> signal(f.scheduler->createThreadSignal("sig"));
    int resumed = 0;
    r->body = [&, raw = r.get()] {
        f.scheduler->wait(signal.get());
        ++resumed;
        ++raw->runs;
    };
    Owned<SchedulerThread> t(f.scheduler->createThread("victim", r.get()));
    f.run([&] {
        t->start();
        sc_core::wait(sc_time(1, SC_NS));
        t.reset();
        r.reset();
        signal->notify();
        sc_core::wait(sc_time(1, SC_NS));
    });
    EXPECT_EQ(resumed, 0);
}

TEST(SchedulerThread, DestroyedWhileTheKernelIsPausedNeverResumes) {
    SchedulerFixture f;
    auto r = std::make_unique<Runnable>();
    Owned<ThreadSignal> signal(f.scheduler->createThreadSignal("sig"));
    TimerCb ticker;
    ticker.body = [&] {
        signal->notify();
        return 1000;
    };
    Owned<Timer> timer(f.scheduler->createTimer("ticker", &ticker));
    int resumed = 0;
    r->body = [&] {
        for (;;) {
            f.scheduler->wait(signal.get());
            ++resumed;
        }
    };
    Owned<SchedulerThread> t(f.scheduler->createThread("victim", r.get()));
    t->start();
    timer->set(1000);
    sc_core::sc_start(sc_time(10, SC_NS));
    int before = resumed;
    EXPECT_GT(before, 0);
    t.reset();
    r.reset();
    sc_core::sc_start(sc_time(10, SC_NS));
    EXPECT_EQ(resumed, before);
}

TEST(SchedulerThread, DestroyedBeforeTheKernelRunsItNeverStarts) {
    SchedulerFixture f;
    auto r = std::make_unique<Runnable>();
    Owned<SchedulerThread> t(f.scheduler->createThread("early", r.get()));
    t->start();
    t.reset();
    r.reset();
    f.run([] { sc_core::wait(sc_time(1, SC_NS)); });
    SUCCEED();
}

TEST(SchedulerTimer, SetRemainingCancelAndReplace) {
    SchedulerFixture f;
    TimerCb cb;
    Owned<Timer> timer(f.scheduler->createTimer("t", &cb));
    f.run([&] {
        EXPECT_TRUE(timer->set(100));
        sc_core::wait(sc_time::from_value(40));
        EXPECT_TRUE(timer->isSet());
        EXPECT_EQ(timer->remaining(), 60u);
        timer->set(100); // replaces: now due at 140
        sc_core::wait(sc_time::from_value(70));
        EXPECT_TRUE(cb.firedAt.empty());
        sc_core::wait(sc_time::from_value(40));
        EXPECT_EQ(cb.firedAt, (std::vector<uint64_t>{140}));
        EXPECT_FALSE(timer->isSet());
        EXPECT_EQ(timer->remaining(), 0u);
        timer->set(10);
        timer->cancel();
        EXPECT_FALSE(timer->isSet());
        EXPECT_EQ(timer->remaining(), 0u);
        sc_core::wait(sc_time::from_value(50));
    });
    EXPECT_EQ(cb.firedAt.size(), 1u);
}

TEST(SchedulerTimer, RearmsFromTheCallbackAnswer) {
    SchedulerFixture f;
    TimerCb periodic, once, delta;
    int n = 0;
    periodic.body = [&] { return ++n < 3 ? 50 : 0; };
    Owned<Timer> p(f.scheduler->createTimer("p", &periodic));
    Owned<Timer> o(f.scheduler->createTimer("o", &once));
    Owned<Timer> d(f.scheduler->createTimer("d", &delta));
    sc_dt::uint64 deltaAtSet = 0, deltaAtFire = 0;
    delta.body = [&] {
        deltaAtFire = sc_core::sc_delta_count();
        return 0;
    };
    f.run([&] {
        sc_core::wait(sc_time::from_value(10));
        p->set(50);
        o->set(5);
        deltaAtSet = sc_core::sc_delta_count();
        d->set(0);
        sc_core::wait(sc_time::from_value(1000));
    });
    EXPECT_EQ(periodic.firedAt, (std::vector<uint64_t>{60, 110, 160}));
    EXPECT_EQ(once.firedAt, (std::vector<uint64_t>{15}));
    EXPECT_EQ(delta.firedAt, (std::vector<uint64_t>{10}));
    EXPECT_EQ(deltaAtFire, deltaAtSet + 1);
}

TEST(SchedulerTimer, ACallbackThatThrowsIsReportedOnceAndNeverCalledAgain) {
    ReportLog log;
    SchedulerFixture f;
    TimerCb cb;
    cb.body = []() -> uint64_t { throw std::runtime_error("bad tick"); };
    Owned<Timer> timer(f.scheduler->createTimer("thrower", &cb));
    f.run([&] {
        timer->set(10);
        sc_core::wait(sc_time::from_value(20));
        timer->set(10);
        sc_core::wait(sc_time::from_value(20));
    });
    EXPECT_EQ(cb.firedAt.size(), 1u);
    EXPECT_EQ(log.count("thrower: Uncaught exception, method terminated - bad tick"), 1);
}

// Timers come and go with components; a timer made after another was destroyed must not
// see the old one's pending expiry, and a callback may destroy its own timer.
TEST(SchedulerTimer, DestroyedTimersLeaveNothingBehind) {
    SchedulerFixture f;
    TimerCb first, second, selfDestroy;
    Owned<Timer> a(f.scheduler->createTimer("a", &first));
    Owned<Timer> self(f.scheduler->createTimer("self", &selfDestroy));
    selfDestroy.body = [&] {
        self.reset();
        return 100;
    };
    Owned<Timer> b;
    f.run([&] {
        a->set(10);
        self->set(10);
        a.reset();
        b.reset(f.scheduler->createTimer("b", &second));
        b->set(30);
        sc_core::wait(sc_time::from_value(200));
    });
    EXPECT_TRUE(first.firedAt.empty());
    EXPECT_EQ(second.firedAt, (std::vector<uint64_t>{30}));
    EXPECT_EQ(selfDestroy.firedAt, (std::vector<uint64_t>{10}));
}

TEST(SchedulerTimer, SetFrequencyOnlyWarns) {
    ReportLog log;
    SchedulerFixture f;
    TimerCb cb;
    Owned<Timer> timer(f.scheduler->createTimer("tm", &cb));
    timer->setFrequency(nullptr);
    EXPECT_EQ(log.count("/VYX/Zararad/deprecated: tm: zt::Timer::setFrequency() is not supported"), 1);
}

TEST(ThreadSignal, WakesOnlyThreadsAlreadyWaiting) {
    SchedulerFixture f;
    Owned<ThreadSignal> signal(f.scheduler->createThreadSignal("s"));
    Runnable waiter;
    std::vector<uint64_t> wokeAt;
    waiter.body = [&] {
        for (;;) {
            f.scheduler->wait(signal.get());
            wokeAt.push_back(now());
        }
    };
    signal->notify(); // before the simulation runs: lost
    Owned<SchedulerThread> t(f.scheduler->createThread("w", &waiter));
    f.run([&] {
        t->start();
        sc_core::wait(sc_time::from_value(5));
        signal->notify();
        sc_core::wait(sc_time::from_value(5));
        signal->notify();
        sc_core::wait(sc_time::from_value(5));
        f.scheduler->wait(static_cast<ThreadSignal*>(nullptr)); // returns at once
    });
    EXPECT_EQ(wokeAt, (std::vector<uint64_t>{5, 10}));
}

TEST(QuantumControl, OnlyExactlyOneTurnsItOn) {
    struct Case {
        const char* value;
        bool on;
    } cases[] = {{"1", true}, {"true", false}, {"0", false}, {"11", false}};
    for (const Case& c : cases) {
        setenv("ZARARAD_DISABLE_TA", c.value, 1);
        viz::viz_simcontroller ctl;
        EXPECT_EQ(ctl.get_scheduler()->quantum_control(), c.on) << c.value;
    }
    unsetenv("ZARARAD_DISABLE_TA");
}

TEST(QuantumControl, ThreadsWithoutAFrequencyGetOneCyclePerQuantum) {
    setenv("ZARARAD_DISABLE_TA", "1", 1);
    SchedulerFixture f;
    tlm::tlm_global_quantum::instance().set(sc_time(10, SC_NS));
    Runnable r;
    r.body = [&] { f.scheduler->wait(uint64_t(3000)); };
    Owned<SchedulerThread> t(f.scheduler->createThread("q", &r));
    f.run([&] {
        t->start();
        sc_core::wait(sc_time(20, SC_NS));
    });
    using P = std::pair<ThreadProperty, uint64_t>;
    EXPECT_EQ(r.properties, (std::vector<P>{{TP_DEFAULT_QUANTUM_SIZE, 1}, {TP_DEFAULT_QUANTUM_SIZE, 1},
                                            {TP_BREAK_QUANTUM, 1}}));
}

} // namespace
