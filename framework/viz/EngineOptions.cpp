#include "framework/viz/EngineOptions.h"

#include "framework/component/EnvironmentVariables.h"
#include "framework/component/StringUtils.h"
#include "framework/viz/ExportedVirtualSubsystem.h"
#include "framework/viz/SimulationEngine.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace viz {

const EngineOption kEngineOptions[] = {
    {"application", 1, nullptr, 'a', "application to load, format: -a [INST=]FILE (use -a INST=FILE for a specific instance, use -a INST*=FILE to match multiple instances using wildcards e.g. for SMP cores)\x01" "FILE"},
    {"data", 1, nullptr, 4, "raw data to load at specified address, format: --data [INST=]FILE@[MEMSPACE:]ADDRESS (may be specified multiple times)\x01" "FILE@ADDRESS"},
    {"dump", 1, nullptr, 5, "dump section of memory into FILE, format: --dump [INST=]FILE@[MEMSPACE:]ADDRESS,SIZE (may be specified multiple times)\x01" "FILE@ADDRESS,SIZE"},
    {"break", 1, nullptr, 'b', "set breakpoint, format: -b [INST=]ADDRESS (may be specified multiple times)\x01" "ADDRESS"},
    {"start", 1, nullptr, 7, "set initial PC to application start address, format: --start [INST=]ADDRESS\x01" "ADDRESS"},
    {"parameter", 1, nullptr, 'C', "set parameter, format: -C INST.PARAM=VALUE\x01" "SPEC"},
    {"list-instances", 0, nullptr, 2, "print list of target instances to standard output"},
    {"list-params", 0, nullptr, 'l', "print list of model parameters to standard output"},
    {"list-set-params", 1, nullptr, 19, "saves list of model parameters set and used by each component to FILE. If set to '-' print to standard output\x01" "FILE"},
    {"dump-params", 0, nullptr, 14, "dump list of model parameters to JSON file"},
    {"list-memory", 0, nullptr, 3, "print model memory information to standard output"},
    {"list-regs", 0, nullptr, 8, "print model register information to standard output"},
    {"check-regs", 0, nullptr, 10, "same as --list-regs but do more consistency checks on the Dovi register API"},
    {"config-file", 1, nullptr, 'f', "load model parameters from configuration file FILE\x01" "FILE"},
    {"output", 1, nullptr, 'o', "redirect parameters, memory and instance lists to output file FILE\x01" "FILE"},
    {"stat", 0, nullptr, 6, "print some run statistics on simulation exit"},
    {"trace-plugin", 1, nullptr, 11, "load trace plugin FILE (deprecated: use --plugin)\x01" "FILE"},
    {"plugin", 1, nullptr, 9, "load plugin FILE\x01" "FILE"},
    {"help", 0, nullptr, 'h', "print this help message and exit"},
    {"verbose", 0, nullptr, 'V', "be more verbose about what is going on"},
    {"version", 0, nullptr, 'v', "print version and exit"},
    {"quiet", 0, nullptr, 'q', "run quiet, suppress informational output"},
    {"timelimit", 1, nullptr, 'T', "number of wall clock seconds for the simulator to run, excluding startup and shutdown.\nIgnored when debug server started (default: unlimited)\x01" "N"},
    {"cyclelimit", 1, nullptr, 1, "number of cycles to run, ignored when debug server started (default: unlimited)\x01" "N"},
    {"keep-console", 0, nullptr, 'K', "keep console window open after completion (Windows only)"},
    {"dovi-log", 0, nullptr, 'L', "log all Dovi calls into an XML logfile"},
    {"fast-ram", 1, nullptr, 15, "enable FastRAM and load the configurations of FastRAM from FILE\x01" "FILE"},
};
const int kEngineOptionCount = static_cast<int>(sizeof(kEngineOptions) / sizeof(kEngineOptions[0]));

const EngineOption kEngineCheckpointOptions[2] = {
    {"checkpoint-save", 1, nullptr, 20, "save a checkpoint of the simulation into DIR at its end\x01" "DIR"},
    {"checkpoint-restore", 1, nullptr, 21, "restore the checkpoint in DIR at the start of simulation\x01" "DIR"},
};

const EngineOption kEngineDoviServerOption = {
    "dovi-server", 0, nullptr, 22, "start the Dovi debug server and print the port it listens on"};

