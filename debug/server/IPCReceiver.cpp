#include "debug/server/IPCReceiver.h"

#include "debug/server/CommLog.h"
#include "framework/component/OSServices.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <vector>

using dovicomm::Line;

namespace vuruvi {

bool ChannelInfo::send(MessageBlock block) {
    if (disconnected_)
        return false;
    MessageBuffer buffer(block.bytes, block.length, false);
    return receiver_->sendMessage(buffer, this);
}

void ChannelInfo::disconnect() {
    if (disconnected_.exchange(true))
        return;
    dovicomm::write(Line::DisconnectingChannel, id());
    connection_->shutdown();
}

IPCReceiver::IPCReceiver() = default;

IPCReceiver::~IPCReceiver() {
    if (thread_.joinable())
        stop();
    delete listener_;
    for (ChannelInfo* channel : channels_)
        delete channel;
    if (wakeDescriptor_ >= 0)
        ::close(wakeDescriptor_);
    channelLock_.close();
    connectSemaphore_.close();
}

bool IPCReceiver::initialize(TCPIPConnection* listener) {
    listener_ = listener;
    if (!init()) {
        dovicomm::write(Line::InitFailed);
        return false;
    }
    return true;
}

bool IPCReceiver::init() {
    if (!channelLock_.create(nullptr, true)) {
        dovicomm::write(Line::ChannelLockFailed);
        return false;
    }
    if (!connectSemaphore_.create(nullptr, true, 0, 1)) {
        dovicomm::write(Line::ConnectSemaphoreFailed);
        return false;
    }
    if (!connectSemaphore_.release(1)) {
        dovicomm::write(Line::ConnectSemaphoreReleaseFailed);
        return false;
    }
    if (wakeDescriptor_ < 0)
        wakeDescriptor_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeDescriptor_ < 0) {
        dovicomm::write(Line::WakeDescriptorFailed);
        return false;
    }
    return true;
}

int IPCReceiver::listenPort() const { return listener_ ? listener_->port() : 0; }

bool IPCReceiver::start() {
    if (thread_.joinable())
        return true;
    thread_ = std::thread([this] { receiveLoop(); });
    setThreadName(thread_.native_handle(), "QZ Dovi Server");
    return true;
}

void IPCReceiver::wake() {
    if (wakeDescriptor_ >= 0) {
        const uint64_t one = 1;
        (void)!::write(wakeDescriptor_, &one, sizeof one);
    }
}

void IPCReceiver::setAccepting(bool accepting) {
    {
        RWLockHold hold(channelLock_, RWLock::Read);
        accepting_ = accepting;
    }
    wake();
}

bool IPCReceiver::sendMessage(const MessageBuffer& buffer, ChannelInfo* channel) {
    RWLockHold hold(channelLock_, RWLock::Read);
    dovicomm::write(Line::SendingData, buffer.length(), channel->id());
    return channel->connection().writeMessage(buffer);
}

void IPCReceiver::acceptClient() {
    dovicomm::write(Line::ListenerSignalled);
    TCPIPConnection* connection = listener_->accept();
    if (!connection)
        return;
    auto* channel = new ChannelInfo(connection, this);
    uint8_t words[8];
    MessageBuffer greeting(words, 8, false);
    if (channels_.size() >= kMaxChannels) {
        dovicomm::write(Line::RefusingClient, channel->id());
        greeting.putWord(kGreetingRefused);
        greeting.putWord(static_cast<uint32_t>(channel->id()));
        sendMessage(greeting, channel);
        delete channel;
        return;
    }
    greeting.putWord(kGreetingAccepted);
    greeting.putWord(static_cast<uint32_t>(channel->id()));
    if (!sendMessage(greeting, channel)) {
        delete channel;
        return;
    }
    RWLockHold hold(channelLock_, RWLock::Write);
    channels_.insert(channel);
    dovicomm::write(Line::ClientConnected, channel->id());
    if (updateCallback_)
        updateCallback_->channelConnected(channel);
}

