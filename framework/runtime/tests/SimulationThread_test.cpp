#include "framework/runtime/SimulationThread.h"
#include "framework/runtime/viz_evs_Tovo4_RD_Halvard.h"

#include "framework/viz/scheduler_mapping.h"
#include "framework/viz/tests/ExitingChild.h"
#include "framework/viz/tests/SchedulerFixture.h"
#include "framework/viz/viz_simcontroller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using namespace zt::v1_scheduler;
using viz_test::Clock;
using viz_test::Recorder;

// How the stand-in platform behaves in the running test.
struct PlatformScript {
    bool throwInConstructor = false;
    bool failInstantiation = false;
    std::function<void(SchedulerInterfaceForComponents*)> build;
};
PlatformScript g_script;

struct Observed {
    std::atomic<bool> constructed{false}, destroyed{false}, simulationStarted{false};
    sc_core::sc_actions errorActions = 0, fatalActions = 0;
    std::thread::id simThread;
} g_seen;

SchedulerInterfaceForComponents* schedulerInterface() {
    return static_cast<SchedulerInterfaceForComponents*>(viz::viz_get_default_simcontroller()->get_scheduler()->ObtainInterface(
        "zt.SchedulerInterfaceForComponents", 1, nullptr));
}

// The exported module as the simulation thread builds it, watched by the test.
struct TestPlatform : Tovo4_RD_Halvard_NMS::viz_evs_Tovo4_RD_Halvard_lumbra {
    using viz_evs_Tovo4_RD_Halvard_lumbra::viz_evs_Tovo4_RD_Halvard_lumbra;
    ~TestPlatform() override { g_seen.destroyed = true; }
};

// Stands in for the engine behind the module's phases.
struct StandInEngine : viz::viz_engine_phases_if {
    void connect(viz::viz_evs_base*) override {
        if (g_script.build)
            g_script.build(schedulerInterface());
    }
    void init() override {
        // As the engine does: a failed instantiation quits before the simulation starts.
        if (g_script.failInstantiation)
            viz::viz_get_default_simcontroller()->shutdown();
    }
    void reset(viz::viz_evs_base*) override { g_seen.simulationStarted = true; }
    void end() override {}
    bool instantiation_failed() override { return g_script.failInstantiation; }
} g_engine;

std::unique_ptr<sc_core::sc_module> buildPlatform() {
    g_seen.simThread = std::this_thread::get_id();
    g_seen.errorActions = sc_core::sc_report_handler::set_actions(sc_core::SC_ERROR, sc_core::SC_UNSPECIFIED);
    sc_core::sc_report_handler::set_actions(sc_core::SC_ERROR, g_seen.errorActions);
    g_seen.fatalActions = sc_core::sc_report_handler::set_actions(sc_core::SC_FATAL, sc_core::SC_UNSPECIFIED);
    sc_core::sc_report_handler::set_actions(sc_core::SC_FATAL, g_seen.fatalActions);
    if (g_script.throwInConstructor)
        throw std::runtime_error("platform cannot be built");
    viz::viz_set_engine_phases(&g_engine);
    auto platform = std::make_unique<TestPlatform>("Tovo4_RD_Halvard");
    g_seen.constructed = true;
    return platform;
}

} // namespace

int sc_main(int, char**) { return viz::runSimulationMain(buildPlatform); }

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "(unset)";
}

TEST(StartupHandshake, ReleaseWithoutRunningNeverStartsTheKernel) {
    ASSERT_TRUE(viz::startSimulationThread());
    EXPECT_EQ(viz::getStartupState(), viz::Ready);
    EXPECT_TRUE(g_seen.constructed);
    EXPECT_NE(g_seen.simThread, std::this_thread::get_id());
    viz::joinSimulationThread();
    EXPECT_EQ(viz::getStartupState(), viz::NoThread);
    EXPECT_TRUE(g_seen.destroyed);
    EXPECT_FALSE(g_seen.simulationStarted);
}

TEST(ExportedModule, KindNamesTheVariant) {
    ASSERT_TRUE(viz::startSimulationThread());
    // The simulation thread is parked: its module can be read.
    sc_core::sc_object* top = sc_core::sc_find_object("Tovo4_RD_Halvard");
    ASSERT_NE(top, nullptr);
    EXPECT_STREQ(top->kind(), "viz_evs_Tovo4_RD_Halvard_lumbra");
    viz::joinSimulationThread();
}

