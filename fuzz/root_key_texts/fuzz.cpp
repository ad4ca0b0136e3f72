// Key texts as the root-key storage takes them from its parameters: the first byte picks the
// form and the width, the rest is the text. A key never holds more words than it has.
#include "platform/socperiph/RootKeyStorage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    using Storage = Tovo4_RD_Halvard_NMS::Component__RootKeyStorage;
    const bool hex = data[0] & 1;
    const uint32_t bits = data[0] & 2 ? 256 : 128;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    Storage::Key key;
    const bool ok = hex ? Storage::parseKeyHex(bits, text, key) : Storage::parseKeyWords(bits, text, key);
    if (key.count > bits / 32 || (ok && key.count != bits / 32))
        std::abort();
    for (uint32_t i = 0; i < 16; ++i)
        (void)key.entry(i);
    return 0;
}
