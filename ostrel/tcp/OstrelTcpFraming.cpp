#include "ostrel/tcp/OstrelTcpFraming.h"

#include "ostrel/OstrelJson.h"
#include "ostrel/OstrelMessage.h"
#include "ostrel/OstrelUtilities.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace ostrel::impl {

using namespace r0main;

namespace {

const char kPrefix[] = "OstrelTcpServer::handleIncomingMessagesFromClient(): ";
const size_t kU64JsonPrefixLength = sizeof kU64JsonPrefix - 1;
const size_t kJsonPrefixLength = sizeof kJsonPrefix - 1;
const char kCborPrefix[] = "OstrelCbor:";

bool startsWith(const char* data, size_t size, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return size >= n && std::memcmp(data, prefix, n) == 0;
}

// Position of `needle` in data[from..size), or size.
size_t find(const char* data, size_t size, const char* needle, size_t from = 0) {
    const size_t n = std::strlen(needle);
    if (size < n)
        return size;
    for (size_t i = from; i + n <= size; ++i)
        if (data[i] == needle[0] && std::memcmp(data + i, needle, n) == 0)
            return i;
    return size;
}

size_t skipGarbage(size_t count, OstrelFrameSink& sink) {
    char line[160];
    std::snprintf(line, sizeof line, "%sSkipping %d bytes of received garbage. Re-syncing.\n", kPrefix,
                  static_cast<int>(count));
    sink.error(line);
    return count;
}

void implausible(uint64_t size, OstrelFrameSink& sink) {
    char line[160];
    std::snprintf(line, sizeof line, "%sReceived message of with implausible size (%llu). Ignoring.\n", kPrefix,
                  static_cast<unsigned long long>(size));
    sink.error(line);
}

std::vector<std::string> headerLines(const std::string& header) {
    std::vector<std::string> lines = split(header, '\n');
    for (std::string& line : lines)
        line = trim(line);
    return lines;
}

std::vector<std::string> startLineParts(const std::string& line) {
    std::vector<std::string> parts = split(line, ' ', 3);
    for (std::string& part : parts)
        part = trim(part);
    return parts;
}

} // namespace

void deliverU64JsonPayload(const char* bytes, size_t size, OstrelFrameSink& sink) {
    uint64_t header = 0;
    if (size >= 8)
        std::memcpy(&header, bytes, 8);
    if (size == 0 || size % 8 != 0 || messageLengthWords(header) * 8 != size) {
        sink.error("OstrelRpcAdapterTcp::handleIncomingMessage(): Ignoring malformatted message.\n");
        return;
    }
    if (reinterpret_cast<uintptr_t>(bytes) % alignof(uint64_t) == 0) {
        sink.message(reinterpret_cast<const uint64_t*>(bytes), size / 8);
        return;
    }
    // Not on a word boundary (a frame behind another in one pass): one copy, left uninitialised
    // until it is filled.
    std::unique_ptr<uint64_t[]> words(new uint64_t[size / 8]);
    std::memcpy(words.get(), bytes, size);
    sink.message(words.get(), size / 8);
}

void OstrelReceiveBuffer::append(const char* bytes, size_t count) {
    if (count == 0)
        return;
    if (end_ + count > capacity_) {
        size_t needed = size() + count;
        // The frame at the front says how big it will be: room for all of it now, not by doubling.
        if (needed >= kU64JsonPrefixLength + 4) {
            char header[kU64JsonPrefixLength + 4];
            const size_t have = std::min(size(), sizeof header);
            std::memcpy(header, data(), have);
            std::memcpy(header + have, bytes, sizeof header - have);
            if (std::memcmp(header, kU64JsonPrefix, kU64JsonPrefixLength) == 0) {
                const auto* p = reinterpret_cast<const uint8_t*>(header + kU64JsonPrefixLength);
                const uint64_t length =
                    uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 24;
                // Only up to a bound: a header alone must not make us hold gigabytes.
                if (length <= kReserveAtOnce)
                    needed = std::max<size_t>(needed, kU64JsonPrefixLength + 4 + length + 1);
            }
        }
        if (kLead + needed > capacity_) {
            const size_t capacity = std::max(kLead + needed, capacity_ + capacity_ / 2);
            std::unique_ptr<char[]> grown(new char[capacity]);  // filled as bytes arrive
            if (!empty())
                std::memcpy(grown.get() + kLead, data(), size());
            storage_ = std::move(grown);
            capacity_ = capacity;
        } else if (!empty()) {
            std::memmove(storage_.get() + kLead, data(), size());
        }
        end_ = kLead + size();
        begin_ = kLead;
    }
    std::memcpy(storage_.get() + end_, bytes, count);
    end_ += count;
}