const EngineOption kEngineScriptOption = {
    "script", 1, nullptr, 23,
    "attach a scripted core (debug target scriptN) as a bus master to a bus-slave port of the platform, format: "
    "--script PORT=FILE, e.g. --script board.devud_s=hello.tscript\x01" "PORT=FILE"};

bool parseScriptOption(const std::string& value, std::string& port, std::string& file) {
    const size_t eq = value.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == value.size())
        return false;
    port = value.substr(0, eq);
    file = value.substr(eq + 1);
    return port.find_first_of(" \t") == std::string::npos;
}

const EngineOption* findEngineOption(const std::string& name) {
    if (name == kEngineDoviServerOption.name)
        return &kEngineDoviServerOption;
    if (name == kEngineScriptOption.name)
        return &kEngineScriptOption;
    for (const auto* table : {&kEngineOptions[0], &kEngineCheckpointOptions[0]}) {
        const int count = table == kEngineOptions ? kEngineOptionCount : 2;
        for (int i = 0; i < count; ++i)
            // A single character is the short form ("a" for "-a"); numbers below 20 are none.
            if (name == table[i].name || (name.size() == 1 && table[i].shortForm >= 20 && name[0] == table[i].shortForm))
                return &table[i];
    }
    return nullptr;
}

// The whole text as a number of the framework's syntax.
bool readOptionNumber(const std::string& text, uint64_t& number) {
    size_t end = 0;
    number = static_cast<uint64_t>(zt::parseNumberText(text.c_str(), &end));
    return !text.empty() && end == text.size();
}

// "[INST=]REST": the instance before the first "=", if any.
std::string splitOptionInstance(const std::string& value, std::string& rest) {
    const size_t eq = value.find('=');
    rest = eq == std::string::npos ? value : value.substr(eq + 1);
    return eq == std::string::npos ? std::string() : value.substr(0, eq);
}

bool parseDumpOption(const std::string& value, SimulationEngine::DumpRequest& request) {
    std::string rest;
    request.instance = splitOptionInstance(value, rest);
    const size_t at = rest.rfind('@');
    const size_t comma = rest.rfind(',');
    if (at == std::string::npos || comma == std::string::npos || comma < at || at == 0)
        return false;
    request.file = rest.substr(0, at);
    std::string address = rest.substr(at + 1, comma - at - 1);
    const size_t colon = address.find(':');
    if (colon != std::string::npos) {
        request.memorySpace = address.substr(0, colon);
        address.erase(0, colon + 1);
    }
    return readOptionNumber(address, request.address) && readOptionNumber(rest.substr(comma + 1), request.size);
}

// The file a plug-in entry names, or empty for a built-in one: parameter groups "|NAME=VALUE|"
// first, then an optional "INSTANCE=", then "<<internal><NAME>>" or the library's path.
std::string pluginFileOfEntry(const std::string& entry) {
    size_t at = 0;
    while (at < entry.size() && entry[at] == '|') {
        const size_t close = entry.find('|', at + 1);
        if (close == std::string::npos)
            return std::string();
        at = close + 1;
    }
    std::string rest = entry.substr(at);
    const size_t eq = rest.find('=');
    if (eq != std::string::npos && rest.find('/') > eq)
        rest.erase(0, eq + 1);
    return rest.compare(0, 2, "<<") == 0 ? std::string() : rest;
}

