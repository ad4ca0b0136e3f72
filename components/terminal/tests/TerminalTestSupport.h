#pragma once
// A terminal under test as a device sees it, and a socket client on its port.

#include "components/terminal/TelnetTerminal.h"
#include "framework/component/Params.h"
#include "framework/component/ZTControlProtocol.h"
#include "platform/glue/ProtocolCatalogue.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace terminal_test {

using P = glue::proto::SerialData;

// Records what would have been started; never starts anything.
struct RecordingLauncher : TerminalLauncher {
    std::vector<std::vector<std::string>> launches;
    void launch(const std::vector<std::string>& argv) override { launches.push_back(argv); }
};

template <class Predicate>
bool eventually(Predicate done, int milliseconds = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A terminal from its factory, initialised, with a device port on its line.
struct Line {
    std::unique_ptr<TelnetTerminal> terminal;
    Tovo4_RD_Halvard_NMS::SerialData_93 device;
    zt::ZTControlProtocol control;

    explicit Line(std::map<std::string, std::string> values) {
        if (!values.count("start_port"))
            values["start_port"] = "0";
        if (!values.count("quiet"))
            values["quiet"] = "1";
        zt::Params params;
        for (const auto& [name, value] : values)
            params[name] = value;
        zt::ComponentFactory* factory = createTelnetTerminalFactory();
        terminal.reset(static_cast<TelnetTerminal*>(factory->instantiate("top:terminal_0", nullptr, params)));
        factory->release();
        control.connectTo(terminal->findPort("$control"), nullptr);
        control.init();
        device.connect(terminal->findPort("serial"));
    }
    ~Line() {
        if (terminal)
            control.terminate();
    }

    uint16_t port() {
        eventually([&] { return terminal->getPort() != 0; });
        return terminal->getPort();
    }
    void send(uint8_t c) { device[P::dataTransmit](c); }
    uint16_t receive() { return device[P::dataReceive](); }
    uint8_t signals() { return device[P::signalsGet](); }
    // Every character that arrives within the time.
    std::string receiveAll(size_t count, int milliseconds = 3000) {
        std::string text;
        eventually(
            [&] {
                for (uint16_t c = receive(); !(c & 0x1000); c = receive())
                    text.push_back(char(c));
                return text.size() >= count;
            },
            milliseconds);
        return text;
    }
};

class Client {
public:
    explicit Client(uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~Client() { close(); }
    bool connected() const { return connected_; }
    void close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    // Closes with a reset instead of an orderly end.
    void reset() {
        const linger hard{1, 0};
        setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
        close();
    }
    void write(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Reads until `count` bytes came, the peer closed or the time ran out.
    std::string read(size_t count, int milliseconds = 3000) {
        std::string text;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (text.size() < count) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            pollfd fd{fd_, POLLIN, 0};
            if (left <= 0 || ::poll(&fd, 1, int(left)) <= 0)
                break;
            char buffer[4096];
            const ssize_t got = ::recv(fd_, buffer, std::min(sizeof(buffer), count - text.size()), 0);
            if (got <= 0) {
                closedByPeer_ = true;
                break;
            }
            text.append(buffer, size_t(got));
        }
        return text;
    }
    // Whatever is still in flight is read and dropped first.
    bool closedByPeer() {
        read(size_t(1) << 20, 2000);
        return closedByPeer_;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool closedByPeer_ = false;
};

} // namespace terminal_test
