// The generic timer's frame_security text, one N, S or X per timer frame: the first byte gives
// the number of frames the parse may read, the rest is the text. A component may be given any
// text and, through the debugger, any number of frames.
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "components/counter/MemoryMappedGenericTimer.h"

// The component library links SystemC, which calls for an sc_main.
extern "C" int sc_main(int, char**) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint32_t frames = data[0] % 40;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto parsed = Tovo4_RD_Halvard_NMS::parseFrameSecurity(text, frames);
    if (parsed.forced & parsed.writable)
        std::abort();
    const size_t read = text.empty() ? 0 : std::min<size_t>({text.size(), frames, 32});
    // No bit beyond the characters read, except the open-all mask of an empty text.
    const uint64_t reach = read >= 32 ? ~0u : (1u << read) - 1;
    if (!text.empty() && ((parsed.forced | parsed.writable) & ~reach))
        std::abort();
    bool bad = false;
    for (size_t n = 0; n < read; ++n)
        bad = bad || (text[n] != 'N' && text[n] != 'S' && text[n] != 'X');
    if (bad != (parsed.bad != 0))
        std::abort();
    return 0;
}
