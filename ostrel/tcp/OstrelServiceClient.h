#pragma once
// Connections from this process to the Ostrel servers of other processes, keyed "host:port". One
// event thread receives for all of them; a connection that closed goes at its next pass.

#include "ostrel/OstrelConnectionInterface.h"
#include "ostrel/tcp/OstrelEventThread.h"
#include "ostrel/tcp/OstrelRpcAdapterTcp.h"
#include "ostrel/tcp/OstrelTcpSocket.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace ostrel::impl {

class OstrelServiceClient : public OstrelProcessEventsInterface {
public:
    explicit OstrelServiceClient(r0main::OstrelConnectionInterface* connection);
    ~OstrelServiceClient() override;
    OstrelServiceClient(const OstrelServiceClient&) = delete;
    OstrelServiceClient& operator=(const OstrelServiceClient&) = delete;

    OstrelErrorCode connectService(const std::string& host, uint16_t port, uint32_t timeoutMs,
                                   std::string& errorMessage);
    OstrelErrorCode disconnectService(const std::string& host, uint16_t port);
    size_t connectionCount();

    void processEvents() override;
    void waitForEvent() override;
    void stopWaitForEvent() override;

private:
    struct Connection {
        std::unique_ptr<OstrelTcpSocket> socket;
        std::unique_ptr<OstrelRpcAdapterTcp> adapter;
    };
    void runConnection(OstrelRpcAdapterTcp& adapter);

    OstrelLogger logger_{"framework.ServiceClient"};
    r0main::OstrelConnectionInterface* connection_;
    OstrelTcpSocketSet socketSet_;
    uint32_t verbose_ = 0;
    // Guards the map: the caller's thread adds and closes while the event thread walks it.
    std::recursive_mutex lock_;
    std::map<std::string, Connection> connections_;
    std::unique_ptr<OstrelEventThread> eventThread_;
};

} // namespace ostrel::impl