bool applyEngineOption(SimulationEngine& engine, const std::string& given, const std::string& value,
                       std::string& error) {
    const EngineOption* option = findEngineOption(given);
    if (!option) {
        error = "unknown option '" + std::string(given.size() == 1 ? "-" : "--") + given + "'";
        return false;
    }
    const std::string name = option->name;
    if (option->hasArgument && value.empty()) {
        error = "option '--" + name + "' needs a value";
        return false;
    }
    const std::string help = option->help;
    const std::string format = help.substr(help.find('\x01') + 1);
    auto malformed = [&] {
        error = "--" + name + ": malformed value '" + value + "' (" + format + ")";
        return false;
    };
    uint64_t number = 0;
    if (name == "dump") {
        SimulationEngine::DumpRequest request;
        if (!parseDumpOption(value, request))
            return malformed();
        engine.addDumpRequest(request);
    } else if (name == "break" || name == "start") {
        std::string address;
        const std::string instance = splitOptionInstance(value, address);
        if (!readOptionNumber(address, number))
            return malformed();
        if (name == "break")
            engine.addBreakpointRequest(instance, number);
        else
            engine.addStartPCRequest(instance, number);
    } else if (name == "application" || name == "data") {
        // Instance paths are relative to the platform's one subsystem.
        if (engine.subsystems().size() != 1) {
            error = "--" + name + ": the simulation has " + std::to_string(engine.subsystems().size()) +
                    " subsystems, not one";
            return false;
        }
        std::string file;
        std::string instance = splitOptionInstance(value, file);
        if (instance.empty())
            instance = "*";
        ExportedVirtualSubsystem& subsystem = *engine.subsystems().front();
        if (name == "application") {
            subsystem.loadApplication(instance, file);
        } else {
            const size_t at = file.rfind('@');
            if (at == std::string::npos || at == 0 || at + 1 == file.size())
                return malformed();
            subsystem.loadData(instance, file.substr(0, at), file.substr(at + 1));
        }
    } else if (name == "script") {
        std::string port, file;
        if (!parseScriptOption(value, port, file))
            return malformed();
        if (::access(file.c_str(), R_OK) != 0) {
            error = "--script " + value + ": '" + file + "' cannot be read";
            return false;
        }
        if (engine.subsystems().size() != 1) {
            error = "--script: the simulation has " + std::to_string(engine.subsystems().size()) + " subsystems, not one";
            return false;
        }
        if (!engine.subsystems().front()->attachScript(port, file, error))
            return false;
    } else if (name == "checkpoint-save" || name == "checkpoint-restore") {
        // Checked now, so that a bad directory stops the start instead of the end.
        if (!SimulationEngine::checkCheckpointDirectory(value, name == "checkpoint-save", error))
            return false;
        if (name == "checkpoint-save")
            engine.setCheckpointSaveDirectory(value);
        else
            engine.setCheckpointRestoreDirectory(value);
    } else if (name == "list-instances") {
        engine.requestListing(SimulationEngine::ListInstances);
    } else if (name == "list-memory") {
        engine.requestListing(SimulationEngine::ListMemorySpaces);
    } else if (name == "list-regs" || name == "check-regs") {
        engine.requestListing(SimulationEngine::ListRegisters);
        if (name == "check-regs")
            engine.setRegisterCheck(true);
    } else if (name == "dovi-server") {
        engine.enableDebug(true, false, true);
        if (!QZEnvironmentVariables::is_env_present("SERVER_DOVI_PRINT_PORT"))
            QZEnvironmentVariables::set_env_nonempty("SERVER_DOVI_PRINT_PORT", "1");
    } else if (name == "dovi-log") {
        // The remote-connection plug-in reads the variable when it publishes the targets.
        engine.enableDoviCallLog();
        QZEnvironmentVariables::set_env_nonempty("ZT_ENABLE_DOVI_LOG", "1");
    } else if (name == "verbose") {
        engine.setVerbose(true);
    } else if (name == "stat") {
        engine.enableStatistics(true);
    } else if (name == "plugin" || name == "trace-plugin") {
        // A library that is not there would only be reported while loading, and the run go on.
        const std::string file = pluginFileOfEntry(value);
        if (!file.empty() && ::access(file.c_str(), R_OK) != 0) {
            error = "--" + name + " " + value + ": '" + file + "' cannot be read";
            return false;
        }
        // The file checked is the file loaded: a name without a folder would otherwise be
        // looked for on the library search path instead of here.
        std::string specification = value;
        if (!file.empty() && file.find('/') == std::string::npos)
            specification.insert(specification.size() - file.size(), "./");
        if (!engine.loadPlugin(specification)) {
            error = "--" + name + " " + value +
                    ": the plug-ins are loaded already; give plug-ins before the platform's parameters are read";
            return false;
        }
    } else if (name == "cyclelimit") {
        if (!readOptionNumber(value, number))
            return malformed();
        engine.setCycleLimit(number);
    } else if (name == "timelimit") {
        char* end = nullptr;
        const double seconds = std::strtod(value.c_str(), &end);
        if (*end != '\0' || seconds < 0)
            return malformed();
        engine.setRunTimeLimit(seconds);
    } else {
        error = "option '--" + name + "' is not taken by this engine";
        return false;
    }
    return true;
}

} // namespace viz
