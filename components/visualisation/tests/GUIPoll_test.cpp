#include "components/visualisation/GUIPoll.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "framework/timing/tests/TimingTestSupport.h"
#include "vuruvi/Dovi.h"

int sc_main(int, char**) { return 0; }

namespace visualisation {
namespace {

using namespace timing_test;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The window side: counts the callbacks and the thread they arrive on.
struct Window {
  Window(Simulation& sim, const zt::Params& params)
      : poll(std::make_unique<GUIPoll>("vis.idler", &sim.context, params)), engine(*poll) {
    callback.gui_callback.bind<&Window::onCallback>(this);
    poll->findPort("gui_callback").connect(callback);
  }
  void onCallback() {
    ++calls;
    if (std::this_thread::get_id() != simulationThread) ++foreignCalls;
  }
  std::unique_ptr<GUIPoll> poll;
  Engine engine;
  GUIPollCallback callback;
  int calls = 0;
  int foreignCalls = 0;
  std::thread::id simulationThread = std::this_thread::get_id();
};

void passWallTime(milliseconds span) {
  const auto end = Clock::now() + span;
  while (Clock::now() < end) {
    sc_core::wait(sc_core::sc_time(1, sc_core::SC_MS));
    std::this_thread::sleep_for(milliseconds(1));
  }
}

TEST(GUIPoll, CallsBackAtItsPaceOnTheSimulationThread) {
  Simulation sim;
  Window w(sim, {{"delay_ms", "20"}});
  EXPECT_EQ(w.poll->delayMs(), 20u);
  w.engine.port.init();
  EXPECT_TRUE(w.poll->threadRunning());
  sim.run([&] { passWallTime(milliseconds(300)); });
  EXPECT_GE(w.calls, 5);
  EXPECT_LE(w.calls, 16);
  EXPECT_EQ(w.foreignCalls, 0);
  w.engine.port.terminate();
  EXPECT_FALSE(w.poll->threadRunning());
  w.engine.port.terminate();  // a second terminate only asks again
}

TEST(GUIPoll, OneRequestStaysOutstandingWhileStoppedAndIdleServesIt) {
  Simulation sim;
  Window w(sim, {{"delay_ms", "100"}});
  w.engine.port.init();
  std::this_thread::sleep_for(milliseconds(350));  // stopped for three periods: no deliveries
  EXPECT_EQ(w.calls, 0);
  w.engine.port.idle();
  EXPECT_EQ(w.calls, 1);
  sim.run([&] { sc_core::wait(sc_core::sc_time(1, sc_core::SC_MS)); });
  EXPECT_EQ(w.calls, 2);  // the one outstanding request, however long it waited
  w.engine.port.terminate();
  EXPECT_EQ(w.foreignCalls, 0);
}

TEST(GUIPoll, WithoutDelayTheThreadSpinsButRequestsDoNotPileUp) {
  Simulation sim;
  Window w(sim, {{"delay_ms", "0"}});
  w.engine.port.init();
  std::this_thread::sleep_for(milliseconds(30));
  sim.run([&] { sc_core::wait(sc_core::sc_time(1, sc_core::SC_MS)); });
  EXPECT_GE(w.calls, 1);
  w.engine.port.terminate();
  EXPECT_FALSE(w.poll->threadRunning());
}

TEST(GUIPoll, IdleCallsAtMostOncePerPeriod) {
  Simulation sim;
  Window w(sim, {{"delay_ms", "200"}});
  w.engine.port.init();
  std::this_thread::sleep_for(milliseconds(20));
  for (int i = 0; i < 10; ++i) w.engine.port.idle();
  EXPECT_EQ(w.calls, 1);
  w.engine.port.terminate();
}

TEST(GUIPoll, WithoutGuiNoThreadAndNoCallbacks) {
  Simulation sim;
  Window w(sim, {{"has_gui", "false"}});
  EXPECT_FALSE(w.poll->hasGui());
  EXPECT_EQ(w.poll->delayMs(), 50u);
  w.engine.port.init();
  EXPECT_FALSE(w.poll->threadRunning());
  sim.run([&] { passWallTime(milliseconds(120)); });
  w.engine.port.idle();
  EXPECT_EQ(w.calls, 0);
  w.engine.port.terminate();
}

TEST(GUIPoll, FactoryPublishesOnlyTheDelay) {
  std::unique_ptr<GUIPollFactory, void (*)(GUIPollFactory*)> factory(createGUIPollFactory(),
                                                                     [](GUIPollFactory* f) { f->release(); });
  ASSERT_EQ(factory->getNumberOfTargetInfos(), 1u);
  const auto* entry = factory->getTargetInfo(0);
  EXPECT_STREQ(entry->targetInfo->targetName, "GUIPoll");
  EXPECT_STREQ(entry->targetInfo->description, "Corvan component that encapsulates GUI polling support.");
  EXPECT_STREQ(entry->targetInfo->componentType, "Target");
  ASSERT_EQ(entry->parameterCount, 1u);
  EXPECT_STREQ(entry->parameterInfos[0].name, "delay_ms");
  EXPECT_EQ(entry->parameterInfos[0].defaultValue, 50);
  EXPECT_STREQ(entry->parameterInfos[0].description, "GUI update period in ms");
}

}  // namespace
}  // namespace visualisation
