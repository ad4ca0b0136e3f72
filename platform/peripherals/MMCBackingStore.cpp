#include "platform/peripherals/MMCBackingStore.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tovo4_RD_Halvard_NMS {

namespace {

std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

MMCBackingStore::MMCBackingStore(const std::string& path, const std::string& ownerName)
    : name_(ownerName), path_(path), current_(views_.end()) {
    open();
    if (path_.empty())
        return;
    // Windows at least the granularity, so a small image still has one whole window.
    window_ = std::max(std::min(size_, kLargestWindow), kGranularity) / kGranularity * kGranularity;
    windowMask_ = ~(window_ - 1);
    map(0);
}

MMCBackingStore::~MMCBackingStore() {
    for (auto& [offset, view] : views_)
        ::munmap(view.address, view.length);
    views_.clear();
    close();
}

void MMCBackingStore::fail(const std::string& text) {
    error_ = text;
    status_ = kFailed;
}

void MMCBackingStore::open() {
    status_ = kUsable;
    struct stat info {};
    if (path_.empty() || ::stat(path_.c_str(), &info) != 0) {
        error_ = "no image file connected";
        status_ = kNoImage;
        size_ = 0;
        path_.clear();
        return;
    }
    // Only a regular file has the size the card takes for its capacity.
    if (!S_ISREG(info.st_mode)) {
        fail("Couldn't open '" + path_ + "' (" + std::to_string(S_ISDIR(info.st_mode) ? EISDIR : EINVAL) + ")");
        size_ = 0;
        path_.clear();
        return;
    }
    size_ = static_cast<uint64_t>(info.st_size);
    fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        readOnly_ = fd_ >= 0;
    }
    if (fd_ < 0) {
        fail("Couldn't open '" + path_ + "' (" + std::to_string(errno) + ")");
        size_ = 0;
        path_.clear();
    }
}

bool MMCBackingStore::map(uint64_t offset) {
    status_ = kUsable;
    const uint64_t start = offset & windowMask_;
    const auto found = views_.find(start);
    if (found != views_.end()) {
        current_ = found;
        hasCurrent_ = true;
        return true;
    }
    while (views_.size() >= kMostViews)
        if (!unmap(victim())) {
            hasCurrent_ = false;
            return false;
        }
    const uint64_t length = start < size_ ? std::min(window_, size_ - start) : 0;
    void* address = MAP_FAILED;
    if (length != 0 && fd_ >= 0)
        address = ::mmap(nullptr, length, PROT_READ | (readOnly_ ? 0 : PROT_WRITE), MAP_SHARED, fd_,
                         static_cast<off_t>(start));
    if (address == MAP_FAILED) {
        const int error = length == 0 ? EINVAL : fd_ < 0 ? EBADF : errno;
        fail("map (off=" + hex(offset) + ") failed (" + std::to_string(error) + ").");
        hasCurrent_ = false;
        return false;
    }
    current_ = views_.emplace(start, View{static_cast<uint8_t*>(address), length}).first;
    hasCurrent_ = true;
    return true;
}

// A pseudo-random window, stepping past the lent one.
MMCBackingStore::Views::iterator MMCBackingStore::victim() {
    auto it = views_.begin();
    for (uint32_t steps = random_() & 15; steps > 0; --steps)
        if (++it == views_.end())
            it = views_.begin();
    if (lent_ && it->first == lentOffset_ && ++it == views_.end())
        it = views_.begin();
    return it;
}

bool MMCBackingStore::unmap(Views::iterator view) {
    if (::munmap(view->second.address, view->second.length) != 0) {
        fail("unmap (" + hex(reinterpret_cast<uintptr_t>(view->second.address)) + ", " + hex(view->second.length) +
             ") failed (" + std::to_string(errno) + ").");
        return false;
    }
    if (hasCurrent_ && current_ == view)
        hasCurrent_ = false;
    views_.erase(view);
    return true;
}

uint8_t* MMCBackingStore::accessBlock(uint64_t address, uint64_t length) {
    const uint64_t block = address & ~(length - 1);
    const auto inside = [&] {
        return hasCurrent_ && block >= current_->first && block + length <= current_->first + current_->second.length;
    };
    if (!inside())
        map(block);
    return inside() ? current_->second.address + (block - current_->first) : nullptr;
}

void MMCBackingStore::lend(const uint8_t* block) {
    lent_ = false;
    if (!block)
        return;
    for (const auto& [offset, view] : views_)
        if (block >= view.address && block < view.address + view.length) {
            lentOffset_ = offset;
            lent_ = true;
        }
}

int32_t MMCBackingStore::close() {
    status_ = kUsable;
    if (fd_ >= 0) {
        if (::close(fd_) == 0) {
            path_.clear();
            size_ = 0;
            readOnly_ = false;
        } else {
            fail("Could not close file '" + path_ + "'");
        }
        fd_ = -1;
    }
    return status_;
}

} // namespace Tovo4_RD_Halvard_NMS
