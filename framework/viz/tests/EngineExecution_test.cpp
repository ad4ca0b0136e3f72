// The engine's execution control from other threads: the event handshake, the queue, the
// handlers of "doviExec" and "simExec", what the host's simulation objects forward to, and the
// run limits.
#include "framework/viz/AsyncEvent.h"
#include "framework/viz/tests/EngineTestSupport.h"

#include <gmock/gmock.h>
#include <systemc>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

int sc_main(int, char**) { return 0; }

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// --- The event handshake ---

struct EventCounts {
    int runs = 0;
    int deleted = 0;
};

class CountingEvent : public ZTAsyncEvent {
public:
    CountingEvent(bool synchronous, EventCounts& counts) : ZTAsyncEvent(synchronous), counts_(counts) {}
    ~CountingEvent() override { ++counts_.deleted; }

protected:
    bool run() override {
        ++counts_.runs;
        return true;
    }

private:
    EventCounts& counts_;
};

struct HandshakeCase {
    const char* name;
    bool synchronous;
    // What happens to the event, in order: 'x' execute, 'r' reject, 'w' wait(0), 'a' wait(-1).
    const char* steps;
    ZTAsyncEvent::State waited;
    int runs;
};

class EventHandshake : public testing::TestWithParam<HandshakeCase> {};

