#include "components/visualisation/DashboardLayout.h"

#include <gtest/gtest.h>

namespace visualisation {
namespace {

TEST(DashboardLayout, WindowAndRegionsPerDisplayMode) {
  struct Case {
    int mode;
    int windowWidth, windowHeight;
    Area tree, panel, status, lcd;
  } const cases[] = {
      {kDisplayBoth, 1256, 603, {6, 3, 250, 600}, {256, 3, 200, 300}, {256, 303, 200, 400}, {456, 3, 800, 600}},
      {kDisplayLcdOnly, 800, 600, {}, {}, {}, {0, 3, 800, 600}},
      {kDisplayStatusOnly, 456, 603, {6, 3, 250, 600}, {256, 3, 200, 300}, {256, 303, 200, 400}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    DashboardLayout layout(c.mode);
    layout.initLayout();
    EXPECT_EQ(layout.windowWidth, c.windowWidth);
    EXPECT_EQ(layout.windowHeight, c.windowHeight);
    EXPECT_EQ(layout.treeArea, c.tree);
    EXPECT_EQ(layout.panelArea, c.panel);
    EXPECT_EQ(layout.statusArea, c.status);
    EXPECT_EQ(layout.lcdArea, c.lcd);
  }
}

TEST(DashboardLayout, PreferredLcdSizeTakesEffectAtReconfiguration) {
  DashboardLayout both(kDisplayBoth);
  both.initLayout();
  EXPECT_FALSE(both.reconfigure());
  both.setPreferredLayout(1024, 768);
  EXPECT_EQ(both.windowWidth, 1256);  // not before the window is rebuilt
  EXPECT_TRUE(both.reconfigure());
  EXPECT_EQ(both.windowWidth, 1480);
  EXPECT_EQ(both.windowHeight, 603);  // the tree column sets the height
  EXPECT_EQ(both.lcdArea, (Area{456, 3, 1024, 768}));

  DashboardLayout lcd(kDisplayLcdOnly);
  lcd.initLayout();
  lcd.setPreferredLayout(640, 480);
  lcd.reconfigure();
  EXPECT_EQ(lcd.windowWidth, 640);
  EXPECT_EQ(lcd.windowHeight, 480);
}

TEST(DashboardLayout, AverageTemperatureOverPresentClusters) {
  uint32_t temperatures[16] = {40, 50};
  EXPECT_EQ(averageTemperatureText(temperatures, 2), "45");
  EXPECT_EQ(averageTemperatureText(temperatures, 0), "0");  // no cluster: no division by zero
  uint32_t hot[16] = {4000000000u};
  EXPECT_EQ(averageTemperatureText(hot, 1), "400000");  // cut at 6 characters
}

TEST(DashboardLayout, TreeTextsOfClustersAndCores) {
  std::string names[16] = {"big", "", "little"};
  EXPECT_EQ(clusterName(names, 1), "big");
  EXPECT_EQ(clusterName(names, 2), "little");
  EXPECT_EQ(clusterTreeText(1, "big", false), "Cluster1: big");
  EXPECT_EQ(clusterTreeText(1, "big", true), "big");
  int counts[16] = {4, 4};
  EXPECT_EQ(coreTreeText(1, 2, counts, false), "Core2");
  EXPECT_EQ(coreTreeText(1, 2, counts, true), "Core6");
  EXPECT_EQ(coreTreeText(0, 3, counts, true), "Core3");
}

}  // namespace
}  // namespace visualisation
