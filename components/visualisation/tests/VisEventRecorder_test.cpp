#include "components/visualisation/VisEventRecorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/component/ComponentFactory.h"
#include "components/visualisation/tests/ComponentTestSupport.h"

namespace {

using namespace visualisation_test;
using namespace Tovo4_RD_Halvard_NMS;
using P = proto::VisEventRecorderProtocol;

void waitMs(uint64_t ms) { sc_core::wait(sc_core::sc_time::from_value(ms)); }

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> all;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) all.push_back(line);
  return all;
}

// The visualisation side of the recorder: takes the due events when asked, and counts instructions.
struct Visualisation {
  Visualisation(Simulation& sim, const zt::Params& params, const char* name = "r")
      : made(sim, &VisEventRecorder_ComponentFactoryClass_new, name, params) {
    control[P::processEvents].bind<&Visualisation::processEvents>(this);
    control.connect(made.port("control"));
    ticks[proto::InstructionCount::getValue].bind<&Visualisation::instructions>(this);
    ticks.connect(made.port("ticks"));
  }
  void start() {
    engine = std::make_unique<Reporting>(*made.component);
    control_().configure(made.params);
    control_().init();
    control[P::registerVisRegion](&lcd, "render_lcd");
    control_().interconnect();
    control_().reset(0);
  }
  void processEvents() {
    VisEvent event;
    while (control[P::getEvent](&event)) {
      std::ostringstream seen;
      seen << now() << ": " << event.eventType << " " << event.keysym << " " << event.abs_x << "," << event.abs_y
           << " " << event.button << (event.region == &lcd ? " lcd" : event.region ? " other" : " none");
      delivered.push_back(seen.str());
    }
  }
  void put(uint32_t type, uint32_t key, int x, int y, VisRegion* region) {
    VisEvent event{};
    event.eventType = type;
    event.keysym = key;
    event.abs_x = x;
    event.abs_y = y;
    event.region = region;
    control[P::putEvent](&event);
  }
  uint64_t instructions() { return instructionCount; }
  zt::ZTControlProtocol& control_() { return engine->engine.port; }
  void terminate() { control_().terminate(); }
  const std::string& messages() const { return engine->messages; }
  Component__VisEventRecorder& recorder() { return static_cast<Component__VisEventRecorder&>(*made.component); }

  struct Region : VisRegion {
    void setVisible(bool) override {}
    void setLocation(int, int, int, int) override {}
  } lcd;
  Made made;
  std::unique_ptr<Reporting> engine;
  VisEventRecorderProtocol_93 control;
  InstructionCount_93 ticks;
  uint64_t instructionCount = 0;
  std::vector<std::string> delivered;
};

class Recorder : public ::testing::Test {
 protected:
  std::string path(const char* name) {
    std::string p = ::testing::TempDir() + "recorder_" + name + ".txt";
    std::remove(p.c_str());
    return p;
  }
};

TEST_F(Recorder, RecordsTheSessionWithExactLinesAndTimes) {
  const std::string file = path("record");
  {
    Simulation sim;
    Visualisation vis(sim, {{"recordingFileName", file}, {"recordingTimeBase", "1000"}});
    vis.start();
    EXPECT_TRUE(vis.recorder().recording());
    sim.run([&] {
      waitMs(250);
      vis.instructionCount = 12345;
      vis.put(3, 0, 17, 5, &vis.lcd);
      vis.put(0, 0, 1, 1, nullptr);  // a "None" event writes nothing
      waitMs(100);
      vis.put(1, 0x1e, 0, 0, nullptr);
    });
    vis.terminate();
  }
  const std::vector<std::string> got = lines(readFile(file));
  ASSERT_EQ(got.size(), 7u);
  EXPECT_EQ(got[0],
            "# This is a VisEventRecording recording file. See VisEventRecorder for details. This line is a comment. "
            "Feel free to edit this file.");
  EXPECT_EQ(got[1], "# E record: E eventType, keysym, rel_x, rel_y, abs_x, abs_y, button, region_name");
  EXPECT_EQ(got[2].rfind("H 0x00000000, r, ", 0), 0u) << got[2];
  EXPECT_NE(got[2].find(", " + file + " # version, instance, date, original_filename"), std::string::npos);
  EXPECT_EQ(got[3], "T 1000 # timebase 1/N seconds for 1Hz master clock");
  EXPECT_EQ(got[4], "E        249      12345 MOUSEBUTTONDOWN 0x00    0    0   17    5 0 render_lcd");
  EXPECT_EQ(got[5], "E        349      12345 KEYDOWN         0x1e    0    0    0    0 0 NULL");
  EXPECT_EQ(got[6].rfind("Z        349 # simulation terminated", 0), 0u) << got[6];
}

