#include "debug/logger/DoviLoggerXmlGen.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace Dovi2Logger {

namespace {

const char* const kIndentUnit = "    ";

std::string hex(uint64_t value, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*llx", width, static_cast<unsigned long long>(value));
    return text;
}

uint64_t processId() { return static_cast<uint64_t>(::getpid()); }

} // namespace

uint64_t kernelThreadId() {
    thread_local const uint64_t id = static_cast<uint64_t>(::syscall(SYS_gettid));
    return id;
}

std::string cleanName(const std::string& name) {
    if (name.empty())
        return "emptyIdent";
    std::string out = name;
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!(letter || c == '_' || c == '-' || c == '.' || (digit && i > 0)))
            out[i] = '_';
    }
    return out;
}

std::string escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default:
            if (c >= 0x20 && c <= 0x7e) {
                out += ch;
            } else {
                char code[5];
                std::snprintf(code, sizeof code, "\\x%02x", c);
                out += code;
            }
        }
    }
    return out;
}

std::string formatElapsed(uint64_t units) {
    char text[40];
    std::snprintf(text, sizeof text, "%u.%06u s", static_cast<uint32_t>(units / 10000000u),
                  static_cast<uint32_t>((units % 10000000u) / 10u));
    return text;
}

DoviLoggerXmlGenBase::DoviLoggerXmlGenBase(std::string logName, std::string versionText)
    : logName_(std::move(logName)), versionText_(std::move(versionText)) {}

DoviLoggerXmlGenBase::~DoviLoggerXmlGenBase() {
    if (file_ >= 0) {
        flush();
        ::close(file_);
    }
}

std::string DoviLoggerXmlGenBase::rootName() const {
    return rootName_.empty() ? cleanName(logName_ + "-" + std::to_string(processId())) : rootName_;
}

void DoviLoggerXmlGenBase::put(const char* text) {
    returnToClosing();
    pending_ += text;
}

void DoviLoggerXmlGenBase::put(const std::string& text) {
    returnToClosing();
    pending_ += text;
}

void DoviLoggerXmlGenBase::returnToClosing() {
    if (!closingWritten_)
        return;
    closingWritten_ = false;
    if (keepClosed_)
        writePosition_ = closingPosition_;
}

void DoviLoggerXmlGenBase::flush() {
    if (file_ < 0) {
        pending_.clear();
        return;
    }
    const char* data = pending_.data();
    size_t left = pending_.size();
    while (left > 0) {
        const ssize_t written = ::pwrite(file_, data, left, writePosition_);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;  // a full disk: the log stops growing, the calls go on
        data += written;
        left -= static_cast<size_t>(written);
        writePosition_ += written;
    }
    pending_.clear();
    // What this step wrote may be shorter than what was there: no stale bytes after it.
    if (writePosition_ < fileEnd_)
        (void)::ftruncate(file_, writePosition_);
    fileEnd_ = writePosition_;
}

void DoviLoggerXmlGenBase::openLog() {
    callNumber_ = 0;
    depth_ = 0;
    fileName_ = logName_ + "-" + std::to_string(processId()) + ".xml";
    rootName_.clear();
    rootName_ = rootName();
    rootEnd_ = "</" + rootName_ + ">\n";
    errno = 0;
    if (file_ < 0)
        file_ = ::open(fileName_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file_ < 0) {
        const int error = errno;
        std::fprintf(stderr, "DoviLogger: Unable to open logfile \"%s\".\n", fileName_.c_str());
        if (error != 0)
            std::fprintf(stderr, "    Error given by OS: %s\n", std::strerror(error));
    }
    put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    put("<" + rootName() + "\n");
    startTime_ = std::chrono::steady_clock::now();
    char stamp[64] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    put(std::string(" time=\"") + stamp + "\"\n");
    put(" Dovi_version=\"" + versionText_ + "\"\n");
    char host[256] = {};
    const bool named = ::gethostname(host, sizeof host - 1) == 0;
    put(std::string(" hostname=\"") + (named ? host : "*") + "\"\n");
    put(" OS=\"Linux\">\n");
    ++depth_;
    writeClosingTag(true, "");
}

void DoviLoggerXmlGenBase::closeLog() {
    if (file_ < 0)
        return;
    returnToClosing();
    if (openElement_ != 0)
        writeTag(currentCall_, false, true);
    writeClosingTag(true, "");
    ::close(file_);
    file_ = -1;
}

void DoviLoggerXmlGenBase::writeClosingTag(bool root, std::string name) {
    returnToClosing();
    if (!keepClosed_)
        closingText_.clear();
    else if (root)
        closingText_ = rootEnd_;
    else
        // The root's end tag follows too, so that the file parses while the call runs.
        closingText_ = std::string(kIndentUnit) + "</" + cleanName(name) + ">\n" + rootEnd_;
    closingPosition_ = writePosition_ + static_cast<off_t>(pending_.size());
    pending_ += closingText_;
    flush();
    closingWritten_ = !closingText_.empty();
}