TEST(ExportedModule, ADirectlyBuiltModuleIsThePlainKind) {
    Tovo4_RD_Halvard_NMS::viz_evs_Tovo4_RD_Halvard direct("direct");
    EXPECT_STREQ(direct.kind(), "viz_evs_Tovo4_RD_Halvard");
    EXPECT_STREQ(direct.module_name(), "direct");
}

struct EnvCase {
    const char* validationBefore; // null: unset
    const char* validationAfter;
};

class StartupEnvironment : public testing::TestWithParam<EnvCase> {};

TEST_P(StartupEnvironment, DefaultsAreSetBeforeThePlatformIsBuilt) {
    if (GetParam().validationBefore)
        setenv("ZARARAD_VALIDATION", GetParam().validationBefore, 1);
    setenv("ZARARAD_AUTO_SYNC", "1", 1);
    ASSERT_TRUE(viz::startSimulationThread());
    EXPECT_EQ(env("ZARARAD_VALIDATION"), GetParam().validationAfter);
    EXPECT_EQ(env("ZARARAD_AUTO_SYNC"), "0");
    EXPECT_EQ(env("QZ_VIZ_DISABLE_BANNER"), "1");
    EXPECT_EQ(env("ZARARAD_DISABLE_NON_DMI_AUTO_SYNC"), "1");
    EXPECT_EQ(env("ZARARAD_DISABLE_GENERIC_TIMERS_AUTO_SYNC"), "1");
    EXPECT_EQ(env("ZARARAD_DISABLE_BARRIER_AUTO_SYNC"), "1");
    viz::joinSimulationThread();
}

INSTANTIATE_TEST_SUITE_P(Validation, StartupEnvironment,
                         testing::Values(EnvCase{nullptr, "1"}, EnvCase{"", "1"}, EnvCase{"0", "0"}),
                         [](const testing::TestParamInfo<EnvCase>& info) {
                             const char* v = info.param.validationBefore;
                             return !v ? std::string("Unset") : *v ? std::string("Set") + v : std::string("Empty");
                         });

TEST(StartupHandshake, FatalAndErrorReportsNeitherThrowNorAbort) {
    ASSERT_TRUE(viz::startSimulationThread());
    const sc_core::sc_actions throwOrAbort = sc_core::SC_THROW | sc_core::SC_ABORT;
    EXPECT_EQ(g_seen.errorActions & throwOrAbort, 0u);
    EXPECT_EQ(g_seen.fatalActions & throwOrAbort, 0u);
    EXPECT_NE(g_seen.errorActions & sc_core::SC_LOG, 0u) << "other actions stay";
    viz::joinSimulationThread();
}

TEST(StartupHandshake, SystemCActionsStayWhenAskedTo) {
    setenv("QZ_VIZ_DISABLE_NON_DEFAULT_SYSC_ACTIONS", "0", 1);
    ASSERT_TRUE(viz::startSimulationThread());
    EXPECT_NE(g_seen.errorActions & sc_core::SC_THROW, 0u);
    EXPECT_NE(g_seen.fatalActions & sc_core::SC_ABORT, 0u);
    viz::joinSimulationThread();
}

// A platform that cannot be built must not leave the host waiting for ever; and SystemC
// elaborates once per process, so a second start fails too.
TEST(StartupHandshake, AThreadThatEndsEarlyFailsTheStartAndEveryLaterOne) {
    g_script.throwInConstructor = true;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(viz::startSimulationThread());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ERROR: Simulation was not successful\n"), std::string::npos) << err;
    EXPECT_EQ(viz::getStartupState(), viz::NoThread);
    g_script.throwInConstructor = false;
    EXPECT_FALSE(viz::startSimulationThread());
}

TEST(StartupHandshake, FailedInstantiationFailsTheRunRequest) {
    g_script.failInstantiation = true;
    ASSERT_TRUE(viz::startSimulationThread());
    try {
        viz::resumeSimulation();
        ADD_FAILURE() << "resumeSimulation returned";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Simulation failed to start.");
    }
    viz::viz_get_default_simcontroller()->shutdown();
    viz::joinSimulationThread();
    EXPECT_EQ(viz::getStartupState(), viz::NoThread);
}

TEST(StartupHandshakeDeathTest, UnloadingJoinsAThreadLeftWaiting) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            viz::startSimulationThread();
            childExitsEarly();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// A small component built on the scheduler interface only: a thread that counts and signals,
