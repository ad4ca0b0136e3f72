#include "components/visualisation/ClusterState.h"

#include <cstdio>
#include <iostream>

namespace visualisation {

namespace {

int gTraceDepth = 0;
constexpr int kRow = 16;

struct IconRows {
  RGB colour;
  const char* rows[kStateIconSize];
};

const IconRows kStateIcons[kStateIconCount] = {
    {{255, 255, 255},
     {"   ####    ", "  # ## #   ", " #      #  ", " ##     ## ", " ##     ## ", "       #   ", "    ###    ",
      "    ##     ", "           ", "    ##     ", "    ##     "}},
    {{0, 255, 0},
     {"           ", " #         ", " ###       ", " #####     ", " #######   ", " ######### ", " #######   ",
      " #####     ", " ###       ", " #         ", "           "}},
    {{160, 160, 160},
     {"           ", " ###   ### ", " ###   ### ", " ###   ### ", " ###   ### ", " ###   ### ", " ###   ### ",
      " ###   ### ", " ###   ### ", " ###   ### ", "           "}},
    {{255, 192, 0},
     {"           ", " ######### ", " ######### ", " ##        ", " ##        ", " #######   ", " ##        ",
      " ##        ", " ######### ", " ######### ", "           "}},
    {{255, 128, 0},
     {"           ", " ######### ", " ######### ", "    ###    ", "    ###    ", "    ###    ", "    ###    ",
      "    ###    ", " ######### ", " ######### ", "           "}},
    {{160, 160, 160},
     {"           ", " ######### ", " ######### ", " ######### ", " ######### ", " ######### ", " ######### ",
      " ######### ", " ######### ", " ######### ", "           "}},
    {{224, 64, 32},
     {"           ", "    ###    ", "   ## ##   ", "  ##   ##  ", " ##     ## ", " #       # ", " #       # ",
      " ######### ", " ######### ", " ######### ", "           "}},
    {{255, 0, 0},
     {"           ", "    ###    ", "   ## ##   ", "  ##   ##  ", " ##     ## ", " #       # ", " #       # ",
      " #       # ", " #       # ", " ######### ", "           "}},
    {{0, 0, 255},
     {"           ", "  ######   ", "  ##   ##  ", "  ##    ## ", "  ##   ##  ", "  ######   ", "  ##   ##  ",
      "  ##    ## ", "  ##   ##  ", "  ######   ", "           "}},
};

}  // namespace

MethodLog::MethodLog(const char* name) : name_(name) {
  std::cout << std::string(static_cast<size_t>(gTraceDepth), ' ') << "==Method entry== " << name_ << "()\n";
  gTraceDepth += 4;
}

MethodLog::~MethodLog() {
  gTraceDepth -= 4;
  std::cout << std::string(static_cast<size_t>(gTraceDepth), ' ') << "==Method exit==  " << name_ << "()\n";
}

StateIcon::~StateIcon() {
  if (window) window->releaseBitmap(bitmap);
}

std::array<uint32_t, kStateIconSize * kStateIconSize> stateIconPixels(int state, VisRenderRegion& region) {
  const IconRows& icon = kStateIcons[state];
  uint32_t ink = region.mapRGB(icon.colour.red, icon.colour.green, icon.colour.blue);
  uint32_t black = region.mapRGB(0, 0, 0);
  std::array<uint32_t, kStateIconSize * kStateIconSize> pixels{};
  for (int y = 0; y < kStateIconSize; ++y) {
    for (int x = 0; x < kStateIconSize; ++x) pixels[y * kStateIconSize + x] = icon.rows[y][x] == '#' ? ink : black;
  }
  return pixels;
}

void createStateIcons(Visualisation& window, VisRenderRegion& generalPanel, StateIconTable& icons) {
  for (int state = 0; state < kStateIconCount; ++state) {
    auto pixels = stateIconPixels(state, generalPanel);
    icons[state] = std::make_unique<StateIcon>(&window, window.createBitmap(kStateIconSize, kStateIconSize,
                                                                            pixels.data()));
  }
}

std::string megahertzText(uint64_t hertz) {
  char text[32];
  std::snprintf(text, sizeof text, "%luMHz", static_cast<unsigned long>(hertz / 1000000));
  return std::string(text).substr(0, 10);
}

CoreStateDisplay::CoreStateDisplay(VisRenderRegion* r, int px, int py, const StateIconTable* table, bool frequency,
                                   int diag)
    : Cui(r), icons(table), iconRegion(r), diagnostics(diag), showFrequency(frequency) {
  std::unique_ptr<MethodLog> log;
  if (diagnostics == 4) {
    log = std::make_unique<MethodLog>("CoreStateDisplay::CoreStateDisplay");
    std::cout << "    params(x=" << px << ", y=" << py << ")\n";
  }
  x = px, y = py, width = 9, height = 13;
  if (showFrequency) frequencyLabel = new Clabel(r, 10, x + 14, y + 4);
}

CoreStateDisplay::~CoreStateDisplay() { delete frequencyLabel; }

void CoreStateDisplay::redraw() {
  region->fillRect(background, x, y, width, height);
  {
    std::unique_ptr<MethodLog> log;
    if (diagnostics == 4) {
      log = std::make_unique<MethodLog>("CoreStateDisplay::renderCore");
      std::cout << "    params(x=" << x << ", y=" << y + 4 << ", state=" << state << ")\n";
    }
    if (icons && state >= 0 && state < kStateIconCount && (*icons)[state] && (*icons)[state]->bitmap) {
      iconRegion->drawBitmap((*icons)[state]->bitmap, x, y + 4);
    }
  }
  region->update(x, y, width, height);
  drawn = true;
}

void CoreStateDisplay::setCoreState(int32_t state_) {
  std::unique_ptr<MethodLog> log;
  if (diagnostics == 4) {
    log = std::make_unique<MethodLog>("CoreStateDisplay::setCoreState");
    std::cout << "    params(state_=" << state_ << ")\n";
  }
  if (state_ == state) return;
  state = state_;
  redraw();
}

void ClusterState::init(unsigned idx, unsigned cores, const std::string& text, int diag, bool plainName) {
  index = idx;
  numCores = cores;
  diagnostics = diag;
  frequency = 0;
  name = plainName || cores == 0 ? text : "Cluster" + std::to_string(idx) + ": " + text;
  if (diagnostics == 4) {
    std::cout << "ClusterState::init(index=" << index << ", name=" << name << ", num_cores=" << numCores << ")"
              << std::endl;
  }
  deleteWidgets();
  initialised = false;
  perCoreClock = false;
  reset_values();
}

void ClusterState::reset_values() {
  total = delta = rate = 0;
  running = false;
  for (unsigned& s : coreStates) s = 0;
  firstVisibleCore = 0;
}

void ClusterState::deleteWidgets() {
  delete nameLabel;
  delete rateLabel;
  delete totalCounter;
  delete freqLabel;
  delete mhzLabel;
  nameLabel = rateLabel = freqLabel = mhzLabel = nullptr;
  totalCounter = nullptr;
  for (unsigned k = 0; k < kMaxCores; ++k) {
    delete coreLabels[k];
    delete coreCounters[k];
    delete coreDisplays[k];
    coreLabels[k] = nullptr;
    coreCounters[k] = nullptr;
    coreDisplays[k] = nullptr;
  }
}

int ClusterState::createWidgets(VisRenderRegion* region, int r, const StateIconTable* icons) {
  if (numCores == 0) return 0;
  deleteWidgets();
  nameLabel = new Clabel(region, name.c_str(), 6, kRow * r - 15);
  nameLabel->width = (static_cast<int>(nameLabel->length) + 1) * 6;
  rateLabel = new Clabel(region, 12, 18, kRow * r + 1);
  rateLabel->width = 78;
  totalCounter = new Cicount(region, 6, kRow * r + 17, 15);
  totalCounter->width = 132;
  totalCounter->setRightJustify();
  freqLabel = new Clabel(region, "Freq. ", 18, kRow * r + 33);
  mhzLabel = new Clabel(region, 12, 66, kRow * r + 33);
  mhzLabel->setLabel(megahertzText(frequency).c_str());
  unsigned cores = std::min(numCores, kMaxCores);
  for (unsigned k = 0; k < cores; ++k) {
    int row = r + 3 + 2 * static_cast<int>(k);
    coreLabels[k] = new Clabel(region, ("Core " + std::to_string(k)).c_str(), 18, kRow * row + 1);
    coreLabels[k]->width = 114;
    coreDisplays[k] = new CoreStateDisplay(region, 78, kRow * row - 4, icons, perCoreClock, diagnostics);
    if (coreDisplays[k]->frequencyLabel) coreDisplays[k]->frequencyLabel->setLabel(megahertzText(frequency).c_str());
    coreCounters[k] = new Cicount(region, 6, kRow * (row + 1) + 1, 15);
    coreCounters[k]->width = 132;
    coreCounters[k]->setRightJustify();
  }
  firstVisibleCore = 0;
  initialised = true;
  return r + 4 + 2 * static_cast<int>(numCores);
}

void ClusterState::redraw_labels(bool showTotals) {
  if (!initialised) return;
  nameLabel->setLabel(name.c_str());
  rateLabel->setLabel(showTotals ? "Total Instr:" : "Instr / sec:");
  if (numCores > 1) {
    freqLabel->redraw();
    for (unsigned i = 0; i < std::min(numCores, kMaxCores); ++i) {
      if (!coreVisible(i)) continue;
      coreLabels[i]->redraw();
      coreDisplays[i]->redraw();
      coreCounters[i]->redraw();
    }
  } else if (numCores == 1) {
    coreDisplays[0]->redraw();
  }
}

void ClusterState::redraw_values(bool disp_totals) {
  if (diagnostics == 4) {
    std::cout << "ClusterState::redraw_values(disp_totals=" << (disp_totals ? 1 : 0) << ")"
              << "  Cluster: " << name << std::endl;
  }
  if (!initialised) return;
  totalCounter->setCount(disp_totals ? total : rate);
  for (unsigned i = 0; i < std::min(numCores, kMaxCores); ++i) {
    if (!coreVisible(i)) continue;
    coreDisplays[i]->setCoreState(static_cast<int32_t>(coreStates[i]));
    coreDisplays[i]->redraw();
    if (coreDisplays[i]->frequencyLabel) {
      coreDisplays[i]->frequencyLabel->setLabel(megahertzText(coreFrequencies[i]).c_str());
    }
  }
}

void ClusterState::updateFrequencyLabel() {
  if (mhzLabel) mhzLabel->setLabel(megahertzText(frequency).c_str());
}

void ClusterState::scrollCores() {
  if (!initialised || numCores <= kVisibleCores || numCores - firstVisibleCore < 6) return;
  unsigned cores = std::min(numCores, kMaxCores);
  for (unsigned i = 0; i < firstVisibleCore && i < cores; ++i) {
    coreCounters[i]->y = 2000;
    coreCounters[i]->redraw();
  }
  for (unsigned i = firstVisibleCore; i < cores; ++i) {
    int k = static_cast<int>(i - firstVisibleCore);
    coreLabels[i]->x = 18, coreLabels[i]->y = 81 + 32 * k;
    coreLabels[i]->redraw();
    coreDisplays[i]->x = 78, coreDisplays[i]->y = 76 + 32 * k;
    if (Clabel* label = coreDisplays[i]->frequencyLabel) {
      label->x = 92, label->y = 80 + 32 * k;
      label->setLabel(megahertzText(frequency).c_str());
    }
    coreCounters[i]->x = 6, coreCounters[i]->y = 97 + 32 * k;
    coreCounters[i]->redraw();
  }
}

}  // namespace visualisation
