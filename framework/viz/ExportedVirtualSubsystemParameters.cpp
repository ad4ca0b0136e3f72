// The exported subsystem's parameters: defaults from the factory's target entries, the list
// the host sees, host values, run-time parameters and wildcard parameters.

#include "framework/viz/ExportedVirtualSubsystem.h"
#include "framework/viz/GlobalAccessors.h"
#include "framework/viz/ParameterConversions.h"
#include "framework/viz/SimulationEngine.h"

#include <sstream>

namespace viz {

namespace {

const char kId[] = "ExportedVirtualSubsystem";
const char kFile[] = "Framework/viz/VIZExportedVirtualSubsystem";
const char kParameterError[] = "parameter error";

ParameterVisibility& visibility() {
    static ParameterVisibility check;
    return check;
}

bool isVisible(const std::string& fullName) { return !visibility() || visibility()(fullName); }

// A placeholder is "$<", a non-empty content without ">", and ">". Returns the name with
// every placeholder replaced by its content; *found tells whether there was one.
std::string expandPlaceholders(const std::string& name, bool* found = nullptr) {
    std::string out;
    bool any = false;
    size_t i = 0;
    while (i < name.size()) {
        size_t open = name.find("$<", i);
        if (open == std::string::npos)
            break;
        size_t close = name.find('>', open + 2);
        if (close == std::string::npos)
            break;
        if (close == open + 2) {
            // "$<>" holds nothing: it stays as written and the search goes on after "$<".
            out.append(name, i, open + 2 - i);
            i = open + 2;
            continue;
        }
        out.append(name, i, open - i);
        out.append(name, open + 2, close - open - 2);
        any = true;
        i = close + 1;
    }
    out.append(name, i, std::string::npos);
    if (found)
        *found = any;
    return out;
}

bool hasPlaceholder(const std::string& name) {
    bool found = false;
    expandPlaceholders(name, &found);
    return found;
}

std::string withPrefix(const std::string& path, const std::string& name) {
    return path.empty() ? name : path + "." + name;
}

template <class... Args>
void warn(const char* id, const char* format, Args... args) {
    getGlobalReportHandler()->report_warning(id, kFile, __LINE__, format, args...);
}

} // namespace

void setParameterVisibility(ParameterVisibility check) { visibility() = std::move(check); }

bool simpleGlobMatch(const std::string& pattern, const std::string& text) {
    // Iterative matching with one backtrack point: the last star.
    size_t p = 0, t = 0, star = std::string::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && pattern[p] == text[t]))) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

void ExportedVirtualSubsystem::setDefault(const std::string& path, const vuruvi::DoviParameterInfo_t& info,
                                          bool unsignedWhenInverted) {
    switch (info.dataType) {
    case vuruvi::DOVI_PARAM_STRING:
        parameters_[path] = info.defaultString;
        break;
    case vuruvi::DOVI_PARAM_BOOL:
    case vuruvi::DOVI_PARAM_INT:
        // Bounds with the maximum below the minimum are unsigned, and so is the default.
        if (unsignedWhenInverted && info.dataType == vuruvi::DOVI_PARAM_INT && info.maxValue < info.minValue)
            parameters_[path] = std::to_string(static_cast<uint64_t>(info.defaultValue));
        else
            parameters_[path] = std::to_string(info.defaultValue);
        break;
    default:
        break;
    }
}

void ExportedVirtualSubsystem::buildParameterTables() {
    uint32_t count = factory_->getNumberOfTargetInfos();
    for (uint32_t i = 0; i < count; ++i) {
        const zt::ComponentFactory::TargetEntry* entry = factory_->getTargetInfo(i);
        if (!entry || !entry->parameterInfos)
            continue;
        for (uint32_t k = 0; k < entry->parameterCount; ++k) {
            const vuruvi::DoviParameterInfo_t& info = entry->parameterInfos[k];
            const std::string path = withPrefix(entry->instancePath, info.name);
            if (!isVisible(path))
                continue;
            if (hasPlaceholder(info.name)) {
                if (!entry->generator)
                    getGlobalReportHandler()->report_fatal(
                        "internal error", kFile, __LINE__,
                        "a TargetInfo with a wildcard parameter must have an associated dependent parameter generator.");
                wildcards_[path] = entry;
                continue;
            }
            if (info.dataType != vuruvi::DOVI_PARAM_STRING && info.dataType != vuruvi::DOVI_PARAM_BOOL &&
                info.dataType != vuruvi::DOVI_PARAM_INT)
                continue;
            setDefault(path, info, true);
            if (info.isRunTime)
                runTimeParameters_[path] =
                    vuruvi::DoviParameterValue_t(info.id, info.dataType, info.defaultValue, info.defaultString);
            descriptions_[path] = info;
        }
    }
}

bool ExportedVirtualSubsystem::matchesWildcardParameter(const std::string& path) const {
    for (auto& [wildcard, entry] : wildcards_)
        if (simpleGlobMatch(expandPlaceholders(wildcard), path))
            return true;
    return false;
}

