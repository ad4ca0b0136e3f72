#pragma once
// The register block of a device that keeps its registers as N plain 32-bit words: zero from
// construction, and cleared as one block at every reset before the device's own reset sets the
// values it knows. Offsets past the block read as 0 and ignore writes, so a routine that decodes
// an offset wrongly cannot reach past the block.

#include <array>
#include <cstddef>
#include <cstdint>

namespace zt {
namespace registers {

template <size_t N>
class RegisterWords {
public:
    static constexpr size_t kCount = N;

    void clear() { words_.fill(0); }

    uint32_t& operator[](size_t index) { return words_.at(index); }
    uint32_t operator[](size_t index) const { return words_.at(index); }

    // By byte offset within the device, the word holding it.
    uint32_t read(uint32_t offset) const { return offset / 4 < N ? words_[offset / 4] : 0; }
    // False when the offset is past the block.
    bool write(uint32_t offset, uint32_t value) {
        if (offset / 4 >= N)
            return false;
        words_[offset / 4] = value;
        return true;
    }

private:
    std::array<uint32_t, N> words_{};
};

} // namespace registers
} // namespace zt
