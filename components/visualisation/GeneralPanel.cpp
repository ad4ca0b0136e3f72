#include "components/visualisation/GeneralPanel.h"

#include "components/visualisation/DashboardFigures.h"

namespace visualisation {

GeneralPanel::GeneralPanel(VisRenderRegion* region, const Settings& settings, ClusterState& scp, ClusterState& mcp,
                           const StateIconTable* icons)
    : region_(region), settings_(settings), scp_(scp), mcp_(mcp), icons_(icons) {}

void GeneralPanel::build(const PanelState& state) {
  const Area& area = settings_.panelArea;
  region_->fillRect(region_->mapRGB(0, 0, 0), 0, 0, area.width, area.height);
  const int b = settings_.displayPoresetButton ? 2 : 1;
  rateLimitLabel = std::make_unique<Clabel>(region_, 14, 6, 3);
  rateLimitButton = std::make_unique<Cbutton>(region_, area.width - 30, 3, 11, 11, false, 0);
  poresetLabel.reset();
  poresetButton.reset();
  if (settings_.displayPoresetButton) {
    poresetLabel = std::make_unique<Clabel>(region_, "Power-On Reset", 6, 18);
    poresetButton = std::make_unique<Cbutton>(region_, area.width - 30, 18, 11, 11, false, 0);
  }
  mouseLabel = std::make_unique<Clabel>(region_, 14, 6, 15 * b + 3);
  mouseLabel->width = (static_cast<int>(mouseLabel->length) + 1) * 6;
  keyLabel = std::make_unique<Clabel>(region_, "  LeftCtrl+LeftAlt", 6, 15 * b + 18);
  keyLabel->width = (static_cast<int>(keyLabel->length) + 1) * 6;
  timeLabel = std::make_unique<Clabel>(region_, 12, 6, 15 * b + 33);
  timeValue = std::make_unique<Clabel>(region_, 10, (12 + 2) * 6, 15 * b + 33);
  temperatureLabel = std::make_unique<Clabel>(region_, "System temperature:", 6, 15 * b + 48);
  temperatureValue = std::make_unique<Clabel>(region_, 6, (19 + 2) * 6, 15 * b + 48);
  int next = scp_.createWidgets(region_, b + 6, icons_);
  if (settings_.numCps > 1) mcp_.createWidgets(region_, next + 1, icons_);
  panelSeparator = std::make_unique<Cseparateline>(region_, area.width - 3, 0, 2, area.height);
  panelSeparator->redraw();
  refreshLabels(state);
  rateLimitButton->setState(state.rateLimit);
  if (poresetButton) poresetButton->setState(state.poresetPressed);
  showTimeAndTemperature(state);
}

void GeneralPanel::refreshLabels(const PanelState& state) {
  scp_.redraw_labels(state.showScpTotals);
  if (settings_.numCps > 1) mcp_.redraw_labels(state.showMcpTotals);
  if (!timeLabel) return;
  timeLabel->setLabel(state.showTotalTime ? "Total Time: " : "Perf Index:");
  rateLimitLabel->setLabel(state.rateLimit ? "Rate Limit  ON" : "Rate Limit OFF");
  mouseLabel->setLabel(state.mouseGrabbed ? "Release mouse:" : "Grab mouse:");
  mouseLabel->width = (static_cast<int>(mouseLabel->length) + 1) * 6;
  keyLabel->width = (static_cast<int>(keyLabel->length) + 1) * 6;
}

void GeneralPanel::showTimeAndTemperature(const PanelState& state) {
  scp_.redraw_values(state.showScpTotals);
  if (settings_.numCps > 1) mcp_.redraw_values(state.showMcpTotals);
  if (!timeValue) return;
  timeValue->setLabel(state.showTotalTime ? runTimeText(state.runSeconds).c_str()
                                          : perfIndexText(state.perfIndex).c_str());
  temperatureValue->setLabel(averageTemperatureText(state.temperatures, state.numClusters).c_str());
}

}  // namespace visualisation
