#pragma once
// printf-style formatting into a buffer that grows as needed, for component messages.

#include <cstdarg>
#include <cstdint>
#include <string>

namespace qz {

class QzPrintfHelper {
public:
    QzPrintfHelper();
    virtual ~QzPrintfHelper();
    QzPrintfHelper(const QzPrintfHelper&) = delete;
    QzPrintfHelper& operator=(const QzPrintfHelper&) = delete;

    void reset();
    void ensureRoom(uint32_t bytes);
    // Appends to the text so far and answers the whole text; beyond the maximum room the text
    // is cut rather than failing.
    const char* appendf(const char* format, va_list args);
    const char* appendf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    uint32_t capacity() const { return capacity_; }

    static constexpr uint32_t kMaxRoom = 4456448;

private:
    char* pos_;
    uint32_t room_;
    char* buffer_;
    uint32_t capacity_;
};

std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The system's text for an error code.
std::string systemErrorText(int code);

}  // namespace qz
