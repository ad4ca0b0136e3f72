// The engine's side of a visualisation component under test: drives its life cycle and keeps every
// message it reports.
#pragma once

#include <memory>
#include <string>

#include "platform/tests/PlatformTestSupport.h"

// A scheduler thread's body never returns, so the copy of its (long, hierarchical) name on its
// stack is never freed: a leak outside this folder, once per thread, that the recorder's playback
// timer shows at exit under the leak checker.
extern "C" const char* __lsan_default_suppressions() { return "leak:scheduler_mapping_Thread::thread_proc\n"; }

namespace visualisation_test {

using namespace platform_test;

struct Reporting {
  explicit Reporting(zt::ComponentBase& component) {
    engine.port.message.bind<&Reporting::onMessage>(this);
    engine.port.quit.bind<&Reporting::onQuit>(this);
    engine.port.connect(component.findPort("$control"));
  }
  void onMessage(const std::string& text, int32_t) { messages += text; }
  void onQuit() { ++quits; }
  struct {
    zt::ZTControlProtocol port;
  } engine;
  std::string messages;
  int quits = 0;
};

}  // namespace visualisation_test
