#include "SchedulerFixture.h"

#include <gtest/gtest.h>

#include <tlm>

#include <cstdlib>
#include <memory>
#include <thread>

int sc_main(int, char**) { return 0; }

namespace {

using namespace viz_test;
using sc_core::sc_time;
using sc_core::SC_NS;
using sc_core::SC_PS;

struct Source : FrequencySource {
    double hz;
    explicit Source(double h) : hz(h) {}
    const char* getName() const override { return "src"; }
    void addObserver(FrequencyObserver*) override {}
    void removeObserver(FrequencyObserver*) override {}
    double getFrequency() const override { return hz; }
    double getValidatedFrequency() const override { return hz; }
    const char* getFullName() override { return "src"; }
    void notifyObservers() override {}
};

TEST(SchedulerMapping, CyclesConvertToTicksOfTheResolution) {
    SchedulerFixture f;
    Source fast(100e6), odd(3e9), stopped(0.0), negative(-5.0);
    struct Case {
        uint64_t cycles;
        FrequencySource* source;
        uint64_t ticks;
    } cases[] = {
        {1, &fast, 10000},   // 10 ns at 1 ps resolution
        {3, &fast, 30000},
        {1, &odd, 333},      // 333.33 ticks
        {2, &odd, 667},      // 666.67: halves and above are raised
        {5, &stopped, 0},
        {5, &negative, 0},
        {5, nullptr, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(viz::scheduler_mapping::cycles_to_ticks(c.cycles, c.source), c.ticks) << c.cycles;
    EXPECT_DOUBLE_EQ(f.scheduler->getSecondsPerTick(), 1e-12);
}

TEST(SchedulerMapping, PublishesItselfByNameAndRevision) {
    SchedulerFixture f;
    vuruvi::if_rev_t rev = 0;
    EXPECT_EQ(f.scheduler->ObtainInterface("zt.SchedulerInterfaceForComponents", 1, &rev),
              static_cast<vuruvi::CAInterface*>(f.scheduler));
    EXPECT_EQ(rev, 1u);
    EXPECT_EQ(f.scheduler->ObtainInterface("zt.SchedulerInterfaceForComponents", 2, nullptr), nullptr);
    vuruvi::CAInterface* root = f.scheduler->ObtainInterface("vuruvi.CAInterface", 0, nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->ObtainInterface("zt.SchedulerInterfaceForComponents", 1, nullptr),
              static_cast<vuruvi::CAInterface*>(f.scheduler));
}

TEST(SchedulerMapping, QuantumLivesInTlmAndLatencyInTheMapping) {
    SchedulerFixture f;
    Source fast(100e6);
    f.scheduler->setGlobalQuantum(1, &fast);
    EXPECT_EQ(tlm::tlm_global_quantum::instance().get(), sc_time(10, SC_NS));
    tlm::tlm_global_quantum::instance().set(sc_time(20, SC_NS));
    EXPECT_EQ(f.scheduler->getGlobalQuantumTicks(), 20000u);
    EXPECT_DOUBLE_EQ(f.scheduler->getGlobalQuantum(), 20e-9);
    f.scheduler->setMinSyncLatencyTicks(1000000);
    EXPECT_EQ(f.scheduler->getMinSyncLatencyTicks(), 1000000u);
    EXPECT_DOUBLE_EQ(f.scheduler->getMinSyncLatency(), 1e-6);
    f.scheduler->setIgnoredSetting(5);
    EXPECT_EQ(f.scheduler->getMinSyncLatencyTicks(), 1000000u);
}

TEST(SchedulerMapping, NextSyncPointPrefersANearEventOnlyWithRoomForTheLatency) {
    SchedulerFixture f;
    struct Case {
        uint64_t quantum, latency, eventAt; // eventAt 0: no pending event
        uint64_t expected;
    } cases[] = {
        {0, 0, 3, 0},
        {10000, 1000000, 0, 10000}, // quantum 10 ns, latency 1 us: boundary
        {10, 0, 3, 3},
        {10, 0, 12, 10},
        {10, 2, 3, 3},
        {10, 2, 9, 10}, // event too close to the boundary
        {10, 6, 3, 10}, // boundary not two latencies away
    };
    f.run([&] {
        for (const Case& c : cases) {
            sc_core::sc_event e;
            f.scheduler->setGlobalQuantum(c.quantum);
            f.scheduler->setMinSyncLatency(c.latency);
            // Align to a quantum boundary so the local quantum is the whole quantum.
            if (c.quantum)
                sc_core::wait(sc_time::from_value(c.quantum - now() % c.quantum));
            if (c.eventAt)
                e.notify(sc_time::from_value(c.eventAt));
            uint64_t latency = 0, next = 0;
            EXPECT_EQ(f.scheduler->getMinSyncLatencyAndNextSyncPoint(&latency, &next), c.expected)
                << c.quantum << "/" << c.latency << "/" << c.eventAt;
            EXPECT_EQ(next, c.expected);
            EXPECT_EQ(latency, c.latency);
            e.cancel();
        }
    });
}

TEST(SchedulerMapping, CallbacksRunOncePerAddOnTheSimulationThread) {
    SchedulerFixture f;
    Callback twice, removed, fromHost;
    std::thread::id simThread = std::this_thread::get_id(), ranOn;
    fromHost.body = [&] { ranOn = std::this_thread::get_id(); };
    f.run([&] {
        f.scheduler->addCallback(&twice);
        f.scheduler->addCallback(&removed);
        f.scheduler->addCallback(&twice);
        f.scheduler->removeCallback(&removed);
        std::thread([&] { f.scheduler->addCallback(&fromHost); }).join();
        while (fromHost.calls == 0)
            sc_core::wait(sc_time(1, SC_NS));
    });
    EXPECT_EQ(twice.calls, 2);
    EXPECT_EQ(removed.calls, 0);
    EXPECT_EQ(fromHost.calls, 1);
    EXPECT_EQ(ranOn, simThread);
}

TEST(SchedulerMapping, CallbacksAddedDuringAPassRunInThatPass) {
    SchedulerFixture f;
    Callback second, first;
    uint64_t firstAt = ~0ull, secondAt = ~0ull;
    first.body = [&] {
        firstAt = now();
        f.scheduler->addCallback(&second);
    };
    second.body = [&] { secondAt = now(); };
    f.run([&] {
        f.scheduler->addCallback(&first);
        sc_core::wait(sc_time(1, SC_NS));
    });
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(firstAt, secondAt);
}

// A host thread that removes a callback and then destroys it must not race a call under way.
TEST(SchedulerMapping, RemoveCallbackFromAnotherThreadWaitsForTheCallUnderWay) {
    SchedulerFixture f;
    auto cb = std::make_unique<Callback>();
    std::atomic<bool> entered{false}, removerReturned{false};
    bool sawRemoverReturnDuringCall = false;
    cb->body = [&] {
        entered = true;
        // Give the remover ample time to return if it does not wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sawRemoverReturnDuringCall = removerReturned;
    };
    std::thread remover;
    f.run([&] {
        f.scheduler->addCallback(cb.get());
        remover = std::thread([&] {
            while (!entered)
                std::this_thread::yield();
            f.scheduler->removeCallback(cb.get());
            removerReturned = true;
            cb.reset();
        });
        sc_core::wait(sc_time(1, SC_NS));
    });
    remover.join();
    EXPECT_FALSE(sawRemoverReturnDuringCall);
    EXPECT_EQ(cb, nullptr);
}

TEST(SchedulerMapping, StopRequestsFromAHostCoalesceIntoOneAcknowledgement) {
    SchedulerFixture f;
    Recorder watch;
    watch.resumeOnStop = &f.controller;
    f.controller.add_callback(&watch);
    f.run([&] {
        std::thread([&] {
            f.scheduler->stopRequest();
            f.scheduler->stopRequest();
        }).join();
        for (int i = 0; i < 100 && watch.count('S') == 0; ++i)
            sc_core::wait(sc_time(1, SC_NS));
        sc_core::wait(sc_time(10, SC_NS));
    });
    EXPECT_EQ(watch.count('S'), 1);
}

TEST(SchedulerMapping, StopRequestOnTheSimulationThreadGoesToTheRunningRunnableFirst) {
    SchedulerFixture f;
    struct Taker : Runnable {
        bool take = true;
        int asked = 0;
        bool stopRequest() override {
            ++asked;
            return take;
        }
    } taker;
    Recorder watch;
    watch.resumeOnStop = &f.controller;
    f.controller.add_callback(&watch);
    taker.body = [&] {
        f.scheduler->stopRequest(); // taken over: nothing stops yet
        f.scheduler->wait(uint64_t(1000));
        EXPECT_EQ(watch.count('S'), 0);
        f.scheduler->stopAcknowledge(&taker);
        EXPECT_EQ(watch.count('S'), 1);
        taker.take = false;
        f.scheduler->stopRequest(); // refused: the mapping acknowledges itself
        f.scheduler->wait(uint64_t(1000));
        EXPECT_EQ(watch.count('S'), 2);
    };
    std::unique_ptr<SchedulerThread> thread(f.scheduler->createThread("t", &taker));
    f.run([&] {
        thread->start();
        sc_core::wait(sc_time(10, SC_NS));
    });
    EXPECT_EQ(taker.asked, 2);
    EXPECT_EQ(watch.count('S'), 2);
}

TEST(SchedulerMapping, VerboseGroupsSelectTraces) {
    struct Case {
        const char* flags;
        bool threadTraces, timerTraces;
    } cases[] = {{"0x20", true, false}, {"1", true, true}, {"0", false, false}};
    sc_core::sc_report_handler::set_verbosity_level(500);
    ReportLog log;
    SchedulerFixture base;
    Runnable r;
    TimerCb cb;
    for (const Case& c : cases) {
        setenv("VIZ_EVS_VERBOSE", c.flags, 1);
        ReportLog::messages().clear();
        viz::viz_simcontroller ctl; // the mapping reads the flags when it is made
        auto* s = ctl.get_scheduler();
        delete s->createThread("traced", &r);
        delete s->createTimer("traced", &cb);
        EXPECT_EQ(log.count("createThread(name=traced, runnable=test-runnable)") == 1, c.threadTraces) << c.flags;
        EXPECT_EQ(log.count("createTimer(name=traced)") == 1, c.timerTraces) << c.flags;
    }
    unsetenv("VIZ_EVS_VERBOSE");
}

TEST(SchedulerMapping, WaitTracesNameTheWaitingThread) {
    setenv("VIZ_EVS_VERBOSE", "0x60", 1);
    sc_core::sc_report_handler::set_verbosity_level(500);
    ReportLog log;
    SchedulerFixture f;
    Runnable r;
    std::unique_ptr<ThreadSignal> signal(f.scheduler->createThreadSignal("sig"));
    r.body = [&] {
        f.scheduler->wait(uint64_t(5));
        f.scheduler->wait(signal.get());
    };
    std::unique_ptr<SchedulerThread> t(f.scheduler->createThread("worker", &r));
    f.run([&] {
        t->start();
        f.scheduler->wait(uint64_t(10)); // not one of the scheduler's threads
        signal->notify();
        sc_core::wait(sc_time::from_value(1));
    });
    EXPECT_EQ(log.count("wait(5, thread='worker')"), 1);
    EXPECT_EQ(log.count("wait(threadSignal=sig, thread='worker')"), 1);
    EXPECT_EQ(log.count("wait(10, thread='(unkown)')"), 1);
    unsetenv("VIZ_EVS_VERBOSE");
}

} // namespace
