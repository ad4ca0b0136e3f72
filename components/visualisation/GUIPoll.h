// Gives a window a heartbeat in wall-clock time: the "QZ GUI" thread asks the simulation thread,
// through an asynchronous signal, to call gui_callback every delay_ms; while the simulation is
// stopped the request is served from the engine's idle calls instead.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "framework/component/Component.h"
#include "framework/component/ComponentFactory.h"
#include "framework/timing/AsyncSignal.h"

namespace visualisation {

class GUIPollCallback : public zt::Port {
 public:
  zt::PeerConnector<void()> gui_callback{this, "gui_callback", zt::DoNothing{}};
};

class GUIPoll : public zt::Component {
 public:
  GUIPoll(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
  ~GUIPoll() override;

  uint32_t delayMs() const { return delay_ms_; }
  bool hasGui() const { return has_gui_; }
  bool threadRunning() const { return thread_.joinable(); }

 private:
  void init();
  void terminate();
  void idle();
  void update();
  void guiThread();

  GUIPollCallback port_;
  zt::AsyncSignal updateCallback_;
  uint32_t delay_ms_ = 50;
  bool has_gui_ = true;
  std::atomic<bool> updatePending_{false};
  std::atomic<bool> idleRequest_{false};
  std::atomic<bool> stopRequest_{false};
  std::thread thread_;
};

class GUIPollFactory : public zt::QZComponentFactory {
 public:
  zt::ComponentBase* instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                 const zt::Params& params) override;

 protected:
  void buildTargetInfos() override;
};

GUIPollFactory* createGUIPollFactory();

}  // namespace visualisation
