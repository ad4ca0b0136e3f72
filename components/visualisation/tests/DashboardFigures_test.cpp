#include "components/visualisation/DashboardFigures.h"

#include <gtest/gtest.h>

namespace visualisation {
namespace {

TEST(DashboardFigures, RunTimeAndPerfIndexTexts) {
  struct Case {
    uint32_t seconds;
    const char* shown;
  } const cases[] = {{0, "0s"}, {59, "59s"}, {61, "1m 01s"}, {3661, " 1:01:01"}, {90061, "1d, 1:1:1"},
                     {4294967295u, "49710d, 6:"}};
  for (const Case& c : cases) EXPECT_EQ(runTimeText(c.seconds), c.shown) << c.seconds;
  EXPECT_EQ(perfIndexText(0.5f), "0.50");
  EXPECT_EQ(perfIndexText(0.0f), "0.00");
  EXPECT_EQ(perfIndexText(1e30f), "1000000015");  // cut at 10 characters
}

TEST(DashboardFigures, MouseMotionIsSentInStepsOfAtMostOneHundred) {
  using Steps = std::vector<std::pair<int, int>>;
  EXPECT_EQ(mouseSteps(250, -30), (Steps{{100, -30}, {100, 0}, {50, 0}}));
  EXPECT_EQ(mouseSteps(0, 0), Steps{});
  EXPECT_EQ(mouseSteps(-100, 100), (Steps{{-100, 100}}));
  EXPECT_EQ(mouseSteps(-201, 5), (Steps{{-100, 5}, {-100, 0}, {-1, 0}}));
}

}  // namespace
}  // namespace visualisation
