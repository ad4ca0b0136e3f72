// One processor cluster on the dashboard: its name, instruction total or rate, clock and one row
// per core with the core's run state as an icon.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "components/visualisation/Widgets.h"

namespace visualisation {

// Scoped method trace on standard output (diagnostics 4), indented by the nesting depth.
class MethodLog {
 public:
  explicit MethodLog(const char* name);
  ~MethodLog();
  MethodLog(const MethodLog&) = delete;
  MethodLog& operator=(const MethodLog&) = delete;

 private:
  const char* name_;
};

constexpr int kStateIconCount = 9;
constexpr int kStateIconSize = 11;

struct StateIcon {
  StateIcon(Visualisation* window, VisBitmap* bitmap) : window(window), bitmap(bitmap) {}
  ~StateIcon();
  StateIcon(const StateIcon&) = delete;
  StateIcon& operator=(const StateIcon&) = delete;
  Visualisation* window;
  VisBitmap* bitmap;
  int width = kStateIconSize;
  int height = kStateIconSize;
};

// Icon s shows run state s; empty slots (icons not created yet) show a black cell.
using StateIconTable = std::array<std::unique_ptr<StateIcon>, kStateIconCount>;

// Pixel values of icon `state` in `region`'s format, row by row.
std::array<uint32_t, kStateIconSize * kStateIconSize> stateIconPixels(int state, VisRenderRegion& region);
void createStateIcons(Visualisation& window, VisRenderRegion& generalPanel, StateIconTable& icons);

class CoreStateDisplay : public Cui {
 public:
  CoreStateDisplay(VisRenderRegion* region, int x, int y, const StateIconTable* icons, bool showFrequency,
                   int diagnostics);
  ~CoreStateDisplay() override;
  void redraw() override;
  void setCoreState(int32_t state_);

  int32_t state = 0;
  const StateIconTable* icons;
  VisRenderRegion* iconRegion;
  int diagnostics;
  bool showFrequency;
  Clabel* frequencyLabel = nullptr;
};

// "%luMHz" of a frequency in Hz, at most 10 characters.
std::string megahertzText(uint64_t hertz);

class ClusterState {
 public:
  static constexpr unsigned kMaxCores = 16;
  static constexpr unsigned kVisibleCores = 7;

  ClusterState() { reset_values(); }
  ~ClusterState() { deleteWidgets(); }
  ClusterState(const ClusterState&) = delete;
  ClusterState& operator=(const ClusterState&) = delete;

  void init(unsigned index, unsigned numCores, const std::string& name, int diagnostics, bool plainName);
  int createWidgets(VisRenderRegion* region, int startRow, const StateIconTable* icons);
  void redraw_labels(bool showTotals);
  void redraw_values(bool disp_totals);
  void updateFrequencyLabel();
  void scrollCores();
  void reset_values();

  unsigned index = 0;
  std::string name;
  unsigned numCores = 0;
  Clabel* nameLabel = nullptr;
  Clabel* rateLabel = nullptr;
  Cicount* totalCounter = nullptr;
  Clabel* freqLabel = nullptr;
  Clabel* mhzLabel = nullptr;
  Clabel* coreLabels[kMaxCores] = {};
  Cicount* coreCounters[kMaxCores] = {};
  CoreStateDisplay* coreDisplays[kMaxCores] = {};
  unsigned coreStates[kMaxCores] = {};
  uint64_t total = 0;
  uint64_t delta = 0;
  uint64_t rate = 0;
  bool running = false;
  uint32_t frequency = 0;
  uint32_t coreFrequencies[kMaxCores] = {};
  bool initialised = false;
  bool perCoreClock = false;
  int diagnostics = 0;
  unsigned firstVisibleCore = 0;

 private:
  void deleteWidgets();
  bool coreVisible(unsigned i) const { return i >= firstVisibleCore && i <= firstVisibleCore + 6 && i < numCores; }
};

}  // namespace visualisation