void IPCReceiver::dropChannels(const std::vector<ChannelInfo*>& dropped) {
    {
        RWLockHold hold(channelLock_, RWLock::Write);
        for (ChannelInfo* channel : dropped) {
            channel->disconnect();
            channels_.erase(channel);
        }
    }
    for (ChannelInfo* channel : dropped) {
        if (updateCallback_) {
            try {
                updateCallback_->channelDisconnected(channel);
            } catch (...) {
                std::fputs("tcp crash\n", stdout);
            }
        }
        delete channel;
    }
}

void IPCReceiver::receiveLoop() {
    std::vector<pollfd> fds;
    std::vector<ChannelInfo*> polled;
    for (;;) {
        if (stopRequested_)
            return;
        if (!listener_ && channels_.empty()) {
            dovicomm::write(Line::WaitingForConnection);
            connectSemaphore_.acquire(-1, 1);
            dovicomm::write(Line::ConnectionAdded);
            continue;
        }
        fds.clear();
        polled.clear();
        fds.push_back({wakeDescriptor_, POLLIN, 0});
        // A listener is waited on only while clients are taken; otherwise a waiting client would
        // keep the wait from ever blocking.
        const bool listening = listener_ && accepting_;
        if (listening)
            fds.push_back({listener_->socket(), POLLIN, 0});
        {
            RWLockHold hold(channelLock_, RWLock::Read);
            // A channel disconnected elsewhere is only shut down: its socket reads as closed and
            // the channel is dropped like any other.
            for (ChannelInfo* channel : channels_) {
                fds.push_back({channel->connection().socket(), POLLIN | POLLPRI, 0});
                polled.push_back(channel);
            }
        }
        dovicomm::write(Line::BeforeSelect);
        int ready;
        do {
            ready = ::poll(fds.data(), fds.size(), -1);
        } while (ready < 0 && errno == EINTR && !stopRequested_);
        if (stopRequested_) {
            dovicomm::write(Line::ShutdownDetected);
            return;
        }
        if (ready == 0)
            continue;
        if (ready < 0) {
            dovicomm::write(Line::SelectFailed);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        dovicomm::write(Line::AfterSelect);
        if (fds[0].revents) {
            uint64_t count;
            (void)!::read(wakeDescriptor_, &count, sizeof count);
        }
        if (listening && (fds[1].revents & POLLIN) && accepting_)
            acceptClient();
        const size_t first = listening ? 2 : 1;
        std::vector<ChannelInfo*> dropped;
        {
            RWLockHold hold(channelLock_, RWLock::Read);
            for (size_t i = 0; i < polled.size(); ++i) {
                ChannelInfo* channel = polled[i];
                const short events = fds[first + i].revents;
                if (events & POLLPRI)
                    dovicomm::write(Line::SocketException, channel->id());
                if (!(events & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                MessageBuffer message;
                if (channel->disconnected() || !channel->connection().readMessage(message)) {
                    dovicomm::write(Line::ClientDisconnected, channel->id());
                    dropped.push_back(channel);
                    continue;
                }
                dovicomm::write(Line::DataReceived, channel->id());
                if (!messageCallback_)
                    continue;
                // One misbehaving request costs its channel, never the server.
                try {
                    messageCallback_->receiveMessage(channel, message);
                } catch (...) {
                    std::fputs("tcp crash\n", stdout);
                    std::fflush(stdout);
                    dropped.push_back(channel);
                }
            }
        }
        if (!dropped.empty())
            dropChannels(dropped);
    }
}

bool IPCReceiver::stop() {
    if (thread_.joinable()) {
        {
            RWLockHold hold(channelLock_, RWLock::Read);
            stopRequested_ = true;
            connectSemaphore_.release(1);
            if (listener_) {
                // The wake descriptor ends the wait for sure; the connection only where the
                // listener is reachable at 127.0.0.1.
                TCPIPConnection self;
                self.connect("127.0.0.1", listener_->port());
            }
            wake();
            // A thread inside a half-received message waits on that socket, not on the wake
            // descriptor: shutting every channel down ends that wait as well.
            for (ChannelInfo* channel : channels_)
                channel->disconnect();
        }
        thread_.join();
    }
    delete listener_;
    listener_ = nullptr;
    for (ChannelInfo* channel : channels_) {
        channel->disconnect();
        delete channel;
    }
    channels_.clear();
    return true;
}

} // namespace vuruvi