void OstrelReceiveBuffer::consume(size_t count) {
    begin_ += std::min(count, size());
    if (empty())
        clear();
}

void deliverJsonPayload(const char* text, size_t size, OstrelFrameSink& sink) {
    OstrelU64JsonWriter writer;
    try {
        jsonToU64Json(std::string(text, size), writer);
    } catch (const OstrelErrorException& e) {
        sink.error(std::string(kPrefix) + "OstrelJson: Error while parsing JSON:\n" + e.toString() + "\n");
        return;
    }
    if (writer.size() == 0)
        return;
    sink.message(writer.words().data(), writer.size());
}

size_t frameLengthPrefixed(const char* data, size_t size, OstrelFrameSink& sink) {
    if (startsWith(data, size, kJsonPrefix)) {
        size_t i = kJsonPrefixLength;
        uint64_t length = 0;
        bool digits = false;
        bool tooBig = false;
        while (i < size && data[i] >= '0' && data[i] <= '9') {
            if (length > kImplausibleSize)
                tooBig = true;
            else
                length = length * 10 + uint64_t(data[i] - '0');
            digits = true;
            ++i;
        }
        if (i == size && !tooBig)
            return 0;  // the number may go on
        if (!digits || i == size || data[i] != ':') {
            sink.error(std::string(kPrefix) + "Parse error in parsing length of OstrelJson message.\n");
            return kJsonPrefixLength;
        }
        if (tooBig || length > kImplausibleSize) {
            implausible(length, sink);
            return kJsonPrefixLength;
        }
        const size_t frame = i + 1 + length + 1;
        if (size < frame)
            return 0;
        if (data[frame - 1] == '\n')
            deliverJsonPayload(data + i + 1, length, sink);
        else
            sink.error(std::string(kPrefix) + "OstrelJson: Missing trailing LF after message.\n");
        return frame;
    }
    if (startsWith(data, size, kU64JsonPrefix)) {
        if (size < kU64JsonPrefixLength + 4)
            return 0;
        const auto* p = reinterpret_cast<const uint8_t*>(data + kU64JsonPrefixLength);
        const uint64_t length = uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 24;
        if (length > kImplausibleSize) {
            implausible(length, sink);
            return kJsonPrefixLength;
        }
        const size_t frame = kU64JsonPrefixLength + 4 + length + 1;
        if (size < frame)
            return 0;
        if (data[frame - 1] == '\n')
            deliverU64JsonPayload(data + kU64JsonPrefixLength + 4, length, sink);
        else
            sink.error(std::string(kPrefix) + "OstrelU64Json: Missing trailing LF after message.\n");
        return frame;
    }
    for (const char* prefix : {kU64JsonPrefix, kJsonPrefix, kCborPrefix})
        if (size < std::strlen(prefix) && std::memcmp(data, prefix, size) == 0)
            return 0;  // a prefix still arriving
    // CBOR is not decoded: its prefix is skipped like garbage, so the stream re-syncs on the next frame.
    const size_t from = startsWith(data, size, kCborPrefix) ? sizeof kCborPrefix - 1 : 1;
    const size_t next = find(data, size, "Ostrel", from);
    if (next < size)
        return skipGarbage(next, sink);
    if (size <= 5)
        return 0;
    return skipGarbage(size - 5, sink);
}

