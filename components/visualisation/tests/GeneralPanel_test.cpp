#include "components/visualisation/GeneralPanel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "components/visualisation/SDLVisualisation.h"
#include "components/visualisation/tests/GoldenImage.h"

namespace visualisation {
namespace {

using testing::matchesGolden;

class PanelWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    vis = std::make_unique<SDLVisualisation>("panel");
    ASSERT_TRUE(vis->isAvailable());
    vis->createWindow(200, 300, 24);
    region.reset(vis->createRenderRegion());
    region->setLocation(0, 0, 200, 300);
    createStateIcons(*vis, *region, icons);
    scp.init(0, 1, "SCP", 0, true);
    mcp.init(0, 1, "MCP", 0, true);
  }
  void TearDown() override {
    for (auto& icon : icons) icon.reset();
  }
  std::unique_ptr<SDLVisualisation> vis;
  std::unique_ptr<VisRenderRegion> region;
  StateIconTable icons;
  ClusterState scp, mcp;
};

TEST_F(PanelWindow, PowerOnResetButtonMovesTheRowsBelowIt) {
  struct Case {
    bool poreset;
    int mouseY, scpNameY;
  } const cases[] = {{false, 18, 97}, {true, 33, 113}};
  for (const Case& c : cases) {
    GeneralPanel::Settings settings;
    settings.displayPoresetButton = c.poreset;
    GeneralPanel panel(region.get(), settings, scp, mcp, &icons);
    panel.build(PanelState{});
    EXPECT_EQ(panel.mouseLabel->y, c.mouseY);
    EXPECT_EQ(scp.nameLabel->y, c.scpNameY);
    EXPECT_EQ(panel.poresetButton != nullptr, c.poreset);
  }
}

TEST_F(PanelWindow, LabelsFollowTheToggles) {
  GeneralPanel::Settings settings;
  settings.displayPoresetButton = true;
  settings.numCps = 2;
  GeneralPanel panel(region.get(), settings, scp, mcp, &icons);
  PanelState state;
  state.runSeconds = 3661;
  state.temperatures[0] = 40;
  state.temperatures[1] = 50;
  state.numClusters = 2;
  scp.total = 1234;
  panel.build(state);
  EXPECT_STREQ(panel.rateLimitLabel->text, "Rate Limit OFF");
  EXPECT_STREQ(panel.mouseLabel->text, "Grab mouse:");
  EXPECT_STREQ(panel.timeLabel->text, "Total Time: ");
  EXPECT_STREQ(panel.timeValue->text, " 1:01:01");
  EXPECT_STREQ(panel.temperatureValue->text, "45");
  EXPECT_TRUE(mcp.initialised);
  EXPECT_TRUE(matchesGolden(vis->surface(), "general_panel"));

  state.rateLimit = true;
  state.mouseGrabbed = true;
  state.showTotalTime = false;
  state.perfIndex = 0.5f;
  state.numClusters = 0;
  panel.rateLimitButton->setState(true);
  panel.refreshLabels(state);
  panel.showTimeAndTemperature(state);
  EXPECT_STREQ(panel.rateLimitLabel->text, "Rate Limit  ON");
  EXPECT_STREQ(panel.mouseLabel->text, "Release mouse:");
  EXPECT_STREQ(panel.timeLabel->text, "Perf Index:");
  EXPECT_STREQ(panel.timeValue->text, "0.50");
  EXPECT_STREQ(panel.temperatureValue->text, "0");
}

}  // namespace
}  // namespace visualisation
