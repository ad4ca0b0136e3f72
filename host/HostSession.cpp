#include "host/HostSession.h"

#include "framework/component/DescriptorParameterIds.h"
#include "framework/component/StringUtils.h"

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace host {

namespace {

template <class Function>
Function symbol(void* handle, const char* name, const std::string& path) {
    void* address = dlsym(handle, name);
    if (!address)
        throw std::runtime_error(path + ": no symbol '" + name + "'");
    return reinterpret_cast<Function>(address);
}

bool parseInteger(const std::string& text, int64_t& value) {
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 0);
    return errno == 0 && end && *end == '\0';
}

// The platform's own rule ("true", "yes", "on", "1", ... in any case), so the front end takes
// every word the platform takes.
bool parseBool(const std::string& text, int64_t& value) {
    bool bad = false;
    value = zt::parseBool(text, &bad) ? 1 : 0;
    return !bad;
}

// Every record of a list the library hands out in chunks.
template <class Record, class Get>
std::vector<Record> fetchAll(Get get) {
    const uint32_t chunk = 32;
    std::vector<Record> all;
    for (;;) {
        std::vector<Record> part(chunk);
        uint32_t count = 0;
        if (get(static_cast<uint32_t>(all.size()), chunk, part.data(), &count) != vuruvi::DOVI_STATUS_OK || count == 0)
            return all;
        all.insert(all.end(), part.begin(), part.begin() + count);
    }
}

} // namespace

Library::Library(const std::string& path) {
    // Local symbols keep a second library of the same family from resolving into this one.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* message = dlerror();
        throw std::runtime_error(message ? message : path + ": cannot be loaded");
    }
    createBroker_ = symbol<vuruvi::DoviBroker* (*)()>(handle, "CreateDoviBroker", path);
    topComponentName_ = symbol<const char* (*)()>(handle, "getTopComponentName", path);
    // Optional: a library without start-up options knows none.
    engineOptionArgument_ = reinterpret_cast<int (*)(const char*)>(dlsym(handle, "EngineOptionArgument"));
    runFailures_ = reinterpret_cast<int (*)(char*, size_t)>(dlsym(handle, "EngineRunFailures"));
    applyEngineOption_ = reinterpret_cast<int (*)(const char*, const char*, char*, size_t)>(
        dlsym(handle, "ApplyEngineOption"));
}

std::vector<std::string> Library::runFailures() const {
    std::vector<std::string> failures;
    if (!runFailures_)
        return failures;
    std::vector<char> text(1 << 16);
    const int count = runFailures_(text.data(), text.size());
    std::string rest = text.data();
    for (size_t end; (end = rest.find('\n')) != std::string::npos; rest.erase(0, end + 1))
        failures.push_back(rest.substr(0, end));
    // Texts cut off by the buffer still count.
    while (static_cast<int>(failures.size()) < count)
        failures.push_back("(more failures)");
    return failures;
}

int Library::engineOptionArgument(const std::string& name) const {
    return engineOptionArgument_ && applyEngineOption_ ? engineOptionArgument_(name.c_str()) : -1;
}

bool Library::applyEngineOption(const std::string& name, const std::string& value, std::string& error) const {
    char reason[512] = {};
    if (applyEngineOption_ && applyEngineOption_(name.c_str(), value.c_str(), reason, sizeof(reason)) == 0)
        return true;
    error = applyEngineOption_ ? reason : "the library takes no start-up options";
    return false;
}

vuruvi::DoviSimulationFactory* firstFactory(vuruvi::DoviBroker& broker) {
    vuruvi::DoviSimulationFactory* factory = nullptr;
    uint32_t count = 0;
    if (broker.GetSimulationFactories(0, 1, &factory, &count) != vuruvi::DOVI_STATUS_OK || count != 1)
        return nullptr;
    return factory;
}

std::vector<vuruvi::DoviParameterInfo_t> parameterInfos(vuruvi::DoviSimulationFactory& factory) {
    return fetchAll<vuruvi::DoviParameterInfo_t>(
        [&](uint32_t start, uint32_t n, auto* out, uint32_t* count) { return factory.GetParameterInfos(start, n, out, count); });
}

std::vector<vuruvi::DoviTargetInfo_t> targetInfos(vuruvi::DoviSimulation& simulation) {
    return fetchAll<vuruvi::DoviTargetInfo_t>(
        [&](uint32_t start, uint32_t n, auto* out, uint32_t* count) { return simulation.GetTargetInfos(start, n, out, count); });
}

vuruvi::Dovi* findTarget(vuruvi::DoviSimulation& simulation, const std::string& instanceName) {
    for (const vuruvi::DoviTargetInfo_t& info : targetInfos(simulation))
        if (instanceName == info.instanceName)
            return simulation.GetTarget(info.id);
    return nullptr;
}

