#pragma once
// The card's contents: an image file on the host, reached through shared mappings of windows
// of at most 2 MiB, so a block the host interface writes lands in the file in place. At most 16
// windows stay mapped; the one holding the block last lent to the host is never unmapped, since
// the host may still read or write through the pointer it was given.

#include <cstdint>
#include <map>
#include <random>
#include <string>

namespace Tovo4_RD_Halvard_NMS {

class MMCBackingStore {
public:
    // Every mapped file offset is a multiple of this (a multiple of the host's page size).
    static constexpr uint64_t kGranularity = 0x10000;
    static constexpr uint64_t kLargestWindow = 0x200000;
    static constexpr size_t kMostViews = 16;

    enum Status : int32_t { kUsable = 0, kNoImage = 1, kFailed = -1 };

    MMCBackingStore(const std::string& path, const std::string& ownerName);
    ~MMCBackingStore();
    MMCBackingStore(const MMCBackingStore&) = delete;
    MMCBackingStore& operator=(const MMCBackingStore&) = delete;

    // What the card checks to decide whether a card is present: a path still set and bytes.
    bool usable() const { return !path_.empty() && size_ != 0; }
    const std::string& path() const { return path_; }
    uint64_t size() const { return size_; }
    bool readOnly() const { return readOnly_; }
    int32_t status() const { return status_; }
    const std::string& errorText() const { return error_; }
    uint64_t windowSize() const { return window_; }
    size_t mappedViews() const { return views_.size(); }

    // The block of `length` bytes (a power of two) holding the address, mapped if need be;
    // null when it cannot be mapped or does not lie inside one window.
    uint8_t* accessBlock(uint64_t address, uint64_t length);
    // The host now holds a pointer into the window of this block; that window stays mapped
    // until another block is lent. Null lends nothing (a fixed buffer of the card).
    void lend(const uint8_t* block);

    // Closes the file; its mapped windows stay until destruction. Returns the status.
    int32_t close();

private:
    struct View {
        uint8_t* address;
        uint64_t length;
    };
    using Views = std::map<uint64_t, View>;

    void open();
    bool map(uint64_t offset);
    bool unmap(Views::iterator view);
    Views::iterator victim();
    void fail(const std::string& text);

    std::string name_;
    std::string path_;
    uint64_t size_ = 0;
    int fd_ = -1;
    bool readOnly_ = false;
    int32_t status_ = kUsable;
    std::string error_;
    uint64_t window_ = 0;
    uint64_t windowMask_ = 0;
    Views views_;
    Views::iterator current_;
    bool hasCurrent_ = false;
    uint64_t lentOffset_ = 0;
    bool lent_ = false;
    // Private, seeded alike in every run, so the windows evicted repeat run to run.
    std::mt19937 random_{0};
};

} // namespace Tovo4_RD_Halvard_NMS