// Every path deletes the event exactly once, and only an executed one has run.
TEST_P(EventHandshake, DeletesOnceAndRunsOnlyWhenExecuted) {
    EventCounts counts;
    auto* event = new CountingEvent(GetParam().synchronous, counts);
    ZTAsyncEvent::State waited = ZTAsyncEvent::Pending;
    for (const char* step = GetParam().steps; *step; ++step) {
        switch (*step) {
        case 'x': event->execute(); break;
        case 'r': event->reject(); break;
        case 'w': waited = event->wait(0); break;
        case 'a': waited = event->wait(-1); break;
        }
    }
    EXPECT_EQ(waited, GetParam().waited);
    EXPECT_EQ(counts.runs, GetParam().runs);
    EXPECT_EQ(counts.deleted, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EventHandshake,
    testing::Values(HandshakeCase{"ExecutedThenWaited", true, "xw", ZTAsyncEvent::Executed, 1},
                    HandshakeCase{"RejectedThenWaited", true, "rw", ZTAsyncEvent::Rejected, 0},
                    HandshakeCase{"AbandonedThenExecuted", true, "ax", ZTAsyncEvent::Abandoned, 0},
                    HandshakeCase{"AbandonedThenRejected", true, "ar", ZTAsyncEvent::Abandoned, 0},
                    HandshakeCase{"AsynchronousExecuted", false, "x", ZTAsyncEvent::Pending, 1},
                    HandshakeCase{"AsynchronousRejected", false, "r", ZTAsyncEvent::Pending, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EventHandshakeTimeout, APosterThatTimesOutLeavesTheEventToTheSimulationThread) {
    EventCounts counts;
    auto* event = new CountingEvent(true, counts);
    EXPECT_EQ(event->wait(10), ZTAsyncEvent::Abandoned);
    EXPECT_EQ(counts.deleted, 0);
    event->execute();
    EXPECT_EQ(counts.runs, 0);
    EXPECT_EQ(counts.deleted, 1);
}

// --- The engine ---

// The kernel is never parked; whether it runs is the test's to say.
class SwitchController : public engine_test::RecordingController {
public:
    bool is_running() override { return running; }
    void process_runnable() override { engine_test::logEvent("controller runnable"); }
    std::atomic<bool> running{false};
};

SwitchController& controller() {
    static SwitchController c;
    return c;
}

viz::SimulationEngine* createEngine() {
    engine_test::eventLog();
    static engine_test::RecordingServices services;
    viz::setEngineServices(&services);
    viz::setGlobalReportHandler(controller().get_report_handler());
    return viz::SimulationEngine::create("Tovo4_RD_Halvard", &controller());
}

void initialReset(viz::SimulationEngine& engine) { engine.reset(static_cast<viz::ExportedVirtualSubsystem*>(nullptr)); }

// An engine past its initial reset, stopped.
viz::SimulationEngine* startedEngine() {
    viz::SimulationEngine* engine = createEngine();
    initialReset(*engine);
    return engine;
}

class ThreadRunnable : public zt::Runnable {
public:
    vuruvi::DoviReturn_t run() override {
        ranOn = std::this_thread::get_id();
        ++runs;
        return vuruvi::DOVI_STATUS_OK;
    }
    std::thread::id ranOn;
    std::atomic<int> runs{0};
};

// A host thread whose runnable is queued by the time this returns; it waits for the queue.
std::thread postFromHost(viz::SimulationEngine& engine, ThreadRunnable& runnable,
                         std::atomic<vuruvi::DoviReturn_t>& status) {
    std::thread host([&] { status = engine.doviExecPortRunRunnable(runnable); });
    auto& log = engine_test::eventLog();
    while (std::find(log.begin(), log.end(), "controller runnable") == log.end())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return host;
}

TEST(EngineRunnable, RunsOnTheCallingThreadWhileStopped) {
    viz::SimulationEngine* engine = startedEngine();
    ThreadRunnable runnable;
    std::thread host([&] { EXPECT_EQ(engine->doviExecPortRunRunnable(runnable), vuruvi::DOVI_STATUS_OK); });
    const std::thread::id hostId = host.get_id();
    host.join();
    EXPECT_EQ(runnable.ranOn, hostId);
}

// While running, the caller waits until the simulation thread has drained the queue.
TEST(EngineRunnable, WhileRunningRunsOnTheThreadThatDrainsTheQueue) {
    viz::SimulationEngine* engine = startedEngine();
    controller().running = true;
    ThreadRunnable runnable;
    std::atomic<vuruvi::DoviReturn_t> status{vuruvi::DOVI_STATUS_GeneralError};
    std::thread host = postFromHost(*engine, runnable, status);
    EXPECT_EQ(runnable.runs, 0);
    engine->processDebug(false);
    host.join();
    EXPECT_EQ(status, vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(runnable.ranOn, std::this_thread::get_id());
}

// A runnable that was queued but rejected never ran: its caller is told so.
TEST(EngineRunnable, ARejectedRunnableAnswersBusyInsteadOfOk) {
    viz::SimulationEngine* engine = startedEngine();
    controller().running = true;
    ThreadRunnable runnable;
    std::atomic<vuruvi::DoviReturn_t> status{vuruvi::DOVI_STATUS_OK};
    std::thread host = postFromHost(*engine, runnable, status);
    engine->quit();
    engine->processDebug(false);
    host.join();
    EXPECT_EQ(status, vuruvi::DOVI_STATUS_TargetBusy);
    EXPECT_EQ(runnable.runs, 0);
    // After the quit nothing is queued any more.
    EXPECT_EQ(engine->doviExecPortRunRunnable(runnable), vuruvi::DOVI_STATUS_TargetBusy);
    EXPECT_EQ(runnable.runs, 0);
}

TEST(EngineHandlers, AnswerByArgumentAndState) {
    viz::SimulationEngine* engine = startedEngine();
    EXPECT_EQ(engine->doviExecPortStepCycle(0), vuruvi::DOVI_STATUS_CmdNotSupported);
    EXPECT_EQ(engine->doviExecPortStepCycle(5), vuruvi::DOVI_STATUS_CmdNotSupported);
    EXPECT_EQ(engine->doviExecPortGetSystemProperty("anything"), "");
    EXPECT_EQ(engine->doviExecPortLockSimState(), nullptr);
    EXPECT_EQ(engine->doviExecPortReset(1), vuruvi::DOVI_STATUS_IllegalArgument);

    vuruvi::DoviTargetInfo_t info;
    info.id = 77;
    vuruvi::DoviAllUnsupported stranger;
    EXPECT_EQ(engine->doviExecPortGetTargetInfo(&stranger, &info), vuruvi::DOVI_STATUS_IllegalArgument);
    EXPECT_EQ(engine->doviExecPortGetTargetInfo(nullptr, &info), vuruvi::DOVI_STATUS_IllegalArgument);
    EXPECT_EQ(info.id, 77u);

    // The constructing thread is the simulation's own; any other is carried over.
    EXPECT_FALSE(engine->doviExecPortGetProxyingOK());
    bool other = false;
    std::thread([&] { other = engine->doviExecPortGetProxyingOK(); }).join();
    EXPECT_TRUE(other);

    EXPECT_EQ(engine->doviExecPortGetExecMode(), 0u);
    controller().running = true;
    EXPECT_EQ(engine->doviExecPortGetExecMode(), 1u);
    EXPECT_EQ(engine->doviExecPortReset(0), vuruvi::DOVI_STATUS_TargetBusy);
}

TEST(EngineHandlers, AResetIsQueuedAndRunsWhenTheQueueIsDrained) {
    viz::SimulationEngine* engine = startedEngine();
    EXPECT_EQ(engine->doviExecPortReset(0), vuruvi::DOVI_STATUS_OK);
    auto& log = engine_test::eventLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "phase 15"), 0);
    engine->notify_debuggable();
    EXPECT_EQ(std::count(log.begin(), log.end(), "phase 15"), 1);
}

TEST(EngineHandlers, SingleThreadedResetHasRunWhenItReturns) {
    setenv("VYX_VALIDATION_DSO_SINGLE_THREADED", "1", 1);
    viz::SimulationEngine* engine = startedEngine();
    EXPECT_EQ(engine->doviExecPortReset(0), vuruvi::DOVI_STATUS_OK);
    auto& log = engine_test::eventLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "phase 15"), 1);
}

