#include "components/visualisation/RecorderTiming.h"

#include <algorithm>

namespace visualisation {

RecordingClock::RecordingClock(std::string instance, RecordingMessage message)
    : instance_(std::move(instance)), message_(std::move(message)) {}

void RecordingClock::start() { total_ = last_ = 0; }

uint64_t RecordingClock::now(uint32_t remaining) {
  uint64_t elapsed = remaining < interval_ ? interval_ - remaining : 0;
  if (elapsed != 0) --elapsed;
  uint64_t time = total_ + elapsed;
  if (time < last_ && message_) {
    message_(kSeverityError, formatMessage("%s: reverse timeflow: %llu < %llu (but should be >=)\n",
                                           instance_.c_str(), static_cast<unsigned long long>(time),
                                           static_cast<unsigned long long>(last_)));
  }
  last_ = time;
  return time;
}

uint32_t RecordingClock::timerFired() {
  total_ += interval_;
  return interval_;
}

bool InstructionBand::widen(int64_t difference) {
  if (difference >= low_ && difference <= high_) return false;
  low_ = std::min(low_, difference);
  high_ = std::max(high_, difference);
  return true;
}

PlaybackSchedule::PlaybackSchedule(Settings settings) : settings_(std::move(settings)) {}

void PlaybackSchedule::info(const std::string& text) const {
  if (settings_.message) settings_.message(kSeverityInfo, text);
}

uint32_t PlaybackSchedule::begin(std::vector<PlaybackRecord> records, const ProcessEvents& processEvents) {
  records_ = std::move(records);
  on_ = true;
  index_ = 0;
  delivered_ = next_ = wait_ = 0;
  if (verbose() >= 2) {
    for (size_t i = 0; i < records_.size(); ++i) {
      const PlaybackRecord& r = records_[i];
      info(formatMessage("%s: PLAYINIT[%3d]: %s\n", settings_.instance.c_str(), static_cast<int>(i),
                         formatEventRecord(r.timestamp, r.instructionCount, r.event, r.regionName, "",
                                           settings_.instance, settings_.message)
                             .c_str()));
    }
  }
  uint32_t interval = scheduleNext();
  // 0 with playback still on: the first record is due at timestamp 0, before the simulation runs.
  if (interval == 0 && on_) interval = deliverDue(processEvents);
  if (!on_) return 0;
  if (verbose() >= 2) {
    info(formatMessage("%s: starting playback timer (interval=%u)\n", settings_.instance.c_str(), interval));
  }
  return interval;
}

uint32_t PlaybackSchedule::scheduleNext() {
  if (index_ >= records_.size()) {
    on_ = false;
    return 0;
  }
  uint64_t timestamp = records_[index_].timestamp;
  // A record earlier than its predecessor is due at once; unsigned wrap-around would hold it (and every
  // record after it) back for 2^64 ticks.
  uint64_t delta = timestamp > next_ ? timestamp - next_ : 0;
  next_ = std::max(next_, timestamp);
  if (delta > interval_) {
    wait_ = delta - interval_;
    return interval_;
  }
  wait_ = 0;
  return static_cast<uint32_t>(delta);
}

uint32_t PlaybackSchedule::timerFired(const ProcessEvents& processEvents) {
  if (!on_) return 0;
  if (wait_ != 0) {
    uint32_t step = static_cast<uint32_t>(std::min<uint64_t>(wait_, interval_));
    wait_ -= step;
    if (verbose() >= 2) {
      info(formatMessage("%s: playbackTimerCallback: restarting timer (interval=%u, long wait, no event)\n",
                         settings_.instance.c_str(), step));
    }
    return step;
  }
  return deliverDue(processEvents);
}

uint32_t PlaybackSchedule::deliverDue(const ProcessEvents& processEvents) {
  uint32_t interval = 0;
  // Records left due now (not taken by processEvents, or earlier than their predecessor) are offered
  // again at once: a 0 interval would stop the timer with playback still on.
  do {
    delivered_ = next_;
    if (verbose() >= 2) {
      info(formatMessage("%s: playbackTimerCallback: emitting messages for timestamp %llu\n",
                         settings_.instance.c_str(), static_cast<unsigned long long>(delivered_)));
    }
    uint32_t before = index_;
    if (processEvents) processEvents();
    delivered_ = kNoTimestamp;
    interval = scheduleNext();
    if (interval == 0 && on_ && index_ == before) {
      // Nobody takes the due events: drop them rather than spin.
      ++index_;
      interval = scheduleNext();
    }
  } while (interval == 0 && on_);
  if (verbose() >= 2) {
    info(formatMessage("%s: playbackTimerCallback: restarting timer (interval=%u)\n", settings_.instance.c_str(),
                       interval));
  }
  return interval;
}

const PlaybackRecord* PlaybackSchedule::nextEvent(uint64_t instructionCount) {
  if (!on_ || index_ >= records_.size() || delivered_ == kNoTimestamp) return nullptr;
  const PlaybackRecord& record = records_[index_];
  if (record.timestamp > delivered_) return nullptr;
  std::string formatted;
  auto formattedRecord = [&]() -> const std::string& {
    if (formatted.empty()) {
      formatted = formatEventRecord(delivered_, record.instructionCount, record.event, record.regionName, "",
                                    settings_.instance, settings_.message);
    }
    return formatted;
  };
  if (verbose() != 0) {
    info(formatMessage("%s: PLAY[%3d]: i=%10llu %s\n", settings_.instance.c_str(), static_cast<int>(index_),
                       static_cast<unsigned long long>(instructionCount), formattedRecord().c_str()));
  }
  if (!settings_.checkInstructionCount || settings_.checkInstructionCount()) {
    int64_t difference = static_cast<int64_t>(record.instructionCount - instructionCount);
    if (band_.widen(difference)) {
      info(formatMessage("%s: PLAY[%3d]: recorded/playback instruction counts differ by %lld instructions: "
                         "increase recordingTimeBase value and re-record: (i=%10llu %s)\n",
                         settings_.instance.c_str(), static_cast<int>(index_), static_cast<long long>(difference),
                         static_cast<unsigned long long>(instructionCount), formattedRecord().c_str()));
    }
  }
  ++index_;
  return &record;
}

}  // namespace visualisation
