#include "components/visualisation/RecordingFile.h"

#include <cstdarg>
#include <cstdio>
#include <limits>
#include <optional>

namespace visualisation {

const char* const kEventTypeNames[kRecordedEventTypes] = {
    "None", "KEYDOWN", "KEYUP", "MOUSEBUTTONDOWN", "MOUSEBUTTONUP", "MOUSEMOTION", "QUIT"};

namespace {

std::string vformat(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length < 0) return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(length));
  return text;
}


bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlnum(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int digitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

void skipSpace(std::string_view text, size_t& pos) {
  while (pos < text.size() && isSpace(text[pos])) ++pos;
}

// Number notation: decimal, hexadecimal after "0x", octal after a leading "0". Overflow fails.
std::optional<uint64_t> readMagnitude(std::string_view text, size_t& pos) {
  int base = 10;
  if (pos < text.size() && text[pos] == '0') {
    base = 8;
    if (pos + 2 < text.size() + 0 && (text[pos + 1] == 'x' || text[pos + 1] == 'X') &&
        digitValue(text[pos + 2]) < 16) {
      base = 16;
      pos += 2;
    }
  }
  size_t start = pos;
  uint64_t value = 0;
  while (pos < text.size() && digitValue(text[pos]) < base) {
    uint64_t digit = static_cast<uint64_t>(digitValue(text[pos]));
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / static_cast<uint64_t>(base)) return std::nullopt;
    value = value * static_cast<uint64_t>(base) + digit;
    ++pos;
  }
  if (pos == start) return std::nullopt;
  return value;
}

std::optional<uint64_t> readUnsigned(std::string_view text, size_t& pos, uint64_t max) {
  skipSpace(text, pos);
  auto value = readMagnitude(text, pos);
  if (!value || *value > max) return std::nullopt;
  return value;
}

std::optional<int32_t> readSigned32(std::string_view text, size_t& pos) {
  skipSpace(text, pos);
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
  auto magnitude = readMagnitude(text, pos);
  if (!magnitude) return std::nullopt;
  if (negative) {
    if (*magnitude > 0x80000000ull) return std::nullopt;
    return static_cast<int32_t>(-static_cast<int64_t>(*magnitude));
  }
  if (*magnitude > 0x7FFFFFFFull) return std::nullopt;
  return static_cast<int32_t>(*magnitude);
}

}  // namespace

std::string formatMessage(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string text = vformat(fmt, args);
  va_end(args);
  return text;
}

std::string formatCommentLines() {
  return "# This is a VisEventRecording recording file. See VisEventRecorder for details. This line is a "
         "comment. Feel free to edit this file.\n"
         "# E record: E eventType, keysym, rel_x, rel_y, abs_x, abs_y, button, region_name\n";
}

std::string formatHeaderLine(const std::string& instance, const std::string& date, const std::string& fileName) {
  return formatMessage("H 0x%08x, %s, %*.*s, %s # version, instance, date, original_filename\n", 0u, instance.c_str(), 24,
                24, date.c_str(), fileName.c_str());
}

std::string formatTimeBaseLine(uint64_t timeBase) {
  return formatMessage("T %llu # timebase 1/N seconds for 1Hz master clock\n", static_cast<unsigned long long>(timeBase));
}

std::string formatEndLine(uint64_t recordingTime) {
  return formatMessage("Z %10llu # simulation terminated\n", static_cast<unsigned long long>(recordingTime));
}

std::string formatEventRecord(uint64_t timestamp, uint64_t instructionCount, const RecordedEvent& event,
                              const std::string& regionName, const char* finalText, const std::string& instance,
                              const RecordingMessage& message) {
  const char* typeName = kEventTypeNames[0];
  if (event.eventType >= 0 && event.eventType < kRecordedEventTypes) {
    typeName = kEventTypeNames[event.eventType];
  } else if (message) {
    message(kSeverityError, formatMessage("%s: formatEventRecord(): unknown type %d\n", instance.c_str(), event.eventType));
  }
  // Formatted without a length limit: a cut line would lose its newline and merge with the next record.
  return formatMessage("E %10llu %10llu %-15s 0x%02x %4d %4d %4d %4d %d %s%s", static_cast<unsigned long long>(timestamp),
                static_cast<unsigned long long>(instructionCount), typeName, static_cast<unsigned>(event.keysym),
                event.rel_x, event.rel_y, event.abs_x, event.abs_y, event.button,
                regionName.empty() ? "NULL" : regionName.c_str(), finalText);
}

std::string formatRecordingDate(std::time_t when) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm local{};
  localtime_r(&when, &local);
  return formatMessage("%s %s %2d %02d:%02d:%02d %04d", kDays[local.tm_wday % 7], kMonths[local.tm_mon % 12],
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, local.tm_year + 1900);
}

