#include "ostrel/OstrelLogger.h"

#include "ostrel/OstrelJson.h"
#include "ostrel/OstrelMessage.h"

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <sstream>

namespace ostrel::r0main {

namespace {

double now() {
    using namespace std::chrono;
    return duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
}

// The params object or a value as annotated JSON text; "Out of data." when it runs past the message.
std::string valueText(const uint64_t* value, const uint64_t* end) {
    if (value >= end || getU64JsonValueSize(value) > static_cast<size_t>(end - value))
        throw OstrelErrorU64JsonEncodingError("Out of data.");
    return u64JsonToJsonString(value, getU64JsonValueSize(value), JSON_ANNOTATED);
}

} // namespace

std::mutex& OstrelLogger::outputLock() {
    // Never destroyed: loggers may print while static objects go.
    static std::mutex* lock = new std::mutex;
    return *lock;
}

OstrelLogger::OstrelLogger(std::string loggerName) : name(std::move(loggerName)), lastTime_(now()) { outputLock(); }

std::string OstrelLogger::getPrefix() {
    std::string prefix = name + ":";
    char field[80];
    double t = 0;
    if (flags & TIME_STAMP) {
        t = now();
        std::snprintf(field, sizeof(field), "%010.6f:", std::min(t - 1000.0 * std::floor(t / 1000.0), 999.999999));
        prefix += field;
    }
    if (flags & TIME_DELTA) {
        if (!(flags & TIME_STAMP))
            t = now();
        std::snprintf(field, sizeof(field), "%6lld:", static_cast<long long>(std::llround((t - lastTime_) * 1e6)));
        prefix += field;
        lastTime_ = t;
    }
    return prefix;
}

void OstrelLogger::print(const char* word, const char* format, va_list args) {
    std::lock_guard<std::mutex> lock(outputLock());
    std::fputs((getPrefix() + word).c_str(), stdout);
    std::vfprintf(stdout, format, args);
    std::fflush(stdout);
}

#define OSTREL_LOGGER_PRINTER(function, word) \
    void OstrelLogger::function(const char* format, ...) { \
        va_list args; \
        va_start(args, format); \
        print(word, format, args); \
        va_end(args); \
    }
OSTREL_LOGGER_PRINTER(error, "Error:")
OSTREL_LOGGER_PRINTER(info, "Info:")
OSTREL_LOGGER_PRINTER(warning, "Warning:")
#undef OSTREL_LOGGER_PRINTER

std::string OstrelLogger::getInstanceName(uint64_t instId) const {
    if (nameResolver) {
        std::string resolved = nameResolver(instId);
        if (!resolved.empty())
            return resolved;
    }
    return instId == 0 ? "framework.GlobalInstance" : "instance." + std::to_string(instId);
}

std::string OstrelLogger::getMessageSummary(const uint64_t* words, size_t count) const {
    if (!words)
        return "(null message)";
    const uint64_t length = count ? messageLengthWords(words[0]) : 0;
    if (!length || length > count)
        throw OstrelErrorException(E_u64json_encoding_error);
    const uint64_t type = words[0] >> 56;
    const uint64_t* end = words + length;
    std::string text;
    if (type == message::kRequest || type == message::kNotification) {
        OstrelU64JsonRequestReader request(words, count);
        if (type == message::kNotification) {
            text = "NOT:";
        } else {
            text = "REQ:" + std::to_string(words[1] & 0xFFFFFFFFu) + ":";
            if (request.getMethod() != "instanceRegistry_registerInstance")
                text += " " + getInstanceName(words[1] >> 32);
        }
        const uint64_t* params = words + 3;
        params += getU64JsonValueSize(params);
        const std::string args = valueText(params, end);
        text += " -> " + getInstanceName(words[2]) + " " + request.getMethod() + "(" +
                args.substr(1, args.size() >= 2 ? args.size() - 2 : 0) + ")";
        return text;
    }
    if (length < 5)
        throw OstrelErrorU64JsonEncodingError("Out of data.");
    text = "RES:" + std::to_string(words[1] & 0xFFFFFFFFu) + ": " + getInstanceName(words[2]) + " <- ";
    const int32_t code = static_cast<int32_t>(words[3] & 0xFFFFFFFFu);
    if (code == 0)
        return text + "result=" + valueText(words + 4, end);
    char hex[16];
    std::snprintf(hex, sizeof(hex), "%x", static_cast<uint32_t>(code));
    OstrelU64JsonReader reader(words + 4, end);
    text += "error.code=" + getOstrelErrorCodeText(code) + " (0x" + hex + "), error.message=" + reader.readString();
    if (reader.position() < end)
        text += valueText(reader.position(), end);
    return text;
}

void OstrelLogger::printMessage(std::ostream& out, const uint64_t* words, size_t count) {
    switch (flags & DUMP_FORM_MASK) {
    case DUMP_SUMMARY: out << getPrefix() << getMessageSummary(words, count) << '\n'; break;
    case DUMP_JSON: out << getPrefix() << u64JsonToJsonString(words, count, JSON_ANNOTATED) << '\n'; break;
    case DUMP_STRUCTURED: printMessageAsJson(getPrefix(), out, words, count, false); break;
    default: break;
    }
    if (flags & DUMP_WORDS)
        printMessageWords(getPrefix(), out, words, count);
}

void OstrelLogger::logMessage(const uint64_t* words, size_t count) {
    if (!(flags & (DUMP_FORM_MASK | DUMP_WORDS)))
        return;
    std::lock_guard<std::mutex> lock(outputLock());
    std::ostringstream text;
    try {
        printMessage(text, words, count);
    } catch (const OstrelErrorException& error) {
        text << getPrefix() << "Error:" << error.what() << '\n';
    }
    std::fputs(text.str().c_str(), stdout);
    std::fflush(stdout);
}

} // namespace ostrel::r0main
