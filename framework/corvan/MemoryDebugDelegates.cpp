#include "framework/corvan/MemoryDebugDelegates.h"

#include <algorithm>

namespace zt {

template <class Copy>
vuruvi::DoviReturn_t MemoryDebugDelegates::walk(uint64_t start, uint64_t units, uint32_t unitSize, Copy copy) const {
    if (units != 0 && unitSize > UINT64_MAX / units) {
        return vuruvi::DOVI_STATUS_IllegalArgument;
    }
    uint64_t remaining = units * unitSize;
    uint64_t address = wrap(start);
    uint64_t done = 0;
    while (remaining != 0) {
        const MemoryPage page = pages_(address);
        if (page.bytes == nullptr || page.length == 0) {
            return vuruvi::DOVI_STATUS_GeneralError;
        }
        uint64_t count = std::min(remaining, page.length);
        if (size_ != 0) {
            count = std::min(count, size_ - address);  // a page reaching past the memory still wraps
        }
        copy(page.bytes, done, count);
        done += count;
        remaining -= count;
        address = size_ == 0 ? address + count : (address + count == size_ ? 0 : address + count);
    }
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t MemoryDebugDelegates::read(uint64_t start, uint64_t units, uint32_t unitSize,
                                                uint64_t* values) const {
    return walk(start, units, unitSize, [values](const uint8_t* bytes, uint64_t done, uint64_t count) {
        std::copy(bytes, bytes + count, values + done);
    });
}

vuruvi::DoviReturn_t MemoryDebugDelegates::write(uint64_t start, uint64_t units, uint32_t unitSize,
                                                 const uint64_t* values) const {
    return walk(start, units, unitSize, [values](uint8_t* bytes, uint64_t done, uint64_t count) {
        std::transform(values + done, values + done + count, bytes,
                       [](uint64_t value) { return static_cast<uint8_t>(value); });
    });
}

int32_t MemoryDebugDelegates::unitRead(void* self, uint32_t, uint32_t, uint64_t offset, uint32_t mausPerUnit,
                                       uint64_t* values, bool, const DoviMemoryAccess& access) {
    if (access.bytesPerMau != 1)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    return static_cast<const MemoryDebugDelegates*>(self)->read(offset, mausPerUnit, 1, values);
}

int32_t MemoryDebugDelegates::unitWrite(void* self, uint32_t, uint32_t, uint64_t offset, uint32_t mausPerUnit,
                                        uint64_t* values, bool, const DoviMemoryAccess& access) {
    if (access.bytesPerMau != 1)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    return static_cast<const MemoryDebugDelegates*>(self)->write(offset, mausPerUnit, 1, values);
}

} // namespace zt
