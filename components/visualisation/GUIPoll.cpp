#include "components/visualisation/GUIPoll.h"

#include <chrono>

#include "framework/component/OSServices.h"
#include "framework/corvan/StaticDebugRecords.h"

namespace visualisation {

GUIPoll::GUIPoll(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params)
    : zt::Component(instanceName, context), updateCallback_("updateCallback", context) {
  publishPeerPort("gui_callback", port_);
  controlPort().idle.bind<&GUIPoll::idle>(this);
  controlPort().terminate.bind<&GUIPoll::terminate>(this);
  controlPort().init.bind<&GUIPoll::init>(this);
  updateCallback_.asyncCallback().signal.bind<&GUIPoll::update>(this);
  zt::Params values = params;
  long long delay = 0;
  if (values["delay_ms"].get(delay)) delay_ms_ = static_cast<uint32_t>(delay);
  values["has_gui"].get(has_gui_);
}

GUIPoll::~GUIPoll() {
  if (thread_.joinable() && !stopRequest_) {
    stopRequest_ = true;
    thread_.join();
  }
}

void GUIPoll::init() {
  if (!has_gui_) return;
  thread_ = std::thread([this] {
    setThreadName("QZ GUI");
    guiThread();
  });
}

void GUIPoll::terminate() {
  stopRequest_ = true;
  if (has_gui_ && thread_.joinable()) thread_.join();
}

void GUIPoll::idle() {
  if (idleRequest_.exchange(false)) port_.gui_callback();
}

void GUIPoll::update() {
  updatePending_ = false;
  idleRequest_ = false;
  port_.gui_callback();
}

// At most one update request is outstanding: the signal is raised again only after the handler ran.
void GUIPoll::guiThread() {
  while (!stopRequest_) {
    if (!updatePending_.exchange(true)) updateCallback_.raise();
    idleRequest_ = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms_));
  }
}

zt::ComponentBase* GUIPollFactory::instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                               const zt::Params& params) {
  return new GUIPoll(instanceName, context, params);
}

void GUIPollFactory::buildTargetInfos() {
  if (const auto* entry = zt::staticTargetEntry("GUIPoll")) addTargetInfo(*entry, "");
}

GUIPollFactory* createGUIPollFactory() { return new GUIPollFactory(); }

}  // namespace visualisation
