#pragma once
// The host side of a UART's serial line that is not a terminal: the text matcher behind the
// shutdown tag and the prompts, and the reader of an input file whose command lines
// ("## WaitForPrompt login:") hold input back until software has printed a prompt.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Tovo4_RD_Halvard_NMS {

// Finds a text in a byte stream wherever it starts, overlapping starts included (a failure
// function, so "EEND" completes "END"). After a complete match it starts afresh.
class TextMatcher {
public:
    void setText(const std::string& text);
    const std::string& text() const { return text_; }
    // True when this byte completes the text.
    bool feed(uint8_t byte);
    uint32_t index() const { return index_; }
    // A restored index; one beyond the text is taken as no progress.
    void setIndex(uint32_t index) { index_ = index < text_.size() ? index : 0; }

private:
    std::string text_;
    std::vector<uint32_t> failure_;
    uint32_t index_ = 0;
};

class UartInputScript {
public:
    enum State : int32_t { kInsideLine = 0, kLineStart = 1, kWaitingForPrompt = 2 };
    static constexpr size_t kMaxLine = 498;
    static constexpr int32_t kNothing = -1;

    UartInputScript() = default;
    UartInputScript(const UartInputScript&) = delete;
    UartInputScript& operator=(const UartInputScript&) = delete;
    ~UartInputScript() { close(); }

    // Takes the file; null closes. The reader's state carries over to a new file.
    void open(FILE* file);
    void close();
    bool isOpen() const { return file_ != nullptr; }
    // Open and no read has hit the end of the file yet.
    bool readable() const { return file_ && !atEnd_; }

    // The next byte for the receiver, or kNothing. Command lines are consumed, never delivered.
    int32_t next(const std::string& escape);
    // Every transmitted byte, for the prompt being waited for.
    void transmitted(uint8_t byte);

    State state() const { return state_; }
    // Back to the start of a line, as at init.
    void restart() { state_ = kLineStart; }

private:
    bool readCommandLine(const std::string& escape);

    FILE* file_ = nullptr;
    bool atEnd_ = false;
    State state_ = kLineStart;
    TextMatcher prompt_;
};

} // namespace Tovo4_RD_Halvard_NMS
