// Scripts of the scripted core: any text parses or is refused with a position, never more.
#include "coremodel/Script.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pradel::script::Script script;
    std::string error;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (pradel::script::parse(text, "fuzz.tscript", script, error)) {
        for (const pradel::script::Statement& s : script.statements)
            if (s.line == 0 || (s.bytes != 0 && s.bytes != 1 && s.bytes != 2 && s.bytes != 4 && s.bytes != 8))
                std::abort();
    } else if (error.compare(0, 13, "fuzz.tscript:") != 0) {
        std::abort();
    }
    return 0;
}
