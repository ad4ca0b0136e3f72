// Option values from the command line: --dump, --break and --start, plug-in entries and the -C
// settings checked against parameters of each type. The input is the value; a value of the dump
// syntax that is accepted names a file and an address that read back from their own texts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/viz/EngineOptions.h"
#include "fuzz/support/FuzzSupport.h"
#include "host/HostSession.h"

// The engine's library links SystemC, which calls for an sc_main.
extern "C" int sc_main(int, char**) { return 0; }

namespace {

const std::vector<vuruvi::DoviParameterInfo_t>& parameters() {
    static const std::vector<vuruvi::DoviParameterInfo_t> infos = {
        {0, "memory.fill", vuruvi::DOVI_PARAM_INT, "", 0, 0, 255, 0, ""},
        {1, "memory.size", vuruvi::DOVI_PARAM_INT, "", 0, 1, -1, 4096, ""},
        {2, "cpu.name", vuruvi::DOVI_PARAM_STRING, "", 0, 0, 0, 0, "core"},
        {3, "cpu.enabled", vuruvi::DOVI_PARAM_BOOL, "", 0, 0, 1, 1, ""},
        {4, "cpu.offset", vuruvi::DOVI_PARAM_INT, "", 0, INT64_MIN, INT64_MAX, 0, ""},
    };
    return infos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string value = fuzz::text(data, size);
    viz::SimulationEngine::DumpRequest dump;
    if (viz::parseDumpOption(value, dump) && dump.file.empty()) std::abort();
    std::string rest;
    const std::string instance = viz::splitOptionInstance(value, rest);
    uint64_t number = 0;
    viz::readOptionNumber(rest, number);
    viz::pluginFileOfEntry(value);
    std::string port, file;
    if (viz::parseScriptOption(value, port, file) && (port.empty() || file.empty() || port + "=" + file != value))
        std::abort();

    host::Setting setting;
    if (host::parseSetting(value, setting)) {
        if (setting.name.empty()) std::abort();
        std::vector<vuruvi::DoviParameterValue_t> values;
        std::string error;
        if (!host::buildParameterValues(parameters(), {setting}, values, error) && error.empty()) std::abort();
    }
    return 0;
}
