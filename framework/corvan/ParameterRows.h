#pragma once
// Short makers of parameter rows for tables written as data.

#include "framework/corvan/ComponentDescriptor.h"
#include "vuruvi/DoviParameterInfo.h"

#include <cstdint>

namespace zt {

constexpr int64_t kMax32Bits = 0xFFFFFFFFll;

inline ParameterRow textRow(const char* name, const char* value, const char* description) {
    return {name, vuruvi::DOVI_PARAM_STRING, 0, 0, 0, value, description};
}
// Boolean ranges other than 0 to 1 exist in published tables.
inline ParameterRow flagRow(const char* name, bool value, const char* description, int64_t maximum = 1) {
    return {name, vuruvi::DOVI_PARAM_BOOL, value, 0, maximum, "", description};
}
inline ParameterRow intRow(const char* name, int64_t minimum, int64_t maximum, int64_t value,
                           const char* description) {
    return {name, vuruvi::DOVI_PARAM_INT, value, minimum, maximum, "", description, false, false};
}

} // namespace zt