TEST(EngineQueue, OnlySynchronousThreadsDrainItThemselves) {
    viz::SimulationEngine* engine = startedEngine();
    EXPECT_EQ(engine->processQueuedMessages(false), viz::SimulationEngine::E_ok);
    uint32_t other = 0;
    std::thread([&] { other = engine->processQueuedMessages(false); }).join();
    EXPECT_EQ(other, viz::SimulationEngine::E_current_thread_does_not_have_a_message_queue);
}

// --- What the host's objects forward to ---

class RecordingSimulationCallback : public vuruvi::DoviSimulationCallback {
public:
    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return this; }
    void simMessage(const char* message) override { calls.push_back(std::string("message ") + message); }
    void simShutdown() override { calls.push_back("shutdown"); }
    void simKilled() override { calls.push_back("killed"); }
    std::vector<std::string> calls;
};

class RecordingErrorCallback : public vuruvi::DoviErrorCallback {
public:
    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return this; }
    void Error(uint32_t severity, int32_t code, uint32_t parameter, const char* message) override {
        calls.push_back(std::to_string(severity) + " " + std::to_string(code) + " " + std::to_string(parameter) + " " +
                        message);
    }
    std::vector<std::string> calls;
};

TEST(EngineHost, AnEnableByteCountsOnlyWhenItIsExactlyOne) {
    viz::SimulationEngine* engine = startedEngine();
    RecordingSimulationCallback selective, everything;
    const char enable[3] = {1, 0, 2};
    engine->AddCallbackObject(&selective, enable);
    engine->AddCallbackObject(&everything, nullptr);
    engine->simExecPortSimMessage("hi");
    engine->simExecPortSimShutdown();
    engine->simExecPortSimKilled();
    engine->simExecPortSimKilled();
    EXPECT_THAT(selective.calls, ElementsAre("message hi"));
    EXPECT_THAT(everything.calls, ElementsAre("message hi", "shutdown", "killed"));
}

TEST(EngineHost, AMessageWithNobodyToHearItIsPrintedOnItsOwnLine) {
    viz::SimulationEngine* engine = startedEngine();
    testing::internal::CaptureStdout();
    engine->simExecPortSimMessage("hello");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nhello\n");
}

TEST(EngineHost, ErrorMessagesReachEveryErrorCallback) {
    viz::SimulationEngine* engine = startedEngine();
    RecordingErrorCallback first, second;
    engine->AddErrorCallbackObject(&first);
    engine->AddErrorCallbackObject(&second);
    sc_core::sc_report_handler::set_actions(sc_core::SC_ERROR, sc_core::SC_DISPLAY);
    testing::internal::CaptureStdout();
    engine->message("disk on fire", -1);
    engine->message("just saying", 1);
    testing::internal::GetCapturedStdout();
    EXPECT_THAT(first.calls, ElementsAre("2 12 0 ERROR: disk on fire"));
    EXPECT_EQ(second.calls, first.calls);
}

