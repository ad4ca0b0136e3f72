#include "ostrel/tcp/OstrelRpcAdapterTcp.h"

#include "ostrel/OstrelJson.h"
#include "ostrel/OstrelUtilities.h"

#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

namespace ostrel::impl {

using namespace r0main;

namespace {

const uint64_t kDefaultSendBufferLimit = 0xA00000;
const size_t kMinFrameBytes = 20;

std::string printable(const std::string& text) { return writeJsonString(text, false); }

uint64_t readSendBufferLimit() {
    const char* text = std::getenv("OSTREL_TCP_SEND_BUFFER_LIMIT");
    return text ? std::strtoull(text, nullptr, 0) : kDefaultSendBufferLimit;
}

std::vector<uint64_t> errorResponse(uint64_t requestId, uint64_t callerInstId, int32_t code,
                                    const std::string& text) {
    OstrelU64JsonWriter buffer;
    startResponse(buffer, requestId, callerInstId);
    buffer.words()[3] = static_cast<uint64_t>(static_cast<int64_t>(code));
    buffer.words().resize(4);
    buffer.writeString(text);
    finishMessage(buffer, 0, message::kResponse);
    return std::move(buffer.words());
}

} // namespace

OstrelRpcAdapterTcp::OstrelRpcAdapterTcp(OstrelLogger* logger)
    : sendBufferLimit_(readSendBufferLimit()), logger_(logger) {}

OstrelRpcAdapterTcp::~OstrelRpcAdapterTcp() {
    if (connection_ && channelId_ != ~uint64_t(0)) {
        try {
            connection_->unregisterOstrelInterface(channelId_);
        } catch (const OstrelErrorException&) {
        }
    }
}

OstrelErrorCode OstrelRpcAdapterTcp::attach(OstrelTcpSocket* socket, OstrelTcpSocketSet* socketSet,
                                            OstrelConnectionInterface* connection, uint32_t verbose, Role role) {
    verbose_ = verbose;
    if (!socket || !socket->isConnected())
        return E_socket_error;
    socket_ = socket;
    socketSet_ = socketSet;
    connection_ = connection;
    global_ = connection->getGlobalOstrelInterface();
    channelId_ = connection->registerOstrelInterface(this);
    role_ = role;
    if (role == SERVER)
        state_ = AWAITING_HANDSHAKE;
    return E_ok;
}

void OstrelRpcAdapterTcp::disconnect() {
    if (socket_ && socket_->isConnected())
        socket_->close();
    state_ = DISCONNECTED;
}

void OstrelRpcAdapterTcp::flushForOneSecond() {
    OstrelTcpSocketSet set(logger_, verbose_);
    set.addSocket(socket_);
    const auto start = std::chrono::steady_clock::now();
    socket_->sendReceive();
    for (;;) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (!socket_->isConnected() || !socket_->hasPendingSendData() || elapsed >= 1000)
            break;
        set.waitForEvent(static_cast<int>(1000 - elapsed));
        socket_->sendReceive();
    }
}

