#include "components/visualisation/ClusterState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "components/visualisation/SDLVisualisation.h"
#include "components/visualisation/tests/GoldenImage.h"

namespace visualisation {
namespace {

using testing::matchesGolden;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

class Panel : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    vis = std::make_unique<SDLVisualisation>("dashboard");
    ASSERT_TRUE(vis->isAvailable());
    vis->createWindow(160, 400, 32);
    region.reset(vis->createRenderRegion());
    region->setLocation(0, 0, 160, 400);
    createStateIcons(*vis, *region, icons);
  }
  void TearDown() override {
    for (auto& icon : icons) icon.reset();
  }
  std::unique_ptr<SDLVisualisation> vis;
  std::unique_ptr<VisRenderRegion> region;
  StateIconTable icons;
};

TEST(ClusterStateNames, ApplicationClustersArePrefixedUnlessPlain) {
  ClusterState cluster;
  cluster.init(1, 4, "big", 0, false);
  EXPECT_EQ(cluster.name, "Cluster1: big");
  cluster.init(1, 4, "big", 0, true);
  EXPECT_EQ(cluster.name, "big");
  cluster.init(3, 0, "absent", 0, false);
  EXPECT_EQ(cluster.name, "absent");
  EXPECT_EQ(cluster.createWidgets(nullptr, 2, nullptr), 0);  // no cores: nothing built
  EXPECT_FALSE(cluster.initialised);
  EXPECT_EQ(megahertzText(1999999), "1MHz");
  EXPECT_EQ(megahertzText(2600000000u), "2600MHz");
  EXPECT_EQ(megahertzText(UINT64_MAX), "1844674407");  // cut at 10 characters
}

TEST_F(Panel, FourCoresAtRowTwoTakeTheirPlacesAndShowEveryIcon) {
  ClusterState cluster;
  cluster.init(0, 4, "little", 0, false);
  cluster.frequency = 1800000000;
  EXPECT_EQ(cluster.createWidgets(region.get(), 2, &icons), 14);
  EXPECT_EQ(cluster.nameLabel->y, 17);
  EXPECT_EQ(cluster.rateLabel->y, 33);
  EXPECT_EQ(cluster.totalCounter->y, 49);
  EXPECT_EQ(cluster.freqLabel->y, 65);
  EXPECT_STREQ(cluster.mhzLabel->text, "1800MHz");
  EXPECT_EQ(cluster.coreLabels[0]->y, 81);
  EXPECT_EQ(cluster.coreDisplays[0]->x, 78);
  EXPECT_EQ(cluster.coreDisplays[0]->y, 76);
  EXPECT_EQ(cluster.coreCounters[0]->y, 97);
  EXPECT_EQ(cluster.coreLabels[3]->y, 177);

  cluster.total = 123456789;
  for (unsigned k = 0; k < 4; ++k) cluster.coreStates[k] = k + 1;
  cluster.redraw_labels(true);
  cluster.redraw_values(true);
  EXPECT_STREQ(cluster.rateLabel->text, "Total Instr:");
  EXPECT_STREQ(cluster.totalCounter->text, "123,456,789");

  // Every icon, and a state no icon shows, in a row below the cluster.
  std::vector<std::unique_ptr<CoreStateDisplay>> row;
  for (int state = 0; state <= kStateIconCount; ++state) {
    row.push_back(std::make_unique<CoreStateDisplay>(region.get(), 4 + state * 14, 250, &icons, false, 0));
    row.back()->setCoreState(state);
    row.back()->redraw();
  }
  EXPECT_TRUE(matchesGolden(vis->surface(), "cluster_icons", 0, 0, 160, 270));
}

TEST_F(Panel, ScrolledCoreListShowsSevenCoresFromTheFirstVisible) {
  ClusterState cluster;
  cluster.init(2, 16, "wide", 0, false);
  cluster.perCoreClock = true;
  cluster.createWidgets(region.get(), 2, &icons);
  cluster.firstVisibleCore = 3;
  cluster.scrollCores();
  for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(cluster.coreCounters[i]->y, 2000);
  for (unsigned i = 3; i < 10; ++i) {
    int k = static_cast<int>(i) - 3;
    EXPECT_EQ(cluster.coreLabels[i]->y, 81 + 32 * k);
    EXPECT_EQ(cluster.coreDisplays[i]->y, 76 + 32 * k);
    EXPECT_EQ(cluster.coreDisplays[i]->frequencyLabel->y, 80 + 32 * k);
    EXPECT_EQ(cluster.coreCounters[i]->y, 97 + 32 * k);
  }
  cluster.coreFrequencies[3] = 2000000000;
  cluster.coreFrequencies[10] = 3000000000u;
  cluster.coreStates[3] = 2;
  cluster.coreStates[10] = 2;
  cluster.redraw_values(false);
  EXPECT_STREQ(cluster.coreDisplays[3]->frequencyLabel->text, "2000MHz");
  EXPECT_EQ(cluster.coreDisplays[3]->state, 2);
  EXPECT_STREQ(cluster.coreDisplays[10]->frequencyLabel->text, "0MHz");  // not visible: untouched
  EXPECT_EQ(cluster.coreDisplays[10]->state, 0);
}

TEST_F(Panel, DiagnosticsFourTracesInitValuesAndIcons) {
  ClusterState cluster;
  CaptureStdout();
  cluster.init(0, 1, "SCP", 4, true);
  std::string initText = GetCapturedStdout();
  EXPECT_EQ(initText, "ClusterState::init(index=0, name=SCP, num_cores=1)\n");
  cluster.createWidgets(region.get(), 2, &icons);
  CaptureStdout();
  cluster.redraw_values(true);
  cluster.coreDisplays[0]->setCoreState(0);  // unchanged: traced, not redrawn
  std::string text = GetCapturedStdout();
  EXPECT_EQ(text,
            "ClusterState::redraw_values(disp_totals=1)  Cluster: SCP\n"
            "==Method entry== CoreStateDisplay::setCoreState()\n"
            "    params(state_=0)\n"
            "==Method exit==  CoreStateDisplay::setCoreState()\n"
            "==Method entry== CoreStateDisplay::renderCore()\n"
            "    params(x=78, y=80, state=0)\n"
            "==Method exit==  CoreStateDisplay::renderCore()\n"
            "==Method entry== CoreStateDisplay::setCoreState()\n"
            "    params(state_=0)\n"
            "==Method exit==  CoreStateDisplay::setCoreState()\n");
}

}  // namespace
}  // namespace visualisation
