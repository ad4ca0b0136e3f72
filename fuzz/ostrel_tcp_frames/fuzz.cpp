// Received bytes framed as the TCP adapter frames them: the first byte picks the format (length
// prefixed or JSON-RPC over HTTP), the rest is the stream; it is framed whole, then again as it
// would arrive in pieces (sized by the first byte) through the adapter's receive buffer.
#include "ostrel/tcp/OstrelTcpFraming.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Sink : ostrel::impl::OstrelFrameSink {
    void message(const uint64_t* words, size_t count) override {
        if (count == 0 || words == nullptr)
            std::abort();
    }
    void error(const std::string&) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const bool http = data[0] & 1;
    const std::string stream(reinterpret_cast<const char*>(data + 1), size - 1);
    Sink sink;
    size_t at = 0;
    while (at < stream.size()) {
        const size_t n = http ? ostrel::impl::frameHttp(stream.data() + at, stream.size() - at, sink)
                              : ostrel::impl::frameLengthPrefixed(stream.data() + at, stream.size() - at, sink);
        if (n == 0)
            break;
        if (n > stream.size() - at)
            std::abort();
        at += n;
    }
    if (http)
        return 0;
    ostrel::impl::OstrelReceiveBuffer received;
    const size_t piece = size_t(data[0] >> 1) + 1;
    for (size_t from = 0; from < stream.size(); from += piece) {
        received.append(stream.data() + from, std::min(piece, stream.size() - from));
        size_t framed = 0;
        for (size_t n; framed < received.size() &&
                       (n = ostrel::impl::frameLengthPrefixed(received.data() + framed, received.size() - framed, sink)) != 0;)
            framed += n;
        if (framed > received.size())
            std::abort();
        received.consume(framed);
    }
    return 0;
}
