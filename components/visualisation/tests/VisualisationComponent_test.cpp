#include "components/visualisation/VisualisationComponent.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "components/visualisation/GUIPoll.h"
#include "components/visualisation/RateLimiter.h"
#include "components/visualisation/SDLVisualisation.h"
#include "components/visualisation/tests/GoldenImage.h"
#include "components/visualisation/tests/ComponentTestSupport.h"
#include "framework/component/ComponentFactory.h"

namespace {

using namespace visualisation_test;
using namespace Tovo4_RD_Halvard_NMS;
using visualisation::Clabel;
using visualisation::RateLimiter;

void waitMs(uint64_t ms) { sc_core::wait(sc_core::sc_time::from_value(ms)); }

// The platform around the component: a display controller, keyboard, mouse, touch screen, reset
// line and the cores of two clusters of four, all recording what reaches them in one list.
struct Platform {
  Platform(Simulation& sim, zt::Params params, const char* name = "vis")
      : made(sim, &Visualisation_sdl2_ComponentFactoryClass_new, name, params) {
    auto& c = *made.component;
    keyboard[proto::KeyboardStatus::keyDown].bind<&Platform::keyDown>(this);
    keyboard[proto::KeyboardStatus::keyUp].bind<&Platform::keyUp>(this);
    c.findPort("keyboard").connect(keyboard);
    mouse[proto::MouseStatus::mouseMove].bind<&Platform::mouseMove>(this);
    mouse[proto::MouseStatus::mouseButton].bind<&Platform::mouseButton>(this);
    c.findPort("mouse").connect(mouse);
    touch[proto::MouseStatus::mouseMove].bind<&Platform::touchMove>(this);
    touch[proto::MouseStatus::mouseButton].bind<&Platform::touchButton>(this);
    c.findPort("touch_screen").connect(touch);
    reset[proto::Signal::setValue].bind<&Platform::poreset>(this);
    c.findPort("poreset").connect(reset);
    layout[proto::LCDLayoutInfo::setLayoutInfo].bind<&Platform::setLayoutInfo>(this);
    c.findPort("lcd_layout").connect(layout);
    lcd.connect(c.findPort("lcd"));
    for (unsigned cluster = 0; cluster < 2; ++cluster)
      for (unsigned core = 0; core < 4; ++core) {
        auto& port = cores[cluster][core];
        port[proto::InstructionCount::getValue].bind<&Platform::instructions>(this);
        port.connect(c.findPortElement("cluster" + std::to_string(cluster) + "_ticks", static_cast<int32_t>(core)));
      }
  }
  void start() {
    reporting = std::make_unique<Reporting>(*made.component);
    control().configure(made.params);
    control().init();
    control().interconnect();
    control().reset(0);
  }
  zt::ZTControlProtocol& control() { return reporting->engine.port; }
  Component__Visualisation_sdl2& vis() { return static_cast<Component__Visualisation_sdl2&>(*made.component); }

  void keyDown(ATKeyCode k) { calls.push_back("keyDown " + std::to_string(k)); }
  void keyUp(ATKeyCode k) { calls.push_back("keyUp " + std::to_string(k)); }
  void mouseMove(int x, int y) { calls.push_back("mouse " + std::to_string(x) + "," + std::to_string(y)); }
  void mouseButton(uint8_t b, bool d) { calls.push_back("button " + std::to_string(b) + (d ? " down" : " up")); }
  void touchMove(int x, int y) { calls.push_back("touch " + std::to_string(x) + "," + std::to_string(y)); }
  void touchButton(uint8_t b, bool d) {
    calls.push_back("touchButton " + std::to_string(b) + (d ? " down" : " up"));
  }
  void poreset(zt::Signal::State s) { calls.push_back("poreset " + std::to_string(static_cast<int>(s))); }
  void setLayoutInfo(int x, int y, uint32_t w, uint32_t h) {
    calls.push_back("layout " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                    std::to_string(h));
  }
  uint64_t instructions() { return 1000; }

  Made made;
  std::unique_ptr<Reporting> reporting;
  KeyboardStatus_93 keyboard;
  MouseStatus_93 mouse, touch;
  Signal_93 reset;
  LCDLayoutInfo_93 layout;
  LCD_93 lcd;
  InstructionCount_93 cores[2][4];
  std::vector<std::string> calls;
};

class VisualisationComponent : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_VIDEODRIVER", "dummy", 1); }
};

