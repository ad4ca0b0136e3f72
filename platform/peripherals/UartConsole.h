#pragma once
// What software says to the simulator through the text it prints on a UART: every line ending
// in the DC4 control character (0x14) is a console command (timing and MIPS reports, a debugger
// halt, printing, register dumps, instance lists). The commands reach the rest of the
// simulation only through UartConsoleServices, so they can be shown against a fake.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Tovo4_RD_Halvard_NMS {

// The simulation as the console commands and the UART's end-of-run requests see it.
class UartConsoleServices {
public:
    struct Instance {
        uint64_t id = 0;
        std::string name;
        std::string componentName;
        bool executesSoftware = false;
    };
    struct Resource {
        uint64_t id = 0;
        std::string name;
        std::string type; // "numericFp" for floating-point values
        uint64_t bitWidth = 0;
    };
    struct Reading {
        bool failed = false;
        std::string errorName; // when failed
        std::vector<uint64_t> words;
        std::vector<std::string> texts;
    };

    virtual ~UartConsoleServices() = default;
    virtual std::vector<Instance> instances() = 0;
    virtual std::vector<std::string> resourceGroups(uint64_t instance) = 0;
    virtual std::vector<Resource> resources(uint64_t instance, const std::string& group) = 0;
    virtual Reading read(uint64_t instance, const Resource& resource) = 0;
    // The sum of every instruction counter, and how many counters were read.
    virtual std::pair<uint64_t, uint32_t> instructionTotal() = 0;
    // Host wall-clock time in seconds.
    virtual double hostSeconds() = 0;
    // A debugger stop (the run can go on).
    virtual void requestStop() = 0;
    // The end of the simulation.
    virtual void requestShutdown() = 0;
};

// The pattern of "listinsts:" and "dumpregs:": empty matches everything; "=GLOB" matches the
// whole text as a wildcard pattern; any other pattern matches where it occurs in the text, or
// else as a wildcard pattern on the whole text. Wildcards: '*' any run, '?' one character, a
// backslash makes the next character literal.
bool consolePatternMatches(const std::string& pattern, const std::string& text);

class UartConsole {
public:
    // Where command output goes besides standard output and standard error.
    class Sink {
    public:
        virtual ~Sink() = default;
        virtual void info(const std::string& text) = 0;
        virtual void serial(uint8_t byte) = 0;
    };

    enum OutputBits : uint32_t { kInfo = 1, kStdout = 2, kStderr = 4, kSerial = 8 };
    static constexpr uint32_t kDefaultOutput = kInfo | kSerial;

    explicit UartConsole(Sink& sink) : sink_(sink) {}

    void setServices(UartConsoleServices* services) { services_ = services; }
    // The timing references restart and the dump history is forgotten.
    void restartTiming();
    // One command line, without its DC4.
    void run(const std::string& line);

    uint32_t outputMode = kDefaultOutput;

private:
    void output(const std::string& text);
    void time(const std::string& line);
    void help();
    void listInstances(const std::string& pattern);
    void dumpRegisters(const std::string& argument);

    Sink& sink_;
    UartConsoleServices* services_ = nullptr;
    double lastTime_ = 0;
    double resetTime_ = 0;
    uint64_t lastInstructions_ = 0;
    std::map<std::string, std::pair<uint64_t, double>> dumpHistory_;
};

} // namespace Tovo4_RD_Halvard_NMS
