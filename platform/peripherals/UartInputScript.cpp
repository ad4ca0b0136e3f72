#include "platform/peripherals/UartInputScript.h"

#include <cstring>

namespace Tovo4_RD_Halvard_NMS {

void TextMatcher::setText(const std::string& text) {
    text_ = text;
    index_ = 0;
    failure_.assign(text_.size(), 0);
    for (uint32_t i = 1, k = 0; i < text_.size(); ++i) {
        while (k > 0 && text_[i] != text_[k])
            k = failure_[k - 1];
        if (text_[i] == text_[k])
            ++k;
        failure_[i] = k;
    }
}

bool TextMatcher::feed(uint8_t byte) {
    if (text_.empty())
        return false;
    while (index_ > 0 && static_cast<uint8_t>(text_[index_]) != byte)
        index_ = failure_[index_ - 1];
    if (static_cast<uint8_t>(text_[index_]) == byte)
        ++index_;
    if (index_ < text_.size())
        return false;
    index_ = 0;
    return true;
}

void UartInputScript::open(FILE* file) {
    close();
    file_ = file;
    atEnd_ = false;
}

void UartInputScript::close() {
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

void UartInputScript::transmitted(uint8_t byte) {
    if (state_ == kWaitingForPrompt && prompt_.feed(byte))
        state_ = kLineStart;
}

int32_t UartInputScript::next(const std::string& escape) {
    if (!readable() || state_ == kWaitingForPrompt)
        return kNothing;
    if (state_ == kLineStart) {
        if (readCommandLine(escape))
            return kNothing;
        state_ = kInsideLine;
    }
    const int c = std::fgetc(file_);
    if (c == EOF) {
        atEnd_ = true;
        return kNothing;
    }
    if (c == '\n')
        state_ = kLineStart;
    return c;
}

// A complete line (ended by LF or CR LF, at most kMaxLine characters) that is the escape and
// "WaitForPrompt TEXT" is consumed and starts the wait; anything else leaves the file where it was.
bool UartInputScript::readCommandLine(const std::string& escape) {
    const long start = std::ftell(file_);
    std::string line;
    int c = std::fgetc(file_);
    while (c != EOF && c != '\r' && c != '\n' && line.size() < kMaxLine) {
        line.push_back(static_cast<char>(c));
        c = std::fgetc(file_);
    }
    bool complete = !line.empty() && (c == '\n' || (c == '\r' && std::fgetc(file_) == '\n'));
    std::string prompt;
    if (complete && !escape.empty() && line.compare(0, escape.size(), escape) == 0) {
        // Blanks may stand before the keyword and before the text.
        size_t at = line.find_first_not_of(" \t", escape.size());
        const char* keyword = "WaitForPrompt";
        if (at != std::string::npos && line.compare(at, std::strlen(keyword), keyword) == 0) {
            at = line.find_first_not_of(" \t", at + std::strlen(keyword));
            if (at != std::string::npos)
                prompt = line.substr(at);
        }
    }
    if (prompt.empty()) {
        std::fseek(file_, start, SEEK_SET);
        return false;
    }
    prompt_.setText(prompt);
    state_ = kWaitingForPrompt;
    return true;
}

} // namespace Tovo4_RD_Halvard_NMS