TEST(VisualisationFactory, PublishesThirtyParametersInOrderWithTheirIds) {
  zt::ComponentFactory* factory = Visualisation_sdl2_ComponentFactoryClass_new();
  const zt::ComponentFactory::TargetEntry* own = factory->getTargetInfo(0);
  ASSERT_NE(own, nullptr);
  std::vector<std::pair<std::string, uint32_t>> expected = {
      {"trap_key", 0x100001E4}, {"rate_limit-enable", 0x100001E5}, {"disable_visualisation", 0x10000003},
      {"window_title", 0x100001E6}, {"css_spec", 0x1000000B}, {"cluster0_name", 0x1000000D},
      {"cluster1_name", 0x1000000E}};
  for (uint32_t i = 2; i < 16; ++i) expected.push_back({"cluster" + std::to_string(i) + "_name", 0x100001E5 + i});
  const std::vector<std::pair<std::string, uint32_t>> rest = {
      {"display_poreset_button", 0x1000000F}, {"diagnostics", 0x10000001}, {"scp_name", 0x10000013},
      {"mcp_name", 0x10000010}, {"num_cps", 0x10000011}, {"display_object", 0x1000000C},
      {"platform_name", 0x10000009}, {"per_core_clock", 0x10000012}, {"is_heterogeneous_cluster", 0x100001F5}};
  expected.insert(expected.end(), rest.begin(), rest.end());
  ASSERT_EQ(own->parameterCount, 30u);
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(own->parameterInfos[i].name, expected[i].first);
    EXPECT_EQ(own->parameterInfos[i].id, expected[i].second);
    EXPECT_EQ(own->parameterInfos[i].isRunTime, 0u);
  }
  EXPECT_STREQ(own->parameterInfos[25].defaultString, "0x1");  // num_cps
  EXPECT_STREQ(own->parameterInfos[1].defaultString, "false");
  // The idler publishes the filter's delay and never has_gui; the recorder as it is.
  const zt::ComponentFactory::TargetEntry* idler = factory->lookupTargetInfo("idler");
  ASSERT_NE(idler, nullptr);
  ASSERT_EQ(idler->parameterCount, 1u);
  EXPECT_STREQ(idler->parameterInfos[0].name, "delay_ms");
  EXPECT_EQ(idler->parameterInfos[0].defaultValue, 50);
  ASSERT_NE(factory->lookupTargetInfo("recorder"), nullptr);
  EXPECT_EQ(factory->lookupTargetInfo("recorder")->parameterCount, 5u);
  factory->release();
}