void DoviLoggerXmlGenBase::writeComment(const std::string& text) {
    writeIndent(false);
    put("\n<!-- " + text + " -->\n\n");
    flush();
}

void DoviLoggerXmlGenBase::startCall(std::string name) {
    returnToClosing();
    if (openElement_ != 0) {
        const uint32_t interrupted = openElement_;
        const std::string interruptedName = currentCall_;
        writeTag(interruptedName, false, true);
        writeComment("Call " + std::to_string(interrupted) + " (\"" + interruptedName + "\") interrupted");
    }
    currentCall_ = std::move(name);
    callOpen_ = true;
}

std::string DoviLoggerXmlGenBase::resumeCall(uint32_t callNumber, std::string name) {
    returnToClosing();
    if (openElement_ != callNumber) {
        // A later call still open gets its end tag now; it reopens itself when it returns.
        if (openElement_ != 0)
            writeTag(currentCall_, false, true);
        writeComment("Continuing call " + std::to_string(callNumber) + " (\"" + name + "\")");
        writeIndent(true);
        put("<" + cleanName(name) + " call_num=\"" + std::to_string(callNumber) + "\">\n");
        ++depth_;
        openElement_ = callNumber;
        currentCall_ = name;
    }
    writeElapsedTime("return_time", true);
    callOpen_ = false;
    return name;
}

void DoviLoggerXmlGenBase::writeElapsedTime(std::string name, bool asElement) {
    const auto units = std::chrono::duration_cast<std::chrono::duration<uint64_t, std::ratio<1, 10000000>>>(
                           std::chrono::steady_clock::now() - startTime_)
                           .count();
    const std::string text = formatElapsed(units);
    if (asElement) {
        writeIndent(true);
        put("<" + name + ">" + escape(text) + "</" + name + ">\n");
    } else {
        writeIndent(false);
        put(" " + name + "=\"" + text + "\"");
    }
}

void DoviLoggerXmlGenBase::writeTag(std::string name, bool opening, bool newline) {
    writeIndent(opening);
    put((opening ? "<" : "</") + cleanName(name) + ">");
    if (opening) {
        ++depth_;
    } else if (depth_ > 0) {
        --depth_;
        if (depth_ <= 1)
            openElement_ = 0;
    }
    if (newline)
        put("\n");
}

void DoviLoggerXmlGenBase::writeCallTag(std::string name) {
    put(std::string(kIndentUnit) + "<" + cleanName(name) + " call_num=\"" + std::to_string(callNumber_) + "\"");
    writeElapsedTime("call_time", false);
    put(">\n");
    ++depth_;
    openElement_ = callNumber_;
}

void DoviLoggerXmlGenBase::writeEndTag(std::string name) {
    put("</" + cleanName(name) + ">\n");
    if (depth_ > 0)
        --depth_;
}

void DoviLoggerXmlGenBase::writeIndent(bool full) {
    const uint32_t units = full ? depth_ : (depth_ > 0 ? depth_ - 1 : 0);
    std::string text;
    for (uint32_t i = 0; i < units; ++i)
        text += kIndentUnit;
    put(text);
}

void DoviLoggerXmlGenBase::writeValue(const std::string& name, const std::string& text) {
    writeTag(name, true, false);
    put(text);
    writeEndTag(name);
}

void DoviLoggerXmlGenBase::writeNull(std::string name) { writeValue(name, "NULL"); }

void DoviLoggerXmlGenBase::writePointer(std::string name, uint64_t value) {
    writeValue(name, value ? "0x" + hex(value, 16) : std::string("NULL"));
}

void DoviLoggerXmlGenRunBase::writeCallTagAt(std::string name, uint64_t disassemblerAddress) {
    writeIndent(true);
    ++depth_;
    put("<" + cleanName(name) + " call_num=\"" + std::to_string(callNumber_) + "\"\n");
    writeElapsedTime("call_time", false);
    put("\n");
    writeIndent(false);
    put(" threadId=\"" + std::to_string(kernelThreadId()) + "\"");
    if (disassemblerAddress != 0)
        put(" disassembler_address=\"0x" + hex(disassemblerAddress, 16) + "\"");
    put(">\n");
    openElement_ = callNumber_;
}

uint32_t DoviLoggerXmlGenRunBase::beginCall(std::string name) {
    startCall(name);
    ++callNumber_;
    writeCallTag(std::move(name));
    return callNumber_;
}

} // namespace Dovi2Logger