void OstrelRpcAdapterTcp::tryToEstablishConnectionFromServerSide() {
    if (verbose_ >= 1)
        logger_->info("OstrelRpcAdapterTcp::tryToEstablishConnectionFromServerSide(): enter (state=%d)\n", state_);
    if (!socket_->isConnected()) {
        state_ = DISCONNECTED;
        if (verbose_ >= 1)
            logger_->info("OstrelRpcAdapterTcp::tryToEstablishConnectionFromServerSide(): state=%d\n", state_);
    } else if (state_ == DISCONNECTED) {
        if (verbose_ >= 1)
            logger_->info("OstrelRpcAdapterTcp::tryToEstablishConnectionFromServerSide(): state=%d\n", state_);
        state_ = AWAITING_HANDSHAKE;
    }
    socket_->takeReceivedData(inbox_);
    if (state_ == AWAITING_HANDSHAKE && !socket_->hasPendingSendData() &&
        inbox_.find("\r\n\r\n") != std::string::npos) {
        const OstrelHandshake h = parseHandshake(inbox_, true, preferredSendingFormat_);
        if (h.sha1Warning)
            logger_->warning("WebSockets connection requested but SHA-1 algorithm is not available");
        if (verbose_ >= 1)
            logger_->info("OstrelRpcAdapterTcp::tryToEstablishConnectionFromServerSide(): parseHeader()=%s, "
                          "errorResponse='%s'\n",
                          getOstrelErrorCodeName(h.result), printable(h.errorResponse).c_str());
        inbox_.erase(0, h.consumed);
        formatsSupportedByPeer_ = h.formatsSupportedByPeer;
        if (h.result != E_ok) {
            socket_->appendPendingSendData(h.errorResponse);
            sendPendingDataThrottled();
            flushForOneSecond();
            disconnect();
            inbox_.clear();
        } else {
            effectiveSendingFormat_ = h.effectiveSendingFormat;
            if (effectiveSendingFormat_ != FORMAT_HTTP)
                socket_->appendPendingSendData(kServerAnswer200);
            sendPendingDataThrottled();
            state_ = CONNECTED;
            if (verbose_ >= 1)
                logger_->info("OstrelRpcAdapterTcp::tryToEstablishConnectionFromServerSide(): state=%d\n", state_);
        }
    }
    if (verbose_ >= 1)
        logger_->info("OstrelRpcAdapterTcp::tryToEstablishConnectionFromServerSide(): leave (state=%d)\n", state_);
}

OstrelErrorCode OstrelRpcAdapterTcp::handshakeClient(std::string& errorMessage, uint32_t timeoutMs) {
    if (!socket_ || !socket_->isConnected() || role_ == SERVER || state_ != DISCONNECTED) {
        errorMessage = "Not connected.";
        return E_socket_error;
    }
    socket_->appendPendingSendData(std::string("CONNECT / OstrelRpc/1.0\r\nSupported-Formats: OstrelU64Json, "
                                               "OstrelJson\r\n\r\n"));
    sendPendingDataThrottled();
    OstrelTcpSocketSet set(logger_, verbose_);
    set.addSocket(socket_);
    const auto start = std::chrono::steady_clock::now();
    if (verbose_ >= 1)
        logger_->info("OstrelRpcAdapterTcp::handshakeClient(): sending CONNECT and waiting for response\n");
    for (;;) {
        socket_->sendReceive();
        socket_->takeReceivedData(inbox_);
        if (!socket_->hasPendingSendData() && inbox_.find("\r\n\r\n") != std::string::npos) {
            const OstrelHandshake h = parseHandshake(inbox_, false, preferredSendingFormat_);
            inbox_.erase(0, h.consumed);
            formatsSupportedByPeer_ = h.formatsSupportedByPeer;
            if (h.result != E_ok) {
                errorMessage = h.errorResponse;
                disconnect();
            } else {
                effectiveSendingFormat_ = h.effectiveSendingFormat;
                state_ = CONNECTED;
                if (verbose_ >= 1)
                    logger_->info("OstrelRpcAdapterTcp::handshakeClient(): connected (effectiveSendingFormat=%d)\n",
                                  effectiveSendingFormat_);
            }
            return h.result;
        }
        if (!socket_->isConnected()) {
            errorMessage = "Not connected.";
            return E_socket_error;
        }
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (elapsed >= timeoutMs)
            break;
        set.waitForEvent(static_cast<int>(timeoutMs - elapsed));
    }
    if (verbose_ >= 1)
        logger_->info("OstrelClient::handshakeClient(): timeout (no response for %d ms, "
                      "peekPendingReceivedData()='%s')\n",
                      static_cast<int>(timeoutMs), printable(inbox_).c_str());
    errorMessage = "Timeout during handshake with server: No response for " + std::to_string(timeoutMs) + " ms.";
    return E_timeout;
}

