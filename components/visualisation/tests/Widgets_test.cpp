#include "components/visualisation/Widgets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "components/visualisation/CTreeView.h"
#include "components/visualisation/SDLVisualisation.h"
#include "components/visualisation/tests/GoldenImage.h"

namespace visualisation {
namespace {

using testing::matchesGolden;

class WidgetWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    vis = std::make_unique<SDLVisualisation>("widgets");
    ASSERT_TRUE(vis->isAvailable());
    vis->createWindow(240, 160, 32);
    region.reset(vis->createRenderRegion());
    region->setLocation(0, 0, 240, 160);
    region->setVisible(true);
  }
  uint32_t pixel(int x, int y) {
    SDL_Surface* s = vis->surface();
    return static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x];
  }
  uint32_t rgb(uint8_t r, uint8_t g, uint8_t b) { return region->mapRGB(r, g, b); }
  std::unique_ptr<SDLVisualisation> vis;
  std::unique_ptr<VisRenderRegion> region;
};

TEST_F(WidgetWindow, EveryWidgetStateMatchesTheGoldenImage) {
  for (unsigned scheme = 0; scheme < 6; ++scheme) {
    Cbutton lit(region.get(), 4 + static_cast<int>(scheme) * 14, 4, 10, 10, true, scheme);
    Cbutton unlit(region.get(), 4 + static_cast<int>(scheme) * 14, 18, 10, 10, false, scheme);
    EXPECT_FALSE(lit.drawn);
    lit.redraw();
    unlit.redraw();
    EXPECT_FALSE(unlit.setState(false));
  }
  EXPECT_EQ(pixel(4 + 2 * 14, 4), rgb(255, 128, 64));
  EXPECT_EQ(pixel(4 + 5 * 14, 18), rgb(63, 63, 63));

  Cdipswitch dip(region.get(), 100, 4, 4, 0b0101, 8);
  EXPECT_EQ(dip.width, 37);
  EXPECT_EQ(dip.height, 16);
  EXPECT_TRUE(dip.isHit(100 + 9, 4 + 2));  // switch 1 up
  EXPECT_EQ(dip.getState(), 0b0111u);
  EXPECT_TRUE(dip.isHit(100 + 9, 4 + 12));  // and down again
  EXPECT_EQ(dip.getState(), 0b0101u);
  EXPECT_TRUE(dip.isHit(100 + 37, 4 + 16));  // the far edge counts, and clears bit 4
  EXPECT_FALSE(dip.isHit(100 + 38, 4));
  EXPECT_FALSE(dip.setState(0b0101));

  Cled leds(region.get(), 150, 4, 8, 0b10100011, 6);
  EXPECT_FALSE(leds.drawn);
  EXPECT_TRUE(leds.setState(0b10100011));
  EXPECT_EQ(pixel(150 + 2 * 7, 4), rgb(255 >> 2, 128 >> 2, 64 >> 2));  // LED 2 off: a quarter
  EXPECT_EQ(pixel(150 + 7 * 7, 4), rgb(0, 255, 0));

  Clabel left(region.get(), "Halvard", 4, 40);
  Clabel right(region.get(), 12, 4, 56);
  right.setRightJustify();
  right.setLabel("abc");
  // The text starts at x + 72 - 18.
  auto inkIn = [&](int from, int to) {
    for (int px = from; px < to; ++px) {
      for (int py = 56; py < 70; ++py) {
        if (pixel(px, py) == rgb(192, 192, 192)) return true;
      }
    }
    return false;
  };
  EXPECT_FALSE(inkIn(4, 4 + 54));
  EXPECT_TRUE(inkIn(4 + 54, 4 + 72));
  Clabel cut(region.get(), 4, 100, 40);
  cut.setLabel("truncated");
  EXPECT_STREQ(cut.text, "trun");
  cut.setLabelChar(3, 'N');
  cut.setLabelChar(4, 'X');  // beyond the label: ignored
  cut.redraw();
  EXPECT_STREQ(cut.text, "truN");

  Cicount count(region.get(), 4, 72, 15);
  EXPECT_TRUE(count.setCount(1234567));
  Cseparateline line(region.get(), 0, 90, 240, 2);
  line.redraw();
  EXPECT_EQ(pixel(239, 91), rgb(255, 255, 255));
  EXPECT_TRUE(matchesGolden(vis->surface(), "widgets"));
}