TEST_F(VisualisationComponent, WritesByIdClampAndUnknownIdsAreRefused) {
  Simulation sim;
  Platform p(sim, {{"diagnostics", "7"}, {"display_object", "5"}});
  auto& vis = p.vis();
  EXPECT_EQ(vis.intParameter("diagnostics"), 4);  // clamped when read from the map too
  EXPECT_EQ(vis.intParameter("display_object"), 2);
  struct Case {
    const char* name;
    int64_t written;
    int64_t kept;
  } const cases[] = {{"diagnostics", -3, 0}, {"diagnostics", 3, 3}, {"display_object", 9, 2},
                     {"trap_key", 42, 42}, {"num_cps", -2, -2}, {"rate_limit-enable", 5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t value = static_cast<uint64_t>(c.written);
    EXPECT_EQ(zt::DescriptorComponent::parameterWriteFunc(&vis, vis.parameterId(c.name), &value), 0);
    EXPECT_EQ(vis.intParameter(c.name), c.kept);
  }
  std::string title = "LCD %cpu%";
  EXPECT_EQ(zt::DescriptorComponent::parameterWriteStringFunc(&vis, 0x100001E6, &title), 0);
  EXPECT_EQ(vis.stringParameter("window_title"), "LCD %cpu%");
  testing::internal::CaptureStdout();
  uint64_t value = 0;
  EXPECT_EQ(zt::DescriptorComponent::parameterReadFunc(&vis, 0x12345678, &value), 1);
  EXPECT_EQ(zt::DescriptorComponent::parameterReadFunc(&vis, 0x100001E4, nullptr), 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "error: Component__Visualisation_sdl2::parameter_read_func: undefined parameter id '0x12345678'\n");
}

TEST_F(VisualisationComponent, PortsAreArraysOfSixteenAndChildrenAreWired) {
  Simulation sim;
  Platform p(sim, {{"disable_visualisation", "1"}, {"idler.delay_ms", "20"}});
  auto& c = *p.made.component;
  for (const char* array : {"cluster0_ticks", "cluster15_ticks", "cluster_freq", "sys_temperature", "c0_core_freq",
                            "c15_core_freq"}) {
    SCOPED_TRACE(array);
    EXPECT_NE(c.lookupPortElement(array, 0), nullptr);
    EXPECT_NE(c.lookupPortElement(array, 15), nullptr);
    EXPECT_EQ(c.lookupPortElement(array, 16), nullptr);
  }
  for (const char* single : {"lcd_layout", "lcd", "clock_50Hz", "touch_screen", "scp_ticks", "mcp_ticks", "poreset",
                             "keyboard", "mouse", "scp_freq", "mcp_freq"})
    EXPECT_NE(c.lookupPort(single), nullptr) << single;
  EXPECT_EQ(c.lookupPort("gui_callback"), nullptr);  // internal
  auto* idler = dynamic_cast<visualisation::GUIPoll*>(p.vis().child("idler"));
  ASSERT_NE(idler, nullptr);
  EXPECT_FALSE(idler->hasGui());  // the inverse of disable_visualisation
  EXPECT_EQ(idler->delayMs(), 20u);
  EXPECT_NE(p.vis().child("timer"), nullptr);
  EXPECT_NE(p.vis().child("recorder"), nullptr);

  Platform shown(sim, {}, "shown");
  auto* shownIdler = dynamic_cast<visualisation::GUIPoll*>(shown.vis().child("idler"));
  ASSERT_NE(shownIdler, nullptr);
  EXPECT_TRUE(shownIdler->hasGui());
  EXPECT_EQ(shownIdler->delayMs(), 50u);
}

TEST_F(VisualisationComponent, WithoutVisualisationTheLcdSeesADisabledLayout) {
  Simulation sim;
  Platform p(sim, {{"disable_visualisation", "true"}, {"rate_limit-enable", "true"}});
  p.start();
  auto* idler = dynamic_cast<visualisation::GUIPoll*>(p.vis().child("idler"));
  EXPECT_FALSE(idler->threadRunning());
  EXPECT_FALSE(p.vis().hasWindow());
  const VisRasterLayout* layout = p.lcd[proto::LCD::lock]();
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->displayDisabled, 1);
  EXPECT_EQ(layout->pixels, nullptr);
  EXPECT_EQ(layout->width, 0u);
  EXPECT_EQ(layout->bytesPerPixel, 0u);
  p.lcd[proto::LCD::update](0, 0, 10, 10);
  p.lcd[proto::LCD::unlock]();
  p.lcd[proto::LCD::setPreferredLayout](1024, 768, 16);
  EXPECT_TRUE(p.calls.empty());  // no layout echo, no reset pulse
  // Temperatures are kept for the clusters found, though nothing shows them.
  EXPECT_EQ(p.vis().numClusters(), 2u);
  p.made.component->findPortElement("sys_temperature", 1);
  ValueState_93 temperature;
  temperature.connect(p.made.component->findPortElement("sys_temperature", 1));
  temperature[proto::ValueState::setValue](55);
  ValueState_93 beyond;
  beyond.connect(p.made.component->findPortElement("sys_temperature", 2));
  beyond[proto::ValueState::setValue](77);
  EXPECT_EQ(p.vis().temperature(1), 55u);
  EXPECT_EQ(p.vis().temperature(2), 0u);
  p.control().terminate();
}

TEST_F(VisualisationComponent, AWindowThatCannotOpenIsReportedAndTheModelRunsOn) {
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  Simulation sim;
  Platform p(sim, {});
  p.start();
  EXPECT_FALSE(p.vis().hasWindow());
  EXPECT_NE(p.reporting->messages.find(
                "vis:: Visualisation setup failed - the model will run with the Visualisation window disabled\n"),
            std::string::npos)
      << p.reporting->messages;
  EXPECT_EQ(p.lcd[proto::LCD::lock]()->displayDisabled, 1);
  p.control().terminate();
}

