#pragma once
// The line side of a serial port: characters a device sends go to a TCP client, characters the
// client sends wait for the device to poll them. RawTerminal passes bytes through unchanged;
// its socket thread ("QZ Telnet") owns the sockets, the simulation thread only touches the rings.

#include "components/terminal/ByteRing.h"
#include "components/terminal/SocketIO.h"
#include "framework/component/Component.h"
#include "platform/glue/ProtocolCatalogue.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

// The terminal's port of the serial-line protocol.
class SerialData : public Tovo4_RD_Halvard_NMS::SerialData_93 {
public:
    std::string getTypeName() const override { return "SerialData"; }
};

// Signal byte: the low nibble is the line's, the high nibble the device's.
namespace serial_signals {
constexpr uint8_t kCTS = 0x02, kDSR = 0x04, kDCD = 0x08, kRTS = 0x20;
constexpr uint8_t kLineMask = 0x0F, kDeviceMask = 0xF0;
constexpr uint16_t kNoCharacter = 0x1000;
} // namespace serial_signals

class Terminal : public zt::Component {
public:
    using zt::Component::Component;
};

class RawTerminal : public Terminal {
public:
    static constexpr uint32_t kRingSize = 16384;

    RawTerminal(const std::string& instanceName, zt::SimulationContext* context);
    ~RawTerminal() override;

    virtual SerialData& getSerialPort() { return serial_; }
    virtual void transmitByte(uint16_t value);
    virtual uint16_t receiveByte();
    void signalsSet(uint8_t value);
    uint8_t signalsGet();

    // Switching it on after characters were lost says so once.
    void setCtsFlowControl(bool enable);
    void setQuiet(bool quiet);
    uint16_t getPort() const { return socketIO_.getPort(); }
    bool isConnected() const { return socketIO_.isConnected(); }
    bool lostData() const { return lostData_.load(std::memory_order_relaxed); }
    bool isQuiet() const { return quiet_; }
    bool ctsFlowControl() const { return ctsFlowControl_.load(std::memory_order_relaxed); }

protected:
    SocketIO& socketIO() { return socketIO_; }
    // Called by the derived terminal once it has configured the socket layer.
    void startSocketThread();
    // Asks the thread to end and waits for it; safe to call more than once.
    void stopSocketThread();

private:
    std::thread socketThread_;
    uint8_t signals_ = 0;
    SerialData serial_;
    std::atomic<bool> ctsFlowControl_{false};
    std::atomic<bool> lostData_{false};
    SocketIO socketIO_;
    bool quiet_ = false;
};
