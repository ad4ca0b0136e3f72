#include "components/visualisation/VisEventRecorder.h"

#include <cstdint>
#include <ctime>
#include <fstream>

#include "framework/component/Component.h"
#include "framework/timing/ClockDivider.h"
#include "framework/timing/ClockTimer.h"
#include "platform/ClockTimerThread.h"
#include "framework/component/ParameterFilter.h"

namespace Tovo4_RD_Halvard_NMS {

namespace {

using visualisation::formatMessage;
using visualisation::kSeverityError;
using visualisation::kSeverityInfo;

constexpr int64_t kLowest = INT64_MIN;
constexpr int64_t kHighest = INT64_MAX;
constexpr const char* kType = "VisEventRecorder";
constexpr const char* kDescription =
    "Event recorder component for visualisation component (allows to playback and record interactive GUI "
    "sessions).";

Component__VisEventRecorder& self(zt::DescriptorComponent& c) { return static_cast<Component__VisEventRecorder&>(c); }

const zt::ComponentBehaviours kBehaviours = [] {
  zt::ComponentBehaviours b;
  b.init = [](zt::DescriptorComponent& c) { self(c).onInit(); };
  b.reset = [](zt::DescriptorComponent& c, int32_t) { self(c).onReset(); };
  b.terminate = [](zt::DescriptorComponent& c) { self(c).onTerminate(); };
  // The children first: the recorder's own part sets their timers.
  b.initPlacement = zt::Placement::AfterWalk;
  b.resetPlacement = zt::Placement::AfterWalk;
  b.terminatePlacement = zt::Placement::AfterWalk;
  return b;
}();

// Each divider's multiplier is the recorder's business: hidden from its published parameters.
const vuruvi::DoviParameterInfo_t kMul{
    0x1000001F, "mul", vuruvi::DOVI_PARAM_INT,
    "Clock Rate Multiplier. This parameter is not exposed via Dovi and can only be set in Ruma", 0, kLowest, kHighest,
    1, "1"};
const ParameterFilter kPlaybackDividerFilter(
    ParameterFilterRow{kType, "playbackDivider", {{"mul", ParameterFilterEntry::Kind::Fixed, kMul, "1"}}});
const ParameterFilter kRecordingDividerFilter(ParameterFilterRow{
    kType, "recordingDivider", {{"mul", ParameterFilterEntry::Kind::Bound, kMul, "recordingTimeBase"}}});

zt::ComponentDescriptor describe() {
  zt::ComponentDescriptor d;
  d.type = kType;
  PropertyValues properties{kType, kDescription};
  properties.componentType = "Peripheral";
  d.properties = standardProperties(properties);
  d.description = kDescription;
  using zt::ParameterRow;
  d.parameters = {
      {"recordingFileName", vuruvi::DOVI_PARAM_STRING, 0, 0, 0, "",
       "recording filename (empty string disables recording)", false, false, 0x100001F8},
      {"playbackFileName", vuruvi::DOVI_PARAM_STRING, 0, 0, 0, "",
       "playback filename (empty string disables playback)", false, false, 0x100001F9},
      {"recordingTimeBase", vuruvi::DOVI_PARAM_INT, 100000000, kLowest, kHighest, "",
       "timebase in 1/s (relative to the master clock (e.g. 100000000 means 10 nanoseconds resolution simulated "
       "time for a 1Hz master clock)) to be used for recording (higher values -> higher time resolution, playback "
       "time base is always taken from the playback file)",
       false, true, 0x100001FA, zt::ParameterStorage::S64},
      {"verbose", vuruvi::DOVI_PARAM_INT, 0, kLowest, kHighest, "",
       "enable verbose messages (1=normal, 2=even more)", true, true, 0x100001FB, zt::ParameterStorage::S64},
      {"checkInstructionCount", vuruvi::DOVI_PARAM_BOOL, 1, 0, 1, "",
       "check instruction count in recording file against actual instruction count during playback", true, false,
       0x100001FC},
  };
  d.ports = {
      {"ticks", &zt::makePort<InstructionCount_93>},
      {"control", &zt::makePort<VisEventRecorderProtocol_93>},
      {"playback_callback", &zt::makePort<TimerCallback_93>, 0, true},
      {"recording_callback", &zt::makePort<TimerCallback_93>, 0, true},
      {"recording_control", &zt::makePort<TimerControl_93>, 0, true},
      {"playback_control", &zt::makePort<TimerControl_93>, 0, true},
      {"playback_rate", &zt::makePort<ClockRateControl_93>, 0, true},
      {"recording_rate", &zt::makePort<ClockRateControl_93>, 0, true},
  };
  d.children = {
      {"playbackTimer", &ClockTimerThread_ComponentFactoryClass_new, {}},
      {"playbackDivider", &zt::createClockDividerFactory, {{"mul", "1", nullptr}}, &kPlaybackDividerFilter},
      {"recordingTimer", &zt::createClockTimerFactory, {}},
      {"recordingDivider", &zt::createClockDividerFactory, {{"mul", nullptr, "recordingTimeBase"}},
       &kRecordingDividerFilter},
      {"masterClock", &zt::createMasterClockFactory, {}},
  };
  d.connections = {
      {"masterClock.clk_out", "playbackDivider.clk_in"},
      {"masterClock.clk_out", "recordingDivider.clk_in"},
      {"playbackDivider.clk_out", "playbackTimer.clk_in"},
      {"recordingDivider.clk_out", "recordingTimer.clk_in"},
      {"playbackTimer.timer_callback", "playback_callback"},
      {"recordingTimer.timer_callback", "recording_callback"},
      {"recording_control", "recordingTimer.timer_control"},
      {"playback_control", "playbackTimer.timer_control"},
      {"playback_rate", "playbackDivider.rate"},
      {"recording_rate", "recordingDivider.rate"},
  };
  d.behaviours = &kBehaviours;
  return d;
}

const zt::ComponentDescriptor kVisEventRecorder = describe();

template <class P>
P& own(zt::DescriptorComponent& c, const char* name) {
  return *static_cast<P*>(c.internalPort(name));
}

}  // namespace

Component__VisEventRecorder::Component__VisEventRecorder(const std::string& instanceName,
                                                         zt::SimulationContext* context, const zt::Params& params)
    : zt::DescriptorComponent(kVisEventRecorder, instanceName.c_str(), context, params),
      instance_(zt::getInstancePathBelowTop(*this)),
      messages_([this](int severity, const std::string& text) { report(severity, text); }),
      clock_(instance_, messages_),
      schedule_({instance_, messages_, [this] { return intParameter("verbose"); },
                 [this] { return boolParameter("checkInstructionCount"); }}) {
  auto& control = portAs<VisEventRecorderProtocol_93>(*this, "control");
  using P = proto::VisEventRecorderProtocol;
  control[P::getEvent].bind<&Component__VisEventRecorder::getEvent>(this);
  control[P::putEvent].bind<&Component__VisEventRecorder::putEvent>(this);
  control[P::registerVisRegion].bind<&Component__VisEventRecorder::registerVisRegion>(this);
  own<TimerCallback_93>(*this, "playback_callback")[proto::TimerCallback::signal]
      .bind<&Component__VisEventRecorder::playbackTimerFired>(this);
  own<TimerCallback_93>(*this, "recording_callback")[proto::TimerCallback::signal]
      .bind<&Component__VisEventRecorder::recordingTimerFired>(this);
}

Component__VisEventRecorder::~Component__VisEventRecorder() = default;

void Component__VisEventRecorder::onInit() {
  initRecording();
  regionsByName_["NULL"] = nullptr;
  namesByRegion_[nullptr] = "NULL";
  schedule_.resetBand();
}

void Component__VisEventRecorder::onReset() {
  std::vector<visualisation::PlaybackRecord> records;
  const bool play = initPlayback(records);
  if (recording_) own<TimerControl_93>(*this, "recording_control")[proto::TimerControl::set](clock_.interval());
  if (!play) return;
  uint32_t interval = schedule_.begin(std::move(records), [this] { processEvents(); });
  if (interval != 0) own<TimerControl_93>(*this, "playback_control")[proto::TimerControl::set](interval);
}

void Component__VisEventRecorder::onTerminate() {
  if (recording_) append(visualisation::formatEndLine(recordingTime()), "ab");
}

void Component__VisEventRecorder::initRecording() {
  clock_.start();
  const std::string& file = stringParameter("recordingFileName");
  recording_ = !file.empty();
  // The divider counts recording ticks: 0 would stop it and more than 32 bits do not fit.
  const uint32_t timeBase = visualisation::clampRecordingTimeBase(
      static_cast<uint64_t>(intParameter("recordingTimeBase")), instance_, messages_);
  auto& rate = own<ClockRateControl_93>(*this, "recording_rate")[proto::ClockRateControl::set64];
  if (rate.isBound()) rate(timeBase, 1);
  if (!recording_) return;
  report(kSeverityInfo, formatMessage("%s: recording to file '%s' enabled\n", instance_.c_str(), file.c_str()));
  const std::string comments = visualisation::formatCommentLines();
  const size_t firstEnd = comments.find('\n') + 1;
  append(comments.substr(0, firstEnd), "wb");
  append(comments.substr(firstEnd), "ab");
  append(visualisation::formatHeaderLine(instance_, visualisation::formatRecordingDate(std::time(nullptr)), file),
         "ab");
  append(visualisation::formatTimeBaseLine(timeBase), "ab");
}

bool Component__VisEventRecorder::initPlayback(std::vector<visualisation::PlaybackRecord>& records) {
  const std::string& file = stringParameter("playbackFileName");
  if (file.empty()) {
    schedule_.stop();
    return false;
  }
  report(kSeverityInfo, formatMessage("%s: playback from file '%s' enabled\n", instance_.c_str(), file.c_str()));
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    report(kSeverityError,
           formatMessage("%s: initPlayback(): error while opening file '%s' for reading, disabling playback\n",
                         instance_.c_str(), file.c_str()));
    schedule_.stop();
    return false;
  }
  visualisation::PlaybackParser parser(
      file, [this](const std::string& name) { return regionsByName_.count(name) != 0; }, messages_,
      intParameter("verbose"));
  parser.parse(in);
  if (parser.timeBase() != 0) {
    auto& rate = own<ClockRateControl_93>(*this, "playback_rate")[proto::ClockRateControl::set64];
    if (rate.isBound()) rate(parser.timeBase(), 1);
  }
  records = parser.records();
  return true;
}

