#include "framework/component/HexDump.h"

#include "framework/component/SharedUtil.h"

#include <iomanip>

std::ostream& hexDump(std::ostream& out, const void* data, std::size_t count,
                      const std::string& prefix, bool reverse, bool lineEnd) {
    {
        zt::StreamStateGuard guard(out);
        // Only the case is the caller's choice: a base prefix or left adjustment would garble
        // the byte columns.
        out.flags((out.flags() & std::ios_base::uppercase) | std::ios_base::hex |
                  std::ios_base::right);
        out.fill('0');
        out.width(0);
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < count; ++i) {
            if (i != 0 && i % 16 == 0)
                out << '\n' << prefix;
            const unsigned char byte = reverse ? bytes[count - 1 - i] : bytes[i];
            out << ' ' << std::setw(2) << static_cast<unsigned>(byte);
        }
    }
    if (lineEnd)
        out << std::endl;
    return out;
}
