// A UART input file read character by character while the prompts it waits for are sent
// back: the first byte says how many of the next bytes are transmitted between reads. Reads
// stay inside the file and every delivered value is one byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/peripherals/UartInputScript.h"

// The library links SystemC, which asks for its entry point.
extern "C" int sc_main(int, char**) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const size_t echo = data[0] % 8;
    std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    if (file.empty())
        return 0;
    FILE* f = fmemopen(file.data(), file.size(), "rb");
    if (!f)
        return 0;
    Tovo4_RD_Halvard_NMS::UartInputScript script;
    script.open(f);
    size_t delivered = 0, sent = 0;
    for (size_t step = 0; step < 4 * file.size() + 16; ++step) {
        const int32_t b = script.next("##");
        if (b != Tovo4_RD_Halvard_NMS::UartInputScript::kNothing) {
            if (b < 0 || b > 255 || ++delivered > file.size())
                std::abort();
        }
        for (size_t i = 0; i < echo; ++i, ++sent)
            script.transmitted(uint8_t(file[sent % file.size()]));
    }
    script.close();
    return 0;
}
