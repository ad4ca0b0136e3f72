#include "debug/server/ConnServer.h"

#include "debug/server/CommLog.h"
#include "debug/server/DoviConnServer.h"

#include <cstring>
#include <vector>

using dovicomm::Line;

namespace vuruvi {

namespace {

ConnServer* g_instance = nullptr;

} // namespace

ConnServer* ConnServer::getInstance() {
    if (!g_instance)
        g_instance = new ConnServer;
    return g_instance;
}

void ConnServer::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

bool ConnServer::initialize(const char* listenAddress, int startPort, int endPort, IConnectionCB* connectionCallback) {
    listenAddress_ = listenAddress ? listenAddress : "";
    startPort_ = startPort;
    endPort_ = endPort;
    connectionCallback_ = connectionCallback;
    // POSIX sockets need no start-up.
    dovicomm::setLevelFromEnvironment();
    dovicomm::write(Line::ConnServerInitialized);
    return true;
}

bool ConnServer::start() {
    if (receiver_)
        return true;
    TCPIPConnection* listener = TCPIPConnection::createListener(listenAddress_.c_str(), startPort_, endPort_);
    if (!listener) {
        dovicomm::write(Line::CreateListenerFailed);
        return false;
    }
    dovicomm::write(Line::ServerListening, listener->port());
    auto* receiver = new IPCReceiver;
    if (!receiver->initialize(listener)) {
        dovicomm::write(Line::ReceiverInitializeFailed);
        delete receiver;  // never started: nothing to wait for, and a later start tries again
        return false;
    }
    receiver->setMessageCallback(this);
    receiver->setUpdateCallback(this);
    receiver_ = receiver;
    if (!receiver->start()) {
        dovicomm::write(Line::ReceiverStartFailed);
        return false;
    }
    dovicomm::write(Line::ConnServerStarted);
    return true;
}

bool ConnServer::stop() {
    if (!receiver_) {
        dovicomm::write(Line::ConnServerNotRunning);
        return true;
    }
    if (!receiver_->stop()) {
        dovicomm::write(Line::ReceiverStopFailed);
        return false;
    }
    delete receiver_;
    receiver_ = nullptr;
    dovicomm::write(Line::ConnServerStopped);
    return true;
}

void ConnServer::enableAccept() {
    if (receiver_)
        receiver_->enableAccept();
}

void ConnServer::disableAccept() {
    if (receiver_)
        receiver_->disableAccept();
}

void ConnServer::channelDisconnected(IChannel* channel) {
    if (channel->getRequestServer() && connectionCallback_)
        connectionCallback_->channelLost(channel);
}

void ConnServer::receiveMessage(IChannel* channel, const MessageBuffer& message) {
    if (channel->getRequestServer()) {
        if (connectionCallback_)
            connectionCallback_->messageReceived({message.length(), message.start()}, channel);
        return;
    }
    // Nothing is read past the message: a message without a whole kind word, or a bind request
    // whose name has no NUL, is dropped.
    if (message.length() < 4)
        return;
    MessageBuffer reader(message.start(), message.length(), false);
    const uint32_t kind = reader.getWord();
    if (kind == kConnectionRequest) {
        DoviConnServer* requests = DoviConnServer::processInstance();
        if (!requests)
            return;
        std::vector<uint8_t> reply = requests->handleRequest(message.start(), message.length());
        channel->sendResponse({static_cast<int32_t>(reply.size()), reply.data()});
    } else if (kind == kBindRequest) {
        const auto* name = reinterpret_cast<const char*>(reader.cursor());
        const size_t room = static_cast<size_t>(reader.remaining());
        const void* end = std::memchr(name, '\0', room);
        if (!end)
            return;
        auto server = channelServers_.find(std::string(name, static_cast<const char*>(end)));
        if (server == channelServers_.end())
            return;
        channel->setRequestServer(server->second);
        uint8_t words[8];
        MessageBuffer reply(words, 8, false);
        reply.putWord(kBindRequest);
        reply.putWord(0);
        channel->sendResponse({8, words});
    }
}

} // namespace vuruvi
