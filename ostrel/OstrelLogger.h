#pragma once
// Diagnostics of the Ostrel library on standard output: "<name>:" and an optional time stamp and
// delta, then "Error:", "Info:" or "Warning:" and the text; and dumps of messages. All loggers
// share one output lock, so lines of different threads never mix.

#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>

namespace ostrel::r0main {

class OstrelLogger {
public:
    enum : uint32_t {
        DUMP_SUMMARY = 1,    // one line per message
        DUMP_JSON = 2,       // annotated JSON text on one line
        DUMP_STRUCTURED = 3, // indented, annotated JSON text
        DUMP_FORM_MASK = 7,
        DUMP_WORDS = 0x8,
        TIME_STAMP = 0x10,
        TIME_DELTA = 0x20,
    };

    explicit OstrelLogger(std::string name);

    std::string name;
    // Instance names for dumps and call texts; an empty answer means "not known".
    std::function<std::string(uint64_t)> nameResolver;
    uint32_t flags = 0;

    void error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void info(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void warning(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Under the output lock; nothing when the dump form in `flags` is none.
    void logMessage(const uint64_t* words, size_t count);
    void printMessage(std::ostream& out, const uint64_t* words, size_t count);
    std::string getPrefix();
    // "REQ:7: caller -> target method(args)", "NOT: ...", "RES:7: caller <- result=...".
    std::string getMessageSummary(const uint64_t* words, size_t count) const;
    std::string getInstanceName(uint64_t instId) const;

    // The lock every logger writes under.
    static std::mutex& outputLock();

private:
    void print(const char* word, const char* format, va_list args);
    double lastTime_;
};

} // namespace ostrel::r0main
