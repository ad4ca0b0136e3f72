#pragma once
// The interfaces by which messages travel between the Dovi transport and the server objects.

#include "debug/server/TCPIPConnection.h"

#include <cstdint>

namespace vuruvi {

class IRequestServer;

// One client channel.
class IChannel {
public:
    virtual ~IChannel() = default;
    // The version the peer announced (major in the upper 16 bits); 0 until set.
    virtual uint32_t getPeerVersion() = 0;
    virtual void setPeerVersion(uint32_t version) = 0;
    // The request server the channel is bound to, or null.
    virtual IRequestServer* getRequestServer() = 0;
    virtual bool send(MessageBlock block) = 0;
    virtual bool sendResponse(MessageBlock block) = 0;
    virtual bool isValid() = 0;
    virtual void disconnect() = 0;
    // Binds the channel; only the connection server does, once per channel.
    virtual void setRequestServer(IRequestServer* server) = 0;
};

// A message with the channel it came on or is to go out on.
struct ChannelMessage {
    MessageBlock block;
    IChannel* channel = nullptr;
};

class IRequestServer {
public:
    virtual ~IRequestServer() = default;
    virtual void handleRequest(ChannelMessage message) = 0;
    virtual void channelClosed(IChannel* channel) = 0;
};

class IResponseReceiver {
public:
    virtual ~IResponseReceiver() = default;
    virtual void sendResponse(ChannelMessage message) = 0;
};

class ICallSender {
public:
    virtual ~ICallSender() = default;
    virtual void wake() = 0;
    // Every block handed in has 8 writable bytes in front of its first byte.
    virtual MessageBlock sendAndWait(MessageBlock& reply, MessageBlock block, IChannel* channel) = 0;
    virtual void sendOneWay(MessageBlock block, IChannel* channel) = 0;
    virtual void responseReceived(MessageBlock block, IChannel* channel) = 0;
};

class ICallReceiver : public IRequestServer {};

class IReceiveMessageCB {
public:
    virtual ~IReceiveMessageCB() = default;
    // The bytes are valid during the call only.
    virtual void receiveMessage(IChannel* channel, const MessageBuffer& message) = 0;
};

class IUpdateConnectionCB {
public:
    virtual ~IUpdateConnectionCB() = default;
    virtual void channelConnected(IChannel* channel) = 0;
    virtual void channelDisconnected(IChannel* channel) = 0;
};

// Gets the messages of bound channels and the loss of bound channels.
class IConnectionCB {
public:
    virtual ~IConnectionCB() = default;
    virtual void messageReceived(MessageBlock block, IChannel* channel) = 0;
    virtual void channelLost(IChannel* channel) = 0;
};

} // namespace vuruvi