void Component__VisEventRecorder::append(const std::string& text, const char* mode) {
  const std::string& file = stringParameter("recordingFileName");
  if (!visualisation::appendToFile(file, text, mode)) {
    report(kSeverityError,
           formatMessage("%s: appendToFile(): error while opening file '%s' for mode '%s', disabling recording\n",
                         instance_.c_str(), file.c_str(), mode));
    recording_ = false;
    return;
  }
  if (intParameter("verbose") != 0)
    report(kSeverityInfo, formatMessage("%s: REC: %s", instance_.c_str(), text.c_str()));
}

uint64_t Component__VisEventRecorder::recordingTime() {
  auto& remaining = own<TimerControl_93>(*this, "recording_control")[proto::TimerControl::remaining];
  return clock_.now(remaining.isBound() ? remaining() : clock_.interval());
}

uint64_t Component__VisEventRecorder::instructionCount() {
  auto& getValue = portAs<InstructionCount_93>(*this, "ticks")[proto::InstructionCount::getValue];
  return getValue.isBound() ? getValue() : 0;
}

std::string Component__VisEventRecorder::regionName(VisRegion* region) const {
  auto found = namesByRegion_.find(region);
  return found == namesByRegion_.end() ? "NULL" : found->second;
}

void Component__VisEventRecorder::processEvents() {
  auto& process = portAs<VisEventRecorderProtocol_93>(*this, "control")[proto::VisEventRecorderProtocol::processEvents];
  if (process.isBound()) process();
}

