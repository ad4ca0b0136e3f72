#include "components/visualisation/Dashboard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "components/visualisation/SDLVisualisation.h"
#include "components/visualisation/tests/GoldenImage.h"

namespace visualisation {
namespace {

using testing::matchesGolden;

// The platform side, recording every call in order.
struct Ports : DashboardPorts {
  std::vector<std::string> calls;
  uint32_t now = 1000;
  uint64_t ticks = 0;
  void keyDown(uint32_t k) override { calls.push_back("keyDown " + std::to_string(k)); }
  void keyUp(uint32_t k) override { calls.push_back("keyUp " + std::to_string(k)); }
  bool mouseConnected() override { return true; }
  void mouseMove(int x, int y) override { calls.push_back("mouse " + std::to_string(x) + "," + std::to_string(y)); }
  void mouseButton(uint8_t b, bool d) override { calls.push_back("button " + std::to_string(b) + (d ? " down" : " up")); }
  bool touchScreenConnected() override { return true; }
  void touchButton(uint8_t b, bool d) override {
    calls.push_back("touchButton " + std::to_string(b) + (d ? " down" : " up"));
  }
  void touchMove(int x, int y) override { calls.push_back("touch " + std::to_string(x) + "," + std::to_string(y)); }
  bool poresetConnected() override { return true; }
  void poreset(uint32_t v) override { calls.push_back("poreset " + std::to_string(v)); }
  void quit() override { calls.push_back("quit"); }
  bool coreConnected(unsigned, unsigned) override { return true; }
  uint64_t coreTicks(unsigned, unsigned core) override { return ticks * (core + 1); }
  uint32_t coreRunState(unsigned, unsigned core) override { return core + 1; }
  bool controlProcessorConnected(unsigned cp) override { return cp == 0; }
  uint64_t controlProcessorTicks(unsigned) override { return scpTicks; }
  uint32_t controlProcessorRunState(unsigned) override { return 1; }
  uint32_t hostMilliseconds() override { return now; }
  uint64_t scpTicks = 0;
};

class DashboardWindow : public ::testing::Test {
 protected:
  void make(int mode, bool poreset = false) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    vis = std::make_unique<SDLVisualisation>("dashboard");
    ASSERT_TRUE(vis->isAvailable());
    DashboardSettings s;
    s.displayObject = mode;
    s.displayPoresetButton = poreset;
    s.platformName = "Halvard";
    s.clusterNames[0] = "big";
    s.coreCounts[0] = 4;
    s.coreCounts[1] = 4;
    dashboard = std::make_unique<Dashboard>(*vis, ports, s);
    dashboard->build();
  }
  void TearDown() override { dashboard.reset(); }
  VisEvent event(uint32_t type, VisRegion* region, int x = 0, int y = 0, uint32_t key = 0) {
    VisEvent e{};
    e.eventType = type;
    e.region = region;
    e.abs_x = x, e.abs_y = y;
    e.keysym = key;
    e.button = type == VIS_EVENT_MOUSEBUTTONDOWN || type == VIS_EVENT_MOUSEBUTTONUP ? 1 : 0;
    return e;
  }
  void click(VisRegion* region, int x, int y) {
    dashboard->handleEvent(event(VIS_EVENT_MOUSEBUTTONDOWN, region, x, y));
    dashboard->handleEvent(event(VIS_EVENT_MOUSEBUTTONUP, region, x, y));
  }
  Ports ports;
  std::unique_ptr<SDLVisualisation> vis;
  std::unique_ptr<Dashboard> dashboard;
};

TEST_F(DashboardWindow, ModesGiveTheirWindowsAndImages) {
  // Modes 0 and 2 show the same dashboard (mode 0 with the LCD beside it); mode 1 only the LCD
  // with its blank cell.
  struct Case {
    int mode;
    int width, height;
    const char* golden;
    int goldenWidth, goldenHeight;
  } const cases[] = {{kDisplayBoth, 1256, 603, "dashboard", 456, 603},
                     {kDisplayLcdOnly, 800, 600, "dashboard_lcd_only", 32, 32},
                     {kDisplayStatusOnly, 456, 603, "dashboard", 456, 603}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    make(c.mode);
    EXPECT_EQ(vis->width(), c.width);
    EXPECT_EQ(vis->height(), c.height);
    EXPECT_EQ(dashboard->lcdRegion != nullptr, c.mode != kDisplayStatusOnly);
    EXPECT_EQ(dashboard->treeRegion != nullptr, c.mode != kDisplayLcdOnly);
    if (dashboard->treeRegion) {
      ports.ticks = 1000;
      ports.now += 600;
      dashboard->updateFigures(true);
    }
    EXPECT_TRUE(matchesGolden(vis->surface(), c.golden, 0, 0, c.goldenWidth, c.goldenHeight));
    dashboard.reset();
  }
}

TEST_F(DashboardWindow, GrabChordRateLimitAndPowerOnReset) {
  make(kDisplayBoth, true);
  GeneralPanel& panel = *dashboard->generalPanel;
  dashboard->handleEvent(event(VIS_EVENT_KEYDOWN, nullptr, 0, 0, 48));
  dashboard->handleEvent(event(VIS_EVENT_KEYDOWN, nullptr, 0, 0, 74));
  EXPECT_TRUE(dashboard->panel.mouseGrabbed);
  EXPECT_STREQ(panel.mouseLabel->text, "Release mouse:");
  dashboard->handleEvent(event(VIS_EVENT_KEYUP, nullptr, 0, 0, 48));
  dashboard->handleEvent(event(VIS_EVENT_KEYDOWN, nullptr, 0, 0, 74));  // chord disarmed
  EXPECT_TRUE(dashboard->panel.mouseGrabbed);
  dashboard->handleEvent(event(VIS_EVENT_KEYDOWN, nullptr, 0, 0, 48));
  dashboard->handleEvent(event(VIS_EVENT_KEYDOWN, nullptr, 0, 0, 74));
  EXPECT_FALSE(dashboard->panel.mouseGrabbed);
  EXPECT_STREQ(panel.mouseLabel->text, "Grab mouse:");

  click(dashboard->panelRegion, panel.rateLimitButton->x + 2, panel.rateLimitButton->y + 2);
  EXPECT_STREQ(panel.rateLimitLabel->text, "Rate Limit  ON");
  click(dashboard->panelRegion, panel.rateLimitButton->x + 2, panel.rateLimitButton->y + 2);
  EXPECT_STREQ(panel.rateLimitLabel->text, "Rate Limit OFF");

  ports.calls.clear();
  dashboard->handleEvent(event(VIS_EVENT_MOUSEBUTTONDOWN, dashboard->panelRegion, panel.poresetButton->x,
                               panel.poresetButton->y));
  EXPECT_TRUE(panel.poresetButton->state);
  dashboard->handleEvent(event(VIS_EVENT_MOUSEBUTTONUP, dashboard->panelRegion, 5, 200));  // elsewhere
  EXPECT_TRUE(panel.poresetButton->state);
  EXPECT_TRUE(ports.calls.empty());
  click(dashboard->panelRegion, panel.poresetButton->x + 11, panel.poresetButton->y + 11);
  EXPECT_FALSE(panel.poresetButton->state);
  EXPECT_EQ(ports.calls, (std::vector<std::string>{"poreset 0", "poreset 1"}));
}

TEST_F(DashboardWindow, LcdInputReachesTheMouseInStepsAndTheTouchScreenAbsolute) {
  make(kDisplayBoth);
  dashboard->handleEvent(event(VIS_EVENT_MOUSEMOTION, dashboard->lcdRegion, 250, 0));
  dashboard->handleEvent(event(VIS_EVENT_MOUSEMOTION, dashboard->lcdRegion, 0, 0));
  ports.calls.clear();
  dashboard->handleEvent(event(VIS_EVENT_MOUSEMOTION, dashboard->lcdRegion, 250, -30));
  EXPECT_EQ(ports.calls,
            (std::vector<std::string>{"mouse 100,-30", "mouse 100,0", "mouse 50,0", "touch 250,-30"}));
  ports.calls.clear();
  dashboard->handleEvent(event(VIS_EVENT_MOUSEBUTTONDOWN, dashboard->lcdRegion, 250, -30));
  dashboard->handleEvent(event(VIS_EVENT_QUIT, nullptr));
  EXPECT_EQ(ports.calls, (std::vector<std::string>{"touch 250,-30", "button 1 down", "touchButton 1 down", "quit"}));
}

TEST_F(DashboardWindow, TreeSelectionChoosesTheClusterShown) {
  make(kDisplayStatusOnly);
  CTreeView& tree = *dashboard->treeView;
  EXPECT_STREQ(dashboard->clusterTreeLabels[0]->text, "+ Cluster0: big");
  EXPECT_STREQ(dashboard->clusterTreeLabels[1]->text, "+ Cluster1: big");  // named after cluster 0
  // Open the root through its marker cell, then select cluster 1's row.
  click(dashboard->treeRegion, tree.getRootLabel()->x + 3, tree.getRootLabel()->y + 3);
  Clabel* cluster1 = dashboard->clusterTreeLabels[1];
  click(dashboard->treeRegion, cluster1->x + 40, cluster1->y + 3);
  EXPECT_EQ(dashboard->selectedCluster, 1);
  // A drag: the release lands on another row and selects nothing.
  Clabel* cluster0 = dashboard->clusterTreeLabels[0];
  dashboard->handleEvent(event(VIS_EVENT_MOUSEBUTTONDOWN, dashboard->treeRegion, cluster0->x + 40, cluster0->y + 3));
  dashboard->handleEvent(event(VIS_EVENT_MOUSEBUTTONUP, dashboard->treeRegion, cluster0->x + 40, cluster1->y + 3));
  EXPECT_EQ(dashboard->selectedCluster, 1);
  click(dashboard->treeRegion, tree.getRootLabel()->x + 40, tree.getRootLabel()->y + 3);
  EXPECT_EQ(dashboard->selectedCluster, -1);
  // Keys are not passed on in the dashboard-only mode.
  dashboard->handleEvent(event(VIS_EVENT_KEYDOWN, nullptr, 0, 0, 30));
  EXPECT_TRUE(ports.calls.empty());
}

TEST_F(DashboardWindow, FiguresRefreshEveryFourthCallAtMostTwiceASecond) {
  make(kDisplayStatusOnly);
  ClusterState& c = dashboard->clusters[0];
  ports.ticks = 100;
  for (int i = 0; i < 3; ++i) dashboard->updateFigures(false);
  EXPECT_EQ(c.total, 0u);
  ports.now += 499;
  dashboard->updateFigures(false);  // fourth call, too soon
  EXPECT_EQ(c.total, 0u);
  ports.now += 1;
  for (int i = 0; i < 4; ++i) dashboard->updateFigures(false);
  EXPECT_EQ(c.total, 100u + 200 + 300 + 400);
  EXPECT_EQ(c.rate, 1000u * 1000 / 500);
  EXPECT_EQ(c.coreStates[2], 3u);
  EXPECT_STREQ(c.coreCounters[3]->text, "400");
  EXPECT_EQ(dashboard->scpState.coreStates[0], 1u);

  // 500 simulated against 1000 real ms shows 0.50; a refresh in which nothing ran shows 0.00 and
  // leaves the run time where it was.
  dashboard->panel.showTotalTime = false;
  dashboard->simulatedMs = 500;
  dashboard->realMs = 1000;
  ports.scpTicks = 7;
  ports.now += 1000;
  dashboard->updateFigures(true);
  EXPECT_STREQ(dashboard->generalPanel->timeValue->text, "0.50");
  dashboard->panel.showTotalTime = true;
  ports.now += 3000;
  dashboard->updateFigures(true);  // no count moved
  EXPECT_STREQ(dashboard->generalPanel->timeValue->text, "1s");
  EXPECT_EQ(dashboard->panel.perfIndex, 0.0f);
}

}  // namespace
}  // namespace visualisation