TEST_F(VisualisationComponent, LcdUpdatesAreEchoedAndPreferredSizesWaitForTheNextPass) {
  Simulation sim;
  Platform p(sim, {{"display_object", "1"}});
  p.start();
  ASSERT_TRUE(p.vis().hasWindow());
  EXPECT_TRUE(p.calls.empty());  // LCD only: no reset pulse
  const VisRasterLayout* layout = p.lcd[proto::LCD::lock]();
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->displayDisabled, 0);
  EXPECT_EQ(layout->width, 800u);
  p.lcd[proto::LCD::update](3, 4, 50, 60);
  p.lcd[proto::LCD::unlock]();
  EXPECT_EQ(p.calls, (std::vector<std::string>{"layout 3,4 50x60"}));
  const auto& geometry = p.vis().dashboard()->layout;
  p.lcd[proto::LCD::setPreferredLayout](800, 600, 24);
  EXPECT_FALSE(geometry.reconfigurePending);
  p.lcd[proto::LCD::setPreferredLayout](1024, 768, 16);
  EXPECT_TRUE(geometry.reconfigurePending);
  // The next pass over the window's events rebuilds it at the new size.
  p.vis().guiCallback();
  EXPECT_FALSE(geometry.reconfigurePending);
  auto* window = dynamic_cast<visualisation::SDLVisualisation*>(p.vis().window());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->width(), 1024);
  EXPECT_EQ(window->height(), 768);
  EXPECT_EQ(p.lcd[proto::LCD::lock]()->width, 1024u);
  p.lcd[proto::LCD::unlock]();
  p.control().terminate();
}

TEST_F(VisualisationComponent, ResetPulsesPowerOnResetOnlyWithTheDashboard) {
  Simulation sim;
  for (const char* mode : {"0", "2"}) {
    SCOPED_TRACE(mode);
    Platform p(sim, {{"display_object", mode}}, mode[0] == '0' ? "both" : "status");
    p.start();
    EXPECT_EQ(p.calls, (std::vector<std::string>{"poreset 1"}));
    p.control().terminate();
  }
}

