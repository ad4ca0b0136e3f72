#pragma once
// The engine's start-up settings as command-line options: the documented vocabulary, and the
// application of one option to the engine before the simulation is instantiated.

#include <cstdint>
#include <string>

#include "framework/viz/SimulationEngine.h"

namespace viz {

// One option: long name, argument flag, an always-null flag pointer, the short form (a
// character or a number from 1 to 19), and help text and placeholder separated by 0x01.
struct EngineOption {
    const char* name;
    int hasArgument;
    int* flag;
    int shortForm;
    const char* help;
};
extern const EngineOption kEngineOptions[];
extern const int kEngineOptionCount;
// Settings this engine also takes that the vocabulary above does not document.
extern const EngineOption kEngineCheckpointOptions[2];
// Starts the remote Dovi debug server ("REMOTE_CONNECTION.DoviServer") and prints its port.
extern const EngineOption kEngineDoviServerOption;
// Attaches a scripted core as an extra bus master: --script PORT=FILE.
extern const EngineOption kEngineScriptOption;

// By long name, or by short form given as its one character.
const EngineOption* findEngineOption(const std::string& name);

// Applies `--name value` (value empty for an option without argument). False, with the reason in
// `error`, for an unknown option, a malformed value or an option this engine does not take.
bool applyEngineOption(SimulationEngine& engine, const std::string& name, const std::string& value,
                       std::string& error);

// The syntax of the option values, outside input every one.
// The whole text as a number of the framework's syntax.
bool readOptionNumber(const std::string& text, uint64_t& number);
// "[INST=]REST": the instance before the first "=", if any.
std::string splitOptionInstance(const std::string& value, std::string& rest);
// --dump [INST=]FILE@[MEMSPACE:]ADDRESS,SIZE
bool parseDumpOption(const std::string& value, SimulationEngine::DumpRequest& request);
// --script PORT=FILE: both parts non-empty.
bool parseScriptOption(const std::string& value, std::string& port, std::string& file);
// The file a plug-in entry names, or empty for a built-in one.
std::string pluginFileOfEntry(const std::string& entry);

} // namespace viz
