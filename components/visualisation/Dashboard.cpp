#include "components/visualisation/Dashboard.h"

#include "components/visualisation/DashboardFigures.h"

namespace visualisation {

Dashboard::Dashboard(Visualisation& window, DashboardPorts& ports, const DashboardSettings& s)
    : layout(s.displayObject), settings(s), window_(window), ports_(ports) {
  for (unsigned i = 0; i < 16; ++i) {
    settings.clusterNames[i] = clusterName(s.clusterNames, i);
    if (settings.coreCounts[i] <= 0) continue;
    clusters[i].init(i, static_cast<unsigned>(settings.coreCounts[i]), settings.clusterNames[i], settings.diagnostics,
                     settings.heterogeneous);
    clusters[i].perCoreClock = settings.perCoreClock;
    showTotals[i] = true;
    ++numClusters;
  }
  scpState.init(0, 1, settings.scpName, settings.diagnostics, true);
  if (settings.numCps > 1) mcpState.init(0, 1, settings.mcpName, settings.diagnostics, true);
  panel.rateLimit = settings.rateLimit;
  panel.numClusters = numClusters;
  timeBase_ = lastUpdateTick_ = ports_.hostMilliseconds();
}

Dashboard::~Dashboard() {
  generalPanel.reset();
  treeView.reset();
  treeSeparator_.reset();
  statusTopLine_.reset();
  statusRightLine_.reset();
  for (auto& cluster : clusters) cluster.init(0, 0, "", 0, true);
  scpState.init(0, 0, "", 0, true);
  mcpState.init(0, 0, "", 0, true);
  delete treeRegion;
  delete panelRegion;
  delete statusRegion;
  delete lcdRegion;
  for (auto& icon : icons_) icon.reset();
}

void Dashboard::build() {
  layout.initLayout();
  window_.createWindow(layout.windowWidth, layout.windowHeight, 24);
  auto create = [&](const Area& area) {
    VisRenderRegion* region = window_.createRenderRegion();
    region->setVisible(true);
    region->setLocation(area.x, area.y, area.width, area.height);
    return region;
  };
  if (layout.hasDashboard()) {
    treeRegion = create(layout.treeArea);
    panelRegion = create(layout.panelArea);
    statusRegion = create(layout.statusArea);
  }
  if (layout.hasLcd()) lcdRegion = create(layout.lcdArea);
  reconfigureWindow();
}

void Dashboard::reconfigureWindow() {
  layout.reconfigure();
  layout.computeWindowSize();
  window_.createWindow(layout.windowWidth, layout.windowHeight, 24);
  auto place = [](VisRenderRegion* region, const Area& area) {
    if (region) region->setLocation(area.x, area.y, area.width, area.height);
  };
  place(treeRegion, layout.treeArea);
  place(panelRegion, layout.panelArea);
  place(statusRegion, layout.statusArea);
  place(lcdRegion, layout.lcdArea);
  if (layout.hasDashboard()) {
    buildTreeView();
    GeneralPanel::Settings panelSettings{settings.displayPoresetButton, settings.numCps, layout.panelArea};
    generalPanel = std::make_unique<GeneralPanel>(panelRegion, panelSettings, scpState, mcpState, &icons_);
    generalPanel->build(panel);
    buildClusterStatus();
  }
  if (lcdRegion) Clabel blank(lcdRegion, " ", 6, 15);
}

void Dashboard::buildTreeView() {
  const Area& a = layout.treeArea;
  treeView = std::make_unique<CTreeView>(treeRegion, settings.platformName.c_str(), a.x, a.y, a.width, a.height);
  for (unsigned i = 0; i < numClusters; ++i) {
    clusterTreeLabels[i] = treeView->createChildLabel(
        treeView->getRootLabel(), clusterTreeText(i, settings.clusterNames[i], settings.heterogeneous).c_str());
  }
  for (unsigned i = 0; i < numClusters; ++i) {
    for (int j = 0; j < settings.coreCounts[i] && j < 16; ++j) {
      coreTreeLabels[i][j] = treeView->createChildLabel(
          clusterTreeLabels[i],
          coreTreeText(i, static_cast<unsigned>(j), settings.coreCounts, settings.heterogeneous).c_str());
    }
  }
  treeRegion->fillRect(treeRegion->mapRGB(0, 0, 0), a.x, a.y, a.width, a.height);
  treeView->redraw();
  treeSeparator_ = std::make_unique<Cseparateline>(treeRegion, a.width - 2, 0, 2, a.height);
  treeSeparator_->redraw();
}

void Dashboard::buildClusterStatus() {
  if (!icons_[0]) createStateIcons(window_, *panelRegion, icons_);
  const Area& a = layout.statusArea;
  statusTopLine_ = std::make_unique<Cseparateline>(statusRegion, 0, 0, a.width - 5, 2);
  statusTopLine_->redraw();
  statusRightLine_ = std::make_unique<Cseparateline>(statusRegion, a.width - 3, 0, 2, a.height);
  statusRightLine_->redraw();
  for (unsigned i = 0; i < numClusters; ++i) {
    if (clusters[i].numCores > 0) clusters[i].createWidgets(statusRegion, 2, &icons_);
  }
  statusRegion->fillRect(statusRegion->mapRGB(0, 0, 0), 6, 6, a.width, a.height);
  statusRightLine_->redraw();
  statusTopLine_->redraw();
  statusRightLine_->redraw();
}

bool Dashboard::onWidget(const Cui* w, int x, int y) const {
  return w && x >= w->x && x <= w->x + w->width && y >= w->y && y <= w->y + w->height;
}

void Dashboard::clearClusterStatus() {
  const Area& a = layout.statusArea;
  statusRegion->fillRect(statusRegion->mapRGB(0, 0, 0), 6, 6, a.width, a.height);
  statusRightLine_->redraw();
}

void Dashboard::clearTreeView() {
  treeRegion->fillRect(treeRegion->mapRGB(0, 0, 0), treeView->x, treeView->y, treeView->width, treeView->height);
}

void Dashboard::redrawTree() {
  clearTreeView();
  treeView->redraw();
  treeSeparator_->redraw();
}

void Dashboard::forwardMousePosition(const VisEvent& event) {
  int dx = event.abs_x - lastMouseX_, dy = event.abs_y - lastMouseY_;
  lastMouseX_ = event.abs_x;
  lastMouseY_ = event.abs_y;
  if (ports_.mouseConnected()) {
    for (auto [sx, sy] : mouseSteps(dx, dy)) ports_.mouseMove(sx, sy);
  }
  if (ports_.touchScreenConnected()) ports_.touchMove(event.abs_x, event.abs_y);
}

void Dashboard::handleEvent(const VisEvent& event) {
  const int x = event.abs_x, y = event.abs_y;
  const bool dashboard = layout.hasDashboard() && event.region;
  const auto button = static_cast<uint8_t>(event.button);
  switch (event.eventType) {
    case VIS_EVENT_KEYDOWN:
      if (layout.mode == kDisplayStatusOnly) return;
      ports_.keyDown(event.keysym);
      if (event.keysym == kLeftCtrl) ctrlAltHeld = true;
      if (event.keysym == settings.trapKey && ctrlAltHeld) {
        panel.mouseGrabbed = !panel.mouseGrabbed;
        if (panel.mouseGrabbed) {
          window_.grabMouse(lcdRegion);
        } else {
          window_.releaseMouse();
        }
        if (layout.mode == kDisplayBoth) generalPanel->refreshLabels(panel);
      }
      return;
    case VIS_EVENT_KEYUP:
      if (layout.mode == kDisplayStatusOnly) return;
      ports_.keyUp(event.keysym);
      if (event.keysym == kLeftCtrl) ctrlAltHeld = false;
      return;
    case VIS_EVENT_MOUSEBUTTONDOWN:
      if (dashboard && event.region == panelRegion) {
        GeneralPanel& p = *generalPanel;
        if (onWidget(p.rateLimitButton.get(), x, y)) {
          panel.rateLimit = !panel.rateLimit;
          p.rateLimitButton->setState(panel.rateLimit);
          if (p.poresetButton) p.poresetButton->setState(panel.poresetPressed);
          p.refreshLabels(panel);
        } else if (p.poresetButton && onWidget(p.poresetButton.get(), x, y)) {
          panel.poresetPressed = true;
          p.rateLimitButton->setState(panel.rateLimit);
          p.poresetButton->setState(true);
        } else if (onWidget(p.timeLabel.get(), x, y) || onWidget(p.timeValue.get(), x, y)) {
          panel.showTotalTime = !panel.showTotalTime;
          p.refreshLabels(panel);
          updateFigures(true);
        } else {
          if (scpState.numCores && onWidget(scpState.rateLabel, x, y)) {
            panel.showScpTotals = !panel.showScpTotals;
            p.refreshLabels(panel);
            updateFigures(true);
          }
          if (mcpState.numCores && onWidget(mcpState.rateLabel, x, y)) {
            panel.showMcpTotals = !panel.showMcpTotals;
            p.refreshLabels(panel);
            updateFigures(true);
          }
        }
      } else if (dashboard && event.region == statusRegion) {
        if (selectedCluster >= 0 && static_cast<unsigned>(selectedCluster) < numClusters) {
          ClusterState& c = clusters[selectedCluster];
          if (c.numCores && onWidget(c.rateLabel, x, y)) {
            showTotals[selectedCluster] = !showTotals[selectedCluster];
            c.redraw_labels(showTotals[selectedCluster]);
            updateFigures(true);
          }
        }
      } else if (dashboard && event.region == treeRegion) {
        treeView->grabbed = true;
        lastTreeY_ = y;
        if (treeView->pressScrollButton(x, y)) redrawTree();
      } else if (lcdRegion && event.region == lcdRegion) {
        forwardMousePosition(event);
        if (ports_.mouseConnected()) ports_.mouseButton(button, true);
        if (ports_.touchScreenConnected()) ports_.touchButton(button, true);
      }
      return;
    case VIS_EVENT_MOUSEBUTTONUP:
      if (dashboard && event.region == panelRegion) {
        GeneralPanel& p = *generalPanel;
        if (p.poresetButton && onWidget(p.poresetButton.get(), x, y)) {
          panel.poresetPressed = false;
          p.rateLimitButton->setState(panel.rateLimit);
          p.poresetButton->setState(false);
          if (ports_.poresetConnected()) {
            ports_.poreset(0);
            ports_.poreset(1);
          }
        }
      } else if (dashboard && event.region == treeRegion) {
        Clabel* label = nullptr;
        bool isSelection = false;
        Clabel* root = treeView->getRootLabel();
        if (treeView->grabbed && !treeView->isOnUpButton(x, y) && !treeView->isOnDownButton(x, y) &&
            y == lastTreeY_ && y >= treeView->y &&
            y < treeView->y + treeView->getVisibleRowCount() * root->height) {
          label = treeView->selectAt(x, y, &isSelection);
          redrawTree();
        }
        treeView->grabbed = false;
        treeView->releaseScrollButtons();
        if (isSelection && label) {
          if (label == root) {
            clearClusterStatus();
            selectedCluster = -1;
            return;
          }
          for (unsigned i = 0; i < numClusters; ++i) {
            if (label == clusterTreeLabels[i]) {
              clearClusterStatus();
              selectedCluster = static_cast<int>(i);
              clusters[i].redraw_labels(showTotals[i]);
              return;
            }
          }
          // A core's label: its cluster is drawn by the next refresh.
          for (unsigned i = 0; i < numClusters; ++i) {
            for (int j = 0; j < 16; ++j) {
              if (label == coreTreeLabels[i][j]) {
                selectedCluster = static_cast<int>(i);
                clearClusterStatus();
                return;
              }
            }
          }
        }
      } else if (lcdRegion && event.region == lcdRegion) {
        forwardMousePosition(event);
        if (ports_.mouseConnected()) ports_.mouseButton(button, false);
        if (ports_.touchScreenConnected()) ports_.touchButton(button, false);
      }
      return;
    case VIS_EVENT_MOUSEMOTION:
      if (dashboard && event.region == treeRegion) {
        int rowHeight = treeView->getRootLabel()->height;
        if (treeView->grabbed) {
          if (y <= lastTreeY_ - rowHeight) {
            treeView->scroll(false);
            lastTreeY_ = y;
          } else if (y >= lastTreeY_ + rowHeight) {
            treeView->scroll(true);
            lastTreeY_ = y;
          }
        }
        treeSeparator_->redraw();
      } else if (dashboard && event.region == statusRegion) {
        if (selectedCluster >= 0 && static_cast<unsigned>(selectedCluster) < numClusters) {
          ClusterState& c = clusters[selectedCluster];
          if (y < lastStatusY_ && c.numCores - c.firstVisibleCore > 7) {
            ++c.firstVisibleCore;
            c.scrollCores();
          } else if (y > lastStatusY_ && c.firstVisibleCore > 0) {
            --c.firstVisibleCore;
            c.scrollCores();
          }
          lastStatusY_ = y;
        }
      } else if (lcdRegion && event.region == lcdRegion) {
        forwardMousePosition(event);
      }
      return;
    case VIS_EVENT_QUIT:
      ports_.quit();
      return;
    default:
      return;
  }
}

void Dashboard::updateFigures(bool force) {
  if (layout.mode == kDisplayLcdOnly) return;
  ++updateCallCount_;
  if (!force && updateCallCount_ < 4) return;
  updateCallCount_ = 0;
  uint32_t now = ports_.hostMilliseconds();
  uint32_t elapsed = now - lastUpdateTick_;
  if (!force && elapsed < 500) return;
  bool changed = false;
  if (selectedCluster >= 0 && static_cast<unsigned>(selectedCluster) < numClusters) {
    ClusterState& c = clusters[selectedCluster];
    uint64_t sum = 0;
    for (unsigned i = 0; i < c.numCores && i < ClusterState::kMaxCores; ++i) {
      if (!ports_.coreConnected(static_cast<unsigned>(selectedCluster), i)) continue;
      uint64_t v = ports_.coreTicks(static_cast<unsigned>(selectedCluster), i);
      c.coreStates[i] = ports_.coreRunState(static_cast<unsigned>(selectedCluster), i);
      sum += v;
      if (c.coreCounters[i]) c.coreCounters[i]->setCount(v);
    }
    c.delta = sum - c.total;
    c.total = sum;
    if (elapsed != 0) c.rate = c.delta * 1000 / elapsed;
    c.running = c.delta != 0;
    changed = c.running;
  }
  ClusterState* controlProcessors[] = {&scpState, &mcpState};
  for (unsigned cp = 0; cp < 2; ++cp) {
    if (!ports_.controlProcessorConnected(cp)) continue;
    ClusterState& c = *controlProcessors[cp];
    uint64_t v = ports_.controlProcessorTicks(cp);
    c.delta = v - c.total;
    c.total = v;
    if (elapsed != 0) c.rate = c.delta * 1000 / elapsed;
    c.running = c.delta != 0;
    changed = changed || c.running;
    c.coreStates[0] = ports_.controlProcessorRunState(cp);
  }
  if (realMs != 0) panel.perfIndex = static_cast<float>(simulatedMs) / static_cast<float>(realMs);
  realMs = simulatedMs = 0;
  // The run time counts only refreshes in which something executed.
  if (!changed) {
    timeBase_ += elapsed;
    panel.perfIndex = 0;
  }
  lastUpdateTick_ = now;
  panel.runSeconds = (now - timeBase_) / 1000;
  if (generalPanel) generalPanel->showTimeAndTemperature(panel);
  if (selectedCluster >= 0 && static_cast<unsigned>(selectedCluster) < numClusters) {
    ClusterState& c = clusters[selectedCluster];
    c.redraw_labels(showTotals[selectedCluster]);
    c.redraw_values(showTotals[selectedCluster]);
    c.updateFrequencyLabel();
  }
}

}  // namespace visualisation