OstrelErrorCode OstrelRpcAdapterTcp::ostrelHandleMessage(const uint64_t* words, size_t count) {
    const size_t length = count ? messageLengthWords(words[0]) : 0;
    if (length == 0 || length > count)
        throw OstrelErrorException(E_u64json_encoding_error);
    if ((words[0] >> 56) == message::kRequest) {
        if (!socket_ || !socket_->isConnected()) {
            const std::vector<uint64_t> answer =
                errorResponse(words[1], words[1] >> 32, E_not_connected,
                              "Ostrel TCP client/server is not connected to a server/client.");
            global_->ostrelHandleMessage(answer.data(), answer.size());
            return E_ok;
        }
        std::lock_guard<std::mutex> lock(inFlightLock_);
        inFlightRequests_.push_back(words[1]);
    }
    if (verbose_ >= 3)
        logger_->info("OstrelRpcAdapterTcp::ostrelHandleMessage(): sending over TCP (message=%s)\n",
                      u64JsonToJsonString(words, length, JSON_ANNOTATED).c_str());
    queueFrame(words, length);
    sendPendingDataThrottled();
    return E_ok;
}

void OstrelRpcAdapterTcp::queueFrame(const uint64_t* words, size_t count) {
    const size_t bytes = count * 8;
    if (effectiveSendingFormat_ == FORMAT_U64JSON) {
        std::string frame(kU64JsonPrefix);
        const uint32_t n = static_cast<uint32_t>(bytes);
        const char length[4] = {char(n), char(n >> 8), char(n >> 16), char(n >> 24)};
        frame.append(length, 4);
        frame.append(reinterpret_cast<const char*>(words), bytes);
        frame.push_back('\n');
        socket_->appendPendingSendData(frame);
        return;
    }
    if (effectiveSendingFormat_ == FORMAT_WEBSOCKET_U64JSON) {
        socket_->appendPendingSendData(makeWebSocketFrame(2, words, bytes));
        return;
    }
    if (effectiveSendingFormat_ != FORMAT_JSON && effectiveSendingFormat_ != FORMAT_HTTP &&
        effectiveSendingFormat_ != FORMAT_WEBSOCKET_JSON)
        return;
    std::ostringstream out;
    if (u64JsonToJson(sendIntegersAsObjects_ ? JSON_COMPACT_64BIT_OBJECTS : JSON_COMPACT, words, count, out) != E_ok)
        throw OstrelInternalError("Error converting from U64JSON to JSON.");
    const std::string text = out.str();
    if (verbose_ >= 2)
        logger_->info("OstrelRpcAdapterTcp::ostrelHandleMessage(): sending JSON '%s'\n", text.c_str());
    std::string frame;
    if (effectiveSendingFormat_ == FORMAT_JSON) {
        frame = "OstrelJson:" + std::to_string(text.size()) + ":" + text + "\n";
    } else if (effectiveSendingFormat_ == FORMAT_HTTP) {
        frame = (words[0] >> 56) == message::kResponse
                    ? "HTTP/1.1 200 OK\r\n"
                    : "POST / HTTP/1.1\r\nAccept: application/json-rpc\r\n";
        frame += "Content-Type: application/json-rpc\r\nContent-Length: " + std::to_string(text.size()) +
                 "\r\n\r\n" + text;
    } else {
        frame = makeWebSocketFrame(1, text.data(), text.size());
    }
    socket_->appendPendingSendData(frame);
}

