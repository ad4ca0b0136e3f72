// The dashboard window: the tree of clusters and cores, the general panel and the cluster status
// beside the LCD, laid out per display mode, and what input over each region does. The component
// supplies the platform side through DashboardPorts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "components/visualisation/CTreeView.h"
#include "components/visualisation/ClusterState.h"
#include "components/visualisation/DashboardLayout.h"
#include "components/visualisation/GeneralPanel.h"
#include "components/visualisation/Visualisation.h"

namespace visualisation {

// The platform ports the dashboard drives and reads.
class DashboardPorts {
 public:
  virtual ~DashboardPorts() = default;
  virtual void keyDown(uint32_t) {}
  virtual void keyUp(uint32_t) {}
  virtual bool mouseConnected() { return false; }
  virtual void mouseMove(int, int) {}
  virtual void mouseButton(uint8_t, bool) {}
  virtual bool touchScreenConnected() { return false; }
  virtual void touchMove(int, int) {}
  virtual void touchButton(uint8_t, bool) {}
  virtual bool poresetConnected() { return false; }
  virtual void poreset(uint32_t) {}
  virtual void quit() {}
  // Instruction count and run state of core `core` of application cluster `cluster`.
  virtual bool coreConnected(unsigned, unsigned) { return false; }
  virtual uint64_t coreTicks(unsigned, unsigned) { return 0; }
  virtual uint32_t coreRunState(unsigned, unsigned) { return 0; }
  // The control processors: 0 the system control processor, 1 the management control processor.
  virtual bool controlProcessorConnected(unsigned) { return false; }
  virtual uint64_t controlProcessorTicks(unsigned) { return 0; }
  virtual uint32_t controlProcessorRunState(unsigned) { return 0; }
  virtual uint32_t hostMilliseconds() = 0;
};

struct DashboardSettings {
  int displayObject = kDisplayBoth;
  bool displayPoresetButton = false;
  unsigned numCps = 1;
  std::string platformName = "Platform";
  std::string scpName = "SCP";
  std::string mcpName = "MCP";
  std::string clusterNames[16];
  int coreCounts[16] = {};
  bool heterogeneous = false;
  bool perCoreClock = false;
  uint32_t trapKey = 74;
  bool rateLimit = false;
  int diagnostics = 0;
};

class Dashboard {
 public:
  static constexpr uint32_t kLeftCtrl = 48;

  Dashboard(Visualisation& window, DashboardPorts& ports, const DashboardSettings& settings);
  ~Dashboard();

  // Opens the window, creates the regions and builds every panel.
  void build();
  void reconfigureWindow();
  void handleEvent(const VisEvent& event);
  // Refreshes the figures on every 4th call, at most once per 500 ms, unless forced.
  void updateFigures(bool force);

  DashboardLayout layout;
  DashboardSettings settings;
  PanelState panel;
  ClusterState scpState, mcpState;
  ClusterState clusters[16];
  unsigned numClusters = 0;
  int selectedCluster = 0;
  bool showTotals[16] = {};
  bool ctrlAltHeld = false;
  // Kept by the component's timer: simulated and real milliseconds since the previous refresh.
  uint32_t simulatedMs = 0;
  uint32_t realMs = 0;
  std::unique_ptr<CTreeView> treeView;
  Clabel* clusterTreeLabels[16] = {};
  Clabel* coreTreeLabels[16][16] = {};
  std::unique_ptr<GeneralPanel> generalPanel;
  VisRenderRegion* treeRegion = nullptr;
  VisRenderRegion* panelRegion = nullptr;
  VisRenderRegion* statusRegion = nullptr;
  VisRenderRegion* lcdRegion = nullptr;

 private:
  void buildTreeView();
  void buildClusterStatus();
  void forwardMousePosition(const VisEvent& event);
  void clearClusterStatus();
  void clearTreeView();
  void redrawTree();
  bool onWidget(const Cui* widget, int x, int y) const;

  Visualisation& window_;
  DashboardPorts& ports_;
  StateIconTable icons_;
  std::unique_ptr<Cseparateline> treeSeparator_, statusTopLine_, statusRightLine_;
  int lastTreeY_ = 0;
  int lastStatusY_ = 0;
  int lastMouseX_ = 0, lastMouseY_ = 0;
  uint32_t timeBase_ = 0, lastUpdateTick_ = 0;
  unsigned updateCallCount_ = 0;
};

}  // namespace visualisation
