#pragma once
// The Ostrel TCP server: listens on the first free port of a range (loopback unless remote access
// is allowed), gives every connection an adapter and drives them all from its event thread. In
// socketfd mode it serves one connection handed in as a descriptor and asks the simulation to shut
// down when that connection ends.

#include "ostrel/tcp/OstrelEventThread.h"
#include "ostrel/tcp/OstrelRpcAdapterTcp.h"
#include "ostrel/tcp/OstrelTcpSocket.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::impl {

class OstrelTcpServer : public OstrelProcessEventsInterface {
public:
    explicit OstrelTcpServer(r0main::OstrelConnectionInterface* connection);
    ~OstrelTcpServer() override;

    // The bound port, all ones when none was bound (socketfd). Errors are thrown as
    // OstrelErrorExceptionString.
    uint64_t start(const std::string& parameters);
    OstrelErrorCode startServer(uint16_t firstPort, uint16_t lastPort, bool allowRemote);
    void connectSocketFd(uint64_t fd);
    void stopServer();

    void processEvents() override;
    void waitForEvent() override;
    void stopWaitForEvent() override;

    uint16_t port() const { return port_; }
    bool onEventThread() const { return eventThread_ && eventThread_->isEventThread(); }
    size_t connectionCount() const { return connectionCount_.load(); }

    static const char kHelpText[];

private:
    void setVerbose(uint32_t level);
    void runConnection(OstrelRpcAdapterTcp& adapter);
    void requestShutdown();

    r0main::OstrelLogger logger_{"framework.TcpServer"};
    r0main::OstrelConnectionInterface* connection_;
    uint16_t port_ = 0;
    OstrelTcpSocket serverSocket_;
    bool running_ = false;
    OstrelTcpSocketSet socketSet_;
    std::vector<std::unique_ptr<OstrelRpcAdapterTcp>> connections_;
    std::vector<std::unique_ptr<OstrelTcpSocket>> sockets_;
    std::atomic<size_t> connectionCount_{0};
    uint32_t verbose_ = 0;
    std::unique_ptr<OstrelEventThread> eventThread_;
};

} // namespace ostrel::impl