bool appendToFile(const std::string& path, const std::string& text, const char* mode) {
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (!file) return false;
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

uint32_t clampRecordingTimeBase(uint64_t value, const std::string& instance, const RecordingMessage& message) {
  uint64_t clamped = value == 0 ? 1 : (value > 0xFFFFFFFFull ? 0xFFFFFFFFull : value);
  if (clamped != value && message) {
    message(kSeverityWarning,
            formatMessage("%s: recordingTimeBase %llu is outside 1..4294967295, using %llu\n", instance.c_str(),
                   static_cast<unsigned long long>(value), static_cast<unsigned long long>(clamped)));
  }
  return static_cast<uint32_t>(clamped);
}

PlaybackParser::PlaybackParser(std::string fileName, RegionKnown regionKnown, RecordingMessage message,
                               int64_t verbose)
    : fileName_(std::move(fileName)),
      regionKnown_(std::move(regionKnown)),
      message_(std::move(message)),
      verbose_(verbose) {}

void PlaybackParser::report(int severity, const char* fmt, ...) const {
  if (!message_) return;
  va_list args;
  va_start(args, fmt);
  std::string text = vformat(fmt, args);
  va_end(args);
  message_(severity, text);
}

void PlaybackParser::parse(std::istream& in) {
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (line.size() > kMaxPlaybackLine) {
      // Reading it in pieces would turn its tail into a record of its own.
      report(kSeverityError, "%s:%d: line longer than %zu characters in recording file, skipped\n",
             fileName_.c_str(), lineNumber, kMaxPlaybackLine);
      continue;
    }
    parseLine(lineNumber, line);
  }
}

void PlaybackParser::parseLine(int lineNumber, std::string_view line) {
  size_t cut = line.find_first_of("#\n");
  if (cut != std::string_view::npos) line = line.substr(0, cut);
  while (!line.empty() && isSpace(line.back())) line.remove_suffix(1);
  while (!line.empty() && isSpace(line.front())) line.remove_prefix(1);
  if (line.empty()) return;
  char kind = line.front();
  switch (kind) {
    case 'H':
    case 'Z':
      return;
    case 'E':
      parseEvent(lineNumber, line.substr(1));
      return;
    case 'T':
      parseTimeBase(lineNumber, line.substr(1));
      return;
    default: {
      unsigned char shown = static_cast<unsigned char>(kind);
      if (shown < 0x20 || shown > 0x7E) shown = '?';
      report(kSeverityError,
             "%s:%d: unknown '%c'-record (ASCII 0x%02X) in VisEventRecorder recording file (see VisEventRecord for "
             "details)\n",
             fileName_.c_str(), lineNumber, shown, shown);
    }
  }
}

void PlaybackParser::parseTimeBase(int lineNumber, std::string_view text) {
  std::string shown(text);
  size_t pos = 0;
  auto value = readUnsigned(text, pos, 0xFFFFFFFFull);
  // A time base of 0 would stop the playback clock for good.
  if (!value || *value == 0 || pos != text.size()) {
    report(kSeverityError, "%s:%d: syntax error in time base (T) record '%s'\n", fileName_.c_str(), lineNumber,
           shown.c_str());
    return;
  }
  timeBase_ = static_cast<uint32_t>(*value);
  if (verbose_ != 0) {
    report(kSeverityInfo, "%s:%d: setting playback time base to %u\n", fileName_.c_str(), lineNumber, timeBase_);
  }
}

void PlaybackParser::parseEvent(int lineNumber, std::string_view text) {
  std::string shown(text);
  auto syntaxError = [&] {
    report(kSeverityError, "%s:%d: syntax error in event (E) record '%s'\n", fileName_.c_str(), lineNumber,
           shown.c_str());
  };
  PlaybackRecord record;
  size_t pos = 0;
  auto timestamp = readUnsigned(text, pos, std::numeric_limits<uint64_t>::max());
  auto count = timestamp ? readUnsigned(text, pos, std::numeric_limits<uint64_t>::max()) : std::nullopt;
  if (!timestamp || !count) return syntaxError();
  record.timestamp = *timestamp;
  record.instructionCount = *count;
  if (!records_.empty() && record.timestamp < records_.back().timestamp) {
    report(kSeverityError, "%s:%d: timestamp goes backwards in time in event (E) record '%s'\n", fileName_.c_str(),
           lineNumber, shown.c_str());
  }

  skipSpace(text, pos);
  size_t start = pos;
  while (pos < text.size() && isAlnum(text[pos])) ++pos;
  std::string typeName(text.substr(start, pos - start));
  record.event.eventType = -1;
  for (int type = 0; type < kRecordedEventTypes; ++type) {
    if (typeName == kEventTypeNames[type]) record.event.eventType = type;
  }
  if (record.event.eventType < 0) {
    report(kSeverityError, "%s:%d: unknown event type '%s' in E record\n", fileName_.c_str(), lineNumber,
           typeName.c_str());
    record.event.eventType = 0;
  }

  int32_t* fields[] = {&record.event.keysym, &record.event.rel_x, &record.event.rel_y,
                       &record.event.abs_x,  &record.event.abs_y, &record.event.button};
  for (int32_t* field : fields) {
    auto value = readSigned32(text, pos);
    if (!value) return syntaxError();
    *field = *value;
  }

  skipSpace(text, pos);
  start = pos;
  while (pos < text.size() && (isAlnum(text[pos]) || text[pos] == '_')) ++pos;
  if (pos == start || pos != text.size()) return syntaxError();
  record.regionName = std::string(text.substr(start, pos - start));
  record.regionKnown = record.regionName != "NULL" && regionKnown_ && regionKnown_(record.regionName);
  if (record.regionName != "NULL" && !record.regionKnown) {
    report(kSeverityError, "%s:%d: unknown region name '%s' in E record\n", fileName_.c_str(), lineNumber,
           record.regionName.c_str());
  }
  records_.push_back(std::move(record));
}

}  // namespace visualisation
