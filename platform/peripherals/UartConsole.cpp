#include "platform/peripherals/UartConsole.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Tovo4_RD_Halvard_NMS {

namespace {

// Guest text is only ever an argument of these formats, never a format itself.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string text(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(text.data(), size_t(n) + 1, fmt, again);
    va_end(again);
    return text;
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Iterative wildcard match with one backtrack point: '*' takes the shortest run first.
bool globMatches(const std::string& p, const std::string& x) {
    size_t pi = 0, xi = 0, starP = std::string::npos, starX = 0;
    while (xi < x.size()) {
        if (pi < p.size() && p[pi] == '*') {
            starP = ++pi;
            starX = xi;
            continue;
        }
        if (pi < p.size()) {
            const bool escaped = p[pi] == '\\' && pi + 1 < p.size();
            const char want = escaped ? p[pi + 1] : p[pi];
            if ((!escaped && want == '?') || want == x[xi]) {
                pi += escaped ? 2 : 1;
                ++xi;
                continue;
            }
        }
        if (starP == std::string::npos)
            return false;
        pi = starP;
        xi = ++starX;
    }
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

const char* const kHelp[] = {
    "Available DC4 commands: (\\024 is the DC4 character)\n",
    "time:TAG\\024    Benchmark utility: Print wall-clock (host) time, instructions and MIPS since the last time "
    "command was executed.\n",
    "halt:TAG\\024    Halt simulation. (Can be used to have breakpoints in shell-scripts. (Will terminate the "
    "simulation if no debugger is attached!))\n",
    "print:TAG\\024   Print TAG. Useful to mark spots in the log, to monitor progress in the log or to transport "
    "specific in-simulation information to the outside world without needing to capture all model output.\n",
    "dumpregs:[PATTERN][:[d][i]]\\024    Dump all register values which match PATTERN. PATTERN does a substring "
    "search and wildcard match (supporting ? and *) on INSTANCE_PATH/COMPONENT:RES:RESOURCE_NAME (use =PATTERN to "
    "prevent the substring search). Appending :d switches the format from hex to dec. Appending :i additionally "
    "prints incremental values and rates. Format: ABSOLUTE_VALUE (AVG_RATE_SINCE_START) (+INCREMENT, "
    "RATE_FOR_INCREMENT). Useful for counters.\n",
    "listinsts:[PATTERN]\\024   List all instances in the system (matching PATTERN on the whole line if "
    "specified).\n",
    "output:MODE\\024 Print output of DC4 commands via INFO messages (1), to stdout (2), to stderr (4), to the "
    "serial terminal (8), or any combination of these. Default 9.\n",
    "print:STR\\024   Print string STR. A newline is automatically appended.\n",
    "help\\024        Print this help message.\n",
    "(TAG is just a user-defined string which helps to match the INFO log entries to the corresponding time/halt "
    "command. It has no other semantics.)\n",
    "(All unknown commands are silently ignored.)\n\n",
    "Example: Benchmark uncompressing Linux kernel sources:\n",
    "echo -e \"time:start\\024\"; tar xf linux-4.9.tar.xz; echo -e \"time:tar_xf\\024\"\n",
    "Example: Breakpoint in shell-script: (if no debugger is attached this will terminate the simulation)\n",
    "echo -e \"halt:boot_complete\\024\"\n",
    "Example: Print all increments of all instruction count registers and their rate:\n",
    "echo -e \"dumpregs:icount:di\\024\"\n",
    "Example: Print all registers of all DEVudBridge components and their increments/rates since the last "
    "dumpregs:\n",
    "echo -e \"dumpregs:DEVudBridge:di\\024\"\n",
};

} // namespace

bool consolePatternMatches(const std::string& pattern, const std::string& text) {
    if (pattern.empty())
        return true;
    if (pattern[0] == '=')
        return globMatches(pattern.substr(1), text);
    return text.find(pattern) != std::string::npos || globMatches(pattern, text);
}

void UartConsole::restartTiming() {
    const double now = services_ ? services_->hostSeconds() : 0;
    lastTime_ = resetTime_ = now;
    lastInstructions_ = 0;
    dumpHistory_.clear();
}

void UartConsole::output(const std::string& text) {
    if (outputMode & kInfo)
        sink_.info(text);
    if (outputMode & kStdout) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
    if (outputMode & kStderr) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
    if (outputMode & kSerial)
        for (char c : text) {
            if (c == '\n')
                sink_.serial('\r');
            sink_.serial(static_cast<uint8_t>(c));
        }
}

void UartConsole::run(const std::string& line) {
    output("\n");
    if (startsWith(line, "time:")) {
        time(line);
    } else if (startsWith(line, "halt:")) {
        output(format("%s:\tsimulation halted\n", line.c_str()));
        if (services_)
            services_->requestStop();
    } else if (line == "help") {
        help();
    } else if (startsWith(line, "listinsts:")) {
        listInstances(line.substr(std::strlen("listinsts:")));
    } else if (startsWith(line, "output:")) {
        outputMode = static_cast<uint32_t>(std::strtoull(line.c_str() + std::strlen("output:"), nullptr, 0));
    } else if (startsWith(line, "print:")) {
        output(line.substr(std::strlen("print:")) + "\n");
    } else if (startsWith(line, "dumpregs:")) {
        dumpRegisters(line.substr(std::strlen("dumpregs:")));
    }
}

void UartConsole::time(const std::string& line) {
    if (!services_)
        return;
    const double now = services_->hostSeconds();
    const double elapsed = now - lastTime_;
    lastTime_ = now;
    const auto [total, cores] = services_->instructionTotal();
    const uint64_t delta = total - lastInstructions_;
    lastInstructions_ = total;
    // No host time passed: no rate can be given, so it reads 0.
    const double mips = elapsed > 0 ? double(delta) / elapsed / 1000000.0 : 0.0;
    output(format("%s: elapsed time %.6f s (%.1f min, instrs=%10llu, MIPS=%6.3f, numCores=%u)\n", line.c_str(),
                  elapsed, elapsed / 60, static_cast<unsigned long long>(delta), mips, cores));
}

void UartConsole::help() {
    for (const char* piece : kHelp)
        output(piece);
}

void UartConsole::listInstances(const std::string& pattern) {
    uint32_t count = 0;
    if (services_)
        for (const UartConsoleServices::Instance& in : services_->instances()) {
            const std::string line = format("inst %3d %s %-25s %s", static_cast<int>(in.id),
                                            in.executesSoftware ? "core" : "    ", in.componentName.c_str(),
                                            in.name.c_str());
            // The line is matched without its line end, so "=*NAME" finds NAME at its end.
            if (!consolePatternMatches(pattern, line))
                continue;
            output(line + "\n");
            ++count;
        }
    output(format("(%u instances)\n", count));
}

void UartConsole::dumpRegisters(const std::string& argument) {
    std::string pattern = argument;
    bool decimal = false, increments = false;
    const size_t colon = argument.find(':');
    if (colon != std::string::npos) {
        pattern = argument.substr(0, colon);
        for (char flag : argument.substr(colon + 1)) {
            if (flag == 'd')
                decimal = true;
            else if (flag == 'i')
                increments = true;
            else
                output(format("error: dumpregs: invalid flag '%c'\n", flag));
        }
    }
    uint32_t count = 0;
    if (services_) {
        const double now = services_->hostSeconds();
        for (const UartConsoleServices::Instance& in : services_->instances())
            for (const std::string& group : services_->resourceGroups(in.id))
                for (const UartConsoleServices::Resource& r : services_->resources(in.id, group)) {
                    const std::string path = in.name + "/" + in.componentName + ":RES:" + group + "/" + r.name;
                    if (!consolePatternMatches(pattern, path))
                        continue;
                    ++count;
                    const UartConsoleServices::Reading value = services_->read(in.id, r);
                    if (value.failed) {
                        output(format("%s=(read error: %s)\n", path.c_str(), value.errorName.c_str()));
                    } else if (!value.words.empty() && r.type == "numericFp") {
                        double v;
                        if (r.bitWidth == 32) {
                            float f;
                            const uint32_t bits = static_cast<uint32_t>(value.words[0]);
                            std::memcpy(&f, &bits, sizeof f);
                            v = f;
                        } else {
                            std::memcpy(&v, &value.words[0], sizeof v);
                        }
                        output(format("%s=%g\n", path.c_str(), v));
                    } else if (!value.words.empty()) {
                        const uint64_t v = value.words[0];
                        std::string suffix;
                        if (increments) {
                            uint64_t increment = v;
                            double span = now - resetTime_;
                            auto seen = dumpHistory_.find(path);
                            if (seen != dumpHistory_.end()) {
                                increment = v - seen->second.first;
                                span = now - seen->second.second;
                            }
                            suffix = format(" (%.3f/s) (+%llu, %.3f/s)", double(v) / (now - resetTime_),
                                            static_cast<unsigned long long>(increment), double(increment) / span);
                            dumpHistory_[path] = {v, now};
                        }
                        const int digits = static_cast<int>(std::min<uint64_t>((r.bitWidth + 3) / 4, 16));
                        output(decimal ? format("%s=%llu%s\n", path.c_str(), static_cast<unsigned long long>(v),
                                                suffix.c_str())
                                       : format("%s=0x%0*llx%s\n", path.c_str(), digits,
                                                static_cast<unsigned long long>(v), suffix.c_str()));
                    } else if (value.texts.empty()) {
                        output(format("%s=(no data)\n", path.c_str()));
                    } else {
                        output(format("%s=\"%s\"\n", path.c_str(), value.texts[0].c_str()));
                    }
                }
    }
    output(format("(%u regs total)\n", count));
}

} // namespace Tovo4_RD_Halvard_NMS
