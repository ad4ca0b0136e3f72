// Timing of the event recorder: the recording clock, the playback schedule over the played records and
// the instruction-count check. Timers take 32-bit intervals, so long gaps are covered in steps.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "components/visualisation/RecordingFile.h"

namespace visualisation {

// Recording time from the remaining ticks of a timer that restarts with the same interval.
class RecordingClock {
 public:
  RecordingClock(std::string instance, RecordingMessage message);
  void start();  // total and last timestamp become 0
  // The time at a moment the timer has `remaining` ticks left; reports time flowing backwards.
  uint64_t now(uint32_t remaining);
  // The timer fired: one more interval completed. Returns the interval to restart with.
  uint32_t timerFired();
  uint32_t interval() const { return interval_; }

 private:
  std::string instance_;
  RecordingMessage message_;
  uint32_t interval_ = kPlaybackTimerInterval;
  uint64_t total_ = 0;
  uint64_t last_ = 0;
};

// Reports the instruction-count differences that leave the band, widening it so each new extreme is
// reported once.
class InstructionBand {
 public:
  void reset() { low_ = -300, high_ = 300; }
  // True when `difference` lies outside the band (which now includes it).
  bool widen(int64_t difference);

 private:
  int64_t low_ = -300;
  int64_t high_ = 300;
};

class PlaybackSchedule {
 public:
  static constexpr uint64_t kNoTimestamp = std::numeric_limits<uint64_t>::max();
  struct Settings {
    std::string instance;
    RecordingMessage message;
    std::function<int64_t()> verbose;
    std::function<bool()> checkInstructionCount;
  };
  using ProcessEvents = std::function<void()>;

  explicit PlaybackSchedule(Settings settings);

  // Takes the parsed records and returns the first interval for the playback timer, 0 when playback
  // ended already. Records due at timestamp 0 are delivered through `processEvents` at once.
  uint32_t begin(std::vector<PlaybackRecord> records, const ProcessEvents& processEvents);
  // The playback timer fired; returns the interval to restart it with, 0 to stop it.
  uint32_t timerFired(const ProcessEvents& processEvents);
  // The next record due at the timestamp being delivered, checked against `instructionCount`; null
  // when none is due.
  const PlaybackRecord* nextEvent(uint64_t instructionCount);

  bool on() const { return on_; }
  void stop() { on_ = false; }
  void resetBand() { band_.reset(); }
  uint32_t index() const { return index_; }
  uint64_t deliveredTimestamp() const { return delivered_; }

 private:
  uint32_t scheduleNext();
  uint32_t deliverDue(const ProcessEvents& processEvents);
  void info(const std::string& text) const;
  int64_t verbose() const { return settings_.verbose ? settings_.verbose() : 0; }

  Settings settings_;
  std::vector<PlaybackRecord> records_;
  InstructionBand band_;
  bool on_ = false;
  uint32_t interval_ = kPlaybackTimerInterval;
  uint32_t index_ = 0;
  uint64_t delivered_ = kNoTimestamp;
  uint64_t next_ = 0;
  uint64_t wait_ = 0;
};

}  // namespace visualisation