TEST_F(WidgetWindow, CounterGroupsDigitsAndNeverWritesPastItsLabel) {
  struct Case {
    int digits;
    uint64_t value;
    const char* shown;
  } const cases[] = {
      {15, 0, "0"},
      {15, 999, "999"},
      {15, 1000, "1,000"},
      {15, 1234567, "1,234,567"},
      {15, 1234567890123456ull, "234,567,890,123,456"},
      {20, UINT64_MAX, "18,446,744,073,709,551,615"},
      {4, 123456, "3,456"},
      {3, 123456, "456"},
      {1, 42, "2"},
      {0, 42, ""},
      {-3, 123456789, ""},
  };
  for (const Case& c : cases) {
    Cicount count(region.get(), 0, 0, c.digits);
    EXPECT_TRUE(count.setCount(c.value)) << c.digits;  // the first call draws even for 0
    EXPECT_STREQ(count.text, c.shown) << c.digits << " " << c.value;
    EXPECT_LE(std::strlen(count.text), count.getLength());
    EXPECT_FALSE(count.setCount(c.value));
  }
}

TEST_F(WidgetWindow, TreeExpandsCollapsesSelectsAndScrolls) {
  // Room for five rows: the tree needs scrolling once the first cluster opens.
  CTreeView tree(region.get(), "Halvard", 0, 0, 120, 70);
  Clabel* root = tree.getRootLabel();
  ::testing::internal::CaptureStderr();
  Clabel stranger(region.get(), "x", 0, 0);
  EXPECT_EQ(tree.createChildLabel(&stranger, "lost"), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Error: In CTreeView::createChildLabel(). Parent label not found. Could not create child label 'lost' in "
            "the treeView!\n");

  Clabel* cluster0 = tree.createChildLabel(root, "cluster0");
  Clabel* cluster1 = tree.createChildLabel(root, "cluster1");
  EXPECT_EQ(root->text[0], '+');
  EXPECT_EQ(cluster0->y, 14);
  EXPECT_EQ(cluster0->x, 18);
  Clabel* cores[4];
  for (int i = 0; i < 4; ++i) cores[i] = tree.createChildLabel(cluster0, ("cpu" + std::to_string(i)).c_str());
  Clabel* c1core = tree.createChildLabel(cluster1, "cpu0");
  EXPECT_EQ(tree.nodeCount, 8);

  bool isSelection = true;
  EXPECT_EQ(tree.selectAt(3, 3, &isSelection), root);  // the marker cell opens the root
  EXPECT_FALSE(isSelection);
  EXPECT_EQ(root->text[0], '-');
  EXPECT_EQ(tree.selectAt(18 + 3, 14 + 3, &isSelection), cluster0);  // open cluster0: cluster1 moves 4 down
  EXPECT_EQ(cluster1->y, 14 * 6);
  EXPECT_EQ(cores[3]->y, 14 * 5);
  EXPECT_EQ(tree.getVisibleRowCount(), 7);
  EXPECT_EQ(tree.selectAt(40, 14 * 3 + 2, &isSelection), cores[1]);
  EXPECT_TRUE(isSelection);
  EXPECT_EQ(cores[1]->background, rgb(0, 10, 250));
  EXPECT_EQ(tree.selectAt(36 + 3, 14 * 2 + 3, &isSelection), cores[0]);  // a leaf's marker selects
  EXPECT_TRUE(isSelection);
  EXPECT_EQ(cores[1]->background, rgb(0, 0, 0));

  region->fillRect(0, 0, 0, 120, 70);
  tree.redraw();  // does not fit: buttons and the hint
  ASSERT_NE(tree.upButton, nullptr);
  ASSERT_NE(tree.scrollHint, nullptr);
  EXPECT_TRUE(matchesGolden(vis->surface(), "tree_hint", 0, 0, 120, 70));
  region->fillRect(0, 0, 0, 120, 70);
  tree.redraw();  // the hint goes, the buttons stay
  EXPECT_EQ(tree.scrollHint, nullptr);
  EXPECT_TRUE(tree.pressScrollButton(tree.width - 30 + 5, tree.height - 16 + 5));  // rows up
  EXPECT_EQ(root->y, -14);
  EXPECT_TRUE(tree.downButton->state);
  EXPECT_FALSE(tree.pressScrollButton(0, 40));
  tree.releaseScrollButtons();
  EXPECT_FALSE(tree.downButton->state);
  region->fillRect(0, 0, 0, 120, 70);
  tree.redraw();
  EXPECT_TRUE(matchesGolden(vis->surface(), "tree_scrolled", 0, 0, 120, 70));
  tree.scroll(true);
  tree.scroll(true);  // not above the top
  EXPECT_EQ(root->y, 0);

  EXPECT_EQ(tree.selectAt(18 + 3, 14 + 3, &isSelection), cluster0);  // close cluster0 again
  EXPECT_EQ(cluster1->y, 14 * 2);
  EXPECT_EQ(c1core->y, 14 * 3);
  region->fillRect(0, 0, 0, 120, 70);
  tree.redraw();  // fits again: no buttons
  EXPECT_EQ(tree.upButton, nullptr);
  EXPECT_TRUE(matchesGolden(vis->surface(), "tree_collapsed", 0, 0, 120, 70));
}

}  // namespace
}  // namespace visualisation
