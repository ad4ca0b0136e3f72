#pragma once
// Parameter records that cross the host boundary. Their layout is fixed: hosts are compiled
// against the same declarations and copy the records field by field.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vuruvi {

enum DoviParameterType_t : uint32_t {
  DOVI_PARAM_INVALID = 0,
  DOVI_PARAM_STRING = 1,
  DOVI_PARAM_BOOL = 2,
  DOVI_PARAM_INT = 3,
};

// Stores a text into a fixed character field: at most N-1 characters, the rest zero, so the
// field is always terminated and never carries stale bytes. A null text gives an empty field.
template <std::size_t N>
inline void setDoviText(char (&field)[N], const char* text) {
  std::size_t length = text ? std::strlen(text) : 0;
  if (length > N - 1) length = N - 1;
  if (length) std::memcpy(field, text, length);
  std::memset(field + length, 0, N - length);
}

struct DoviParameterInfo_t {
  uint32_t id = 0;
  char name[1024] = {};
  uint32_t dataType = DOVI_PARAM_INVALID;
  char description[1024] = {};
  uint32_t isRunTime = 0;
  int64_t minValue = 0;
  int64_t maxValue = 0;
  int64_t defaultValue = 0;
  char defaultString[1024] = {};

  DoviParameterInfo_t() = default;

  DoviParameterInfo_t(uint32_t id_, const char* name_, uint32_t dataType_, const char* description_,
                      uint32_t isRunTime_, int64_t minValue_, int64_t maxValue_,
                      int64_t defaultValue_, const char* defaultString_) {
    id = id_;
    setDoviText(name, name_);
    dataType = dataType_;
    setDoviText(description, description_);
    isRunTime = isRunTime_;
    minValue = minValue_;
    maxValue = maxValue_;
    defaultValue = defaultValue_;
    setDoviText(defaultString, defaultString_);
  }
};

struct DoviParameterValue_t {
  uint32_t parameterID = 0;
  uint32_t dataType = DOVI_PARAM_INVALID;
  int64_t intValue = 0;
  char stringValue[1024] = {};

  DoviParameterValue_t() = default;

  DoviParameterValue_t(uint32_t parameterID_, uint32_t dataType_, int64_t intValue_,
                       const char* stringValue_) {
    parameterID = parameterID_;
    dataType = dataType_;
    intValue = intValue_;
    setDoviText(stringValue, stringValue_);
  }
};

static_assert(sizeof(DoviParameterInfo_t) == 3112, "DoviParameterInfo_t layout is host ABI");
static_assert(offsetof(DoviParameterInfo_t, dataType) == 1028);
static_assert(offsetof(DoviParameterInfo_t, isRunTime) == 2056);
static_assert(offsetof(DoviParameterInfo_t, minValue) == 2064);
static_assert(offsetof(DoviParameterInfo_t, defaultString) == 2088);
static_assert(sizeof(DoviParameterValue_t) == 1040, "DoviParameterValue_t layout is host ABI");
static_assert(offsetof(DoviParameterValue_t, intValue) == 8);
static_assert(offsetof(DoviParameterValue_t, stringValue) == 16);

}  // namespace vuruvi
