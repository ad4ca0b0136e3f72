#include "framework/corvan/RuntimeParameters.h"

#include "framework/component/Component.h"
#include "framework/component/StringUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zt {

namespace {

constexpr vuruvi::DoviReturn_t kOk = vuruvi::DOVI_STATUS_OK;
constexpr vuruvi::DoviReturn_t kIllegal = vuruvi::DOVI_STATUS_IllegalArgument;

// Codes of the error record.
enum : uint32_t {
    kTypeMismatch = 7,
    kOutOfRange = 8,
    kInvalidText = 9,
    kUnknownId = 10,
    kOtherFailure = 11,
};

bool fail(vuruvi::DoviFactoryErrorMessage_t& error, uint32_t code, uint32_t id, const char* message,
          uint32_t severity) {
    error.errorCode = code;
    error.erroneousParameterId = id;
    vuruvi::setDoviText(error.message, message);
    error.severity = severity;
    return false;
}

bool inRange(int64_t value, const vuruvi::DoviParameterInfo_t& info) {
    return info.maxValue < info.minValue || (value >= info.minValue && value <= info.maxValue);
}

} // namespace

bool validateParameterText(const std::string& text, const vuruvi::DoviParameterInfo_t& info,
                           vuruvi::DoviFactoryErrorMessage_t& error) {
    switch (info.dataType) {
    case vuruvi::DOVI_PARAM_STRING:
        if (text.size() >= 1024)
            return fail(error, kInvalidText, info.id, "string value length exceeds maximum", 1);
        return true;
    case vuruvi::DOVI_PARAM_BOOL: {
        bool invalid = false;
        parseBool(text, &invalid);
        if (invalid)
            return fail(error, kInvalidText, info.id, "invalid boolean value", 1);
        return true;
    }
    case vuruvi::DOVI_PARAM_INT: {
        errno = 0;
        char* end = nullptr;
        int64_t value = static_cast<int64_t>(std::strtoull(text.c_str(), &end, 0));
        if (*end != '\0' || errno != 0)
            return fail(error, kInvalidText, info.id, "invalid integer value", 1);
        if (!inRange(value, info))
            return fail(error, kOutOfRange, info.id, "value is out of range", 1);
        return true;
    }
    default: return fail(error, kOtherFailure, info.id, "unknown parameter type", 1);
    }
}

bool validateParameterValue(const vuruvi::DoviParameterValue_t& value, const vuruvi::DoviParameterInfo_t& info,
                            vuruvi::DoviFactoryErrorMessage_t& error) {
    if (value.dataType != info.dataType)
        return fail(error, kTypeMismatch, value.parameterID, "type mispatch", 1);
    switch (value.dataType) {
    case vuruvi::DOVI_PARAM_STRING:
    case vuruvi::DOVI_PARAM_BOOL: return true;
    case vuruvi::DOVI_PARAM_INT:
        return inRange(value.intValue, info) || fail(error, kOutOfRange, value.parameterID, "value is out of range", 1);
    default: return fail(error, kOtherFailure, value.parameterID, "unknown parameter type", 1);
    }
}

ComponentRuntimeParameters::ComponentRuntimeParameters(const ComponentFactory::TargetEntry& entry,
                                                       const Params& params, Port& doviPort, Component* owner)
    : owner_(owner), params_(params) {
    for (uint32_t i = 0; i < entry.parameterCount; ++i) {
        const vuruvi::DoviParameterInfo_t& info = entry.parameterInfos[i];
        (std::strcmp(info.description, "null") == 0 ? unlisted_ : listed_).push_back(info);
    }
    port_.GetParameters.bind<&ComponentRuntimeParameters::getParameters>(this);
    port_.GetParameterInfo.bind<&ComponentRuntimeParameters::getParameterInfo>(this);
    port_.GetParameterValues.bind<&ComponentRuntimeParameters::getParameterValues>(this);
    port_.SetParameters.bind<&ComponentRuntimeParameters::setParameters>(this);
    port_.connect(doviPort);
}

ComponentRuntimeParameters::~ComponentRuntimeParameters() = default;

const vuruvi::DoviParameterInfo_t* ComponentRuntimeParameters::listedById(uint32_t id) const {
    for (const vuruvi::DoviParameterInfo_t& info : listed_)
        if (info.id == id)
            return &info;
    return nullptr;
}