// The dashboard's input, played back from a recording: keys to the keyboard, the grab chord, LCD
// mouse motion split into steps, and the power-on reset button's pulse on release.
TEST_F(VisualisationComponent, PlayedBackInputReachesThePorts) {
  const std::string file = ::testing::TempDir() + "vis_playback.txt";
  const std::string recorded = ::testing::TempDir() + "vis_recorded.txt";
  std::remove(recorded.c_str());
  Simulation sim;
  Platform p(sim, {{"display_object", "0"},
                   {"display_poreset_button", "1"},
                   {"recorder.playbackFileName", file},
                   {"recorder.recordingFileName", recorded},
                   {"recorder.recordingTimeBase", "1000"}});
  p.reporting = std::make_unique<Reporting>(*p.made.component);
  p.control().configure(p.made.params);
  p.control().init();
  ASSERT_TRUE(p.vis().hasWindow());
  const auto& button = *p.vis().dashboard()->generalPanel->poresetButton;
  const auto& rateLimit = *p.vis().dashboard()->generalPanel->rateLimitButton;
  const Clabel& root = *p.vis().dashboard()->treeView->getRootLabel();
  const Clabel& cluster1 = *p.vis().dashboard()->clusterTreeLabels[1];
  std::ofstream(file) << "T 1000\n"
                         "E 10 0 KEYDOWN 48 0 0 0 0 0 NULL\n"
                         "E 10 0 KEYDOWN 74 0 0 0 0 0 NULL\n"
                         "E 20 0 KEYUP 48 0 0 0 0 0 NULL\n"
                         "E 30 0 MOUSEMOTION 0 0 0 250 0 0 render_lcd\n"
                         "E 31 0 MOUSEMOTION 0 0 0 0 0 0 render_lcd\n"
                         "E 40 0 MOUSEMOTION 0 0 0 250 -30 0 render_lcd\n"
                      << "E 50 0 MOUSEBUTTONDOWN 0 0 0 " << button.x + 11 << " " << button.y + 11
                      << " 1 render_generalpanel\n"
                      << "E 60 0 MOUSEBUTTONUP 0 0 0 " << button.x + 11 << " " << button.y + 11
                      << " 1 render_generalpanel\n"
                      << "E 61 0 MOUSEBUTTONDOWN 0 0 0 " << rateLimit.x + 2 << " " << rateLimit.y + 2
                      << " 1 render_generalpanel\n"
                      << "E 62 0 MOUSEBUTTONUP 0 0 0 " << rateLimit.x + 2 << " " << rateLimit.y + 2
                      << " 1 render_generalpanel\n"
                      << "E 63 0 MOUSEBUTTONDOWN 0 0 0 " << root.x + 3 << " " << root.y + 3
                      << " 1 render_csstreeview\n"
                      << "E 64 0 MOUSEBUTTONUP 0 0 0 " << root.x + 3 << " " << root.y + 3 << " 1 render_csstreeview\n"
                      << "E 65 0 MOUSEBUTTONDOWN 0 0 0 " << cluster1.x + 40 << " " << cluster1.y + 3
                      << " 1 render_csstreeview\n"
                      << "E 66 0 MOUSEBUTTONUP 0 0 0 " << cluster1.x + 40 << " " << cluster1.y + 3
                      << " 1 render_csstreeview\n"
                         "E 70 0 QUIT 0 0 0 0 0 0 NULL\n";
  p.control().interconnect();
  p.control().reset(0);
  p.calls.clear();  // the reset pulse
  sim.run([&] { waitMs(100); });
  EXPECT_TRUE(p.vis().dashboard()->panel.mouseGrabbed);
  const std::vector<std::string> expected = {
      "keyDown 48", "keyDown 74", "keyUp 48",
      "mouse 100,0", "mouse 100,0", "mouse 50,0", "touch 250,0",
      "mouse -100,0", "mouse -100,0", "mouse -50,0", "touch 0,0",
      "mouse 100,-30", "mouse 100,0", "mouse 50,0", "touch 250,-30",
      "poreset 0", "poreset 1"};
  EXPECT_EQ(p.calls, expected);
  EXPECT_STREQ(p.vis().dashboard()->generalPanel->rateLimitLabel->text, "Rate Limit  ON");
  EXPECT_TRUE(p.vis().rateLimiter().enabled);
  EXPECT_EQ(p.vis().dashboard()->selectedCluster, 1);
  EXPECT_EQ(p.reporting->quits, 1);
  p.control().terminate();
  // Every handled event was recorded too, counted by cluster 0's first core.
  std::ifstream in(recorded);
  std::vector<std::string> events;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("E ", 0) == 0) events.push_back(line);
  ASSERT_EQ(events.size(), 15u);
  EXPECT_EQ(events[0], "E          9       1000 KEYDOWN         0x30    0    0    0    0 0 NULL");
  EXPECT_EQ(events[3], "E         29       1000 MOUSEMOTION     0x00    0    0  250    0 0 render_lcd");
}

// A display controller draws a picture through lock, update and unlock; one poll shows it.
TEST_F(VisualisationComponent, AnLcdPictureFromADisplayControllerIsShown) {
  Simulation sim;
  Platform p(sim, {{"display_object", "1"}});
  p.start();
  const VisRasterLayout* layout = p.lcd[proto::LCD::lock]();
  ASSERT_NE(layout, nullptr);
  ASSERT_EQ(layout->bytesPerPixel, 4u);
  for (uint32_t y = 0; y < 48; ++y) {
    auto* line = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(layout->pixels) + y * layout->pitch);
    for (uint32_t x = 0; x < 64; ++x) {
      const uint32_t red = x * 4, green = y * 5, blue = (x ^ y) * 4 & 0xFF;
      line[x] = (red >> (8 - layout->redBits)) << layout->redShift |
                (green >> (8 - layout->greenBits)) << layout->greenShift |
                (blue >> (8 - layout->blueBits)) << layout->blueShift;
    }
  }
  p.lcd[proto::LCD::update](0, 0, 64, 48);
  p.lcd[proto::LCD::unlock]();
  p.vis().guiCallback();
  auto* window = dynamic_cast<visualisation::SDLVisualisation*>(p.vis().window());
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(visualisation::testing::matchesGolden(window->surface(), "lcd_picture", 0, 3, 64, 48));
  p.control().terminate();
}

