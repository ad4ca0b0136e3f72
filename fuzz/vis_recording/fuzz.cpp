// Playback of a recorded GUI session: the file is outside input.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "components/visualisation/RecordingFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  visualisation::PlaybackParser parser(
      "fuzz.txt", [](const std::string& name) { return name == "render_lcd"; },
      [](int, const std::string& text) { (void)text.size(); }, 2);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  parser.parse(in);
  for (const auto& record : parser.records()) {
    visualisation::formatEventRecord(record.timestamp, record.instructionCount, record.event, record.regionName, "",
                                     "fuzz", nullptr);
  }
  return 0;
}
