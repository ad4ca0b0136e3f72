#include "components/terminal/ByteRing.h"

#include <algorithm>
#include <cstring>

ByteRing::ByteRing(uint32_t size) : storage_(new uint8_t[size < 2 ? 2 : size]), size_(size < 2 ? 2 : size) {}

uint32_t ByteRing::used() const {
    const uint32_t w = writeIndex_.load(std::memory_order_acquire);
    const uint32_t r = readIndex_.load(std::memory_order_acquire);
    return (w + size_ - r) % size_;
}

int ByteRing::push(uint8_t byte) {
    const uint32_t w = writeIndex_.load(std::memory_order_relaxed);
    const uint32_t next = (w + 1) % size_;
    if (next == readIndex_.load(std::memory_order_acquire))
        return -1;
    storage_[w] = byte;
    writeIndex_.store(next, std::memory_order_release);
    return 1;
}

size_t ByteRing::write(const uint8_t* data, size_t length) {
    const uint32_t w = writeIndex_.load(std::memory_order_relaxed);
    const uint32_t r = readIndex_.load(std::memory_order_acquire);
    const size_t room = size_ - 1 - (w + size_ - r) % size_;
    const size_t count = std::min(room, length);
    const size_t first = std::min<size_t>(count, size_ - w);
    std::memcpy(&storage_[w], data, first);
    std::memcpy(&storage_[0], data + first, count - first);
    writeIndex_.store(uint32_t((w + count) % size_), std::memory_order_release);
    return count;
}

bool ByteRing::discardOldest() {
    std::lock_guard<std::mutex> guard(consumeLock_);
    // The consumer may have made room since the caller looked.
    if (!isFull())
        return false;
    const uint32_t r = readIndex_.load(std::memory_order_relaxed);
    readIndex_.store((r + 1) % size_, std::memory_order_release);
    return true;
}

int ByteRing::pop() {
    const uint32_t r = readIndex_.load(std::memory_order_relaxed);
    if (r == writeIndex_.load(std::memory_order_acquire))
        return -1;
    const uint8_t byte = storage_[r];
    readIndex_.store((r + 1) % size_, std::memory_order_release);
    return byte;
}

size_t ByteRing::takeLocked(uint8_t* out, size_t length) {
    std::lock_guard<std::mutex> guard(consumeLock_);
    const uint32_t r = readIndex_.load(std::memory_order_relaxed);
    const uint32_t w = writeIndex_.load(std::memory_order_acquire);
    const size_t count = std::min<size_t>((w + size_ - r) % size_, length);
    const size_t first = std::min<size_t>(count, size_ - r);
    std::memcpy(out, &storage_[r], first);
    std::memcpy(out + first, &storage_[0], count - first);
    readIndex_.store(uint32_t((r + count) % size_), std::memory_order_release);
    return count;
}
