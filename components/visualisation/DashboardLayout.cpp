#include "components/visualisation/DashboardLayout.h"

namespace visualisation {

void DashboardLayout::initLayout() {
  if (hasDashboard()) {
    treeArea = {6, 3, 250, 600};
    panelArea = {treeArea.x + treeArea.width, 3, 200, 300};
    statusArea = {panelArea.x, 303, 200, 400};
  }
  if (hasLcd()) lcdArea = {panelArea.width + treeArea.width + treeArea.x, 3, lcdWidth, lcdHeight};
  computeWindowSize();
}

void DashboardLayout::computeWindowSize() {
  if (mode == kDisplayLcdOnly) {
    windowWidth = lcdWidth;
    windowHeight = lcdHeight;
    return;
  }
  windowWidth = panelArea.width + treeArea.width + treeArea.x + (mode == kDisplayBoth ? lcdWidth : 0);
  windowHeight = treeArea.height + treeArea.y;
}

void DashboardLayout::setPreferredLayout(int width, int height) {
  lcdWidth = width;
  lcdHeight = height;
  reconfigurePending = true;
}

bool DashboardLayout::reconfigure() {
  if (!reconfigurePending) return false;
  reconfigurePending = false;
  lcdArea.width = lcdWidth;
  lcdArea.height = lcdHeight;
  computeWindowSize();
  return true;
}

std::string averageTemperatureText(const uint32_t (&temperatures)[16], unsigned numClusters) {
  // Without application clusters there is nothing to average.
  if (numClusters == 0) return "0";
  uint32_t sum = 0;
  for (uint32_t t : temperatures) sum += t;
  return std::to_string(static_cast<unsigned long>(sum / numClusters)).substr(0, 6);
}

std::string clusterName(const std::string (&names)[16], unsigned i) {
  return i > 0 && i < 16 && names[i].empty() ? names[0] : names[i % 16];
}

std::string clusterTreeText(unsigned i, const std::string& name, bool heterogeneous) {
  return heterogeneous ? name : "Cluster" + std::to_string(i) + ": " + name;
}

std::string coreTreeText(unsigned i, unsigned j, const int (&coreCounts)[16], bool heterogeneous) {
  unsigned n = j;
  if (heterogeneous && i > 0 && i < 16) n = j + i * static_cast<unsigned>(coreCounts[i - 1]);
  return "Core" + std::to_string(n);
}

}  // namespace visualisation
