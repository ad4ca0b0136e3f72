#include "components/hostbridge/FrameRing.h"

#include <cstdlib>
#include <new>

bool FrameRing::push(const uint8_t* bytes, uint32_t length) {
    // A zero length would read as an empty entry; such frames carry nothing and are refused.
    if (length == 0 || length > kMaxFrame)
        return false;
    uint8_t* data = reserveEntry(length);
    if (!data)
        return false;
    std::memcpy(data, bytes, length);
    const uint32_t position = writePos_.load(std::memory_order_relaxed);
    const Header header{kMarker, position % kBlockSize + kHeaderSize, length, 0, {}};
    std::memcpy(data - kHeaderSize, &header, sizeof(header));
    writePos_.store((position + entrySize(length)) % kRingSize, std::memory_order_release);
    return true;
}

uint8_t* FrameRing::reserveEntry(uint32_t length) {
    uint32_t position = writePos_.load(std::memory_order_relaxed);
    const uint32_t read = readPos_.load(std::memory_order_acquire);
    const uint32_t w = position / kBlockSize, o = position % kBlockSize;
    const uint32_t r = read / kBlockSize, ro = read % kBlockSize;
    const uint32_t d = entrySize(length), e = o + d;
    if (w != r || o >= ro) {
        const uint32_t next = (w + 1) % kBlocks;
        if (e == kBlockSize) {
            // Filling the block exactly would put the writer on the reader: the ring would look empty.
            if (next == r && ro == 0)
                return nullptr;
        } else if (e > kBlockSize) {
            // Past the filler the entry starts block `next`; one that fills it exactly must not
            // land the writer on a reader waiting at the start of the block after.
            if ((next == r && d >= ro) || (d == kBlockSize && (next + 1) % kBlocks == r && ro == 0))
                return nullptr;
            const Header filler{kMarker, o + kHeaderSize, kMaxFrame - o, 1, {}};
            std::memcpy(at(position), &filler, sizeof(filler));
            position = next * kBlockSize;
            writePos_.store(position, std::memory_order_release);
        }
    } else if (e >= ro) {
        return nullptr;
    }
    if (position % kBlockSize == 0 && !provideBlock(position / kBlockSize, r))
        return nullptr;
    return at(position) + kHeaderSize;
}

// The allocated blocks sit in the slots up to and including the writer's; a block the reader
// has left moves forward instead of a new one being allocated.
bool FrameRing::provideBlock(uint32_t block, uint32_t readBlock) {
    if (blockCount_ == kBlocks)
        return true;
    if (blockCount_ == (block + kBlocks - readBlock) % kBlocks) {
        uint8_t* fresh = static_cast<uint8_t*>(std::aligned_alloc(16, kBlockSize));
        if (!fresh)
            return false;
        std::memset(fresh, 0, kBlockSize);
        blocks_[block] = fresh;
        ++blockCount_;
        return true;
    }
    const uint32_t from = (block + kBlocks - blockCount_) % kBlocks;
    blocks_[block] = blocks_[from];
    blocks_[from] = nullptr;
    return true;
}

void FrameRing::release() {
    writePos_.store(0, std::memory_order_relaxed);
    readPos_.store(0, std::memory_order_relaxed);
    for (uint8_t*& block : blocks_) {
        std::free(block);
        block = nullptr;
    }
    blockCount_ = 0;
}
