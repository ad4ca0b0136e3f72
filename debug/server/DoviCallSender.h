#pragma once
// The objects between the transport and the Dovi server objects: the connection callback sorts a
// bound channel's messages into requests and callback replies; the call receiver routes requests
// to the channel's request server; the call sender puts the server's callbacks on their channel
// and waits for the replies of those that expect one.

#include "debug/server/Channel.h"
#include "debug/server/DoviWireCodec.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vuruvi {

// DOVI_CALL_DEBUG: trace lines of the call path.
bool callTraceEnabled();

// Header words of a message, read only as far as the message goes.
struct MessageHeader {
    bool sequenced = false;
    uint32_t sequenceNumber = 0;
    uint32_t kind = 0;
    uint32_t callType = 0;
    // Bytes of the header (8, or 16 with the sequence prefix).
    size_t size = 0;
};
// False when the message is shorter than its header. The prefix is recognised only on a channel
// above 7.0.
bool readHeader(const MessageBlock& block, uint32_t channelVersion, MessageHeader& header);

class DoviConnectionCB : public IConnectionCB {
public:
    DoviConnectionCB(DoviWireCodec* codec, ICallSender* callSender, IRequestServer* requestReceiver, bool serverSide);
    void messageReceived(MessageBlock block, IChannel* channel) override;
    void channelLost(IChannel* channel) override;
    DoviWireCodec* codec() const { return codec_; }

private:
    ICallSender* callSender_;
    IRequestServer* requestReceiver_;
    DoviWireCodec* codec_;
    bool serverSide_;
};

class DoviCallReceiver : public ICallReceiver, public IResponseReceiver {
public:
    void handleRequest(ChannelMessage message) override;
    void channelClosed(IChannel* channel) override;
    void sendResponse(ChannelMessage message) override;
};

class DoviCallSender : public ICallSender {
public:
    // The buffer size is not used.
    DoviCallSender(int32_t timeoutMs, DoviWireCodec* codec, uint32_t bufferSize);
    ~DoviCallSender() override;

    void wake() override;
    // The reply's bytes belong to the caller (delete[]); an empty block when none came in time.
    MessageBlock sendAndWait(MessageBlock& reply, MessageBlock block, IChannel* channel) override;
    void sendOneWay(MessageBlock block, IChannel* channel) override;
    void responseReceived(MessageBlock block, IChannel* channel) override;

    uint32_t sequenceCounter() const { return sequenceCounter_; }
    DoviWireCodec* codec() const { return codec_; }

private:
    void addSequencePrefix(MessageBlock& block, IChannel* channel);

    std::mutex sendMutex_;
    std::condition_variable responseArrived_;
    MessageBlock response_;
    std::mutex responseMutex_;
    uint32_t sequenceCounter_ = 0;
    std::mutex stateMutex_;
    bool waiting_ = false;
    // Only the channel the callback went out on may answer it.
    IChannel* waitingChannel_ = nullptr;
    int32_t timeoutMs_;
    DoviWireCodec* codec_;
};

} // namespace vuruvi
