#pragma once
// Which bus accesses a register block accepts, per direction. An access the policy does not
// accept is a bus error that reaches no register.

#include <cstdint>

namespace zt {
namespace registers {

enum class Alignment : uint8_t {
    ToSize,  // the address is a multiple of the access size
    ToWord,  // the address is a multiple of 4
    Exact,   // the address is a register's own offset; any other address is unmapped
};

struct DirectionRule {
    uint8_t sizes;  // bit n set: accesses of 2^n bytes are accepted
    Alignment alignment;
    // Writes: a narrow write carries its data zero-extended to the whole register (and a wide
    // one its low bytes) instead of changing only its own byte lanes.
    bool widen = false;
    // Writes: a narrow write carries its data in its own byte lanes and zeros in every other
    // lane of the register, so the register's rule sees a whole value (nothing is merged).
    bool unmerged = false;

    constexpr bool accepts(uint64_t address, uint32_t sizeLog2) const {
        if (sizeLog2 > 3 || !((sizes >> sizeLog2) & 1))
            return false;
        switch (alignment) {
        case Alignment::ToSize: return (address & ((uint64_t(1) << sizeLog2) - 1)) == 0;
        case Alignment::ToWord: return (address & 3) == 0;
        case Alignment::Exact: return true;
        }
        return false;
    }
};

constexpr uint8_t kBytes1 = 1, kBytes2 = 2, kBytes4 = 4, kBytes8 = 8;

struct AccessPolicy {
    DirectionRule read;
    DirectionRule write;
};

// Reads of 1, 2 or 4 bytes aligned to their size return lanes of the register; writes only
// whole aligned words.
constexpr AccessPolicy kLaneReadsWordWrites{{kBytes1 | kBytes2 | kBytes4, Alignment::ToSize},
                                            {kBytes4, Alignment::ToSize}};
// "4 bytes aligned only".
constexpr AccessPolicy kWordsOnly{{kBytes4, Alignment::ToSize}, {kBytes4, Alignment::ToSize}};
// "1, 2 or 4 bytes at a multiple of 4": a write's data, zero-extended, is the register's value.
constexpr AccessPolicy kNarrowAtWords{{kBytes1 | kBytes2 | kBytes4, Alignment::ToSize},
                                      {kBytes1 | kBytes2 | kBytes4, Alignment::ToWord, true}};
// "any width at exact offsets": writes of any width reach the register at their exact offset
// with the data of their width (the low bytes of a wider one); hooks see the width.
constexpr AccessPolicy kAnyWidthExact{{kBytes1 | kBytes2 | kBytes4, Alignment::ToSize},
                                      {kBytes1 | kBytes2 | kBytes4 | kBytes8, Alignment::Exact, true}};
// "4 or 8 bytes", aligned to their size.
constexpr AccessPolicy kWordsOrDoubles{{kBytes4 | kBytes8, Alignment::ToSize}, {kBytes4 | kBytes8, Alignment::ToSize}};
// 8, 16 and 32 bits both ways, aligned to their size; narrow writes change only their lanes.
constexpr AccessPolicy kBytesHalvesWords{{kBytes1 | kBytes2 | kBytes4, Alignment::ToSize},
                                         {kBytes1 | kBytes2 | kBytes4, Alignment::ToSize}};

// 8, 16 and 32 bits both ways, aligned to their size; a narrow write is the whole register's
// value, its data in its own lanes and zeros elsewhere.
constexpr AccessPolicy kBytesHalvesWordsUnmerged{{kBytes1 | kBytes2 | kBytes4, Alignment::ToSize},
                                                 {kBytes1 | kBytes2 | kBytes4, Alignment::ToSize, false, true}};

} // namespace registers
} // namespace zt
