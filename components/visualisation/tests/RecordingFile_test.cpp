#include "components/visualisation/RecordingFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace visualisation {
namespace {

struct Message {
  int severity;
  std::string text;
};

struct ParserFixture {
  std::vector<Message> messages;
  PlaybackParser parser{"rec.txt", [](const std::string& name) { return name == "render_lcd"; },
                        [this](int severity, const std::string& text) { messages.push_back({severity, text}); }, 0};
  void parse(const std::string& text) {
    std::istringstream in(text);
    parser.parse(in);
  }
};

TEST(RecordingFile, WrittenLinesAreExact) {
  RecordedEvent press{3, 0, 0, 0, 17, 5, 1};
  EXPECT_EQ(formatEventRecord(12, 345, press, "render_lcd", "\n", "vis.recorder", nullptr),
            "E         12        345 MOUSEBUTTONDOWN 0x00    0    0   17    5 1 render_lcd\n");
  RecordedEvent key{1, 0x2c, -3, 4, 0, 0, 0};
  EXPECT_EQ(formatEventRecord(0, 0, key, "", "", "vis.recorder", nullptr),
            "E          0          0 KEYDOWN         0x2c   -3    4    0    0 0 NULL");
  EXPECT_EQ(formatHeaderLine("vis_daylen.recorder", "Fri Dec 18 01:10:00 2026", "session.txt"),
            "H 0x00000000, vis_daylen.recorder, Fri Dec 18 01:10:00 2026, session.txt # version, instance, date, "
            "original_filename\n");
  EXPECT_EQ(formatTimeBaseLine(100000000), "T 100000000 # timebase 1/N seconds for 1Hz master clock\n");
  EXPECT_EQ(formatEndLine(42), "Z         42 # simulation terminated\n");
  EXPECT_EQ(formatCommentLines(),
            "# This is a VisEventRecording recording file. See VisEventRecorder for details. This line is a comment. "
            "Feel free to edit this file.\n"
            "# E record: E eventType, keysym, rel_x, rel_y, abs_x, abs_y, button, region_name\n");
}

TEST(RecordingFile, LongRegionNameKeepsTheLineWhole) {
  // A line cut at a fixed buffer size would lose its newline and merge with the next record.
  std::string name(5000, 'r');
  std::string line = formatEventRecord(1, 2, RecordedEvent{5, 0, 1, 1, 1, 1, 0}, name, "\n", "v", nullptr);
  EXPECT_EQ(line.back(), '\n');
  EXPECT_NE(line.find(name), std::string::npos);
}

TEST(RecordingFile, UnknownTypeIsReportedAndWrittenAsNone) {
  std::vector<Message> messages;
  RecordedEvent odd{9, 0, 0, 0, 0, 0, 0};
  std::string line = formatEventRecord(1, 2, odd, "", "\n", "vis.recorder",
                                       [&](int severity, const std::string& text) { messages.push_back({severity, text}); });
  EXPECT_NE(line.find(" None "), std::string::npos);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].severity, kSeverityError);
  EXPECT_EQ(messages[0].text, "vis.recorder: formatEventRecord(): unknown type 9\n");
}

TEST(RecordingFile, DateIsTwentyFourEnglishCharacters) {
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(formatRecordingDate(0), "Thu Jan  1 00:00:00 1970");
  EXPECT_EQ(formatRecordingDate(1797555000), "Fri Dec 18 00:50:00 2026");
}

TEST(RecordingFile, WrittenRecordsReadBackUnchanged) {
  ParserFixture f;
  std::string file = formatCommentLines() + formatHeaderLine("a.recorder", "Thu Jan  1 00:00:00 1970", "x") +
                     formatTimeBaseLine(1000);
  std::vector<RecordedEvent> events = {{1, 0x23, 0, 0, 0, 0, 0}, {5, 0, -100, 7, 799, 0, 0}, {6, 0, 0, 0, 0, 0, 0}};
  uint64_t time = 0;
  for (const auto& event : events) {
    file += formatEventRecord(time, time * 3, event, event.eventType == 5 ? "render_lcd" : "", "\n", "a", nullptr);
    time += 0x123456789ull;
  }
  file += formatEndLine(time);
  f.parse(file);
  EXPECT_TRUE(f.messages.empty());
  EXPECT_EQ(f.parser.timeBase(), 1000u);
  ASSERT_EQ(f.parser.records().size(), events.size());
  for (size_t i = 0; i < events.size(); ++i) {
    const PlaybackRecord& record = f.parser.records()[i];
    EXPECT_EQ(record.timestamp, i * 0x123456789ull);
    EXPECT_EQ(record.instructionCount, i * 3 * 0x123456789ull);
    EXPECT_EQ(record.event.eventType, events[i].eventType);
    EXPECT_EQ(record.event.keysym, events[i].keysym);
    EXPECT_EQ(record.event.rel_x, events[i].rel_x);
    EXPECT_EQ(record.event.abs_x, events[i].abs_x);
    EXPECT_EQ(record.regionKnown, events[i].eventType == 5);
  }
}