size_t frameHttp(const char* data, size_t size, OstrelFrameSink& sink) {
    if (startsWith(data, size, "POST ") || startsWith(data, size, "HTTP/1.1 ")) {
        const size_t end = find(data, size, "\r\n\r\n");
        if (end == size)
            return 0;
        const std::vector<std::string> lines = headerLines(std::string(data, end));
        const std::vector<std::string> parts = startLineParts(lines.empty() ? std::string() : lines[0]);
        if (parts.size() < 3) {
            sink.error(std::string(kPrefix) + "Parse error in parsing HTTP header.\n");
            return 5;
        }
        uint64_t length = 0;
        for (size_t i = 1; i < lines.size(); ++i)
            if (lines[i].rfind("Content-Length:", 0) == 0) {
                const std::string value = trim(split(lines[i].substr(15), ',')[0]);
                for (char c : value) {
                    if (c < '0' || c > '9')
                        break;
                    length = length > kImplausibleSize ? length : length * 10 + uint64_t(c - '0');
                }
                break;
            }
        if (length > kImplausibleSize) {
            implausible(length, sink);
            return 5;
        }
        const size_t frame = end + 4 + length;
        if (size < frame) {
            sink.info(std::string(kPrefix) + "Waiting for full content.\n");
            return 0;
        }
        if (parts[0] == "HTTP/1.1" && parts[1] != "200")
            sink.error(std::string(kPrefix) + "Receive HTTP error code " + lines[0].substr(9) + "\nMessage: " +
                       std::string(data + end + 4, length));
        else
            deliverJsonPayload(data + end + 4, length, sink);
        return frame;
    }
    const size_t next = std::min(find(data, size, "HTTP/1.1 "), find(data, size, "POST "));
    if (next < size)
        return skipGarbage(next, sink);
    if (size <= 8)
        return 0;
    return skipGarbage(size - 8, sink);
}