std::vector<vuruvi::DoviParameterInfo_t> ExportedVirtualSubsystem::generateDependentParameters(
    std::ostream& errors, const zt::Params& values, const zt::Params& dependent) {
    std::vector<vuruvi::DoviParameterInfo_t> result;
    for (auto& [wildcard, entry] : wildcards_) {
        if (!entry->generator)
            continue;
        // A share is taken by the first path element only, so a deeper target gets empty shares.
        std::ostringstream generatorErrors;
        std::vector<vuruvi::DoviParameterInfo_t> generated;
        entry->generator->generate(generated, generatorErrors, values.childParams(entry->instancePath),
                                   dependent.childParams(entry->instancePath));
        if (!generatorErrors.str().empty()) {
            errors << generatorErrors.str() << "\n";
            continue;
        }
        for (vuruvi::DoviParameterInfo_t info : generated) {
            vuruvi::setDoviText(info.name, withPrefix(entry->instancePath, info.name).c_str());
            result.push_back(info);
        }
    }
    return result;
}

std::vector<vuruvi::DoviParameterInfo_t> ExportedVirtualSubsystem::getParameterInfos(
    const std::map<std::string, std::string>& staticParameters, std::ostream& errors) {
    std::vector<vuruvi::DoviParameterInfo_t> result;
    for (auto& [path, info] : descriptions_) {
        if (std::string(info.description) == "null")
            continue;
        result.push_back(info);
        vuruvi::setDoviText(result.back().name, path.c_str());
    }
    zt::Params values = parameters_;
    zt::Params dependent = dependentValues_;
    for (auto& [path, value] : staticParameters) {
        if (!values.contains(path)) {
            if (matchesWildcardParameter(path))
                dependent[path] = value;
            else
                errors << "static parameter not found: " << path << "\n";
            continue;
        }
        vuruvi::DoviFactoryErrorMessage_t error;
        if (checkParameterText(descriptions_[path], value, error))
            values[path] = value;
        else
            errors << "static parameter: " << path << ": " << error.message << "'" << value << "'\n";
    }
    for (const vuruvi::DoviParameterInfo_t& info : generateDependentParameters(errors, values, dependent))
        result.push_back(info);
    return result;
}

bool ExportedVirtualSubsystem::prepareParameters() {
    std::ostringstream errors;
    std::vector<vuruvi::DoviParameterInfo_t> generated = generateDependentParameters(errors, parameters_, dependentValues_);
    if (!errors.str().empty()) {
        warn(kParameterError, "%s", errors.str().c_str());
        return false;
    }
    for (const vuruvi::DoviParameterInfo_t& info : generated) {
        setDefault(info.name, info, false);
        descriptions_[info.name] = info;
    }
    for (auto& [path, value] : dependentValues_)
        if (!setParameter(path, value, false))
            return false;
    return true;
}

bool ExportedVirtualSubsystem::setParameter(const std::string& path, const std::string& value, bool wildcardsAllowed) {
    if (parameters_.contains(path)) {
        if (isRunTimeParameter(path))
            return setRunTimeParam(path, value);
        vuruvi::DoviFactoryErrorMessage_t error;
        if (!checkParameterText(descriptions_[path], value, error)) {
            warn(kParameterError, "'%s': %s: '%s'", path.c_str(), error.message, value.c_str());
            return false;
        }
        parameters_[path] = value;
        return true;
    }
    if (wildcardsAllowed && matchesWildcardParameter(path)) {
        dependentValues_[path] = value;
        return true;
    }
    warn(kParameterError, "'%s': parameter not found", path.c_str());
    return false;
}

bool ExportedVirtualSubsystem::setRunTimeParam(const std::string& path, const std::string& value) {
    VIZ_TRACE(kId, kFile, "setRunTimeParam('%s', '%s')", path.c_str(), value.c_str());
    const std::string fullName = getPathPrefix() + path;
    vuruvi::DoviFactoryErrorMessage_t error;
    const vuruvi::DoviParameterInfo_t& info = descriptions_[path];
    if (!checkParameterText(info, value, error)) {
        warn(kParameterError, "'%s': %s: '%s'", fullName.c_str(), error.message, value.c_str());
        return false;
    }
    vuruvi::DoviParameterValue_t& record = runTimeParameters_[path];
    if (!resetDone_) {
        setParameterValueFromText(record, value);
        parameters_[path] = value;
        return true;
    }
    vuruvi::Dovi* owner = findParameterOwner(path);
    if (!owner) {
        warn("target instance not found", "'%s'", fullName.c_str());
        return false;
    }
    // The component's value changes; the parameter set keeps what the platform started with.
    vuruvi::DoviParameterValue_t update = record;
    setParameterValueFromText(update, value);
    update.parameterID = info.id;
    vuruvi::DoviFactoryErrorMessage_t refused;
    if (owner->DoviSetParameters(1, &update, &refused) != vuruvi::DOVI_STATUS_OK) {
        warn(kParameterError, "'%s': %s: '%s'", fullName.c_str(), refused.message, value.c_str());
        return false;
    }
    record = update;
    return true;
}

vuruvi::Dovi* ExportedVirtualSubsystem::findParameterOwner(const std::string& path) {
    const size_t dot = path.rfind('.');
    const std::string key = dot == std::string::npos ? getName() : getPathPrefix() + path.substr(0, dot);
    auto it = doviMap_.find(key);
    if (it == doviMap_.end() || !it->second)
        return nullptr;
    return static_cast<vuruvi::Dovi*>(it->second->ObtainInterface(vuruvi::Dovi::IFNAME(), 0, nullptr));
}

} // namespace viz
