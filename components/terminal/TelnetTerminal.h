#pragma once
// The terminal the platform puts behind each UART: the serial line on a TCP port of the host,
// with telnet option negotiation, and a client program started once when nothing has connected
// by the time the device first uses the line.

#include "components/terminal/RawTerminal.h"
#include "framework/component/ComponentFactory.h"
#include "framework/component/Params.h"
#include "framework/corvan/DoviInterface.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Starts a client program; the host one runs it in a session of its own and reaps it.
class TerminalLauncher {
public:
    virtual ~TerminalLauncher();
    virtual void launch(const std::vector<std::string>& argv) = 0;
};
TerminalLauncher& hostTerminalLauncher();
// The launcher every terminal of the process uses from now on; null restores the host one.
void setTerminalLauncher(TerminalLauncher* launcher);

namespace telnet {
constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3;

// Received bytes with the telnet commands taken out and IAC IAC made one 0xFF; keeps its state
// across blocks, since a command may be split between two reads.
class ReceiveFilter {
public:
    void restart() { state_ = Data; }
    // In place; returns the bytes kept.
    size_t filter(uint8_t* buffer, size_t length);

private:
    enum State : uint8_t { Data, Command, Option, Sub, SubCommand };
    State state_ = Data;
};

// Doubles every 0xFF; `out` holds 2 * length bytes.
size_t escapeTransmit(const uint8_t* buffer, size_t length, uint8_t* out);
} // namespace telnet

class TelnetTerminal;

class TelnetIO : public SocketIO::EventHandler {
public:
    TelnetIO(SocketIO* socketIO, TelnetTerminal* terminal);
    ~TelnetIO() override;
    void connected(int socket) override;
    size_t filterReceived(uint8_t* buffer, size_t length) override;
    size_t filterTransmit(const uint8_t* buffer, size_t length, uint8_t* out) override;

    bool telnetMode = true;

private:
    void negotiate(int socket, uint8_t command, uint8_t option);

    SocketIO* socketIO_;
    TelnetTerminal* terminal_;
    telnet::ReceiveFilter receiveFilter_;
};

class TelnetTerminal_Dovi : public qz::DoviInterface {
public:
    TelnetTerminal_Dovi(TelnetTerminal& terminal, zt::SimulationContext* context);

private:
    static int32_t readPort(void* object, int32_t argument, void* buffer, size_t capacity, bool sideEffects);
    static int32_t refuseWrite(void* object, int32_t argument, const void* data, size_t size, bool sideEffects);
};

class TelnetTerminal : public RawTerminal {
public:
    TelnetTerminal(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~TelnetTerminal() override;

    void transmitByte(uint16_t value) override;
    uint16_t receiveByte() override;

    bool telnetMode() const { return telnetMode_; }
    TelnetTerminal_Dovi& dovi() { return *dovi_; }
    // The command line a launch would run now (the port as bound so far).
    std::vector<std::string> launchCommand() const;

private:
    void useLine() {
        if (!launchAttempted_ || launchWhenBound_)
            launchTerminal();
    }
    void launchTerminal();

    std::unique_ptr<TelnetIO> handler_;
    std::unique_ptr<TelnetTerminal_Dovi> dovi_;
    bool telnetMode_ = true;
    std::string terminalCommand_;
    bool launchAttempted_ = false;
    bool startTelnet_ = true;
    // The port was not bound when the launch was due: launch once it is.
    bool launchWhenBound_ = false;
};

class TelnetTerminal_Factory : public zt::QZComponentFactory {
public:
    zt::ComponentBase* instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                   const zt::Params& params) override;

protected:
    void buildTargetInfos() override;
};

zt::ComponentFactory* createTelnetTerminalFactory();
