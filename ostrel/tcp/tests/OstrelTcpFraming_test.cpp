#include "ostrel/tcp/OstrelTcpFraming.h"

#include "ostrel/OstrelJson.h"
#include "ostrel/OstrelMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

namespace ostrel::impl {
namespace {

using namespace r0main;

struct Sink : OstrelFrameSink {
    std::vector<std::string> messages;  // as compact JSON
    std::vector<std::string> errors;
    std::vector<std::pair<int, std::string>> controls;
    void message(const uint64_t* words, size_t count) override {
        messages.push_back(u64JsonToJsonString(words, count, JSON_COMPACT));
    }
    void error(const std::string& text) override { errors.push_back(text); }
    void control(int opcode, const std::string& payload) override { controls.emplace_back(opcode, payload); }
};

std::vector<uint64_t> notification() {
    OstrelU64JsonWriter writer;
    jsonToU64Json(R"({"jsonrpc":"2.0","method":"instance_ping","params":{"instId":0}})", writer);
    return writer.words();
}

std::string u64Frame(const std::vector<uint64_t>& words, uint32_t claimed, bool lf = true) {
    std::string frame = kU64JsonPrefix;
    frame.append(reinterpret_cast<const char*>(&claimed), 4);
    frame.append(reinterpret_cast<const char*>(words.data()), words.size() * 8);
    if (lf)
        frame.push_back('\n');
    return frame;
}

// Frames everything, the way the adapter does: front to back, stopping when a frame waits.
size_t frameAll(const std::string& data, Sink& sink) {
    size_t at = 0;
    while (at < data.size()) {
        const size_t n = frameLengthPrefixed(data.data() + at, data.size() - at, sink);
        if (n == 0)
            break;
        at += n;
    }
    return at;
}

TEST(OstrelTcpFraming, LengthPrefixedFrames) {
    const std::vector<uint64_t> words = notification();
    const std::string good = u64Frame(words, uint32_t(words.size() * 8));
    const std::string json = R"({"jsonrpc":"2.0","method":"m","params":{"instId":0}})";
    const struct Case {
        const char* name;
        std::string data;
        size_t messages;
        size_t consumed;
        const char* error;  // a part of the one expected report, or null
    } cases[] = {
        {"u64json", good, 1, good.size(), nullptr},
        {"json", "OstrelJson:" + std::to_string(json.size()) + ":" + json + "\n", 1, 0, nullptr},
        {"empty object", "OstrelJson:2:{}\n", 1, 16, nullptr},
        {"json missing LF", "OstrelJson:2:{}X", 0, 16, "OstrelJson: Missing trailing LF after message."},
        {"u64json missing LF", u64Frame(words, uint32_t(words.size() * 8), false) + "X", 0, good.size(),
         "OstrelU64Json: Missing trailing LF after message."},
        {"noise then frame", "0123456789" + good, 1, 10 + good.size(), "Skipping 10 bytes of received garbage."},
        {"json length letters", "OstrelJson:ab:" + good, 1, 0, "Parse error in parsing length of OstrelJson"},
        {"implausible", std::string(kU64JsonPrefix) + std::string("\x01\x00\xF0\xFF", 4) + "0123456789", 0, 0,
         "implausible size (4293918721)"},
        {"claims more words than sent", u64Frame({words[0], words[1]}, 16), 0, 14 + 4 + 16 + 1,
         "Ignoring malformatted message."},
        {"zero length", u64Frame({}, 0) + "padpadpad", 0, 0, "Ignoring malformatted message."},
        {"cbor skipped", "OstrelCbor:abcdefgh" + good, 1, 0, "Skipping 19 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sink sink;
        const size_t consumed = frameAll(c.data, sink);
        EXPECT_EQ(sink.messages.size(), c.messages);
        if (c.consumed) {
            EXPECT_EQ(consumed, c.consumed);
        }
        if (c.error) {
            ASSERT_FALSE(sink.errors.empty());
            EXPECT_NE(sink.errors[0].find(c.error), std::string::npos) << sink.errors[0];
        } else {
            EXPECT_TRUE(sink.errors.empty()) << sink.errors[0];
        }
    }
}

TEST(OstrelTcpFraming, BadFramesConsumeTheirOwnBytesOnly) {
    Sink sink;
    const std::string implausible = std::string(kU64JsonPrefix) + std::string("\x01\x00\xF0\xFF", 4) + "0123456789";
    EXPECT_EQ(frameLengthPrefixed(implausible.data(), implausible.size(), sink), 11u);
    const std::string empty = u64Frame({}, 0) + "padpadpad";
    EXPECT_EQ(frameLengthPrefixed(empty.data(), empty.size(), sink), 19u);
}

TEST(OstrelTcpFraming, FrameArrivingByteByByteIsFramedOnceComplete) {
    const std::vector<uint64_t> words = notification();
    const std::string frame = u64Frame(words, uint32_t(words.size() * 8));
    Sink sink;
    for (size_t n = 1; n < frame.size(); ++n)
        ASSERT_EQ(frameLengthPrefixed(frame.data(), n, sink), 0u) << n;
    EXPECT_EQ(frameLengthPrefixed(frame.data(), frame.size(), sink), frame.size());
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_TRUE(sink.errors.empty());
}

// Where each message's words were handed on, and what they held.
struct PlaceSink : OstrelFrameSink {
    std::vector<const uint64_t*> at;
    std::vector<std::vector<uint64_t>> words;
    void message(const uint64_t* w, size_t count) override {
        at.push_back(w);
        words.emplace_back(w, w + count);
    }
    void error(const std::string&) override {}
};

TEST(OstrelTcpFraming, AReceiveBufferFramesInPlaceAndKeepsItsRoom) {
    // A big frame in small pieces: room for all of it as soon as its header is in, the words handed
    // on where they lie, on an 8-byte boundary, and the same room for the next frame.
    std::vector<uint64_t> big(4096, 0x0101010101010101ull);
    big[0] = (uint64_t(0xE1) << 56) | big.size();
    const std::string frame = u64Frame(big, uint32_t(big.size() * 8));
    OstrelReceiveBuffer buffer;
    PlaceSink sink;
    for (int round = 0; round < 2; ++round) {
        const char* first = nullptr;
        for (size_t at = 0; at < frame.size(); at += 1000) {
            buffer.append(frame.data() + at, std::min<size_t>(1000, frame.size() - at));
            if (!first)
                first = buffer.data();
            EXPECT_EQ(buffer.data(), first) << "moved at byte " << at;
            buffer.consume(frameLengthPrefixed(buffer.data(), buffer.size(), sink));
        }
        ASSERT_EQ(sink.at.size(), size_t(round + 1));
        EXPECT_EQ(reinterpret_cast<const char*>(sink.at.back()), first + 18) << "not copied";
        EXPECT_EQ(reinterpret_cast<uintptr_t>(sink.at.back()) % 8, 0u);
        EXPECT_EQ(sink.words.back(), big);
        EXPECT_TRUE(buffer.empty());
    }
    EXPECT_EQ(sink.at[0], sink.at[1]) << "the room is kept";

    // Frames behind others in one pass, and a rest kept for the next: all words arrive intact,
    // the unaligned ones through a copy.
    const std::vector<uint64_t> small = notification();
    const std::string one = u64Frame(small, uint32_t(small.size() * 8));
    std::string stream;
    for (int i = 0; i < 6; ++i)
        stream += one;
    PlaceSink many;
    OstrelReceiveBuffer pieces;
    for (size_t at = 0; at < stream.size(); at += 7) {
        pieces.append(stream.data() + at, std::min<size_t>(7, stream.size() - at));
        size_t framed = 0;
        for (size_t n; (n = frameLengthPrefixed(pieces.data() + framed, pieces.size() - framed, many)) != 0;)
            framed += n;
        pieces.consume(framed);
    }
    ASSERT_EQ(many.words.size(), 6u);
    for (const auto& words : many.words)
        EXPECT_EQ(words, small);
    EXPECT_TRUE(pieces.empty());
}

#if !defined(__SANITIZE_ADDRESS__)
// A header that claims gigabytes is not believed with memory: room comes as the bytes do.
void appendAHugeClaimUnderAMemoryLimit() {
    const rlimit limit{512u << 20, 512u << 20};
    setrlimit(RLIMIT_AS, &limit);
    OstrelReceiveBuffer buffer;
    const uint32_t claimed = 0xFFEFFFF0u;
    std::string header = kU64JsonPrefix;
    header.append(reinterpret_cast<const char*>(&claimed), 4);
    buffer.append(header.data(), header.size());
    buffer.append("12345678", 8);
    std::exit(buffer.size() == header.size() + 8 ? 0 : 1);
}

TEST(OstrelTcpFrameDeathTest, AHugeClaimedLengthReservesNoHugeRoom) {
    EXPECT_EXIT(appendAHugeClaimUnderAMemoryLimit(), testing::ExitedWithCode(0), "");
}
#endif

TEST(OstrelTcpFraming, GarbageKeepsAPrefixCutAtTheEnd) {
    Sink sink;
    const std::string data = "xxxxxxxxxxOstre";
    EXPECT_EQ(frameLengthPrefixed(data.data(), data.size(), sink), 10u);
}

TEST(OstrelTcpFraming, HttpFrames) {
    const std::string body = R"({"jsonrpc":"2.0","method":"m","params":{"instId":0},"id":1})";
    const std::string post = "POST / HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    Sink sink;
    EXPECT_EQ(frameHttp(post.data(), post.size() - 1, sink), 0u);
    EXPECT_EQ(frameHttp(post.data(), post.size(), sink), post.size());
    EXPECT_EQ(sink.messages.size(), 1u);

    const std::string notFound = "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope";
    Sink errorSink;
    EXPECT_EQ(frameHttp(notFound.data(), notFound.size(), errorSink), notFound.size());
    EXPECT_TRUE(errorSink.messages.empty());
    ASSERT_EQ(errorSink.errors.size(), 1u);
    EXPECT_NE(errorSink.errors[0].find("Receive HTTP error code 404 Not Found\nMessage: nope"), std::string::npos);

    const std::string noLength = "POST / HTTP/1.1\r\n\r\n";
    Sink empty;
    EXPECT_EQ(frameHttp(noLength.data(), noLength.size(), empty), noLength.size());

    const std::string garbage = "junkjunkPOST / HTTP/1.1\r\n\r\n";
    Sink skip;
    EXPECT_EQ(frameHttp(garbage.data(), garbage.size(), skip), 8u);
}

TEST(OstrelTcpFraming, ServerHandshakeAnswers) {
    const struct Case {
        const char* request;
        OstrelErrorCode result;
        int format;
        const char* answer;
    } cases[] = {
        {"CONNECT / OstrelRpc/1.0\r\nSupported-Formats: OstrelU64Json, OstrelJson\r\n\r\n", E_ok, 0, ""},
        {"CONNECT / OstrelRpc/1.0\r\nSupported-Formats: OstrelJson\r\n\r\n", E_ok, 2, ""},
        {"CONNECT / OstrelRpc/1.0\r\nSupported-Formats: OstrelCbor\r\n\r\n", E_ok, 0, ""},
        {"CONNECT / OstrelRpc/1.0\r\n\r\n", E_not_compatible, 0,
         "OstrelRpc/1.0 501 Not implemented (server does not support any of the formats supported by the "
         "client)\r\n\r\n"},
        {"CONNECT /x OstrelRpc/1.0\r\n\r\n", E_not_compatible, 0,
         "OstrelRpc/1.0 404 Not found (please always specify '/' as path)\r\n\r\n"},
        {"CONNECT / OtherRpc/1.0\r\n\r\n", E_not_compatible, 0,
         "OstrelRpc/1.0 505 Only supporting OstrelRpc protocol\r\n\r\n"},
        {"CONNECT / OstrelRpc/2.0\r\n\r\n", E_not_compatible, 0,
         "OstrelRpc/1.0 505 OstrelRpc version not supported\r\n\r\n"},
        {"PUT / HTTP/1.1\r\n\r\n", E_not_compatible, 0,
         "OstrelRpc/1.0 405 Method Not Allowed (please specify CONNECT)\r\nAllow: CONNECT\r\n\r\n"},
        {"HELLO\r\n\r\n", E_not_compatible, 0, "OstrelRpc/1.0 400 Bad Request (invalid start-line)\r\n\r\n"},
        {"\r\n\r\n", E_not_compatible, 0, "OstrelRpc/1.0 400 Bad Request (missing start-line)\r\n\r\n"},
        {"POST / HTTP/1.0\r\n\r\n", E_not_compatible, 0, "OstrelRpc/1.0 400 HTTP version not supported\r\n\r\n"},
        {"POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}", E_ok, 3, ""},
        {"GET / HTTP/1.1\r\nUpgrade: websocket\r\nSec-WebSocket-Key: abc\r\nSec-WebSocket-Protocol: OstrelJson\r\n\r\n",
         E_not_compatible, 0,
         "OstrelRpc/1.0 501 Not implemented (server does not support any of the formats supported by the "
         "client)\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const OstrelHandshake h = parseHandshake(c.request, true, FORMAT_U64JSON);
        EXPECT_EQ(h.result, c.result);
        EXPECT_EQ(h.errorResponse, c.answer);
        if (c.result == E_ok) {
            EXPECT_EQ(h.effectiveSendingFormat, c.format);
        }
    }
    // A POST stays for the HTTP framing; a CONNECT's header goes, the bytes after it stay.
    EXPECT_EQ(parseHandshake("POST / HTTP/1.1\r\n\r\n{}", true, 0).consumed, 0u);
    EXPECT_EQ(parseHandshake("CONNECT / OstrelRpc/1.0\r\nSupported-Formats: OstrelJson\r\n\r\nOstrel", true, 0).consumed,
              58u);
    EXPECT_TRUE(parseHandshake("GET / HTTP/1.1\r\nUpgrade: websocket\r\nSec-WebSocket-Key: k\r\n"
                               "Sec-WebSocket-Protocol: OstrelU64Json\r\n\r\n",
                               true, 0)
                    .sha1Warning);
}

TEST(OstrelTcpFraming, ClientHandshake) {
    const OstrelHandshake ok = parseHandshake(kServerAnswer200, false, FORMAT_U64JSON);
    EXPECT_EQ(ok.result, E_ok);
    EXPECT_EQ(ok.effectiveSendingFormat, 0);
    const OstrelHandshake refused = parseHandshake("OstrelRpc/1.0 404 Not found\r\n\r\n", false, FORMAT_U64JSON);
    EXPECT_EQ(refused.result, E_not_compatible);
    EXPECT_EQ(refused.errorResponse, "OstrelRpc/1.0 404 Not found");
}

std::string maskedFrame(int first, const std::string& payload) {
    std::string frame(1, char(first));
    const uint8_t mask[4] = {1, 2, 3, 4};
    if (payload.size() < 126) {
        frame.push_back(char(0x80 | payload.size()));
    } else if (payload.size() <= 0xFFFF) {
        frame.push_back(char(0x80 | 126));
        frame.push_back(char(payload.size() >> 8));
        frame.push_back(char(payload.size()));
    } else {
        frame.push_back(char(0x80 | 127));
        for (int i = 7; i >= 0; --i)
            frame.push_back(char(uint64_t(payload.size()) >> (8 * i)));
    }
    frame.append(reinterpret_cast<const char*>(mask), 4);
    for (size_t i = 0; i < payload.size(); ++i)
        frame.push_back(char(payload[i] ^ mask[i % 4]));
    return frame;
}

TEST(OstrelTcpFraming, WebSocketFrames) {
    const std::string json = R"({"jsonrpc":"2.0","method":"m","params":{"instId":0,"pad":")" + std::string(200, 'x') +
                             R"("}})";
    const std::string big = R"({"jsonrpc":"2.0","method":"m","params":{"instId":0,"pad":")" +
                            std::string(70000, 'y') + R"("}})";
    const struct Case {
        const char* name;
        std::string data;
        size_t messages;
        size_t controls;
        bool closes;
    } cases[] = {
        {"masked text, 126 length", maskedFrame(0x81, json), 1, 0, false},
        {"127 length", maskedFrame(0x81, big), 1, 0, false},
        {"unmasked short", makeWebSocketFrame(1, "{}", 2), 1, 0, false},
        {"fragments", maskedFrame(0x01, json.substr(0, 10)) + maskedFrame(0x00, json.substr(10, 10)) +
                          maskedFrame(0x80, json.substr(20)),
         1, 0, false},
        {"ping between fragments", maskedFrame(0x01, json.substr(0, 10)) + maskedFrame(0x89, "hi") +
                                       maskedFrame(0x80, json.substr(10)),
         1, 1, false},
        {"opcode 3", maskedFrame(0x83, "x"), 0, 0, true},
        {"continuation without start", maskedFrame(0x80, "x"), 0, 0, true},
        {"close", maskedFrame(0x88, "\x03\xe8"), 0, 1, true},
        {"binary in a text connection", maskedFrame(0x82, "{}"), 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sink sink;
        OstrelWebSocketState state;
        size_t at = 0;
        bool closed = false;
        while (at < c.data.size()) {
            const size_t n = frameWebSocket(c.data.data() + at, c.data.size() - at, state, FORMAT_WEBSOCKET_JSON, sink);
            ASSERT_NE(n, 0u);
            if (n > c.data.size() - at) {
                closed = true;
                break;
            }
            at += n;
        }
        EXPECT_EQ(sink.messages.size(), c.messages);
        EXPECT_EQ(sink.controls.size(), c.controls);
        EXPECT_EQ(closed, c.closes);
    }
    // A frame cut anywhere waits.
    const std::string frame = maskedFrame(0x81, json);
    Sink sink;
    OstrelWebSocketState state;
    for (size_t n = 0; n < frame.size(); ++n)
        ASSERT_EQ(frameWebSocket(frame.data(), n, state, FORMAT_WEBSOCKET_JSON, sink), 0u) << n;
}

} // namespace
} // namespace ostrel::impl
