// The text file of recorded GUI events: writing its lines and reading them back for playback.
// Standalone of the recorder component: regions travel as names here, the component resolves them.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace visualisation {

// Severities of the component's message service.
constexpr int kSeverityError = -1;
constexpr int kSeverityWarning = 0;
constexpr int kSeverityInfo = 1;
using RecordingMessage = std::function<void(int severity, const std::string& text)>;

// Event types by value, with the names the file uses.
constexpr int kRecordedEventTypes = 7;
extern const char* const kEventTypeNames[kRecordedEventTypes];

// Event fields as the file holds them, in file order.
struct RecordedEvent {
  int32_t eventType = 0;
  int32_t keysym = 0;
  int32_t rel_x = 0;
  int32_t rel_y = 0;
  int32_t abs_x = 0;
  int32_t abs_y = 0;
  int32_t button = 0;
};

// Longest line that playback reads, without its newline.
constexpr size_t kMaxPlaybackLine = 4095;
// Timers count at most this many ticks at once.
constexpr uint32_t kPlaybackTimerInterval = 0x40000000;

// printf-style formatting into a string of any length.
std::string formatMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string formatCommentLines();
// `date` is 24 characters, see formatRecordingDate.
std::string formatHeaderLine(const std::string& instance, const std::string& date,
                             const std::string& fileName);
std::string formatTimeBaseLine(uint64_t timeBase);
std::string formatEndLine(uint64_t recordingTime);
// A type outside 0..6 is reported through `message` (when set) and written as "None".
std::string formatEventRecord(uint64_t timestamp, uint64_t instructionCount, const RecordedEvent& event,
                              const std::string& regionName, const char* finalText,
                              const std::string& instance, const RecordingMessage& message);
// Local time as "Www Mmm dd hh:mm:ss yyyy" in English whatever the locale.
std::string formatRecordingDate(std::time_t when);

// Opens `path` with `mode` ("wb" or "ab"), writes `text` and closes it; false when it cannot be opened.
bool appendToFile(const std::string& path, const std::string& text, const char* mode);

// The recording time base must be a non-zero 32-bit tick rate: 0 would stop the recording clock and
// larger values do not fit the divider. Out-of-range values are clamped with a warning.
uint32_t clampRecordingTimeBase(uint64_t value, const std::string& instance, const RecordingMessage& message);

struct PlaybackRecord {
  uint64_t timestamp = 0;
  uint64_t instructionCount = 0;
  RecordedEvent event;
  std::string regionName;
  bool regionKnown = false;  // false: the event keeps no region
};

// Reads a recording file into a list of records; every problem is reported and the rest goes on.
class PlaybackParser {
 public:
  using RegionKnown = std::function<bool(const std::string& name)>;
  PlaybackParser(std::string fileName, RegionKnown regionKnown, RecordingMessage message, int64_t verbose);

  // Every line of `in`; lines longer than kMaxPlaybackLine are reported and skipped.
  void parse(std::istream& in);
  // One line without its newline.
  void parseLine(int lineNumber, std::string_view line);

  const std::vector<PlaybackRecord>& records() const { return records_; }
  // The last valid "T" value; 0 when none was read (the divider then keeps 1 tick per second).
  uint32_t timeBase() const { return timeBase_; }

 private:
  void parseTimeBase(int lineNumber, std::string_view text);
  void parseEvent(int lineNumber, std::string_view text);
  void report(int severity, const char* format, ...) const __attribute__((format(printf, 3, 4)));

  std::string fileName_;
  RegionKnown regionKnown_;
  RecordingMessage message_;
  int64_t verbose_;
  std::vector<PlaybackRecord> records_;
  uint32_t timeBase_ = 0;
};

}  // namespace visualisation
