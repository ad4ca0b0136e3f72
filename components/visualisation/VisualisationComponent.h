// The platform's display component: one window showing the LCD, the cluster dashboard or both,
// the user's input turned into port traffic, the rate limiter, and the children that poll the
// window, time the limiter and record or replay the input.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "components/visualisation/Dashboard.h"
#include "components/visualisation/RateLimiter.h"
#include "components/visualisation/Visualisation.h"
#include "platform/GeneratedComponent.h"
#include "platform/glue/ProtocolCatalogue.h"

namespace Tovo4_RD_Halvard_NMS {

class Component__Visualisation_sdl2 : public zt::DescriptorComponent, private visualisation::DashboardPorts {
 public:
  static constexpr unsigned kArray = 16;

  Component__Visualisation_sdl2(const std::string& instanceName, zt::SimulationContext* context,
                                const zt::Params& params);
  ~Component__Visualisation_sdl2() override;

  void initDashboard();
  void resetDashboard();
  void destroyDashboard();

  bool hasWindow() const { return dashboard_ != nullptr; }
  unsigned numClusters() const { return numClusters_; }
  uint32_t temperature(unsigned i) const { return temperatures_[i]; }
  const visualisation::Dashboard* dashboard() const { return dashboard_.get(); }
  visualisation::RateLimiter& rateLimiter() { return limiter_; }
  visualisation::Visualisation* window() const { return window_.get(); }

  // The idler's heartbeat: the window's events, then the figures.
  void guiCallback();
  // The recorder's due events.
  void processEvents();

 private:
  // The context of one array element's behaviour.
  struct Element {
    Component__Visualisation_sdl2* owner;
    int array;  // 0..15 a cluster's core frequencies, -1 cluster_freq, -2 sys_temperature
    unsigned index;
  };

  const VisRasterLayout* lcdLock();
  void lcdUnlock();
  void lcdUpdate(int x, int y, uint32_t width, uint32_t height);
  void setPreferredLayout(uint32_t width, uint32_t height, uint32_t depth);
  void setScpFrequency(uint32_t hz);
  void setMcpFrequency(uint32_t hz);
  static void setElement(void* element, uint32_t value);
  uint32_t timerSignal();
  void handleEvents(bool fromRecorder);
  void setFrequency(visualisation::ClusterState& record, uint32_t hz, bool showLabel);
  void registerRegions();
  void takeInitialFrequencies();

  // What the dashboard drives and reads.
  void keyDown(uint32_t code) override;
  void keyUp(uint32_t code) override;
  bool mouseConnected() override;
  void mouseMove(int dx, int dy) override;
  void mouseButton(uint8_t button, bool pressed) override;
  bool touchScreenConnected() override;
  void touchMove(int x, int y) override;
  void touchButton(uint8_t button, bool pressed) override;
  bool poresetConnected() override;
  void poreset(uint32_t state) override;
  void quit() override;
  bool coreConnected(unsigned cluster, unsigned core) override;
  uint64_t coreTicks(unsigned cluster, unsigned core) override;
  uint32_t coreRunState(unsigned cluster, unsigned core) override;
  bool controlProcessorConnected(unsigned cp) override;
  uint64_t controlProcessorTicks(unsigned cp) override;
  uint32_t controlProcessorRunState(unsigned cp) override;
  uint32_t hostMilliseconds() override;

  InstructionCount_93& ticks(unsigned cluster, unsigned core);
  InstructionCount_93& controlProcessor(unsigned cp);

  std::deque<Element> elements_;
  std::unique_ptr<visualisation::Visualisation> window_;
  std::unique_ptr<visualisation::Dashboard> dashboard_;
  std::unique_ptr<VisRasterLayout> disabledLayout_;
  bool visualisationFailed_ = false;
  unsigned numClusters_ = 0;
  uint32_t temperatures_[kArray] = {};
  visualisation::RateLimiter limiter_;
};

zt::ComponentFactory* Visualisation_sdl2_ComponentFactoryClass_new();

}  // namespace Tovo4_RD_Halvard_NMS