uint32_t Component__VisEventRecorder::playbackTimerFired() {
  return schedule_.timerFired([this] { processEvents(); });
}

bool Component__VisEventRecorder::getEvent(VisEvent* event) {
  if (!event) return false;
  *event = VisEvent{};
  const visualisation::PlaybackRecord* record = schedule_.nextEvent(instructionCount());
  if (!record) return false;
  const visualisation::RecordedEvent& e = record->event;
  event->eventType = static_cast<uint32_t>(e.eventType);
  event->keysym = static_cast<uint32_t>(e.keysym);
  event->rel_x = e.rel_x;
  event->rel_y = e.rel_y;
  event->abs_x = e.abs_x;
  event->abs_y = e.abs_y;
  event->button = static_cast<uint32_t>(e.button);
  auto region = record->regionKnown ? regionsByName_.find(record->regionName) : regionsByName_.end();
  event->region = region == regionsByName_.end() ? nullptr : region->second;
  return true;
}

void Component__VisEventRecorder::putEvent(const VisEvent* event) {
  if (!recording_ || !event || event->eventType == visualisation::VIS_EVENT_NONE) return;
  visualisation::RecordedEvent e;
  e.eventType = static_cast<int32_t>(event->eventType);
  e.keysym = static_cast<int32_t>(event->keysym);
  e.rel_x = event->rel_x;
  e.rel_y = event->rel_y;
  e.abs_x = event->abs_x;
  e.abs_y = event->abs_y;
  e.button = static_cast<int32_t>(event->button);
  const uint64_t time = recordingTime();
  append(visualisation::formatEventRecord(time, instructionCount(), e, regionName(event->region), "\n", instance_,
                                          messages_),
         "ab");
}

void Component__VisEventRecorder::registerVisRegion(VisRegion* region, const char* name) {
  const std::string key = name ? name : "";
  auto previous = regionsByName_.find(key);
  if (previous != regionsByName_.end()) namesByRegion_.erase(previous->second);
  auto previousName = namesByRegion_.find(region);
  if (previousName != namesByRegion_.end()) regionsByName_.erase(previousName->second);
  regionsByName_[key] = region;
  namesByRegion_[region] = key;
}

zt::ComponentFactory* VisEventRecorder_ComponentFactoryClass_new() {
  return newGeneratedFactory<Component__VisEventRecorder, kVisEventRecorder>();
}

}  // namespace Tovo4_RD_Halvard_NMS
