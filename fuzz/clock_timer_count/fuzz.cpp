// A clock timer's remaining count as its checkpoint text holds it ("None" aside): accepted only
// when the whole text is a decimal count that fits, which then writes back as the same number.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/timing/ClockTimer.h"
#include "fuzz/support/FuzzSupport.h"

// The timing library links SystemC, which calls for an sc_main.
extern "C" int sc_main(int, char**) { return 0; }

namespace {

template <class Count>
void check(const std::string& text) {
    Count count = 0;
    if (!zt::readTimerCount(text, count)) return;
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) std::abort();
    Count again = 0;
    if (!zt::readTimerCount(std::to_string(count), again) || again != count) std::abort();
    if (text.size() > 1 && text[0] != '0' && std::to_string(count) != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz::text(data, size);
    check<uint32_t>(text);
    check<uint64_t>(text);
    return 0;
}
