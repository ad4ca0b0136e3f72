#include "debug/server/DoviCallSender.h"

#include "debug/server/CommLog.h"
#include "framework/component/EnvironmentVariables.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace vuruvi {

namespace {

std::atomic<bool> g_callTrace{false};

constexpr uint32_t kSequenceMarker = 3;
constexpr uint32_t kVersionWithSequence = 0x70001;

uint32_t wordAt(const MessageBlock& block, size_t index) {
    const uint8_t* p = block.bytes + 4 * index;
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

size_t wordCount(const MessageBlock& block) { return block.bytes && block.length > 0 ? block.length / 4 : 0; }

// The words of a block for the trace lines; 0 past its end.
uint32_t traceWord(const MessageBlock& block, size_t index) {
    return index < wordCount(block) ? wordAt(block, index) : 0;
}

void putWord(uint8_t* p, uint32_t word) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(word >> (8 * i));
}

} // namespace

bool callTraceEnabled() { return g_callTrace; }

bool readHeader(const MessageBlock& block, uint32_t channelVersion, MessageHeader& header) {
    const size_t words = wordCount(block);
    if (words < 2)
        return false;
    size_t first = 0;
    header.sequenced = channelVersion >= kVersionWithSequence && wordAt(block, 0) == kSequenceMarker;
    if (header.sequenced) {
        if (words < 4)
            return false;
        header.sequenceNumber = wordAt(block, 1);
        first = 2;
    }
    header.kind = wordAt(block, first);
    header.callType = wordAt(block, first + 1);
    header.size = 4 * (first + 2);
    return true;
}

DoviConnectionCB::DoviConnectionCB(DoviWireCodec* codec, ICallSender* callSender, IRequestServer* requestReceiver,
                                   bool serverSide)
    : callSender_(callSender), requestReceiver_(requestReceiver), codec_(codec), serverSide_(serverSide) {
    if (QZEnvironmentVariables::is_env_present("DOVI_CALL_DEBUG"))
        g_callTrace = true;
}

void DoviConnectionCB::messageReceived(MessageBlock block, IChannel* channel) {
    MessageHeader header;
    // A message shorter than its header has no kind to go by.
    if (!readHeader(block, channel->getPeerVersion(), header)) {
        if (g_callTrace)
            std::fputs("DoviServer warning: Dropping malformed packet\n", stdout);
        return;
    }
    switch (header.kind) {
    case 0:
        if (serverSide_)
            requestReceiver_->handleRequest({block, channel});
        else
            callSender_->responseReceived(block, channel);
        break;
    case 1:
        if (serverSide_)
            std::fputs("DoviServer: Dropping malformed CALLBACK packet\n", stdout);
        else
            requestReceiver_->handleRequest({block, channel});
        break;
    case 2:
        callSender_->responseReceived(block, channel);
        break;
    default:
        if (g_callTrace)
            std::fputs("DoviServer warning: Dropping malformed packet\n", stdout);
        break;
    }
}

void DoviConnectionCB::channelLost(IChannel* channel) { requestReceiver_->channelClosed(channel); }

void DoviCallReceiver::handleRequest(ChannelMessage message) {
    if (IRequestServer* server = message.channel->getRequestServer())
        server->handleRequest(message);
}

void DoviCallReceiver::channelClosed(IChannel* channel) {
    if (IRequestServer* server = channel->getRequestServer())
        server->channelClosed(channel);
}

void DoviCallReceiver::sendResponse(ChannelMessage message) { message.channel->sendResponse(message.block); }

DoviCallSender::DoviCallSender(int32_t timeoutMs, DoviWireCodec* codec, uint32_t)
    : timeoutMs_(timeoutMs), codec_(codec) {}

DoviCallSender::~DoviCallSender() { delete[] response_.bytes; }

void DoviCallSender::addSequencePrefix(MessageBlock& block, IChannel* channel) {
    if (channel->getPeerVersion() < kVersionWithSequence)
        return;
    block.bytes -= 8;
    block.length += 8;
    putWord(block.bytes, kSequenceMarker);
    putWord(block.bytes + 4, sequenceCounter_);
}

void DoviCallSender::wake() {
    std::lock_guard<std::mutex> state(stateMutex_);
    responseArrived_.notify_all();
}

MessageBlock DoviCallSender::sendAndWait(MessageBlock& reply, MessageBlock block, IChannel* channel) {
    std::lock_guard<std::mutex> send(sendMutex_);
    std::unique_lock<std::mutex> state(stateMutex_);
    addSequencePrefix(block, channel);
    if (g_callTrace)
        std::printf("sending %d %d %d %d %s\n", traceWord(block, 0), traceWord(block, 1), traceWord(block, 2),
                    traceWord(block, 3), DoviWireCodec::callName(block.bytes, static_cast<size_t>(block.length)));
    waiting_ = true;
    waitingChannel_ = channel;
    {
        // A reply stored for an earlier callback is no answer to this one.
        std::lock_guard<std::mutex> stored(responseMutex_);
        delete[] response_.bytes;
        response_ = {};
    }
    state.unlock();
    channel->send(block);
    state.lock();
    reply = {};
    if (timeoutMs_ > 0)
        responseArrived_.wait_for(state, std::chrono::milliseconds(timeoutMs_), [&] { return !waiting_; });
    if (!waiting_) {
        std::lock_guard<std::mutex> stored(responseMutex_);
        reply = response_;
        response_ = {};
    } else {
        waiting_ = false;
        dovicomm::write(dovicomm::Line::CondTimeout);
    }
    waitingChannel_ = nullptr;
    ++sequenceCounter_;
    return reply;
}

void DoviCallSender::sendOneWay(MessageBlock block, IChannel* channel) {
    std::lock_guard<std::mutex> send(sendMutex_);
    addSequencePrefix(block, channel);
    channel->send(block);
}

void DoviCallSender::responseReceived(MessageBlock block, IChannel* channel) {
    std::lock_guard<std::mutex> state(stateMutex_);
    if (!waiting_ || channel != waitingChannel_) {
        std::fputs("DoviCallSender: Received unexpected response; discarding\n", stdout);
        return;
    }
    if (channel->getPeerVersion() >= kVersionWithSequence && wordCount(block) >= 1 &&
        wordAt(block, 0) == kSequenceMarker) {
        const uint32_t number = traceWord(block, 1);
        if (g_callTrace)
            std::printf("response x[0]:%d x[1]:%d x[2]:%d x[3]:%d %s x[4]:%d / seq:%d\n", traceWord(block, 0),
                        traceWord(block, 1), traceWord(block, 2), traceWord(block, 3),
                        DoviWireCodec::callName(block.bytes, static_cast<size_t>(block.length)), traceWord(block, 4),
                        sequenceCounter_);
        if (number != sequenceCounter_) {
            dovicomm::write(dovicomm::Line::OutOfSequence, number, sequenceCounter_);
            return;
        }
    }
    auto* copy = new uint8_t[block.length > 0 ? block.length : 1];
    if (block.length > 0)
        std::memcpy(copy, block.bytes, static_cast<size_t>(block.length));
    {
        std::lock_guard<std::mutex> stored(responseMutex_);
        delete[] response_.bytes;
        response_ = {block.length, copy};
    }
    waiting_ = false;
    responseArrived_.notify_all();
}

} // namespace vuruvi
