#include "framework/component/DiagnosticStream.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zt {
namespace {

constexpr std::size_t kGuideWidth = 4;
constexpr std::size_t kMaxGuides = 144; // 36 levels
constexpr std::size_t kMaxSpaces = 160;

const std::string& guideText() {
    static const std::string text = [] {
        std::string t;
        while (t.size() < kMaxGuides)
            t += "|   ";
        return t;
    }();
    return text;
}

const std::string& spaceText() {
    static const std::string text(kMaxSpaces, ' ');
    return text;
}

} // namespace

indenting_qzstream_buf::indenting_qzstream_buf(std::ostream* target) : qzstreambuf(1024), target_(target) {}

void indenting_qzstream_buf::emit(const char* text, std::size_t length) {
    if (target_ && length > 0)
        target_->write(text, static_cast<std::streamsize>(length));
}

void indenting_qzstream_buf::emitSpaces(std::size_t count) {
    emit(spaceText().data(), std::min(count, kMaxSpaces));
}

void indenting_qzstream_buf::emitGuides() {
    emit(guideText().data(), std::min<std::size_t>(std::size_t{depth_} * kGuideWidth, kMaxGuides));
}

void indenting_qzstream_buf::openOrClose(char first) {
    if (first == '+') {
        emitGuides();
        ++depth_;
    } else if (first == '-' && depth_ > 0) {
        --depth_;
        emitGuides();
    } else {
        emitGuides();
    }
}

bool indenting_qzstream_buf::openOrCloseText(const char* text, std::size_t length) {
    std::size_t i = 0;
    while (i < length && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i == length)
        return false;
    openOrClose(text[i]);
    return true;
}

void indenting_qzstream_buf::write(const char* text) {
    const char* p = text;
    while (*p) {
        switch (state_) {
        case State::LineStart: {
            const std::size_t scanned = std::strcspn(p, "]\n");
            if (p[scanned] == '\0') {
                pendingPrefix_.insert(pendingPrefix_.end(), p, p + scanned);
                return;
            }
            if (p[scanned] == ']') {
                const std::size_t length = scanned + 1;
                prefixLength_ = static_cast<std::uint32_t>(pendingPrefix_.size() + length);
                emit(pendingPrefix_.data(), pendingPrefix_.size());
                pendingPrefix_.clear();
                emit(p, length);
                alignColumn_ = std::max(alignColumn_, prefixLength_);
                emitSpaces(alignColumn_ - prefixLength_ + 1);
                state_ = State::AfterPrefix;
                p += length;
                break;
            }
            // A line without a prefix.
            emitSpaces(alignColumn_ - prefixLength_ + 1);
            bool pendingIsBlank = true;
            if (!pendingPrefix_.empty()) {
                pendingIsBlank = !openOrCloseText(pendingPrefix_.data(), pendingPrefix_.size());
                emit(pendingPrefix_.data(), pendingPrefix_.size());
                pendingPrefix_.clear();
            }
            if (pendingIsBlank)
                openOrCloseText(p, scanned);
            emit(p, scanned + 1);
            prefixLength_ = 0;
            p += scanned + 1;
            break;
        }
        case State::AfterPrefix:
            while (*p == ' ') {
                ++pendingSpaces_;
                ++p;
            }
            if (*p == '\0')
                return;
            openOrClose(*p);
            // The alignment already wrote one space; a body right after "]" had none to give.
            if (pendingSpaces_ > 0)
                --pendingSpaces_;
            emitSpaces(pendingSpaces_);
            pendingSpaces_ = 0;
            state_ = State::Body;
            break;
        case State::Body: {
            const char* lineFeed = std::strchr(p, '\n');
            if (!lineFeed) {
                emit(p, std::strlen(p));
                return;
            }
            emit(p, static_cast<std::size_t>(lineFeed + 1 - p));
            prefixLength_ = 0;
            state_ = State::LineStart;
            p = lineFeed + 1;
            break;
        }
        }
    }
}

} // namespace zt
