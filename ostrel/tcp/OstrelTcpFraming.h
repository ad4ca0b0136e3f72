#pragma once
// What the Ostrel TCP transport reads from peers, as plain functions over bytes: the handshake
// header, the length-prefixed frames, JSON-RPC over HTTP and WebSocket frames. The adapter and the
// fuzz targets share them.

#include "ostrel/OstrelErrors.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::impl {

using r0main::OstrelErrorCode;

enum OstrelTcpFormat : int {
    FORMAT_U64JSON = 0,
    FORMAT_NONE = 1,
    FORMAT_JSON = 2,
    FORMAT_HTTP = 3,
    FORMAT_WEBSOCKET_U64JSON = 4,
    FORMAT_WEBSOCKET_JSON = 5,
};

inline constexpr uint64_t kImplausibleSize = 0xFFF00000;
inline constexpr const char kU64JsonPrefix[] = "OstrelU64Json:";
inline constexpr const char kJsonPrefix[] = "OstrelJson:";
inline constexpr const char kServerAnswer200[] =
    "OstrelRpc/1.0 200 OK\r\nSupported-Formats: OstrelU64Json, OstrelJson, JsonRpcOverHttp\r\n\r\n";

// Where framed messages and the reports about bad input go.
class OstrelFrameSink {
public:
    virtual void message(const uint64_t* words, size_t count) = 0;
    virtual void error(const std::string& text) = 0;
    virtual void info(const std::string&) {}
    // A WebSocket control frame to answer (ping: pong; close: close).
    virtual void control(int, const std::string&) {}

protected:
    ~OstrelFrameSink() = default;
};

// Received bytes waiting to be framed. Frames are read where they lie and consumed once per pass.
// The storage stays from pass to pass; a length-prefixed frame whose header has arrived gets room
// for all of it at once (up to 64 MiB), placed so that its words lie on an 8-byte boundary and can be handed on
// without a copy.
class OstrelReceiveBuffer {
public:
    const char* data() const { return storage_ ? storage_.get() + begin_ : ""; }
    size_t size() const { return end_ - begin_; }
    bool empty() const { return begin_ == end_; }
    void append(const char* bytes, size_t count);
    // Drops `count` bytes from the front.
    void consume(size_t count);
    void clear() { begin_ = end_ = kLead; }

private:
    // A U64JSON frame's words follow its 18 header bytes: a frame that starts here has them aligned.
    static constexpr size_t kLead = 6;
    // Bigger frames get their room as their bytes arrive.
    static constexpr uint64_t kReserveAtOnce = 64u << 20;
    std::unique_ptr<char[]> storage_;
    size_t capacity_ = 0;
    size_t begin_ = kLead;
    size_t end_ = kLead;
};

// Frames one message at the front of data; returns the bytes consumed, 0 to wait for more.
size_t frameLengthPrefixed(const char* data, size_t size, OstrelFrameSink& sink);
size_t frameHttp(const char* data, size_t size, OstrelFrameSink& sink);
// Parses a U64JSON frame's payload (N bytes) into words and hands it on; a payload that is not one
// whole message of exactly N bytes is reported as malformatted.
void deliverU64JsonPayload(const char* bytes, size_t size, OstrelFrameSink& sink);
// JSON text of one message; parse errors are reported, empty results dropped.
void deliverJsonPayload(const char* text, size_t size, OstrelFrameSink& sink);

// The outcome of one handshake header (the received data up to and with the first blank line).
struct OstrelHandshake {
    OstrelErrorCode result = r0main::E_ok;
    std::string errorResponse;   // server side: the refusal to send; client side: the error message
    uint64_t formatsSupportedByPeer = 0;
    int effectiveSendingFormat = FORMAT_U64JSON;
    size_t consumed = 0;         // header bytes to drop (0 for an HTTP POST kept for framing)
    std::string webSocketKey;
    bool sha1Warning = false;
};
// `data` holds "\r\n\r\n". Server side when `serverSide`, else the client's view of the answer.
OstrelHandshake parseHandshake(const std::string& data, bool serverSide, int preferredFormat);

// WebSocket frames (RFC 6455), assembled into messages of the adapter's format.
struct OstrelWebSocketState {
    std::string message;  // fragments so far
    int messageOpcode = -1;
};
// Frames one WebSocket frame; returns bytes consumed, 0 to wait. A protocol error returns
// `size + 1`: the caller closes the connection.
size_t frameWebSocket(const char* data, size_t size, OstrelWebSocketState& state, int format, OstrelFrameSink& sink);
// One unmasked frame as a server sends it.
std::string makeWebSocketFrame(int opcode, const void* payload, size_t size);

} // namespace ostrel::impl
