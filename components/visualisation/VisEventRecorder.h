// Records the GUI events a visualisation component handles into a text file, with the simulated
// time and instruction count of each, and plays such a file back at the same simulated times.
// Two timer chains of its own, both driven by a 1 Hz master clock, count recording and playback
// ticks.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "components/visualisation/RecorderTiming.h"
#include "components/visualisation/RecordingFile.h"
#include "components/visualisation/Visualisation.h"
#include "platform/GeneratedComponent.h"
#include "platform/glue/ProtocolCatalogue.h"

namespace Tovo4_RD_Halvard_NMS {

class Component__VisEventRecorder : public zt::DescriptorComponent {
 public:
  Component__VisEventRecorder(const std::string& instanceName, zt::SimulationContext* context,
                              const zt::Params& params);
  ~Component__VisEventRecorder() override;

  void onInit();
  void onReset();
  void onTerminate();

  bool recording() const { return recording_; }
  bool playing() const { return schedule_.on(); }

 private:
  bool getEvent(VisEvent* event);
  void putEvent(const VisEvent* event);
  void registerVisRegion(VisRegion* region, const char* name);
  uint32_t recordingTimerFired() { return clock_.timerFired(); }
  uint32_t playbackTimerFired();

  void initRecording();
  // False when playback is off; else the file's records.
  bool initPlayback(std::vector<visualisation::PlaybackRecord>& records);
  // Appends one line, opening the file for it; a file that cannot be opened ends the recording.
  void append(const std::string& text, const char* mode);
  uint64_t recordingTime();
  uint64_t instructionCount();
  std::string regionName(VisRegion* region) const;
  void report(int severity, const std::string& text) { message(text, severity); }
  void processEvents();

  std::string instance_;
  visualisation::RecordingMessage messages_;
  bool recording_ = false;
  std::map<std::string, VisRegion*> regionsByName_;
  std::map<VisRegion*, std::string> namesByRegion_;
  visualisation::RecordingClock clock_;
  visualisation::PlaybackSchedule schedule_;
};

zt::ComponentFactory* VisEventRecorder_ComponentFactoryClass_new();

}  // namespace Tovo4_RD_Halvard_NMS