TEST(RecordingFile, NumberNotationAndComments) {
  ParserFixture f;
  f.parse("T 0x10\n"
          "   # only a comment\n"
          "\t\n"
          "E 010 0x1F KEYUP 0x41 -0x2 +3 017 0 -2147483648 render_lcd  # trailing comment\n");
  EXPECT_TRUE(f.messages.empty());
  EXPECT_EQ(f.parser.timeBase(), 16u);
  ASSERT_EQ(f.parser.records().size(), 1u);
  const PlaybackRecord& r = f.parser.records()[0];
  EXPECT_EQ(r.timestamp, 8u);
  EXPECT_EQ(r.instructionCount, 31u);
  EXPECT_EQ(r.event.eventType, 2);
  EXPECT_EQ(r.event.keysym, 0x41);
  EXPECT_EQ(r.event.rel_x, -2);
  EXPECT_EQ(r.event.rel_y, 3);
  EXPECT_EQ(r.event.abs_x, 15);
  EXPECT_EQ(r.event.button, INT32_MIN);
}

// Each bad line: the message it gives and whether a record stays in the list.
struct BadLine {
  const char* line;
  const char* message;
  bool kept;
};

TEST(RecordingFile, EachParserErrorHasItsTextAndOutcome) {
  const BadLine cases[] = {
      {"Q 1 2", "rec.txt:2: unknown 'Q'-record (ASCII 0x51) in VisEventRecorder recording file (see VisEventRecord for details)\n", false},
      {"\x01 x", "rec.txt:2: unknown '?'-record (ASCII 0x3F) in VisEventRecorder recording file (see VisEventRecord for details)\n", false},
      {"T 12abc", "rec.txt:2: syntax error in time base (T) record ' 12abc'\n", false},
      {"T 0", "rec.txt:2: syntax error in time base (T) record ' 0'\n", false},
      {"T", "rec.txt:2: syntax error in time base (T) record ''\n", false},
      {"T 0x100000000", "rec.txt:2: syntax error in time base (T) record ' 0x100000000'\n", false},
      {"E 5 0 KEYDOWN 1 0 0 0 0 0 NULL extra", "rec.txt:2: syntax error in event (E) record ' 5 0 KEYDOWN 1 0 0 0 0 0 NULL extra'\n", false},
      {"E 5 0 KEYDOWN 1 0 0 0 0 0", "rec.txt:2: syntax error in event (E) record ' 5 0 KEYDOWN 1 0 0 0 0 0'\n", false},
      {"E 5 0 KEYDOWN 1 0 0 0 0 2147483648 NULL", "rec.txt:2: syntax error in event (E) record ' 5 0 KEYDOWN 1 0 0 0 0 2147483648 NULL'\n", false},
      {"E 5", "rec.txt:2: syntax error in event (E) record ' 5'\n", false},
      {"E 5 0 KEYPRESS 1 0 0 0 0 0 NULL", "rec.txt:2: unknown event type 'KEYPRESS' in E record\n", true},
      {"E 5 0 keydown 1 0 0 0 0 0 NULL", "rec.txt:2: unknown event type 'keydown' in E record\n", true},
      {"E 5 0 KEYDOWN 1 0 0 0 0 0 render_tv", "rec.txt:2: unknown region name 'render_tv' in E record\n", true},
      {"E 0 0 KEYDOWN 1 0 0 0 0 0 NULL", "rec.txt:2: timestamp goes backwards in time in event (E) record ' 0 0 KEYDOWN 1 0 0 0 0 0 NULL'\n", true},
  };
  for (const BadLine& c : cases) {
    SCOPED_TRACE(c.line);
    ParserFixture f;
    f.parse(std::string("E 1 0 QUIT 0 0 0 0 0 0 NULL\n") + c.line + "\nT 7\n");
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0].severity, kSeverityError);
    EXPECT_EQ(f.messages[0].text, c.message);
    EXPECT_EQ(f.parser.records().size(), c.kept ? 2u : 1u);
    EXPECT_EQ(f.parser.timeBase(), 7u);  // the lines after a bad one are still read
  }
}

