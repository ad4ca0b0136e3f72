#include "components/visualisation/DashboardFigures.h"

#include <algorithm>
#include <cstdio>

namespace visualisation {

namespace {
constexpr size_t kTimeValueLength = 10;
constexpr int kMaxMouseStep = 100;
}  // namespace

std::string runTimeText(uint32_t s) {
  int days = static_cast<int>(s / 86400), hours = static_cast<int>((s % 86400) / 3600);
  int minutes = static_cast<int>((s % 3600) / 60), seconds = static_cast<int>(s % 60);
  char text[29];
  if (days != 0) {
    std::snprintf(text, sizeof text, "%dd, %d:%d:%d", days, hours, minutes, seconds);
  } else if (hours != 0) {
    std::snprintf(text, sizeof text, "%2d:%02d:%02d", hours, minutes, seconds);
  } else if (minutes != 0) {
    std::snprintf(text, sizeof text, "%dm %02ds", minutes, seconds);
  } else {
    std::snprintf(text, sizeof text, "%ds", seconds);
  }
  return std::string(text).substr(0, kTimeValueLength);
}

std::string perfIndexText(float perfIndex) {
  char text[64];
  std::snprintf(text, sizeof text, "%01.2f", static_cast<double>(perfIndex));
  return std::string(text).substr(0, kTimeValueLength);
}

std::vector<std::pair<int, int>> mouseSteps(int dx, int dy) {
  std::vector<std::pair<int, int>> steps;
  while (dx != 0 || dy != 0) {
    int sx = std::clamp(dx, -kMaxMouseStep, kMaxMouseStep), sy = std::clamp(dy, -kMaxMouseStep, kMaxMouseStep);
    steps.emplace_back(sx, sy);
    dx -= sx;
    dy -= sy;
  }
  return steps;
}

}  // namespace visualisation
