// A handshake header from a peer, read by the server and by the client side.
#include "ostrel/tcp/OstrelTcpFraming.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find("\r\n\r\n") == std::string::npos)
        return 0;
    for (const bool server : {true, false}) {
        const ostrel::impl::OstrelHandshake h = ostrel::impl::parseHandshake(text, server, 0);
        if (h.consumed > text.size() || (h.result == 0 && h.effectiveSendingFormat > 5))
            std::abort();
    }
    return 0;
}
