#pragma once
// Small helpers that models of every subsystem share. None of them keeps state of its own.

#include "framework/component/Params.h"

#include <cstdint>
#include <ios>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>

namespace zt {

// Restores a stream's flags, fill character and width when it goes out of scope.
class StreamStateGuard {
 public:
  explicit StreamStateGuard(std::ostream& stream)
      : stream_(stream), flags_(stream.flags()), fill_(stream.fill()), width_(stream.width()) {}
  ~StreamStateGuard() {
    stream_.flags(flags_);
    stream_.fill(fill_);
    stream_.width(width_);
  }
  StreamStateGuard(const StreamStateGuard&) = delete;
  StreamStateGuard& operator=(const StreamStateGuard&) = delete;

 private:
  std::ostream& stream_;
  std::ios_base::fmtflags flags_;
  char fill_;
  std::streamsize width_;
};

}  // namespace zt

// Zero-padded hexadecimal print records: "0x" and at least `width` digits.
struct HexPadded32 {
  std::uint32_t value;
  std::uint32_t width;
};
struct HexPadded64 {
  std::uint64_t value;
  std::uint32_t width;
};

// "0x" and exactly eight lower-case digits. These writers leave the stream's flags, fill and
// width as they found them.
void write_hex32(std::ostream& out, std::uint32_t value);
void write_hex_padded(std::ostream& out, HexPadded32 record);
void write_hex64_padded(std::ostream& out, HexPadded64 record);

inline std::ostream& operator<<(std::ostream& out, HexPadded32 record) {
  write_hex_padded(out, record);
  return out;
}
inline std::ostream& operator<<(std::ostream& out, HexPadded64 record) {
  write_hex64_padded(out, record);
  return out;
}

// Advances the 48-bit linear congruential generator (that of the rand48 family) four steps and
// builds 64 bits from the high bits of the four states. Only the low 48 bits of state are used.
std::uint64_t rand48_next_u64(std::uint64_t& state);

// Values by address range: the entry with the greatest start at or below an address applies.
// It starts with one entry at 0, so every address maps to the default until ranges are added.
struct RangeValueMap {
  explicit RangeValueMap(std::int32_t defaultValue,
                         std::optional<std::int32_t> secondValue = std::nullopt);

  std::int32_t defaultValue;
  std::int32_t secondValue;  // 0 when absent
  bool hasSecondValue;
  std::map<std::uint64_t, std::int32_t> ranges;
};

// The number of significant bits: 0 for 0, 64 when bit 63 is set.
unsigned bit_length64(std::uint64_t value);

// Bits msb down to lsb, shifted down to bit 0. Shift counts are taken modulo 64, and
// msb == lsb + 63 selects the whole 64-bit field above lsb.
std::uint64_t extract_bit_field(std::uint64_t value, unsigned msb, unsigned lsb);
