#include "framework/viz/ParameterConversions.h"

#include "framework/component/StringUtils.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

namespace viz {

namespace {

constexpr size_t kMaxStringLength = 1023;

bool parseInteger(const std::string& text, uint64_t& number) {
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    number = std::strtoull(start, &end, 0);
    // An empty text is no number, not 0.
    return end != start && errno != ERANGE && *end == '\0';
}

bool fail(vuruvi::DoviFactoryErrorMessage_t& error, const vuruvi::DoviParameterInfo_t& info, uint32_t code,
          const char* message) {
    error.errorCode = code;
    error.erroneousParameterId = info.id;
    vuruvi::setDoviText(error.message, message);
    error.severity = vuruvi::DOVIFACT_SEVERITY_WARNING;
    return false;
}

} // namespace

bool isInParameterRange(uint64_t number, int64_t minimum, int64_t maximum) {
    if (maximum == std::numeric_limits<int64_t>::max() || minimum == std::numeric_limits<int64_t>::min() ||
        (maximum == -1 && minimum == 0))
        return true;
    if (maximum >= minimum) {
        auto value = static_cast<int64_t>(number);
        return minimum <= value && value <= maximum;
    }
    return static_cast<uint64_t>(minimum) <= number && number <= static_cast<uint64_t>(maximum);
}

bool checkParameterText(const vuruvi::DoviParameterInfo_t& info, const std::string& text,
                        vuruvi::DoviFactoryErrorMessage_t& error) {
    switch (info.dataType) {
    case vuruvi::DOVI_PARAM_STRING:
        return text.size() <= kMaxStringLength || fail(error, info, 9, "string value length exceeds maximum");
    case vuruvi::DOVI_PARAM_BOOL: {
        bool bad = false;
        zt::parseBool(text, &bad);
        return !bad || fail(error, info, 9, "invalid boolean value");
    }
    case vuruvi::DOVI_PARAM_INT: {
        uint64_t number = 0;
        if (!parseInteger(text, number))
            return fail(error, info, 9, "invalid integer value");
        return isInParameterRange(number, info.minValue, info.maxValue) ||
               fail(error, info, 8, "value is out of range");
    }
    default:
        return fail(error, info, 11, "unknown parameter type");
    }
}

bool checkParameterValue(const vuruvi::DoviParameterInfo_t& info, const vuruvi::DoviParameterValue_t& value,
                         vuruvi::DoviFactoryErrorMessage_t& error) {
    if (info.dataType != value.dataType)
        return fail(error, info, 7, "type mispatch");
    switch (info.dataType) {
    case vuruvi::DOVI_PARAM_STRING:
    case vuruvi::DOVI_PARAM_BOOL:
        return true;
    case vuruvi::DOVI_PARAM_INT:
        return isInParameterRange(static_cast<uint64_t>(value.intValue), info.minValue, info.maxValue) ||
               fail(error, info, 8, "value is out of range");
    default:
        return fail(error, info, 11, "unknown parameter type");
    }
}

uint32_t setParameterValueFromText(vuruvi::DoviParameterValue_t& value, const std::string& text) {
    switch (value.dataType) {
    case vuruvi::DOVI_PARAM_STRING:
        if (text.size() > kMaxStringLength)
            return 3;
        vuruvi::setDoviText(value.stringValue, text.c_str());
        return 0;
    case vuruvi::DOVI_PARAM_BOOL: {
        bool bad = false;
        bool on = zt::parseBool(text, &bad);
        if (bad)
            return 3;
        value.intValue = on ? 1 : 0;
        return 0;
    }
    case vuruvi::DOVI_PARAM_INT: {
        uint64_t number = 0;
        if (!parseInteger(text, number))
            return 3;
        value.intValue = static_cast<int64_t>(number);
        return 0;
    }
    default:
        return 3;
    }
}

uint32_t parameterValueToText(const vuruvi::DoviParameterValue_t& value, std::string& text) {
    switch (value.dataType) {
    case vuruvi::DOVI_PARAM_STRING:
        text = value.stringValue;
        return 0;
    case vuruvi::DOVI_PARAM_BOOL:
        text = value.intValue ? "true" : "false";
        return 0;
    case vuruvi::DOVI_PARAM_INT: {
        char buffer[32];
        if (std::snprintf(buffer, sizeof buffer, "%" PRId64, value.intValue) < 0)
            return 3;
        text = buffer;
        return 0;
    }
    default:
        return 3;
    }
}

vuruvi::DoviReturn_t readDoviErrorText(vuruvi::Dovi* dovi, std::string& text) {
    constexpr uint32_t kStep = 255;
    std::vector<char> buffer;
    for (uint32_t size = kStep;; size += kStep) {
        try {
            buffer.assign(size, '\0');
        } catch (const std::bad_alloc&) {
            return vuruvi::DOVI_STATUS_InsufficientResources;
        }
        uint32_t length = 0;
        vuruvi::DoviReturn_t status = dovi->DoviXfaceGetError(size, &length, buffer.data());
        if (status != vuruvi::DOVI_STATUS_OK)
            return status;
        if (length != size) {
            // A target never reports more than the buffer holds; keep within it regardless.
            text.assign(buffer.data(), length < size ? length : size);
            return vuruvi::DOVI_STATUS_OK;
        }
    }
}

} // namespace viz
