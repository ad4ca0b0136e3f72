// The composite's stream lists: any text must give labels or messages, never a crash, and a
// parse message's caret line must fit under its text.
#include "platform/dma/StreamLabels.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Tovo4_RD_Halvard_NMS::DX630x4StreamLabels labels;
    labels.setSecurityState(0, size > 0 ? data[0] % 4 : -1, true);
    labels.parseDataStreams(0, true, text);
    labels.parseDataStreams(1, false, text);
    labels.parseInstructionStreams(text);
    for (uint32_t k = 0; k < 8; ++k)
        (void)labels.attributes(0, labels.label(0, k, true), 0xFFFFFFFFu);
    const std::string errors = labels.errors();
    if (errors.size() > 6 * (size + 200))
        std::abort();
    return 0;
}