void OstrelRpcAdapterTcp::sendPendingDataThrottled() {
    if (socket_->sendPendingData() != E_ok)
        return;
    if (!socket_->hasPendingSendData())
        return;
    if (socketSet_)
        socketSet_->stopWaitForEvent();
    if (socket_->pendingSendDataSize() <= sendBufferLimit_)
        return;
    if (verbose_ >= 1)
        logger_->info("OstrelRpcAdapterTcp: pendingSendDataSize (%llu) exceeds limit %llu, throttling\n",
                      static_cast<unsigned long long>(socket_->pendingSendDataSize()),
                      static_cast<unsigned long long>(sendBufferLimit_));
    for (;;) {
        if (socket_->pendingSendDataSize() <= sendBufferLimit_)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Sending only: the received bytes belong to the event thread's framing.
        if (socket_->sendPendingData() != E_ok)
            return;
    }
}

void OstrelRpcAdapterTcp::handleIncomingMessages() {
    if (verbose_ >= 2)
        logger_->info("OstrelRpcAdapterTcp::handleIncomingMessages(): enter\n");
    socket_->takeReceivedData(inbox_);
    received_.append(inbox_.data(), inbox_.size());
    inbox_.clear();
    if (received_.size() < kMinFrameBytes && !(effectiveSendingFormat_ >= FORMAT_HTTP && !received_.empty())) {
        if (verbose_ >= 2)
            logger_->info("OstrelRpcAdapterTcp::handleIncomingMessages(): leave (because less than 20 bytes of "
                          "received data available)\n");
        return;
    }
    size_t at = 0;
    while (at < received_.size()) {
        if (verbose_ >= 3)
            logger_->info("OstrelRpcAdapterTcp::handleIncomingMessages(): data='%s'\n",
                          printable(std::string(received_.data() + at, received_.size() - at)).c_str());
        const char* data = received_.data() + at;
        const size_t size = received_.size() - at;
        size_t consumed = 0;
        try {
            if (effectiveSendingFormat_ == FORMAT_HTTP)
                consumed = frameHttp(data, size, *this);
            else if (effectiveSendingFormat_ >= FORMAT_WEBSOCKET_U64JSON)
                consumed = frameWebSocket(data, size, webSocket_, effectiveSendingFormat_, *this);
            else
                consumed = frameLengthPrefixed(data, size, *this);
        } catch (const std::exception& e) {
            logger_->error("OstrelRpcAdapterTcp::handleIncomingMessages(): dropping received data: %s\n", e.what());
            consumed = size;
        }
        if (consumed == 0)
            break;
        if (consumed > size) {  // a WebSocket close or protocol error ends the connection
            received_.clear();
            at = 0;
            closeAfterPass_ = true;
            break;
        }
        at += consumed;
        if (effectiveSendingFormat_ < FORMAT_HTTP && received_.size() - at < kMinFrameBytes)
            break;
    }
    received_.consume(at);
    if (closeAfterPass_) {
        sendPendingDataThrottled();
        disconnect();
    }
    if (verbose_ >= 2)
        logger_->info("OstrelRpcAdapterTcp::handleIncomingMessages(): leave\n");
}

void OstrelRpcAdapterTcp::message(const uint64_t* words, size_t count) {
    // Each message has its own catch: bad peer input never ends the connection's other messages.
    try {
        handleIncomingMessage(words, count);
    } catch (const OstrelErrorException& e) {
        logger_->error("OstrelRpcAdapterTcp::handleIncomingMessage(): dropping message: %s\n", e.toString().c_str());
    } catch (const std::exception& e) {
        logger_->error("OstrelRpcAdapterTcp::handleIncomingMessage(): dropping message: %s\n", e.what());
    }
}

void OstrelRpcAdapterTcp::error(const std::string& text) { logger_->error("%s", text.c_str()); }
void OstrelRpcAdapterTcp::info(const std::string& text) { logger_->info("%s", text.c_str()); }

void OstrelRpcAdapterTcp::control(int opcode, const std::string& payload) {
    if (opcode == 9)
        socket_->appendPendingSendData(makeWebSocketFrame(10, payload.data(), payload.size()));
    else if (opcode == 8)
        socket_->appendPendingSendData(makeWebSocketFrame(8, payload.data(), payload.size()));
}

