// Console command lines as guest software prints them (each line ends at a NUL or line end),
// run against a small fixed simulation. Guest text is never a format; output stays bounded.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/peripherals/UartConsole.h"

namespace {

using namespace Tovo4_RD_Halvard_NMS;

struct Services : UartConsoleServices {
    std::vector<Instance> instances() override { return {{1, "board.uart", "DX140_Uart", false}, {2, "cpu", "Core", true}}; }
    std::vector<std::string> resourceGroups(uint64_t) override { return {"Default", ""}; }
    std::vector<Resource> resources(uint64_t, const std::string&) override {
        return {{1, "R32", "", 32}, {2, "F", "numericFp", 32}, {3, "D", "numericFp", 64}, {4, "W", "", 200}};
    }
    Reading read(uint64_t, const Resource& r) override {
        Reading v;
        if (r.id == 4)
            v.texts = {"text %s"};
        else
            v.words = {0x7FF8000000000001ull};
        return v;
    }
    std::pair<uint64_t, uint32_t> instructionTotal() override { return {++count, 1}; }
    double hostSeconds() override { return double(count); }
    void requestStop() override {}
    void requestShutdown() override {}
    uint64_t count = 0;
};

struct Sink : UartConsole::Sink {
    size_t bytes = 0;
    void info(const std::string& text) override { bytes += text.size(); }
    void serial(uint8_t) override { ++bytes; }
};

} // namespace

// The library links SystemC, which asks for its entry point.
extern "C" int sc_main(int, char**) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Services services;
    Sink sink;
    UartConsole console(sink);
    console.setServices(&services);
    console.restartTiming();
    std::string line;
    for (size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != 0 && data[i] != '\n') {
            line.push_back(char(data[i]));
            continue;
        }
        console.run(line);
        // Only the info and serial sinks: keep the replay quiet.
        console.outputMode &= UartConsole::kInfo | UartConsole::kSerial;
        line.clear();
    }
    if (sink.bytes > 64 * (size + 1) * 1024)
        std::abort();
    return 0;
}
