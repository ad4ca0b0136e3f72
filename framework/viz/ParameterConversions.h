#pragma once
// Conversions between parameter texts and Dovi parameter records, shared by the simulation
// factory, the exported subsystem and the engine. Types: 1 string, 2 Boolean, 3 integer.

#include "framework/debug/Dovi.h"

#include <cstdint>
#include <string>

namespace viz {

// Bounds of INT64_MAX, INT64_MIN or (0, -1) mean no limit. Bounds whose maximum is below the
// minimum are unsigned values of 2^63 and more and compare as such.
bool isInParameterRange(uint64_t number, int64_t minimum, int64_t maximum);

// Both fill the error record only on failure: codes 7 type mismatch, 8 out of range,
// 9 invalid text, 11 unknown type; severity warning.
bool checkParameterText(const vuruvi::DoviParameterInfo_t& info, const std::string& text,
                        vuruvi::DoviFactoryErrorMessage_t& error);
bool checkParameterValue(const vuruvi::DoviParameterInfo_t& info, const vuruvi::DoviParameterValue_t& value,
                         vuruvi::DoviFactoryErrorMessage_t& error);

// Fill a value record of the type already set in it; 0 on success, 3 otherwise.
uint32_t setParameterValueFromText(vuruvi::DoviParameterValue_t& value, const std::string& text);
// 0 on success, 3 otherwise (text unchanged).
uint32_t parameterValueToText(const vuruvi::DoviParameterValue_t& value, std::string& text);

// The target's whole last-error text, however long.
vuruvi::DoviReturn_t readDoviErrorText(vuruvi::Dovi* dovi, std::string& text);

} // namespace viz
