#pragma once

#include "framework/component/QzStream.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

namespace zt {

// Lays out diagnostic lines of the form "[prefix] body": bodies are aligned one column after
// the widest prefix seen so far, a body starting with "+" opens a level of "|   " guides and
// one starting with "-" closes it. Lines without a prefix are aligned with the bodies.
// Text reaches the target one flush at a time; without a target it is dropped.
class indenting_qzstream_buf : public qzstreambuf {
public:
    explicit indenting_qzstream_buf(std::ostream* target = nullptr);

    void setTarget(std::ostream* target) { target_ = target; }
    void write(const char* text) override;

private:
    void emit(const char* text, std::size_t length);
    void emitSpaces(std::size_t count);
    void emitGuides();
    // Writes the guides a body starting with `first` asks for and moves the depth.
    void openOrClose(char first);
    // As openOrClose for the first character that is not a blank; false when all are blank.
    bool openOrCloseText(const char* text, std::size_t length);

    std::uint32_t alignColumn_ = 0;
    std::uint32_t prefixLength_ = 0;
    std::uint32_t depth_ = 0;
    std::uint32_t pendingSpaces_ = 0;
    enum class State { LineStart, AfterPrefix, Body } state_ = State::LineStart;
    std::vector<char> pendingPrefix_; // a line start not yet ended by "]" or a line feed
    std::ostream* target_;
};

} // namespace zt