TEST_F(VisualisationComponent, FrequenciesShowOnTheSelectedClusterAndTheControlProcessor) {
  Simulation sim;
  Platform p(sim, {{"display_object", "2"}});
  ValueState_93 scp, cluster0, cluster5, core;
  scp.connect(p.made.component->findPort("scp_freq"));
  cluster0.connect(p.made.component->findPortElement("cluster_freq", 0));
  cluster5.connect(p.made.component->findPortElement("cluster_freq", 5));
  core.connect(p.made.component->findPortElement("c0_core_freq", 2));
  p.start();
  const auto& dashboard = *p.vis().dashboard();
  ASSERT_EQ(dashboard.selectedCluster, 0);
  cluster0[proto::ValueState::setValue](2000000000);
  EXPECT_EQ(dashboard.clusters[0].frequency, 2000000000u);
  EXPECT_STREQ(dashboard.clusters[0].mhzLabel->text, "2000MHz");
  cluster5[proto::ValueState::setValue](7);  // beyond the two clusters found
  EXPECT_EQ(dashboard.clusters[5].frequency, 0u);
  core[proto::ValueState::setValue](1500000000);
  EXPECT_EQ(dashboard.clusters[0].coreFrequencies[2], 1500000000u);
  scp[proto::ValueState::setValue](1999999);
  EXPECT_EQ(dashboard.scpState.frequency, 1999999u);
  EXPECT_STREQ(dashboard.scpState.mhzLabel->text, "1MHz");
  p.control().terminate();
}

// The 50 Hz clock steps the limiter every 100 ms of simulated time, but only with a window.
TEST_F(VisualisationComponent, TheTimerStepsTheLimiterOnlyWithAWindow) {
  Simulation sim;
  Clock clock(sim, 50);
  Platform shown(sim, {{"display_object", "1"}}, "shown");
  Platform hidden(sim, {{"disable_visualisation", "1"}}, "hidden");
  clock.out().connect(shown.made.component->findPort("clock_50Hz"));
  clock.out().connect(hidden.made.component->findPort("clock_50Hz"));
  clock.announce();
  shown.start();
  hidden.start();
  sim.run([&] { waitMs(1050); });
  EXPECT_EQ(shown.vis().rateLimiter().simulatedMs, 1000u);
  EXPECT_EQ(hidden.vis().rateLimiter().simulatedMs, 0u);
  shown.control().terminate();
  hidden.control().terminate();
}

TEST(RateLimiter, HoldsTheSimulationToRealTime) {
  struct Case {
    const char* what;
    uint32_t realPerStep;  // host ms per 100 simulated ms
    int steps;
    uint32_t lastSleep;
    int32_t slack;
  } const cases[] = {
      {"a fast host sleeps the difference", 30, 5, 70, 70},
      {"a slow host floors at -1000 and never sleeps", 2000, 5, 0, -1000},
      {"a long stop counts as one second", 100000, 1, 0, -900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RateLimiter limiter;
    uint32_t now = 0xFFFFFF00;  // wraps during the run
    limiter.restart(now);
    limiter.setEnabled(true, now);
    uint32_t sleep = 0;
    for (int i = 0; i < c.steps; ++i) {
      now += c.realPerStep + sleep;
      sleep = limiter.step(now);
    }
    EXPECT_EQ(sleep, c.lastSleep);
    EXPECT_EQ(limiter.slack, c.slack);
    EXPECT_EQ(limiter.simulatedMs, 100u * static_cast<uint32_t>(c.steps));
  }
  // Elapsed time counts fully for the real time; a fast host after a slow one climbs back 100 at
  // a time; above 500 the sleep is capped.
  RateLimiter limiter;
  limiter.restart(0);
  limiter.setEnabled(true, 0);
  limiter.step(5000);
  EXPECT_EQ(limiter.realMs, 5000u);
  EXPECT_EQ(limiter.slack, -900);
  limiter.step(5000);
  EXPECT_EQ(limiter.slack, -800);
  limiter.slack = 480;
  EXPECT_EQ(limiter.step(5000), 500u);
  EXPECT_EQ(limiter.slack, 500);
  // Off: counts but never sleeps; switching on forgets what passed meanwhile.
  limiter.setEnabled(false, 5000);
  EXPECT_EQ(limiter.step(9000), 0u);
  limiter.setEnabled(true, 9000);
  EXPECT_EQ(limiter.slack, 0);
  EXPECT_EQ(limiter.step(9030), 70u);
}

}  // namespace
