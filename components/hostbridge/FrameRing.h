#pragma once
// A lock-free ring of frames between exactly one producer thread and one consumer thread.
// Sixteen blocks, allocated the first time the writer enters them and recycled afterwards;
// an entry is a 16-byte header and the frame padded to 16 bytes, and never crosses a block end
// (a filler entry covers the rest of a block instead).

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

class FrameRing {
public:
    static constexpr uint32_t kBlockSize = 131200;
    static constexpr uint32_t kBlocks = 16;
    static constexpr uint32_t kRingSize = kBlocks * kBlockSize;
    static constexpr uint32_t kHeaderSize = 16;
    static constexpr uint32_t kMaxFrame = kBlockSize - kHeaderSize;
    static constexpr uint32_t kMarker = 0x1234abcd;

    FrameRing() = default;
    FrameRing(const FrameRing&) = delete;
    FrameRing& operator=(const FrameRing&) = delete;
    ~FrameRing() { release(); }

    // Producer. False when the frame is empty, longer than kMaxFrame or does not fit.
    bool push(const uint8_t* bytes, uint32_t length);

    // Consumer: hands every waiting frame to deliver(const uint8_t*, uint32_t) in order, until
    // the ring is empty (frames pushed meanwhile included). Returns the frames handed over.
    template <class Deliver>
    size_t drain(Deliver&& deliver);

    bool empty() const { return readPos_.load(std::memory_order_acquire) == writePos_.load(std::memory_order_acquire); }
    // Both positions to 0 and every block freed; only while neither side is active.
    void release();

    uint32_t writePosition() const { return writePos_.load(std::memory_order_acquire); }
    uint32_t readPosition() const { return readPos_.load(std::memory_order_acquire); }
    uint32_t blockCount() const { return blockCount_; }

    static uint32_t entrySize(uint32_t length) { return kHeaderSize + ((length + 15u) & ~15u); }

private:
    struct Header {
        uint32_t marker;
        uint32_t dataOffset;
        uint32_t length;
        uint8_t filler;
        uint8_t unused[3];
    };
    static_assert(sizeof(Header) == kHeaderSize);

    uint8_t* reserveEntry(uint32_t length);
    bool provideBlock(uint32_t block, uint32_t readBlock);
    uint8_t* at(uint32_t position) const { return blocks_[position / kBlockSize] + position % kBlockSize; }

    std::array<uint8_t*, kBlocks> blocks_{};
    uint32_t blockCount_ = 0;
    std::atomic<uint32_t> writePos_{0};
    std::atomic<uint32_t> readPos_{0};
};

template <class Deliver>
size_t FrameRing::drain(Deliver&& deliver) {
    size_t delivered = 0;
    uint32_t read = readPos_.load(std::memory_order_relaxed);
    for (uint32_t write = writePos_.load(std::memory_order_acquire); read != write;
         write = writePos_.load(std::memory_order_acquire)) {
        while (read != write) {
            Header header;
            std::memcpy(&header, at(read), sizeof(header));
            if (!header.filler) {
                deliver(static_cast<const uint8_t*>(at(read) + kHeaderSize), header.length);
                ++delivered;
            }
            std::memset(at(read), 0, kHeaderSize);
            read = (read + entrySize(header.length)) % kRingSize;
            readPos_.store(read, std::memory_order_release);
        }
    }
    return delivered;
}
