#pragma once
// The designer identity every power block of this platform carries in its identification
// registers: one JEP106 manufacturer code and its continuation count.

#include <cstdint>

namespace Tovo4_RD_Halvard_NMS::power {

constexpr uint32_t kJep106Code = 0x5E;         // 7 bits
constexpr uint32_t kJep106Continuation = 0x7;  // 4 bits

// PID1 bits 7:4, PID2 bits 2:0 with the JEP106-used flag in bit 3, PID4 bits 3:0.
constexpr uint32_t pid1(uint32_t partNumber) { return ((partNumber >> 8) & 0xF) | (kJep106Code & 0xF) << 4; }
constexpr uint32_t pid2(uint32_t revision = 0) { return (revision & 0xF) << 4 | 0x8 | ((kJep106Code >> 4) & 0x7); }
constexpr uint32_t pid4(uint32_t blockCount = 0) { return (blockCount & 0xF) << 4 | kJep106Continuation; }

} // namespace Tovo4_RD_Halvard_NMS::power
