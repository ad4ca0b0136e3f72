// JSON text as checkpoint and configuration files hold it, through both readers. They must agree,
// a refusal leaves a null value, and whatever is accepted writes out and reads back equal.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "framework/component/JSONReader.h"
#include "framework/component/JSONValue.h"
#include "framework/component/JSONWriter.h"
#include "fuzz/support/FuzzSupport.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzz::text(data, size);
    for (bool trailing : {false, true}) {
        zt::JSONValue fromStream;
        std::istringstream in(input);
        zt::JSONStreamReader streamReader(in);
        const bool streamOk = streamReader.parse(fromStream, trailing);
        check(streamOk || fromStream.kind() == zt::JSONValue::kNull);
        check(!streamOk || streamReader.errorText().empty());

        // The string reader stops at the first NUL byte; compare only when there is none.
        if (input.find('\0') == std::string::npos) {
            zt::JSONValue fromString;
            zt::JSONStringReader stringReader(input);
            const bool stringOk = stringReader.parse(fromString, trailing);
            check(stringOk == streamOk);
            check(stringReader.errorText() == streamReader.errorText());
            check(!stringOk || fromString == fromStream);
        }
        if (!streamOk) continue;
        for (bool pretty : {false, true}) {
            std::ostringstream out;
            try {
                zt::JSONStreamWriter(false, pretty).write(out, fromStream);
            } catch (const zt::JSONValue::SerializationException&) {
                continue;  // NaN and infinities are not JSON; the reader never yields them
            }
            zt::JSONValue again;
            const std::string written = out.str();
            zt::JSONStringReader reader(written);
            check(reader.parse(again, false));
            check(again == fromStream);
        }
    }
    return 0;
}
