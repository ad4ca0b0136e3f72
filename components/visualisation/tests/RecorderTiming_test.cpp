#include "components/visualisation/RecorderTiming.h"

#include <gtest/gtest.h>

namespace visualisation {
namespace {

PlaybackRecord record(uint64_t timestamp, uint64_t instructionCount = 0, int32_t keysym = 0) {
  PlaybackRecord r;
  r.timestamp = timestamp;
  r.instructionCount = instructionCount;
  r.event.eventType = 1;
  r.event.keysym = keysym;
  r.regionName = "NULL";
  return r;
}

// A playback driven the way the recorder drives it: the timer fires after each interval, and
// processEvents takes every due event as the visualisation does.
struct Playback {
  std::vector<std::string> infos;
  int64_t verbose = 0;
  bool check = true;
  uint64_t instructions = 0;
  uint64_t now = 0;
  std::vector<std::pair<uint64_t, int32_t>> delivered;  // time, keysym
  std::vector<uint32_t> intervals;
  PlaybackSchedule schedule{{"v.recorder",
                             [this](int, const std::string& text) { infos.push_back(text); },
                             [this] { return verbose; }, [this] { return check; }}};
  void processEvents() {
    while (const PlaybackRecord* r = schedule.nextEvent(instructions)) delivered.push_back({now, r->event.keysym});
  }
  void run(std::vector<PlaybackRecord> records) {
    uint32_t interval = schedule.begin(std::move(records), [this] { processEvents(); });
    while (interval != 0) {
      intervals.push_back(interval);
      now += interval;
      interval = schedule.timerFired([this] { processEvents(); });
    }
  }
};

TEST(RecorderTiming, LongGapIsCoveredInStepsOfTheTimerInterval) {
  Playback p;
  p.run({record(7, 0, 1), record(7 + 3ull * 0x40000000 + 5, 0, 2)});
  EXPECT_EQ(p.intervals, (std::vector<uint32_t>{7, 0x40000000, 0x40000000, 0x40000000, 5}));
  ASSERT_EQ(p.delivered.size(), 2u);
  EXPECT_EQ(p.delivered[0], std::make_pair(uint64_t{7}, 1));
  EXPECT_EQ(p.delivered[1], std::make_pair(uint64_t{7 + 3ull * 0x40000000 + 5}, 2));
  EXPECT_FALSE(p.schedule.on());
}

TEST(RecorderTiming, DueAtZeroAndSameTimestampDeliveredTogether) {
  Playback p;
  p.run({record(0, 0, 1), record(0, 0, 2), record(40, 0, 3), record(40, 0, 4), record(41, 0, 5)});
  EXPECT_EQ(p.intervals, (std::vector<uint32_t>{40, 1}));
  std::vector<std::pair<uint64_t, int32_t>> expected = {{0, 1}, {0, 2}, {40, 3}, {40, 4}, {41, 5}};
  EXPECT_EQ(p.delivered, expected);
}

TEST(RecorderTiming, EmptyListEndsPlaybackAndNothingIsDue) {
  Playback p;
  p.run({});
  EXPECT_TRUE(p.intervals.empty());
  EXPECT_FALSE(p.schedule.on());
  EXPECT_EQ(p.schedule.nextEvent(0), nullptr);
}

TEST(RecorderTiming, BackwardsRecordIsDeliveredWithItsPredecessorAndPlaybackGoesOn) {
  Playback p;
  p.run({record(100, 0, 1), record(50, 0, 2), record(120, 0, 3)});
  std::vector<std::pair<uint64_t, int32_t>> expected = {{100, 1}, {100, 2}, {120, 3}};
  EXPECT_EQ(p.delivered, expected);
  EXPECT_EQ(p.intervals, (std::vector<uint32_t>{100, 20}));
}

TEST(RecorderTiming, UntakenEventsDoNotStallOrSpin) {
  PlaybackSchedule schedule({"v", nullptr, nullptr, nullptr});
  std::vector<PlaybackRecord> records = {record(0), record(5)};
  EXPECT_EQ(schedule.begin(records, nullptr), 5u);
  EXPECT_EQ(schedule.timerFired(nullptr), 0u);
  EXPECT_FALSE(schedule.on());
}

TEST(RecorderTiming, InstructionDifferencesOutsideTheBandAreReportedOncePerExtreme) {
  Playback p;
  // Recorded counts minus the playback count of 1000: 200, 500, 400, 600, -300, -301.
  std::vector<PlaybackRecord> records = {record(1, 1200), record(2, 1500), record(3, 1400),
                                         record(4, 1600), record(5, 700),  record(6, 699)};
  p.instructions = 1000;
  p.run(records);
  ASSERT_EQ(p.infos.size(), 3u);
  EXPECT_EQ(p.infos[0],
            "v.recorder: PLAY[  1]: recorded/playback instruction counts differ by 500 instructions: increase "
            "recordingTimeBase value and re-record: (i=      1000 E          2       1500 KEYDOWN         0x00    0 "
            "   0    0    0 0 NULL)\n");
  EXPECT_NE(p.infos[1].find("PLAY[  3]: recorded/playback instruction counts differ by 600 "), std::string::npos);
  EXPECT_NE(p.infos[2].find("PLAY[  5]: recorded/playback instruction counts differ by -301 "), std::string::npos);

  Playback unchecked;
  unchecked.check = false;
  unchecked.instructions = 1000;
  unchecked.run(records);
  EXPECT_TRUE(unchecked.infos.empty());
}

TEST(RecorderTiming, VerboseTracesThePlayback) {
  Playback p;
  p.verbose = 2;
  p.run({record(3, 0, 0x2c)});
  std::vector<std::string> expected = {
      "v.recorder: PLAYINIT[  0]: E          3          0 KEYDOWN         0x2c    0    0    0    0 0 NULL\n",
      "v.recorder: starting playback timer (interval=3)\n",
      "v.recorder: playbackTimerCallback: emitting messages for timestamp 3\n",
      "v.recorder: PLAY[  0]: i=         0 E          3          0 KEYDOWN         0x2c    0    0    0    0 0 NULL\n",
      "v.recorder: playbackTimerCallback: restarting timer (interval=0)\n"};
  EXPECT_EQ(p.infos, expected);
}

TEST(RecorderTiming, RecordingClockCountsIntervalsAndReportsReverseTimeflow) {
  std::vector<std::string> errors;
  RecordingClock clock("v.recorder", [&](int, const std::string& text) { errors.push_back(text); });
  clock.start();
  EXPECT_EQ(clock.now(clock.interval()), 0u);
  EXPECT_EQ(clock.now(clock.interval() - 10), 9u);
  EXPECT_EQ(clock.timerFired(), 0x40000000u);
  EXPECT_EQ(clock.now(clock.interval() - 1), 0x40000000u);
  EXPECT_EQ(clock.now(clock.interval() - 101), 0x40000000u + 100);
  EXPECT_TRUE(errors.empty());
  // A reset restarts the timer while the total stays: the time falls below the last one written.
  EXPECT_EQ(clock.now(clock.interval() - 3), 0x40000000u + 2);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "v.recorder: reverse timeflow: 1073741826 < 1073741924 (but should be >=)\n");
}

}  // namespace
}  // namespace visualisation
