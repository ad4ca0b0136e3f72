#pragma once
// What the Ostrel TCP transport reads from peers, as plain functions over bytes: the handshake
// header, the length-prefixed frames, JSON-RPC over HTTP and WebSocket frames. The adapter and the
// fuzz targets share them.

#include "ostrel/OstrelErrors.h"

#include <cstddef>
#include <cstdint>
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
