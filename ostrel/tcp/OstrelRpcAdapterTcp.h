#pragma once
// One Ostrel connection over TCP: the handshake that fixes the format, the framing of received
// bytes into messages for the global instance, and the framing of the messages routed to the peer.
// It is registered as a channel; instances the peer registers are reached through it.

#include "ostrel/OstrelConnectionInterface.h"
#include "ostrel/OstrelMessage.h"
#include "ostrel/tcp/OstrelTcpFraming.h"
#include "ostrel/tcp/OstrelTcpSocket.h"

#include <mutex>
#include <string>
#include <vector>

namespace ostrel::impl {

class OstrelRpcAdapterTcp : public r0main::OstrelInterface, private OstrelFrameSink {
public:
    enum State : int32_t { AWAITING_HANDSHAKE = 0, CONNECTED = 1, DISCONNECTED = 2 };
    enum Role : int32_t { NOT_ATTACHED = 0, CLIENT = 1, SERVER = 2 };

    explicit OstrelRpcAdapterTcp(OstrelLogger* logger);
    // Unregisters the channel; the socket belongs to the owner.
    ~OstrelRpcAdapterTcp() override;

    OstrelErrorCode attach(OstrelTcpSocket* socket, OstrelTcpSocketSet* socketSet,
                           r0main::OstrelConnectionInterface* connection, uint32_t verbose, Role role);
    OstrelErrorCode handshakeClient(std::string& errorMessage, uint32_t timeoutMs);
    void tryToEstablishConnectionFromServerSide();
    void disconnect();

    // Sending: one message routed to the peer.
    OstrelErrorCode ostrelHandleMessage(const uint64_t* words, size_t count) override;
    void handleIncomingMessages();
    void handleIncomingMessage(const uint64_t* words, size_t count);
    void sendPendingDataThrottled();
    void cancelInFlightRequests();

    int32_t state() const { return state_; }
    void setState(int32_t state) { state_ = state; }
    int effectiveSendingFormat() const { return effectiveSendingFormat_; }
    // Tests and the WebSocket formats, which no handshake selects in this build.
    void setEffectiveSendingFormat(int format) { effectiveSendingFormat_ = format; }
    uint64_t channelId() const { return channelId_; }
    OstrelTcpSocket* socket() const { return socket_; }
    uint64_t sendBufferLimit() const { return sendBufferLimit_; }

private:
    void message(const uint64_t* words, size_t count) override;
    void error(const std::string& text) override;
    void info(const std::string& text) override;
    void control(int opcode, const std::string& payload) override;
    void queueFrame(const uint64_t* words, size_t count);
    void flushForOneSecond();

    uint64_t sendBufferLimit_;
    int32_t state_ = DISCONNECTED;
    OstrelTcpSocket* socket_ = nullptr;
    OstrelTcpSocketSet* socketSet_ = nullptr;
    r0main::OstrelInterface* global_ = nullptr;
    int32_t role_ = NOT_ATTACHED;
    int preferredSendingFormat_ = FORMAT_U64JSON;
    int effectiveSendingFormat_ = FORMAT_U64JSON;
    uint64_t formatsSupportedByPeer_ = 0;
    uint32_t verbose_ = 0;
    OstrelLogger* logger_;
    std::string webSocketAcceptKey_;
    bool sendIntegersAsObjects_ = false;
    r0main::OstrelConnectionInterface* connection_ = nullptr;
    uint64_t channelId_ = ~uint64_t(0);
    std::vector<uint64_t> inFlightRequests_;
    std::mutex inFlightLock_;
    // What the socket received since the last pass; the handshake is read from it.
    std::string inbox_;
    // Received bytes not yet framed; framed in place and consumed once per pass.
    OstrelReceiveBuffer received_;
    OstrelWebSocketState webSocket_;
    bool closeAfterPass_ = false;
};

} // namespace ostrel::impl
