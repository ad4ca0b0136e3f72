#include "components/terminal/RawTerminal.h"

#include "framework/component/OSServices.h"

#include <cstdio>

using namespace serial_signals;
using P = glue::proto::SerialData;

RawTerminal::RawTerminal(const std::string& instanceName, zt::SimulationContext* context)
    : Terminal(instanceName, context), socketIO_(zt::nodeNameOf(instanceName), kRingSize) {}

RawTerminal::~RawTerminal() { stopSocketThread(); }

void RawTerminal::startSocketThread() {
    socketThread_ = std::thread([this] {
        setThreadName("QZ Telnet");
        socketIO_.run();
    });
    signals_ = kCTS | kDSR | kDCD;
    publishPort("serial", serial_);
    controlPort().init.bind(this, [](void* self) {
        SerialData& port = static_cast<RawTerminal*>(self)->serial_;
        port[P::dataTransmit].bind(self, [](void* t, uint16_t v) { static_cast<RawTerminal*>(t)->transmitByte(v); });
        port[P::dataReceive].bind(self, [](void* t) { return static_cast<RawTerminal*>(t)->receiveByte(); });
        port[P::signalsSet].bind(self, [](void* t, uint8_t v) { static_cast<RawTerminal*>(t)->signalsSet(v); });
        port[P::signalsGet].bind(self, [](void* t) { return static_cast<RawTerminal*>(t)->signalsGet(); });
    });
    // Every wait of the thread watches the stop request, so the join is prompt.
    controlPort().terminate.bind(this, [](void* self) { static_cast<RawTerminal*>(self)->stopSocketThread(); });
}

void RawTerminal::stopSocketThread() {
    socketIO_.requestStop();
    if (socketThread_.joinable())
        socketThread_.join();
}

void RawTerminal::transmitByte(uint16_t value) {
    ByteRing& ring = socketIO_.toSend();
    if (ring.isFull() && ring.discardOldest())
        lostData_.store(true, std::memory_order_relaxed);
    ring.push(uint8_t(value));
}

uint16_t RawTerminal::receiveByte() {
    const int byte = socketIO_.received().pop();
    return byte < 0 ? kNoCharacter : uint16_t(byte);
}

void RawTerminal::signalsSet(uint8_t value) { signals_ = uint8_t((value & kDeviceMask) | (signals_ & kLineMask)); }

uint8_t RawTerminal::signalsGet() {
    const bool cts = !ctsFlowControl_.load(std::memory_order_relaxed) || !socketIO_.toSend().isFull();
    signals_ = uint8_t(cts ? signals_ | kCTS : signals_ & ~kCTS);
    return signals_;
}

void RawTerminal::setCtsFlowControl(bool enable) {
    if (!enable) {
        ctsFlowControl_.store(false, std::memory_order_relaxed);
        return;
    }
    // Either thread may switch it on; only the switch that finds it off speaks.
    if (!ctsFlowControl_.exchange(true) && lostData() && !quiet_)
        std::fprintf(stderr, "%s: warning: lost data because CTS flow control was disabled (now enabling CTS flow control)",
                     getName().c_str());
}

void RawTerminal::setQuiet(bool quiet) {
    quiet_ = quiet;
    socketIO_.setQuiet(quiet);
}
