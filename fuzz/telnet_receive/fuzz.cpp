// Bytes a telnet client sends, in two reads: commands are taken out, never more is kept.
#include "components/terminal/TelnetTerminal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    telnet::ReceiveFilter filter;
    const size_t half = size / 2;
    const size_t first = filter.filter(bytes.data(), half);
    const size_t second = filter.filter(bytes.data() + half, size - half);
    if (first > half || second > size - half)
        std::abort();
    return 0;
}
