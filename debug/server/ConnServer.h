#pragma once
// The process-wide front of the Dovi transport: opens the listener, runs the receiver and sends
// every message of a client channel its way. An unbound channel speaks the connection-level
// protocol: a bind request (7, name, NUL) binds it to a registered request server and is answered
// 7, 0; a request of kind 0 goes to the connection-request server. A bound channel's messages go
// to the connection callback.

#include "debug/server/Channel.h"
#include "debug/server/IPCReceiver.h"

#include <map>
#include <string>

namespace vuruvi {

class ConnServer : public IUpdateConnectionCB, public IReceiveMessageCB {
public:
    static constexpr uint32_t kBindRequest = 7;
    static constexpr uint32_t kConnectionRequest = 0;

    static ConnServer* getInstance();
    // The caller stops the server first.
    static void destroyInstance();

    bool initialize(const char* listenAddress, int startPort, int endPort, IConnectionCB* connectionCallback);
    bool start();
    bool stop();
    void registerServer(const std::string& name, IRequestServer* server) { channelServers_[name] = server; }
    int getListenPort() const { return receiver_ ? receiver_->listenPort() : 0; }
    void enableAccept();
    void disableAccept();

    void channelConnected(IChannel*) override {}
    void channelDisconnected(IChannel* channel) override;
    void receiveMessage(IChannel* channel, const MessageBuffer& message) override;

private:
    ConnServer() = default;
    ~ConnServer() override = default;

    std::map<std::string, IRequestServer*> channelServers_;
    IPCReceiver* receiver_ = nullptr;
    std::string listenAddress_;
    int startPort_ = 0;
    int endPort_ = 0;
    IConnectionCB* connectionCallback_ = nullptr;
};

} // namespace vuruvi
