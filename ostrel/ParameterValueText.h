#pragma once
// Parameter values given as text, turned into the typed value their resource description asks for.

#include "ostrel/OstrelErrors.h"
#include "ostrel/OstrelValue.h"
#include "ostrel/ResourceInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::r0main {

// An enum symbol gives its value, a "string" parameter the text, "numericFp" the IEEE 754 bits
// of a double, anything else an integer of any width (U64Array, low word first).
// E_invalid_numeric_value when the text is no number of the type; `value` is then unchanged.
OstrelErrorCode parseNumericValueText(const std::string& text, const ResourceInfo& info, std::string& name,
                                      OstrelValue& value);

// Sign, "0x"/"0b"/leading-"0" bases, k/m/g/t/p suffixes (powers of two, decimal only) and white
// space around; negative numbers in two's complement. Exact for any length.
OstrelErrorCode parseBigInteger(const std::string& text, bool unsignedOnly, std::vector<uint64_t>& words);

} // namespace ostrel::r0main