TEST(RecordingFile, KeptRecordsOfReportedErrors) {
  ParserFixture f;
  f.parse("E 1 0 KEYPRESS 1 0 0 0 0 0 render_tv\n");
  ASSERT_EQ(f.messages.size(), 2u);
  ASSERT_EQ(f.parser.records().size(), 1u);
  EXPECT_EQ(f.parser.records()[0].event.eventType, 0);
  EXPECT_FALSE(f.parser.records()[0].regionKnown);
}

TEST(RecordingFile, OverlongLineIsReportedAndSkippedWhole) {
  ParserFixture f;
  // The tail past 4095 characters would read as a record of its own if the line were read in pieces.
  std::string line = "#" + std::string(kMaxPlaybackLine - 1, 'x') + "E 1 0 QUIT 0 0 0 0 0 0 NULL";
  f.parse("H ignored\n" + std::string("E 1 0 QUIT 0 0 0 0 0 0 NULL") + std::string(kMaxPlaybackLine, ' ') + "\n" +
          line + "\nE 2 0 QUIT 0 0 0 0 0 0 NULL\n");
  ASSERT_EQ(f.messages.size(), 2u);
  EXPECT_EQ(f.messages[0].text, "rec.txt:2: line longer than 4095 characters in recording file, skipped\n");
  EXPECT_EQ(f.messages[1].text, "rec.txt:3: line longer than 4095 characters in recording file, skipped\n");
  ASSERT_EQ(f.parser.records().size(), 1u);
  EXPECT_EQ(f.parser.records()[0].timestamp, 2u);

  ParserFixture g;
  g.parse("E 3 0 QUIT 0 0 0 0 0 0 NULL" + std::string(kMaxPlaybackLine - 27, ' ') + "\n");
  EXPECT_TRUE(g.messages.empty());
  EXPECT_EQ(g.parser.records().size(), 1u);
}

TEST(RecordingFile, VerboseReportsTheTimeBase) {
  std::vector<Message> messages;
  PlaybackParser parser("r", nullptr, [&](int s, const std::string& t) { messages.push_back({s, t}); }, 1);
  parser.parseLine(4, "  T 250 # comment");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].severity, kSeverityInfo);
  EXPECT_EQ(messages[0].text, "r:4: setting playback time base to 250\n");
}

TEST(RecordingFile, RecordingTimeBaseIsClampedWithAWarning) {
  struct Case {
    uint64_t value;
    uint32_t expected;
    bool warned;
  };
  const Case cases[] = {{0, 1, true}, {1, 1, false}, {100000000, 100000000, false},
                        {0xFFFFFFFFull, 0xFFFFFFFFu, false}, {0x100000000ull, 0xFFFFFFFFu, true},
                        {UINT64_MAX, 0xFFFFFFFFu, true}};
  for (const Case& c : cases) {
    std::vector<Message> messages;
    EXPECT_EQ(clampRecordingTimeBase(c.value, "v.recorder",
                                     [&](int s, const std::string& t) { messages.push_back({s, t}); }),
              c.expected);
    EXPECT_EQ(messages.size(), c.warned ? 1u : 0u) << c.value;
  }
  std::vector<Message> messages;
  clampRecordingTimeBase(0, "v.recorder", [&](int s, const std::string& t) { messages.push_back({s, t}); });
  EXPECT_EQ(messages[0].severity, kSeverityWarning);
  EXPECT_EQ(messages[0].text, "v.recorder: recordingTimeBase 0 is outside 1..4294967295, using 1\n");
}

TEST(RecordingFile, AppendOpensPerLineAndFailsOnAnUnwritablePath) {
  std::string path = ::testing::TempDir() + "/recording_" + std::to_string(getpid()) + ".txt";
  ASSERT_TRUE(appendToFile(path, "first\n", "wb"));
  ASSERT_TRUE(appendToFile(path, "second\n", "ab"));
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "first\nsecond\n");
  ASSERT_TRUE(appendToFile(path, "again\n", "wb"));
  std::ifstream again(path);
  std::stringstream emptied;
  emptied << again.rdbuf();
  EXPECT_EQ(emptied.str(), "again\n");
  std::remove(path.c_str());
  EXPECT_FALSE(appendToFile(::testing::TempDir() + "/no/such/dir/rec.txt", "x\n", "ab"));
}

}  // namespace
}  // namespace visualisation