void OstrelRpcAdapterTcp::handleIncomingMessage(const uint64_t* words, size_t count) {
    const size_t length = count ? messageLengthWords(words[0]) : 0;
    if (length == 0 || length > count || length < 2) {
        logger_->error("OstrelRpcAdapterTcp::handleIncomingMessage(): Ignoring malformatted message.\n");
        return;
    }
    if (verbose_ >= 3)
        logger_->info("OstrelRpcAdapterTcp::handleIncomingMessage(message=%s)\n",
                      u64JsonToJsonString(words, length, JSON_ANNOTATED).c_str());
    const uint64_t type = words[0] >> 56;
    if (type == message::kResponse) {
        // Only answers to requests sent over this connection: a peer must not answer calls that
        // wait on another tool.
        bool inFlight = false;
        {
            std::lock_guard<std::mutex> lock(inFlightLock_);
            for (auto it = inFlightRequests_.begin(); it != inFlightRequests_.end(); ++it)
                if (*it == words[1]) {
                    inFlightRequests_.erase(it);
                    inFlight = true;
                    break;
                }
        }
        if (!inFlight) {
            logger_->error("OstrelRpcAdapterTcp::handleIncomingMessage(): dropping response to requestId=0x%llx, "
                           "which is not in flight on this connection.\n",
                           static_cast<unsigned long long>(words[1]));
            return;
        }
        global_->ostrelHandleMessage(words, length);
        return;
    }
    if ((type == message::kRequest || type == message::kNotification) && length >= 3 && words[2] == 0) {
        OstrelU64JsonRequestReader request(words, length);
        if (request.getMethod() == "instanceRegistry_registerInstance") {
            const uint64_t requestId = request.getRequestId();
            OstrelU64JsonWriter buffer;
            {
                OstrelU64JsonRequestWriter writer(buffer, request.getMethod(), 0);
                writer.setNoResponse(false);
                bool hadChannel = false;
                std::string name;
                OstrelValue value;
                while (request.params().readNextMember(name, value)) {
                    if (name == "instId")
                        continue;
                    if (name == "__sendIntegersAsObjects")
                        sendIntegersAsObjects_ = value.getAsBool(false);
                    if (name == "channelId") {
                        value = OstrelValue::numberU64(channelId_);
                        hadChannel = true;
                    }
                    writer.params().writeMember(name, value);
                }
                if (!hadChannel)
                    writer.params().writeMember("channelId", OstrelValue::numberU64(channelId_));
            }
            buffer.words()[1] = requestId;
            global_->ostrelHandleMessage(buffer.words().data(), buffer.size());
            return;
        }
    }
    global_->ostrelHandleMessage(words, length);
}

void OstrelRpcAdapterTcp::cancelInFlightRequests() {
    std::vector<uint64_t> ids;
    {
        std::lock_guard<std::mutex> lock(inFlightLock_);
        ids.swap(inFlightRequests_);
    }
    if (verbose_ >= 2)
        logger_->info("OstrelRpcAdapterTcp::cancelInFlightRequests(): in_flight_requests.size() = %d\n",
                      static_cast<int>(ids.size()));
    // Answered outside the lock: a caller woken by its answer may send again at once.
    for (const uint64_t id : ids) {
        const uint64_t caller = id >> 32;
        const std::string text = "Connection lost while waiting for a response (requestId=" +
                                 formatU64(id, "0x%llx") + ", callerInstId=" + std::to_string(caller) + ")";
        const std::vector<uint64_t> answer = errorResponse(id, caller, E_not_connected, text);
        try {
            global_->ostrelHandleMessage(answer.data(), answer.size());
        } catch (const std::exception& e) {
            logger_->error("OstrelRpcAdapterTcp::cancelInFlightRequests(): %s\n", e.what());
        }
    }
}

} // namespace ostrel::impl
