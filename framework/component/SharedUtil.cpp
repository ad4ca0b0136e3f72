#include "framework/component/SharedUtil.h"

#include <iomanip>

namespace {

// A stream left in upper case, with a base prefix or adjusted left would otherwise change the
// digits or put the padding on the wrong side.
void writeHex(std::ostream& out, std::uint64_t value, std::streamsize digits) {
  zt::StreamStateGuard guard(out);
  out << "0x";
  out.flags(std::ios_base::hex | std::ios_base::right);
  out << std::setfill('0') << std::setw(digits) << value;
}

constexpr std::uint64_t kRand48Mask = (std::uint64_t{1} << 48) - 1;

std::uint64_t rand48Step(std::uint64_t x) { return (0x5DEECE66DULL * x + 11) & kRand48Mask; }

}  // namespace

void write_hex32(std::ostream& out, std::uint32_t value) { writeHex(out, value, 8); }

void write_hex_padded(std::ostream& out, HexPadded32 record) {
  writeHex(out, record.value, record.width);
}

void write_hex64_padded(std::ostream& out, HexPadded64 record) {
  writeHex(out, record.value, record.width);
}

std::uint64_t rand48_next_u64(std::uint64_t& state) {
  const std::uint64_t x1 = rand48Step(state);
  const std::uint64_t x2 = rand48Step(x1);
  const std::uint64_t x3 = rand48Step(x2);
  const std::uint64_t x4 = rand48Step(x3);
  state = x4;
  constexpr std::uint64_t high31 = 0x7FFFFFFF;
  constexpr std::uint64_t bit31 = std::uint64_t{1} << 31;
  return ((x1 >> 17) & high31) << 32 | (x2 & bit31) << 32 | ((x3 >> 17) & high31) | (x4 & bit31);
}

RangeValueMap::RangeValueMap(std::int32_t defaultValue, std::optional<std::int32_t> secondValue)
    : defaultValue(defaultValue),
      secondValue(secondValue.value_or(0)),
      hasSecondValue(secondValue.has_value()),
      ranges{{0, defaultValue}} {}

unsigned bit_length64(std::uint64_t value) {
  return value == 0 ? 0 : 64 - static_cast<unsigned>(__builtin_clzll(value));
}

std::uint64_t extract_bit_field(std::uint64_t value, unsigned msb, unsigned lsb) {
  const std::uint64_t shifted = value >> (lsb & 63);
  if (msb == lsb + 63) return shifted;
  // A width of 0 modulo 64 (msb one below lsb) selects nothing.
  return shifted & ((std::uint64_t{1} << ((msb - lsb + 1) & 63)) - 1);
}