vuruvi::DoviReturn_t ComponentRuntimeParameters::getParameters(uint32_t start, uint32_t desired, uint32_t* actual,
                                                               vuruvi::DoviParameterInfo_t* out) {
    if (start > listed_.size() || !actual || !out)
        return kIllegal;
    uint32_t count = std::min<uint32_t>(desired, static_cast<uint32_t>(listed_.size()) - start);
    std::copy(listed_.begin() + start, listed_.begin() + start + count, out);
    *actual = count;
    return kOk;
}

vuruvi::DoviReturn_t ComponentRuntimeParameters::getParameterInfo(const char* name, vuruvi::DoviParameterInfo_t* out) {
    if (!out || !name)
        return kIllegal;
    for (const auto* list : {&listed_, &unlisted_}) {
        for (const vuruvi::DoviParameterInfo_t& info : *list) {
            if (std::strcmp(info.name, name) == 0) {
                *out = info;
                return kOk;
            }
        }
    }
    return kIllegal;
}

vuruvi::DoviReturn_t ComponentRuntimeParameters::getParameterValues(uint32_t count, uint32_t* actual,
                                                                    vuruvi::DoviParameterValue_t* values) {
    if (!actual || !values)
        return kIllegal;
    *actual = 0;
    for (uint32_t i = 0; i < count; ++i) {
        vuruvi::DoviParameterValue_t& value = values[i];
        const vuruvi::DoviParameterInfo_t* info = listedById(value.parameterID);
        if (!info)
            return kIllegal;
        value.dataType = info->dataType;
        value.intValue = 0;
        vuruvi::setDoviText(value.stringValue, "");
        std::string text;
        if (info->isRunTime) {
            int64_t number = 0;
            if (!getParameter(info->name, number, text))
                return kIllegal;
            value.intValue = number;
        } else if (info->dataType == vuruvi::DOVI_PARAM_STRING) {
            if (!params_[info->name].get(text))
                return kIllegal;
        } else {
            // Read unsigned: all 64 bits survive, and a negative text wraps to the same bits.
            unsigned long long number = 0;
            if (!params_[info->name].get(number))
                return kIllegal;
            value.intValue = static_cast<int64_t>(number);
        }
        vuruvi::setDoviText(value.stringValue, text.c_str());
        ++*actual;
    }
    return kOk;
}

vuruvi::DoviReturn_t ComponentRuntimeParameters::setParameters(uint32_t count, vuruvi::DoviParameterValue_t* values,
                                                               vuruvi::DoviFactoryErrorMessage_t* error) {
    if (!values || !error)
        return kIllegal;
    for (uint32_t i = 0; i < count; ++i) {
        const vuruvi::DoviParameterValue_t& value = values[i];
        const vuruvi::DoviParameterInfo_t* info = listedById(value.parameterID);
        if (!info)
            return fail(*error, kUnknownId, value.parameterID, "unknown parameter ID", 2), kIllegal;
        if (!info->isRunTime)
            return fail(*error, kOtherFailure, value.parameterID, "cannot set init-time parameter", 2), kIllegal;
        if (!validateParameterValue(value, *info, *error))
            return kIllegal;
        if (!setParameter(info->name, value.intValue, value.stringValue))
            return fail(*error, kOtherFailure, value.parameterID, "error while setting parameter", 2), kIllegal;
    }
    return kOk;
}

void ComponentRuntimeParameters::warn(const std::string& name, const std::string& problem) const {
    if (owner_)
        owner_->printMessage(owner_->getInstanceName() + ": " + problem.substr(0, problem.find("%s")) + name +
                                 problem.substr(problem.find("%s") + 2) + "\n",
                             kSeverityWarning);
}

void ComponentRuntimeParameters::initFromParams() {
    for (const vuruvi::DoviParameterInfo_t& info : listed_) {
        if (!info.isRunTime)
            continue;
        std::string text;
        if (!params_[info.name].get(text))
            warn(info.name, "internal error: parameter '%s' not found (runtime parameters will not be properly "
                            "initialized from init-time params)");
        vuruvi::DoviFactoryErrorMessage_t error;
        if (!validateParameterText(text, info, error)) {
            warn(info.name, std::string("'%s': ") + error.message);
            continue;
        }
        unsigned long long number = 0;
        params_[info.name].get(number);
        if (!setParameter(info.name, static_cast<int64_t>(number), text))
            warn(info.name, "'%s': error while setting parameter");
    }
}

} // namespace zt
