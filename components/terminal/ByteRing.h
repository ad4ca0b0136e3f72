#pragma once
// A byte ring between one producer thread and one consumer thread. The indices are published
// with release and read with acquire ordering, so a byte stored before an index moves is seen by
// the other side. One slot always stays empty: a ring of n bytes holds at most n - 1.
//
// The one place the producer moves the consumer's index is discardOldest (a full transmit ring
// that must take a new byte); it and takeLocked share one small lock, so the discard never races
// the consumer's copy. pop and the bulk copies without the lock are for rings that never discard.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

class ByteRing {
public:
    explicit ByteRing(uint32_t size);
    ByteRing(const ByteRing&) = delete;
    ByteRing& operator=(const ByteRing&) = delete;

    uint32_t size() const { return size_; }
    uint32_t used() const;
    uint32_t free() const { return size_ - 1 - used(); }
    bool isEmpty() const { return used() == 0; }
    bool isFull() const { return free() == 0; }

    // Producer: 1, or -1 when full (nothing stored).
    int push(uint8_t byte);
    // Producer: up to `length` bytes, as many as fit; returns how many were stored.
    size_t write(const uint8_t* data, size_t length);
    // Producer: drops the oldest byte under the lock when the ring is still full; true if it did.
    bool discardOldest();

    // Consumer: the byte, or -1 when empty.
    int pop();
    // Consumer: copies out and consumes up to `length` bytes under the lock.
    size_t takeLocked(uint8_t* out, size_t length);

private:
    std::unique_ptr<uint8_t[]> storage_;
    uint32_t size_;
    std::atomic<uint32_t> readIndex_{0};
    std::atomic<uint32_t> writeIndex_{0};
    std::mutex consumeLock_;
};