// The host hears once that the run is over, whether a component asked for the shutdown first
// or a limit or quit ended the run. The engine ends once per process: one case per test.
std::vector<std::string> callsUntilTheEnd(bool shutdownRequestedFirst) {
    viz::SimulationEngine* engine = startedEngine();
    RecordingSimulationCallback host;
    engine->AddCallbackObject(&host, nullptr);
    if (shutdownRequestedFirst)
        engine->simExecPortSimShutdown();
    testing::internal::CaptureStdout();
    engine->end();
    testing::internal::GetCapturedStdout();
    return host.calls;
}

TEST(EngineHost, TheEndOfARunReachesTheHost) { EXPECT_THAT(callsUntilTheEnd(false), ElementsAre("shutdown")); }

TEST(EngineHost, TheEndAfterAShutdownRequestIsNotToldTwice) {
    EXPECT_THAT(callsUntilTheEnd(true), ElementsAre("shutdown"));
}

// Releasing a reference ends the simulation only when asked to, or when it was the last one
// after the simulation asked to shut down.
TEST(EngineHost, ReleaseQuitsOnRequestOrAfterTheLastReferenceOfAShutDownSimulation) {
    viz::SimulationEngine* engine = startedEngine();
    RecordingSimulationCallback host;
    ASSERT_TRUE(engine->SelectSimulation(0, nullptr, &host, nullptr));
    ASSERT_TRUE(engine->SelectSimulation(0, nullptr, nullptr, nullptr));
    EXPECT_FALSE(engine->SelectSimulation(1, nullptr, nullptr, nullptr));
    EXPECT_EQ(engine->selectionCount(), 2u);
    engine->releaseSimulation(false);
    EXPECT_EQ(engine->selectionCount(), 1u);
    EXPECT_FALSE(engine->exitRequested());
    engine->simExecPortSimShutdown();
    EXPECT_THAT(host.calls, ElementsAre("shutdown"));
    EXPECT_FALSE(engine->exitRequested());
    engine->releaseSimulation(false);
    EXPECT_TRUE(engine->exitRequested());
}

std::unique_ptr<vuruvi::DoviTargetInfo_t> targetRecord(const char* instance) {
    return std::make_unique<vuruvi::DoviTargetInfo_t>(0, "Type", instance, "", "", "", 0, false, 0, "", 0, "", false);
}

