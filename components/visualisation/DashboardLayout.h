// Where the dashboard's panels and the LCD go in the window for each display mode, and the small
// texts the panels derive from the platform's figures.
#pragma once

#include <cstdint>
#include <string>

namespace visualisation {

struct Area {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Area& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

enum DisplayObject : int { kDisplayBoth = 0, kDisplayLcdOnly = 1, kDisplayStatusOnly = 2 };

class DashboardLayout {
 public:
  explicit DashboardLayout(int displayObject = kDisplayBoth) : mode(displayObject) {}
  // Sets the areas of the mode (the dashboard areas stay zero in LCD-only mode) and the window size.
  void initLayout();
  void computeWindowSize();
  // The LCD asks for another size: kept until the window is reconfigured.
  void setPreferredLayout(int width, int height);
  // Applies a pending LCD size: the LCD area and the window size follow it.
  bool reconfigure();
  bool hasDashboard() const { return mode != kDisplayLcdOnly; }
  bool hasLcd() const { return mode != kDisplayStatusOnly; }

  int mode;
  Area treeArea, panelArea, statusArea, lcdArea;
  int lcdWidth = 800, lcdHeight = 600;
  int windowWidth = 0, windowHeight = 0;
  bool reconfigurePending = false;
};

inline constexpr const char* kTreeRegionName = "render_csstreeview";
inline constexpr const char* kPanelRegionName = "render_generalpanel";
inline constexpr const char* kStatusRegionName = "render_clusterstatus";
inline constexpr const char* kLcdRegionName = "render_lcd";

// The average over the present clusters, at most 6 characters; "0" without clusters.
std::string averageTemperatureText(const uint32_t (&temperatures)[16], unsigned numClusters);
// The name of cluster i: its own, or cluster 0's when its own is empty.
std::string clusterName(const std::string (&names)[16], unsigned i);
// The tree's texts of a cluster and of core j of cluster i.
std::string clusterTreeText(unsigned i, const std::string& name, bool heterogeneous);
std::string coreTreeText(unsigned i, unsigned j, const int (&coreCounts)[16], bool heterogeneous);

}  // namespace visualisation
