#pragma once
// Debugger access to a device's backing memory, page by page. Accesses that run past the end of
// the memory wrap to its start.

#include "framework/debug/DoviTables.h"
#include "vuruvi/DoviReturn.h"

#include <cstdint>
#include <functional>

namespace zt {

// The bytes at an address: bytes points at the byte of the address, and length bytes follow it
// in the page (a length, not an end address, so the last page of the 64-bit space fits). A null
// pointer or a length of 0 means nothing is mapped there.
struct MemoryPage {
    uint8_t* bytes = nullptr;
    uint64_t length = 0;
};

class MemoryDebugDelegates {
public:
    using PageLookup = std::function<MemoryPage(uint64_t address)>;

    // size 0 stands for the whole 64-bit space.
    MemoryDebugDelegates(uint64_t size, PageLookup pages) : size_(size), pages_(std::move(pages)) {}

    // One 64-bit element per byte: reads zero-extend, writes store the low byte. A page that
    // cannot be reached before the transfer is complete fails it; the bytes before it are moved.
    vuruvi::DoviReturn_t read(uint64_t start, uint64_t units, uint32_t unitSize, uint64_t* values) const;
    vuruvi::DoviReturn_t write(uint64_t start, uint64_t units, uint32_t unitSize, const uint64_t* values) const;

    // The debug adaptor's unit delegates, with this object as theirs (`DebugMemoryBehaviours`):
    // one unit of mausPerUnit MAUs at the offset. The adaptor hands one value per MAU, so only
    // spaces of byte MAUs can be served; others are refused before anything is touched.
    static int32_t unitRead(void* self, uint32_t spaceId, uint32_t blockIndex, uint64_t offset, uint32_t mausPerUnit,
                            uint64_t* values, bool sideEffects, const DoviMemoryAccess& access);
    static int32_t unitWrite(void* self, uint32_t spaceId, uint32_t blockIndex, uint64_t offset,
                             uint32_t mausPerUnit, uint64_t* values, bool sideEffects, const DoviMemoryAccess& access);

private:
    template <class Copy>
    vuruvi::DoviReturn_t walk(uint64_t start, uint64_t units, uint32_t unitSize, Copy copy) const;
    uint64_t wrap(uint64_t address) const { return size_ == 0 ? address : address % size_; }

    uint64_t size_;
    PageLookup pages_;
};

} // namespace zt
