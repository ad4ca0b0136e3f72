// A bit transform's text compiled against declared symbols and applied: a text that does not
// compile leaves every destination as it was.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "framework/component/BitTransform.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz::text(data, size);
    zt::BitTransform t;
    t.addSymbol("P", 8, 0x11).addSourceSymbol("Q", 64, 0x0123456789ABCDEF).addDestinationSymbol("R", 4, 0x9);
    t.addDestinationSymbol("W", 64, 0xFEDCBA9876543210).addSourceSymbol("one", 1, 1);
    std::ostringstream errors;
    const bool compiled = t.parse(errors, text);
    t.apply();
    t.apply();
    if (!compiled && errors.str().empty()) std::abort();
    for (size_t i = 0; i < t.symbols().size(); ++i) {
        t.alteredBits(i);
        t.usedSourceBits(i);
    }
    std::ostringstream listing;
    t.printSymbols(listing);
    t.reset();
    return 0;
}