TEST(EngineHost, TargetInfosDropTheSubsystemNameInSingleMode) {
    viz::SimulationEngine* engine = startedEngine();
    engine->registerTarget(targetRecord("Tovo4_RD_Halvard.css.scp"), nullptr, false);
    engine->registerTarget(targetRecord("top"), nullptr, false);
    engine->setSingleEvs(true);
    vuruvi::DoviTargetInfo_t infos[3];
    uint32_t actual = 99;
    ASSERT_EQ(engine->GetTargetInfos(0, 3, infos, &actual), vuruvi::DOVI_STATUS_OK);
    ASSERT_EQ(actual, 2u);
    EXPECT_STREQ(infos[0].instanceName, "css.scp");
    EXPECT_STREQ(infos[1].instanceName, "top");
    EXPECT_EQ(engine->GetTargetInfos(1, 3, infos, &actual), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(actual, 1u);
    EXPECT_STREQ(infos[0].instanceName, "top");
    EXPECT_EQ(engine->GetTargetInfos(2, 3, infos, &actual), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(actual, 0u);
    EXPECT_EQ(engine->GetTargetInfos(0, 3, nullptr, &actual), vuruvi::DOVI_STATUS_IllegalArgument);
}

// --- Run limits ---

bool waitForQuit(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (std::find(engine_test::eventLog().begin(), engine_test::eventLog().end(), "controller shutdown") !=
            engine_test::eventLog().end())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(EngineLimits, ARunTimeLimitEndsTheSimulationAfterThatMuchWallTime) {
    viz::SimulationEngine* engine = createEngine();
    engine->setRunTimeLimit(0.05);
    testing::internal::CaptureStdout();
    const auto start = std::chrono::steady_clock::now();
    initialReset(*engine);
    ASSERT_TRUE(waitForQuit(std::chrono::seconds(5)));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Run time has been exceeded."));
    // A limit below 100 ms is checked after 100 ms.
    EXPECT_GE(waited, std::chrono::milliseconds(100));
}

TEST(EngineLimits, AnIdleSimulationOutlivesItsCpuTimeLimit) {
    viz::SimulationEngine* engine = createEngine();
    engine->setCpuTimeLimit(0.05);
    initialReset(*engine);
    EXPECT_FALSE(waitForQuit(std::chrono::milliseconds(400)));
}

} // namespace

namespace {

// --- Start requests and statistics ---

TEST(EngineStart, StartRequestsThatCannotBeAppliedAreWarnedAboutAndSkipped) {
    viz::SimulationEngine* engine = createEngine();
    engine->addBreakpointRequest("", 0x100);
    engine->registerTarget(targetRecord("top.mem"), nullptr, false);
    auto cpu = targetRecord("top.cpu");
    cpu->executesSoftware = true;
    engine->registerTarget(std::move(cpu), nullptr, false);
    engine->addBreakpointRequest("top.gpu", 0x200);
    engine->addStartPCRequest("top.gpu", 0x300);
    testing::internal::CaptureStdout();
    initialReset(*engine);
    const std::string printed = testing::internal::GetCapturedStdout();
    // One software target, but the platform holds none of them: each request says so.
    EXPECT_THAT(printed, HasSubstr("target instance \"top.cpu\" not found, did you mean \"top.cpu\"?"));
    EXPECT_THAT(printed, HasSubstr("target instance \"top.gpu\" not found, did you mean \"top.cpu\"?"));
    EXPECT_THAT(printed, HasSubstr("target instance \"top.gpu\" not found\n"));
    EXPECT_TRUE(engine->isResetComplete());
}

TEST(EngineStart, WithoutACoreAnUnnamedBreakpointIsRefused) {
    viz::SimulationEngine* engine = createEngine();
    engine->addBreakpointRequest("", 0x100);
    testing::internal::CaptureStdout();
    initialReset(*engine);
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("platform has no core to set breakpoint"));
}

// A run too short for the clock has no rate rather than an infinite one.
TEST(EngineStart, ThePerformanceIndexOfARunWithoutWallTimeIsZero) {
    viz::SimulationEngine* engine = createEngine();
    EXPECT_EQ(engine->performanceIndex(), 0.0);
    engine->enableStatistics(true);
    initialReset(*engine);
    const double index = engine->performanceIndex();
    EXPECT_TRUE(std::isfinite(index));
    EXPECT_GE(index, 0.0);
}

} // namespace

namespace {

// --- A simulation that stops with nobody attached ---

TEST(EngineStop, WithoutDebuggerOrHostAStopEndsTheSimulation) {
    viz::SimulationEngine* engine = createEngine();
    engine->notify_stopped();
    EXPECT_TRUE(engine->exitRequested());
}

TEST(EngineStop, AHostHoldingTheSimulationKeepsItAlive) {
    viz::SimulationEngine* engine = createEngine();
    ASSERT_TRUE(engine->SelectSimulation(0, nullptr, nullptr, nullptr));
    engine->notify_stopped();
    EXPECT_FALSE(engine->exitRequested());
}

// Without a software target the cycle limit cannot be applied: the run is unlimited, and the
// stop that ends it names the limit.
TEST(EngineStop, ACycleLimitWithoutATargetRunsUnlimitedAndItsStopSaysWhy) {
    viz::SimulationEngine* engine = createEngine();
    engine->setCycleLimit(1000);
    testing::internal::CaptureStderr();
    initialReset(*engine);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning: --cycle-limit: target not found.\n         simulation will run with unlimited cycles.\n");
    auto& log = engine_test::eventLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "controller run"), log.end());
    testing::internal::CaptureStdout();
    engine->notify_stopped();
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Cycle limit has been exceeded."));
    EXPECT_TRUE(engine->exitRequested());
}

} // namespace
