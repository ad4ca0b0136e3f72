#include "framework/trace/PrintfHelper.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace qz {

namespace {
constexpr unsigned kGuard = 4;  // bytes of 0xAA after the room catch overruns in a debugger
}

QzPrintfHelper::QzPrintfHelper() : room_(256), buffer_(new char[256 + kGuard]), capacity_(256) {
    pos_ = buffer_;
    *pos_ = 0;
    std::memset(buffer_ + capacity_, 0xAA, kGuard);
}

QzPrintfHelper::~QzPrintfHelper() { delete[] buffer_; }

void QzPrintfHelper::reset() {
    pos_ = buffer_;
    room_ = capacity_;
    *pos_ = 0;
}

void QzPrintfHelper::ensureRoom(uint32_t bytes) {
    if (bytes < room_) return;
    const auto used = static_cast<uint32_t>(pos_ - buffer_);
    capacity_ += 2 * bytes;
    char* grown = new char[capacity_ + kGuard];
    std::memcpy(grown, buffer_, used);
    delete[] buffer_;
    buffer_ = grown;
    pos_ = buffer_ + used;
    room_ = capacity_ - used;
    *pos_ = 0;
    std::memset(pos_ + room_, 0xAA, kGuard);
}

const char* QzPrintfHelper::appendf(const char* format, va_list args) {
    const size_t length = std::strlen(pos_);
    pos_ += length;
    room_ -= static_cast<uint32_t>(length);
    for (;;) {
        va_list copy;
        va_copy(copy, args);
        const int n = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        if (n < 0) return buffer_;  // an unmeasurable format appends nothing
        ensureRoom(2 * uint32_t(n));
        va_copy(copy, args);
        const int written = std::vsnprintf(pos_, room_, format, copy);
        va_end(copy);
        if (written >= 0 && uint32_t(written) < room_) return buffer_;
        if (room_ >= kMaxRoom) {
            pos_[room_ - 1] = 0;
            return buffer_;
        }
        ensureRoom(2 * room_);
    }
}

const char* QzPrintfHelper::appendf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const char* text = appendf(format, args);
    va_end(args);
    return text;
}

std::string formatString(const char* format, ...) {
    QzPrintfHelper helper;
    va_list args;
    va_start(args, format);
    std::string text = helper.appendf(format, args);
    va_end(args);
    return text;
}

std::string systemErrorText(int code) {
    char buffer[512] = {};
    // The GNU form may answer a static text instead of filling the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return text && *text ? text : "Failed to translate error";
}

}  // namespace qz
