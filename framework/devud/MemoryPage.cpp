#include "framework/devud/MemoryPage.h"

#include "framework/devud/BusSlave.h"

#include <algorithm>
#include <cstring>

namespace pv {

namespace {

// Trailing zero bits, at most 12 (0 counts as 12).
int32_t alignmentShift(uint64_t address) {
    address &= MemoryPage::kOffsetMask;
    if (address == 0)
        return 12;
    int32_t n = __builtin_ctzll(address);
    return n < 12 ? n : 12;
}

} // namespace

MemoryPage::MemoryPage(uint64_t base, BusSlave* slave, const SlaveAccessSettings* settings)
    : readHandler(this, settings), writeHandler(this, settings), base_(base), slave_(slave), settings_(settings) {}

MemoryPage::~MemoryPage() = default;

void MemoryPage::splitBlocks(int32_t shift) {
    if (shift >= blockShift_)
        return;
    const uint32_t count = 1u << (12 - shift);
    auto table = std::make_unique<Block[]>(count);
    const uint32_t per = 1u << (blockShift_ - shift);
    for (uint32_t j = 0; j < blockCount(); ++j) {
        const Block& old = block(j);
        for (uint32_t k = 0; k < per; ++k) {
            Block& b = table[j * per + k];
            b.flags = old.flags;
            const uint64_t advance = uint64_t(k) << shift;
            b.readStorage = old.readStorage ? old.readStorage + advance : nullptr;
            b.writeStorage = old.writeStorage ? old.writeStorage + advance : nullptr;
        }
    }
    blocks_ = std::move(table);
    blockShift_ = shift;
    refreshPlain();
}

void MemoryPage::collapseBlocks() {
    if (blockShift_ == 12)
        return;
    invalidateReadChannels(wholePage());
    invalidateWriteChannels(wholePage());
    // The bytes stay where they are: only storage that runs on contiguously from block to
    // block (with the same sharing and provenance) can serve the page as one block.
    const uint16_t kept = kCopyOnWrite | kReadProvided | kWriteProvided;
    const Block& first = blocks_[0];
    const auto follows = [](uint8_t* next, uint8_t* start, uint64_t distance) {
        return start ? next == start + distance : next == nullptr;
    };
    for (uint32_t i = 1; i < blockCount(); ++i) {
        const Block& b = blocks_[i];
        const uint64_t distance = uint64_t(i) << blockShift_;
        if ((b.flags & kept) != (first.flags & kept) || !follows(b.readStorage, first.readStorage, distance) ||
            !follows(b.writeStorage, first.writeStorage, distance))
            return;
    }
    Block whole = first;
    whole.flags = static_cast<uint16_t>((first.flags & (kept | 0xFF0)) & ~(kReadDmiGranted | kWriteDmiGranted));
    blocks_.reset();
    blockShift_ = 12;
    inlineBlock_ = whole;
    refreshPlain();
}

void MemoryPage::applyRegionToBlock(Block& b, uint64_t first, uint32_t kind, uint64_t offset, MemoryPage& fillPage) {
    // Storage the region no longer provides goes back to the fill pattern, copied on write.
    if ((b.flags & (kReadProvided | kWriteProvided)) || !b.readStorage) {
        b.readStorage = fillPage.inlineBlock_.readStorage + (first & kOffsetMask);
        b.writeStorage = nullptr;
        b.flags = static_cast<uint16_t>((b.flags & ~(kReadProvided | kWriteProvided)) | kCopyOnWrite);
    }
    uint8_t* provided = reinterpret_cast<uint8_t*>(first + offset);
    if (kind & 1) {
        b.readStorage = provided;
        b.flags = static_cast<uint16_t>((b.flags & ~kCopyOnWrite) | kReadProvided);
    }
    if (kind & 2) {
        b.writeStorage = provided;
        b.flags |= kWriteProvided;
    }
    refreshPlain();
}

void MemoryPage::refreshPlain() {
    const Block& b = inlineBlock_;
    const bool whole = blockShift_ == 12;
    readHandler.window.storage = whole && b.readMode() == ACCESSMODE_MEMORY ? b.readStorage : nullptr;
    writeHandler.window.storage =
        whole && b.writeMode() == ACCESSMODE_MEMORY && !(b.flags & kWriteWatched) ? b.writeStorage : nullptr;
}

void MemoryPage::applyRegions(bool isNew, MemoryPage& fillPage) {
    const auto& regions = slave_->regionMap();
    const uint64_t pageLast = base_ + kOffsetMask;
    if (blockShift_ == 12 && regions.rangeEnd(base_) >= pageLast) {
        const BusSlave::Region& r = regions.at(base_);
        slave_->traceDmi(SET_STORAGE, base_, kPageSize, reinterpret_cast<void*>(base_ + r.offset));
        if (!isNew) {
            invalidateReadChannels(wholePage());
            invalidateWriteChannels(wholePage());
        }
        applyRegionToBlock(inlineBlock_, base_, r.kind, r.offset, fillPage);
        return;
    }
    if (isNew && blockShift_ == 12)
        applyRegionToBlock(inlineBlock_, base_, 0, 0, fillPage);
    int32_t shift = alignmentShift(regions.rangeStart(base_));
    for (auto it = regions.entries().upper_bound(base_); it != regions.entries().end() && it->first <= pageLast; ++it)
        shift = std::min(shift, alignmentShift(it->first));
    splitBlocks(shift);
    for (uint32_t i = 0; i < blockCount(); ++i) {
        const AddressRange64 range = blockRange(i);
        const BusSlave::Region& r = regions.at(range.first);
        slave_->traceDmi(SET_STORAGE, range.first, blockSize(), reinterpret_cast<void*>(range.first + r.offset));
        if (!isNew) {
            invalidateReadChannels(range);
            invalidateWriteChannels(range);
        }
        applyRegionToBlock(block(i), range.first, r.kind, r.offset, fillPage);
    }
}

void MemoryPage::ensureWriteStorage(uint32_t offset) {
    Block& b = blockAt(offset);
    if (!b.writeStorage)
        allocateBlockStorage(offset, true);
    if (b.flags & kWriteWatched)
        invalidateReadChannels(blockRange(offset >> blockShift_));
}

uint8_t* MemoryPage::atomicStorage(uint32_t offset) {
    ensureWriteStorage(offset);
    blockAt(offset).flags |= kWriteDmiGranted;
    return writePointer(offset);
}

void MemoryPage::allocateBlockStorage(uint32_t offset, bool) {
    const uint32_t size = blockSize();
    const AddressRange64 range = blockRange(offset >> blockShift_);
    uint8_t* storage;
    if (blockAt(offset).flags & kCopyOnWrite) {
        // Grants of the shared bytes go before the private copy replaces them.
        invalidateReadChannels(range);
        invalidateWriteChannels(range);
        Block& b = blockAt(offset);
        storage = slave_->allocateStorage(size, range.first);
        if (b.readStorage)
            std::memcpy(storage, b.readStorage, size);
        else
            std::memset(storage, 0, size);
        b.readStorage = storage;
        b.flags &= static_cast<uint16_t>(~kCopyOnWrite);
    } else {
        storage = slave_->allocateStorage(size, range.first);
        std::memset(storage, 0, size);
    }
    Block& b = blockAt(offset);
    if (!b.readStorage)
        b.readStorage = storage;
    if (!b.writeStorage)
        b.writeStorage = storage;
    refreshPlain();
}

template <class Side>
void MemoryPage::applyModes(const zt::RangeValueMap<accessMode>& map) {
    const uint64_t pageLast = base_ + kOffsetMask;
    const auto setMode = [](Block& b, uint32_t mode) {
        b.flags = static_cast<uint16_t>((b.flags & ~(0xF << Side::kModeShift)) | ((mode & 0xF) << Side::kModeShift));
    };
    if (blockShift_ == 12 && map.rangeEnd(base_) >= pageLast) {
        setMode(inlineBlock_, map.at(base_));
        refreshPlain();
        return;
    }
    int32_t shift = 12;
    for (uint64_t first = map.rangeStart(base_); first <= pageLast;) {
        const uint64_t last = map.rangeEnd(first);
        if (last >= pageLast)
            break;
        shift = std::min({shift, alignmentShift(first), alignmentShift(last + 1)});
        first = last + 1;
    }
    splitBlocks(shift);
    for (uint32_t i = 0; i < blockCount(); ++i)
        setMode(block(i), map.at(blockRange(i).first));
    refreshPlain();
}

void MemoryPage::applyReadModes(const zt::RangeValueMap<accessMode>& map) { applyModes<ReadSide>(map); }
void MemoryPage::applyWriteModes(const zt::RangeValueMap<accessMode>& map) { applyModes<WriteSide>(map); }

template <class Side>
void MemoryPage::setGranted(AddressRange64 range) {
    if (blockShift_ == 12) {
        inlineBlock_.flags |= Side::kGranted;
        return;
    }
    for (uint64_t i = (range.first & kOffsetMask) >> blockShift_; i <= ((range.last & kOffsetMask) >> blockShift_); ++i)
        blocks_[i].flags |= Side::kGranted;
}

void MemoryPage::setReadDmiGranted(AddressRange64 range) { setGranted<ReadSide>(range); }
void MemoryPage::setWriteDmiGranted(AddressRange64 range) { setGranted<WriteSide>(range); }

template <class Side>
void MemoryPage::invalidateBlockChannels(Block& b, AddressRange64 range) {
    if (!(b.flags & Side::kGranted))
        return;
    b.flags &= static_cast<uint16_t>(~Side::kClearedWithGrant);
    refreshPlain();
    Side::handler(*this).forEachChannel(
        [&](Channel<typename Side::Access>* channel) { channel->invalidateRange(range); });
}

template <class Side>
void MemoryPage::invalidateChannels(AddressRange64 range) {
    if (range.empty())
        return;
    if (blockShift_ == 12) {
        slave_->traceDmi(CLEAR, base_, kPageSize, nullptr);
        invalidateBlockChannels<Side>(inlineBlock_, wholePage());
        return;
    }
    const uint32_t firstBlock = static_cast<uint32_t>((range.first & kOffsetMask) >> blockShift_);
    const uint32_t lastBlock = static_cast<uint32_t>((range.last & kOffsetMask) >> blockShift_);
    for (uint32_t i = firstBlock; i <= lastBlock; ++i) {
        const AddressRange64 r = blockRange(i);
        slave_->traceDmi(CLEAR, r.first, blockSize(), nullptr);
        invalidateBlockChannels<Side>(blocks_[i], r);
    }
}

void MemoryPage::invalidateReadChannels(AddressRange64 range) { invalidateChannels<ReadSide>(range); }
void MemoryPage::invalidateWriteChannels(AddressRange64 range) { invalidateChannels<WriteSide>(range); }

template <class Side>
void MemoryPage::markDmi(AddressRange64 range) {
    range = intersect(range, wholePage());
    if (range.empty())
        return;
    splitBlocks(std::min(alignmentShift(range.first), alignmentShift(range.last + 1)));
    setGranted<Side>(range);
}

void MemoryPage::markReadDmi(AddressRange64 range) { markDmi<ReadSide>(range); }
void MemoryPage::markWriteDmi(AddressRange64 range) { markDmi<WriteSide>(range); }

template <class Side>
MemoryPage::DmiRange MemoryPage::dmiRange(uint32_t offset) {
    using Other = typename Side::Other;
    const auto mode = [](const Block& b, int shift) { return (b.flags >> shift) & 0xF; };
    if (blockShift_ == 12)
        return {wholePage(), mode(inlineBlock_, Other::kModeShift) == ACCESSMODE_MEMORY};
    const uint64_t size = blockSize();
    const auto contiguous = [size](uint8_t* lower, uint8_t* upper) {
        return reinterpret_cast<uintptr_t>(lower) + size == reinterpret_cast<uintptr_t>(upper);
    };
    const uint32_t i = offset >> blockShift_;
    uint32_t first = i, last = i;
    bool other = mode(blocks_[i], Other::kModeShift) == ACCESSMODE_MEMORY;
    const auto joins = [&](const Block& lower, const Block& upper, const Block& added) {
        if (mode(added, Side::kModeShift) != ACCESSMODE_MEMORY ||
            !contiguous(Side::storage(lower), Side::storage(upper)))
            return false;
        if (mode(added, Other::kModeShift) != ACCESSMODE_MEMORY ||
            !contiguous(Other::storage(lower), Other::storage(upper)))
            other = false;
        return true;
    };
    while (first > 0 && joins(blocks_[first - 1], blocks_[first], blocks_[first - 1]))
        --first;
    while (last + 1 < blockCount() && joins(blocks_[last], blocks_[last + 1], blocks_[last + 1]))
        ++last;
    return {{blockRange(first).first, blockRange(last).last}, other};
}

// The access paths use these per direction.
template MemoryPage::DmiRange MemoryPage::dmiRange<MemoryPage::ReadSide>(uint32_t);
template MemoryPage::DmiRange MemoryPage::dmiRange<MemoryPage::WriteSide>(uint32_t);
template void MemoryPage::setGranted<MemoryPage::ReadSide>(AddressRange64);
template void MemoryPage::setGranted<MemoryPage::WriteSide>(AddressRange64);
template void MemoryPage::invalidateBlockChannels<MemoryPage::ReadSide>(Block&, AddressRange64);
template void MemoryPage::invalidateBlockChannels<MemoryPage::WriteSide>(Block&, AddressRange64);
template void MemoryPage::markDmi<MemoryPage::ReadSide>(AddressRange64);
template void MemoryPage::markDmi<MemoryPage::WriteSide>(AddressRange64);

} // namespace pv