std::vector<std::string> describeParameters(const std::vector<vuruvi::DoviParameterInfo_t>& infos) {
    struct Columns {
        std::string name, type, value, range, description;
    };
    std::vector<Columns> rows;
    for (const vuruvi::DoviParameterInfo_t& info : infos) {
        Columns row{info.name, "", "", "", info.description};
        switch (info.dataType) {
        case vuruvi::DOVI_PARAM_STRING:
            row.type = "string";
            row.value = std::string("\"") + info.defaultString + "\"";
            row.range = "text";
            break;
        case vuruvi::DOVI_PARAM_BOOL:
            row.type = "bool";
            row.value = info.defaultValue ? "true" : "false";
            row.range = "true/false";
            break;
        case vuruvi::DOVI_PARAM_INT:
            row.type = "int";
            // A range whose maximum is below its minimum does not limit the value.
            if (info.maxValue >= info.minValue) {
                row.value = std::to_string(info.defaultValue);
                row.range = "[" + std::to_string(info.minValue) + ", " + std::to_string(info.maxValue) + "]";
            } else {
                row.value = std::to_string(static_cast<uint64_t>(info.defaultValue));
                row.range = "any";
            }
            break;
        default:
            row.type = "?";
            break;
        }
        // Key material keeps its default, but a listing never shows it.
        if (zt::isSecretParameter(info.name))
            row.value = zt::kMaskedParameterValue;
        if (info.isRunTime)
            row.description += " (can change while running)";
        rows.push_back(row);
    }
    Columns width{"NAME", "TYPE", "DEFAULT", "RANGE", ""};
    for (const Columns& row : rows)
        for (auto field : {&Columns::name, &Columns::type, &Columns::value, &Columns::range})
            if ((row.*field).size() > (width.*field).size())
                width.*field = row.*field;
    auto pad = [](const std::string& text, const std::string& widest) {
        return text + std::string(widest.size() - text.size() + 2, ' ');
    };
    std::vector<std::string> lines;
    lines.push_back(pad("NAME", width.name) + pad("TYPE", width.type) + pad("DEFAULT", width.value) +
                    pad("RANGE", width.range) + "DESCRIPTION");
    for (const Columns& row : rows)
        lines.push_back(pad(row.name, width.name) + pad(row.type, width.type) + pad(row.value, width.value) +
                        pad(row.range, width.range) + row.description);
    return lines;
}

bool parseSetting(const std::string& text, Setting& setting) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        return false;
    setting = {text.substr(0, equals), text.substr(equals + 1)};
    return true;
}

bool buildParameterValues(const std::vector<vuruvi::DoviParameterInfo_t>& infos, const std::vector<Setting>& settings,
                          std::vector<vuruvi::DoviParameterValue_t>& values, std::string& error) {
    values.clear();
    for (const Setting& setting : settings) {
        auto info = std::find_if(infos.begin(), infos.end(),
                                 [&](const vuruvi::DoviParameterInfo_t& i) { return setting.name == i.name; });
        if (info == infos.end()) {
            error = "unknown parameter '" + setting.name + "'";
            return false;
        }
        vuruvi::DoviParameterValue_t value(info->id, info->dataType, 0, "");
        auto bad = [&](const std::string& expected) {
            error = "bad value '" + zt::shownParameterValue(setting.name, setting.value) + "' for parameter '" +
                    setting.name + "': expected " + expected;
            return false;
        };
        switch (info->dataType) {
        case vuruvi::DOVI_PARAM_STRING:
            if (setting.value.size() >= sizeof(value.stringValue))
                return bad("at most " + std::to_string(sizeof(value.stringValue) - 1) + " characters");
            vuruvi::setDoviText(value.stringValue, setting.value.c_str());
            break;
        case vuruvi::DOVI_PARAM_BOOL:
            if (!parseBool(setting.value, value.intValue))
                return bad("true, false, yes, no, on, off, t, f, y, n, 1 or 0");
            break;
        case vuruvi::DOVI_PARAM_INT: {
            const std::string range = "an integer in [" + std::to_string(info->minValue) + ", " +
                                      std::to_string(info->maxValue) + "]";
            // A range whose maximum is below its minimum does not limit the value.
            const bool limited = info->maxValue >= info->minValue;
            if (!parseInteger(setting.value, value.intValue))
                return bad(limited ? range : "an integer");
            if (limited && (value.intValue < info->minValue || value.intValue > info->maxValue))
                return bad(range);
            break;
        }
        default:
            error = "parameter '" + setting.name + "' has a type this host cannot set";
            return false;
        }
        values.push_back(value);
    }
    vuruvi::DoviParameterValue_t end;
    end.parameterID = 0xFFFFFFFFu;
    values.push_back(end);
    return true;
}

} // namespace host