// a periodic timer, and a thread woken by the signal.
struct Component {
    struct Worker : SchedulerRunnable {
        std::function<void()> body;
        const char* getName() const override { return "worker"; }
        void threadProc() override { body(); }
        void breakQuantum(uint64_t) override {}
        bool stopRequest() override { return false; }
        void clearStopRequest() override {}
        bool setThreadProperty(ThreadProperty, uint64_t) override { return false; }
        bool getThreadProperty(ThreadProperty, uint64_t&) override { return false; }
    };
    struct Tick : TimerCallback {
        std::atomic<int> fired{0};
        const char* getName() const override { return "tick"; }
        uint64_t timerCallback() override {
            ++fired;
            return 10000; // every quantum
        }
    };
    Worker producer, consumer;
    Tick tick;
    std::atomic<int> produced{0}, consumed{0};
    std::unique_ptr<SchedulerThread> producerThread, consumerThread;
    std::unique_ptr<Timer> timer;
    std::unique_ptr<ThreadSignal> signal;

    void build(SchedulerInterfaceForComponents* s) {
        signal.reset(s->createThreadSignal("ready"));
        producer.body = [this, s] {
            for (;;) {
                s->wait(uint64_t(5000));
                ++produced;
                signal->notify();
            }
        };
        consumer.body = [this, s] {
            for (;;) {
                s->wait(signal.get());
                ++consumed;
            }
        };
        producerThread.reset(s->createThread("producer", &producer));
        consumerThread.reset(s->createThread("consumer", &consumer));
        timer.reset(s->createTimer("tick", &tick));
        consumerThread->start();
        producerThread->start();
        timer->set(10000);
    }
} g_component;

void waitUntil(const std::function<bool()>& condition) { ASSERT_TRUE(viz_test::waitFor(condition)); }

TEST(HostRun, AHostStartsStopsResumesAndShutsDownTheSimulation) {
    setenv("QZ_VIZ_STOP_PERIOD", "5", 1);
    g_script.build = [](SchedulerInterfaceForComponents* s) { g_component.build(s); };
    ASSERT_TRUE(viz::startSimulationThread());
    ASSERT_EQ(viz::getStartupState(), viz::Ready);
    EXPECT_EQ(g_component.produced, 0) << "nothing runs before the host asks";
    Recorder rec;
    viz::viz_simcontrol_if* controller = viz::viz_get_default_simcontroller();
    controller->add_callback(&rec);

    viz::resumeSimulation();
    EXPECT_EQ(viz::getStartupState(), viz::Started);
    waitUntil([] { return g_component.consumed > 100 && g_component.tick.fired > 50; });

    controller->stop();
    waitUntil([&] { return rec.times('D').size() >= 10; });
    int parkedAt = g_component.produced;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(g_component.produced, parkedAt) << "the kernel advanced while stopped";
    EXPECT_EQ(rec.times('S').size(), 1u);
    auto debuggable = rec.times('D');
    for (size_t i = 1; i < debuggable.size(); ++i)
        EXPECT_LT(debuggable[i] - debuggable[i - 1], std::chrono::milliseconds(250));

    controller->run();
    waitUntil([&] { return g_component.produced > parkedAt + 100; });
    EXPECT_EQ(rec.times('R').size(), 1u);

    struct OnSimThread : SchedulerCallback {
        std::atomic<bool> ran{false};
        std::thread::id where;
        const char* getName() const override { return "host"; }
        void schedulerCallback() override {
            where = std::this_thread::get_id();
            ran = true;
        }
    } hostCallback;
    schedulerInterface()->addCallback(&hostCallback);
    waitUntil([&] { return hostCallback.ran.load(); });
    EXPECT_EQ(hostCallback.where, g_seen.simThread);

    controller->shutdown();
    viz::joinSimulationThread();
    EXPECT_EQ(viz::getStartupState(), viz::NoThread);
    EXPECT_TRUE(g_seen.destroyed);
    EXPECT_LE(g_component.produced - g_component.consumed, 1) << "every signal woke the waiting thread";
    controller->remove_callback(&rec);
    // Components go before the scheduler that made their threads, timers and signals.
    g_component.timer.reset();
    g_component.producerThread.reset();
    g_component.consumerThread.reset();
    g_component.signal.reset();
}

} // namespace