namespace {

const char k400Missing[] = "OstrelRpc/1.0 400 Bad Request (missing start-line)\r\n\r\n";
const char k400Invalid[] = "OstrelRpc/1.0 400 Bad Request (invalid start-line)\r\n\r\n";
const char k404[] = "OstrelRpc/1.0 404 Not found (please always specify '/' as path)\r\n\r\n";
const char k505Protocol[] = "OstrelRpc/1.0 505 Only supporting OstrelRpc protocol\r\n\r\n";
const char k505Version[] = "OstrelRpc/1.0 505 OstrelRpc version not supported\r\n\r\n";
const char k400Http[] = "OstrelRpc/1.0 400 HTTP version not supported\r\n\r\n";
const char k405[] = "OstrelRpc/1.0 405 Method Not Allowed (please specify CONNECT)\r\nAllow: CONNECT\r\n\r\n";
const char k501[] = "OstrelRpc/1.0 501 Not implemented (server does not support any of the formats supported by the "
                    "client)\r\n\r\n";

// This build has no SHA-1 digest, so WebSocket formats are never chosen.
constexpr bool kSha1Available = false;

OstrelErrorCode chooseFormat(OstrelHandshake& h, int preferred) {
    if (h.formatsSupportedByPeer & (uint64_t(1) << preferred)) {
        h.effectiveSendingFormat = preferred;
    } else {
        if (h.formatsSupportedByPeer == 0)
            return E_not_compatible;
        int format = 0;
        while (!(h.formatsSupportedByPeer & (uint64_t(1) << format)))
            ++format;
        h.effectiveSendingFormat = format;
    }
    if ((h.effectiveSendingFormat == FORMAT_WEBSOCKET_U64JSON || h.effectiveSendingFormat == FORMAT_WEBSOCKET_JSON) &&
        !kSha1Available) {
        h.sha1Warning = true;
        return E_not_compatible;
    }
    return E_ok;
}

void parseHeaderLines(OstrelHandshake& h, const std::vector<std::string>& lines, const std::string& first,
                      int preferred) {
    h.formatsSupportedByPeer = 0;
    if (first == "CONNECT" || first == "OstrelRpc/1.0") {
        for (size_t i = 1; i < lines.size(); ++i)
            if (lines[i].rfind("Supported-Formats:", 0) == 0)
                for (const std::string& name : split(lines[i].substr(18), ',', 0, true)) {
                    if (name == "OstrelU64Json" || name == "OstrelCbor")
                        h.formatsSupportedByPeer |= 0x01;
                    else if (name == "OstrelJson")
                        h.formatsSupportedByPeer |= 0x04;
                    else if (name == "JsonRpcOverHttp")
                        h.formatsSupportedByPeer |= 0x08;
                }
    } else if (first == "POST") {
        h.formatsSupportedByPeer = 0x08;
    } else if (first == "GET" || first == "HTTP/1.1") {
        bool upgrade = false;
        for (size_t i = 1; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            if (equalsIgnoreCase(line, "Upgrade: websocket"))
                upgrade = true;
            else if (startsWithIgnoreCase(line, "Sec-WebSocket-Key: "))
                h.webSocketKey = line.substr(19);
            else if (startsWithIgnoreCase(line, "Sec-WebSocket-Accept: "))
                h.webSocketKey = line.substr(22);
            else if (startsWithIgnoreCase(line, "Sec-WebSocket-Protocol:"))
                for (const std::string& name : split(line.substr(23), ',', 0, true)) {
                    if (name == "OstrelU64Json")
                        h.formatsSupportedByPeer |= 0x10;
                    else if (name == "OstrelJson")
                        h.formatsSupportedByPeer |= 0x20;
                }
        }
        OstrelHandshake probe = h;
        if (!upgrade || h.webSocketKey.empty() || chooseFormat(probe, preferred) != E_ok) {
            h.sha1Warning = probe.sha1Warning;
            h.formatsSupportedByPeer = 0;
        }
    }
}

} // namespace

OstrelHandshake parseHandshake(const std::string& data, bool serverSide, int preferredFormat) {
    OstrelHandshake h;
    const size_t blank = data.find("\r\n\r\n");
    const size_t headerLength = blank == std::string::npos ? data.size() : blank + 4;
    const std::string headerText = data.substr(0, headerLength >= 4 ? headerLength - 4 : 0);
    const auto fail = [&](const char* answer) {
        h.result = E_not_compatible;
        h.errorResponse = serverSide ? answer : headerText;
        h.consumed = headerLength;
        return h;
    };
    const std::vector<std::string> lines = headerLines(headerText);
    if (lines.empty() || lines[0].empty())
        return fail(k400Missing);
    const std::vector<std::string> parts = startLineParts(lines[0]);
    h.consumed = serverSide && !parts.empty() && parts[0] == "POST" ? 0 : headerLength;
    if (parts.size() < 3)
        return fail(k400Invalid);
    if (!serverSide) {
        if (!((parts[0] == "OstrelRpc/1.0" && parts[1] == "200") || (parts[0] == "HTTP/1.1" && parts[1] == "101")))
            return fail(nullptr);
    } else if (parts[0] == "CONNECT") {
        if (parts[1] != "/")
            return fail(k404);
        if (parts[2].rfind("OstrelRpc/", 0) != 0)
            return fail(k505Protocol);
        if (parts[2] != "OstrelRpc/1.0")
            return fail(k505Version);
    } else if (parts[0] == "POST" || parts[0] == "GET") {
        if (parts[1] != "/")
            return fail(k404);
        if (parts[2] != "HTTP/1.1")
            return fail(k400Http);
    } else {
        return fail(k405);
    }
    parseHeaderLines(h, lines, parts[0], preferredFormat);
    const bool warned = h.sha1Warning;
    h.result = chooseFormat(h, preferredFormat);
    h.sha1Warning = h.sha1Warning || warned;
    if (h.result != E_ok) {
        const bool warning = h.sha1Warning;
        fail(k501);
        h.sha1Warning = warning;
    }
    return h;
}

