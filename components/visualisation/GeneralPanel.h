// The dashboard's general panel: rate limit, power-on reset, mouse grab hint, run time or
// performance index, system temperature and the control processors' records.
#pragma once

#include <cstdint>
#include <memory>

#include "components/visualisation/ClusterState.h"
#include "components/visualisation/DashboardLayout.h"
#include "components/visualisation/Widgets.h"

namespace visualisation {

// The toggles and figures the panel shows; the component keeps them across rebuilds.
struct PanelState {
  bool rateLimit = false;
  bool poresetPressed = false;
  bool mouseGrabbed = false;
  bool showTotalTime = true;
  bool showScpTotals = true;
  bool showMcpTotals = true;
  uint32_t runSeconds = 0;
  float perfIndex = 0;
  uint32_t temperatures[16] = {};
  unsigned numClusters = 0;
};

class GeneralPanel {
 public:
  struct Settings {
    bool displayPoresetButton = false;
    unsigned numCps = 1;
    Area panelArea{256, 3, 200, 300};
  };

  GeneralPanel(VisRenderRegion* region, const Settings& settings, ClusterState& scp, ClusterState& mcp,
               const StateIconTable* icons);

  // Clears the panel and builds every widget anew, then shows the state.
  void build(const PanelState& state);
  void refreshLabels(const PanelState& state);
  void showTimeAndTemperature(const PanelState& state);

  std::unique_ptr<Clabel> rateLimitLabel;
  std::unique_ptr<Cbutton> rateLimitButton;
  std::unique_ptr<Clabel> poresetLabel;
  std::unique_ptr<Cbutton> poresetButton;
  std::unique_ptr<Clabel> mouseLabel;
  std::unique_ptr<Clabel> keyLabel;
  std::unique_ptr<Clabel> timeLabel;
  std::unique_ptr<Clabel> timeValue;
  std::unique_ptr<Clabel> temperatureLabel;
  std::unique_ptr<Clabel> temperatureValue;
  std::unique_ptr<Cseparateline> panelSeparator;

 private:
  VisRenderRegion* region_;
  Settings settings_;
  ClusterState& scp_;
  ClusterState& mcp_;
  const StateIconTable* icons_;
};

}  // namespace visualisation