TEST_F(Recorder, PlaybackDeliversAtTheRecordedTimes) {
  const std::string file = path("play");
  std::ofstream(file) << "# a comment line\n"
                         "T 0x3e8\n"
                         "E 0 100 KEYDOWN 30 0 0 0 0 0 NULL\n"
                         "E 120 100 MOUSEMOTION 0 0 0 40 50 0 render_lcd\n"
                         "E 120 100 MOUSEBUTTONDOWN 0 0 0 40 50 1 render_lcd\n"
                         "E 400 100 KEYUP 30 0 0 0 0 0 nowhere\n";
  Simulation sim;
  Visualisation vis(sim, {{"playbackFileName", file}});
  vis.start();
  // The first record is due at timestamp 0: delivered during reset.
  EXPECT_EQ(vis.delivered, (std::vector<std::string>{"0: 1 30 0,0 0 none"}));
  sim.run([&] { waitMs(1000); });
  const std::string messages = vis.messages();
  EXPECT_EQ(vis.delivered, (std::vector<std::string>{"0: 1 30 0,0 0 none", "120: 5 0 40,50 0 lcd",
                                                     "120: 3 0 40,50 1 lcd", "400: 2 30 0,0 0 none"}));
  EXPECT_NE(messages.find(file + ":6: unknown region name 'nowhere' in E record"), std::string::npos) << messages;
  EXPECT_FALSE(vis.recorder().playing());
  vis.terminate();
}

// One simulation per process: the player starts (is reset) once the recorder has finished.
TEST_F(Recorder, ARecordedSessionReplaysAtTheSameSimulatedTimes) {
  const std::string file = path("roundtrip");
  Simulation sim;
  Visualisation recording(sim, {{"recordingFileName", file}, {"recordingTimeBase", "1000"}}, "a");
  Visualisation playing(sim, {{"playbackFileName", file}}, "b");
  recording.start();
  playing.engine = std::make_unique<Reporting>(*playing.made.component);
  playing.control_().configure(playing.made.params);
  playing.control_().init();
  playing.control[P::registerVisRegion](&playing.lcd, "render_lcd");
  sim.run([&] {
    waitMs(31);
    recording.put(1, 0x10, 0, 0, nullptr);
    waitMs(500);
    recording.put(5, 0, 3, 4, &recording.lcd);
    waitMs(69);
    recording.terminate();
    playing.control_().reset(0);  // at 600 ms
    waitMs(1000);
  });
  EXPECT_EQ(playing.delivered, (std::vector<std::string>{"630: 1 16 0,0 0 none", "1130: 5 0 3,4 0 lcd"}));
  playing.terminate();
}

TEST_F(Recorder, TimeBaseOutsideThirtyTwoBitsIsClampedAndUnwritableFileStopsRecording) {
  struct Case {
    const char* name;
    const char* timeBase;
    const char* line;
  } const cases[] = {{"zero", "0", "T 1 # timebase 1/N seconds for 1Hz master clock"},
                     {"wide", "0x100000000", "T 4294967295 # timebase 1/N seconds for 1Hz master clock"}};
  Simulation sim;
  std::vector<std::unique_ptr<Visualisation>> recorders;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeBase);
    const std::string file = path(c.name);
    recorders.push_back(std::make_unique<Visualisation>(
        sim, zt::Params{{"recordingFileName", file}, {"recordingTimeBase", c.timeBase}}, c.name));
    recorders.back()->start();
    EXPECT_NE(recorders.back()->messages().find("recordingTimeBase"), std::string::npos)
        << recorders.back()->messages();
    EXPECT_EQ(lines(readFile(file)).at(3), c.line);
  }
  Visualisation vis(sim, {{"recordingFileName", "/nonexistent-dir/rec.txt"}}, "u");
  vis.start();
  EXPECT_NE(vis.messages().find("u: appendToFile(): error while opening file '/nonexistent-dir/rec.txt' for mode "
                                "'wb', disabling recording"),
            std::string::npos)
      << vis.messages();
  EXPECT_FALSE(vis.recorder().recording());
  vis.terminate();
  for (auto& r : recorders) r->terminate();
}

TEST(RecorderFactory, PublishesFiveParametersAndHidesTheDividersMultiplier) {
  zt::ComponentFactory* factory = VisEventRecorder_ComponentFactoryClass_new();
  const zt::ComponentFactory::TargetEntry* own = factory->getTargetInfo(0);
  ASSERT_NE(own, nullptr);
  struct Row {
    const char* name;
    uint32_t id;
    bool runTime;
  } const rows[] = {{"recordingFileName", 0x100001F8, false},
                    {"playbackFileName", 0x100001F9, false},
                    {"recordingTimeBase", 0x100001FA, false},
                    {"verbose", 0x100001FB, true},
                    {"checkInstructionCount", 0x100001FC, true}};
  ASSERT_EQ(own->parameterCount, 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_STREQ(own->parameterInfos[i].name, rows[i].name);
    EXPECT_EQ(own->parameterInfos[i].id, rows[i].id);
    EXPECT_EQ(own->parameterInfos[i].isRunTime != 0, rows[i].runTime);
  }
  EXPECT_EQ(own->parameterInfos[2].defaultValue, 100000000);
  std::vector<std::string> paths;
  for (uint32_t i = 1; i < factory->getNumberOfTargetInfos(); ++i) paths.push_back(factory->getTargetInfo(i)->instancePath);
  // Children in creation order; the framework's clock timer and master clock list no entry.
  EXPECT_EQ(paths, (std::vector<std::string>{"playbackTimer", "playbackTimer.timer", "playbackTimer.timer.thread",
                                             "playbackTimer.timer.thread_event", "playbackDivider",
                                             "recordingDivider"}));
  for (const char* divider : {"playbackDivider", "recordingDivider"}) {
    const zt::ComponentFactory::TargetEntry* entry = factory->lookupTargetInfo(divider);
    ASSERT_NE(entry, nullptr);
    for (uint32_t i = 0; i < entry->parameterCount; ++i) EXPECT_STRNE(entry->parameterInfos[i].name, "mul");
  }
  factory->release();
}

}  // namespace
