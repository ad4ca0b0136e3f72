#pragma once
// The engine of the Dovi transport: the thread "QZ Dovi Server" waits on the listener, a wake
// descriptor and every channel at once, greets new clients up to 1023 channels, reads one message
// per ready channel per pass for the message callback, and drops channels whose peer went away.
// Any thread may send on a channel.

#include "debug/server/Channel.h"
#include "debug/server/Semaphore.h"

#include <atomic>
#include <cstdint>
#include <set>
#include <thread>

namespace vuruvi {

class IPCReceiver;

class ChannelInfo : public IChannel {
public:
    ChannelInfo(TCPIPConnection* connection, IPCReceiver* receiver) : connection_(connection), receiver_(receiver) {}
    ~ChannelInfo() override { delete connection_; }

    uint32_t getPeerVersion() override { return peerVersion_; }
    void setPeerVersion(uint32_t version) override { peerVersion_ = version; }
    IRequestServer* getRequestServer() override { return requestServer_; }
    void setRequestServer(IRequestServer* server) override { requestServer_ = server; }
    bool send(MessageBlock block) override;
    bool sendResponse(MessageBlock block) override { return send(block); }
    bool isValid() override { return true; }
    // Shuts the socket down; it is closed when the receiver deletes the channel, so its number
    // is never reused while the receiver may still wait on it.
    void disconnect() override;

    bool disconnected() const { return disconnected_; }
    TCPIPConnection& connection() { return *connection_; }
    int id() const { return connection_->channelId(); }

private:
    IRequestServer* requestServer_ = nullptr;
    TCPIPConnection* connection_;
    std::atomic<uint32_t> peerVersion_{0};
    IPCReceiver* receiver_;
    std::atomic<bool> disconnected_{false};
};

class IPCReceiver {
public:
    // The listener and at most this many channels.
    static constexpr size_t kMaxChannels = 1023;
    static constexpr uint32_t kGreetingAccepted = 123456;
    static constexpr uint32_t kGreetingRefused = 123457;

    IPCReceiver();
    virtual ~IPCReceiver();
    IPCReceiver(const IPCReceiver&) = delete;
    IPCReceiver& operator=(const IPCReceiver&) = delete;

    // Takes ownership of the listener.
    bool initialize(TCPIPConnection* listener);
    bool init();
    void setMessageCallback(IReceiveMessageCB* callback) { messageCallback_ = callback; }
    void setUpdateCallback(IUpdateConnectionCB* callback) { updateCallback_ = callback; }
    bool start();
    void enableAccept() { setAccepting(true); }
    void disableAccept() { setAccepting(false); }
    bool sendMessage(const MessageBuffer& buffer, ChannelInfo* channel);
    // Ends the thread, closes the listener and every channel (without telling the update
    // callback). Never on the receiver thread.
    bool stop();

    int listenPort() const;

private:
    void setAccepting(bool accepting);
    void wake();
    void receiveLoop();
    void acceptClient();
    void dropChannels(const std::vector<ChannelInfo*>& dropped);

    std::set<ChannelInfo*> channels_;
    IReceiveMessageCB* messageCallback_ = nullptr;
    IUpdateConnectionCB* updateCallback_ = nullptr;
    std::thread thread_;
    TCPIPConnection* listener_ = nullptr;
    RWLock channelLock_;
    Semaphore connectSemaphore_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> accepting_{false};
    // Written to wake the wait: for stop and for a change of the accepting switch.
    int wakeDescriptor_ = -1;
};

} // namespace vuruvi