size_t frameWebSocket(const char* data, size_t size, OstrelWebSocketState& state, int format, OstrelFrameSink& sink) {
    const auto* p = reinterpret_cast<const uint8_t*>(data);
    if (size < 2)
        return 0;
    const bool fin = p[0] & 0x80;
    const int opcode = p[0] & 0x0F;
    const bool masked = p[1] & 0x80;
    uint64_t length = p[1] & 0x7F;
    size_t at = 2;
    if (length == 126) {
        if (size < 4)
            return 0;
        length = uint64_t(p[2]) << 8 | p[3];
        at = 4;
    } else if (length == 127) {
        if (size < 10)
            return 0;
        length = 0;
        for (int i = 0; i < 8; ++i)
            length = length << 8 | p[2 + i];
        at = 10;
    }
    const auto protocolError = [&](const char* why) {
        sink.error(std::string("OstrelRpcAdapterTcp: WebSocket protocol error: ") + why + "\n");
        return size + 1;
    };
    if ((p[0] & 0x70) != 0)
        return protocolError("reserved bits set");
    if (length > kImplausibleSize)
        return protocolError("implausible frame size");
    const bool control = opcode >= 8;
    if (control && (length > 125 || !fin))
        return protocolError("bad control frame");
    if ((opcode >= 3 && opcode <= 7) || opcode >= 11)
        return protocolError("reserved opcode");
    uint8_t mask[4] = {};
    if (masked) {
        if (size < at + 4)
            return 0;
        std::memcpy(mask, p + at, 4);
        at += 4;
    }
    if (size - at < length)
        return 0;
    std::string payload(data + at, static_cast<size_t>(length));
    if (masked)
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);
    const size_t frame = at + static_cast<size_t>(length);
    if (control) {
        sink.control(opcode, payload);
        return opcode == 8 ? size + 1 : frame;
    }
    if (opcode == 0) {
        if (state.messageOpcode < 0)
            return protocolError("continuation without a message");
    } else {
        if (state.messageOpcode >= 0)
            return protocolError("new message inside a fragmented one");
        state.messageOpcode = opcode;
    }
    if (state.message.size() + payload.size() > kImplausibleSize)
        return protocolError("implausible message size");
    state.message += payload;
    if (!fin)
        return frame;
    const int messageOpcode = state.messageOpcode;
    std::string message;
    message.swap(state.message);
    state.messageOpcode = -1;
    const bool wantBinary = format == FORMAT_WEBSOCKET_U64JSON;
    if ((messageOpcode == 2) != wantBinary)
        sink.error("OstrelRpcAdapterTcp: WebSocket message of the wrong type ignored.\n");
    else if (wantBinary)
        deliverU64JsonPayload(message.data(), message.size(), sink);
    else
        deliverJsonPayload(message.data(), message.size(), sink);
    return frame;
}

std::string makeWebSocketFrame(int opcode, const void* payload, size_t size) {
    std::string frame;
    frame.push_back(static_cast<char>(0x80 | opcode));
    if (size < 126) {
        frame.push_back(static_cast<char>(size));
    } else if (size <= 0xFFFF) {
        frame.push_back(126);
        frame.push_back(static_cast<char>(size >> 8));
        frame.push_back(static_cast<char>(size));
    } else {
        frame.push_back(127);
        for (int i = 7; i >= 0; --i)
            frame.push_back(static_cast<char>(uint64_t(size) >> (8 * i)));
    }
    frame.append(static_cast<const char*>(payload), size);
    return frame;
}

} // namespace ostrel::impl
