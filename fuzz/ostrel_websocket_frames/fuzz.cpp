// WebSocket frames from a peer; the first byte picks the binary or the text format.
#include "ostrel/tcp/OstrelTcpFraming.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Sink : ostrel::impl::OstrelFrameSink {
    void message(const uint64_t*, size_t) override {}
    void error(const std::string&) override {}
    void control(int opcode, const std::string& payload) override {
        if (opcode < 8 || payload.size() > 125)
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const int format = (data[0] & 1) ? ostrel::impl::FORMAT_WEBSOCKET_U64JSON : ostrel::impl::FORMAT_WEBSOCKET_JSON;
    const std::string stream(reinterpret_cast<const char*>(data + 1), size - 1);
    ostrel::impl::OstrelWebSocketState state;
    Sink sink;
    size_t at = 0;
    while (at < stream.size()) {
        const size_t n = ostrel::impl::frameWebSocket(stream.data() + at, stream.size() - at, state, format, sink);
        if (n == 0 || n > stream.size() - at)
            break;
        at += n;
    }
    return 0;
}
