#include "ostrel/tcp/OstrelServiceClient.h"

#include "ostrel/OstrelUtilities.h"

namespace ostrel::impl {

using namespace r0main;

namespace {

std::string keyOf(const std::string& host, uint16_t port) { return host + ":" + std::to_string(port); }

} // namespace

OstrelServiceClient::OstrelServiceClient(OstrelConnectionInterface* connection)
    : connection_(connection), socketSet_(&logger_, 0) {
    verbose_ = static_cast<uint32_t>(getEnvU64("OSTREL_TCP_CLIENT_VERBOSE", 0));
    if (verbose_)
        logger_.info("OstrelServiceClient::OstrelServiceClient(): verbose logging enabled (level %d)\n",
                     static_cast<int>(verbose_));
    socketSet_.setVerbose(verbose_);
    eventThread_ = std::make_unique<OstrelEventThread>(this, "ServiceClientSock");
}

OstrelServiceClient::~OstrelServiceClient() {
    if (verbose_ >= 1)
        logger_.info("OstrelServiceClient: stopping and disconnecting from all servers.\n");
    eventThread_.reset();
    std::lock_guard<std::recursive_mutex> lock(lock_);
    for (auto& [key, entry] : connections_) {
        if (entry.socket->isConnected())
            entry.socket->close();
        entry.adapter->setState(OstrelRpcAdapterTcp::DISCONNECTED);
        entry.adapter.reset();
        socketSet_.removeSocket(entry.socket.get());
    }
    connections_.clear();
}

OstrelErrorCode OstrelServiceClient::connectService(const std::string& host, uint16_t port, uint32_t timeoutMs,
                                                    std::string& errorMessage) {
    if (verbose_ >= 1)
        logger_.info("OstrelServiceClient::connectService(hostname=%s, port=%u, timeout=%u) enter\n", host.c_str(),
                     static_cast<unsigned>(port), static_cast<unsigned>(timeoutMs));
    const std::string key = keyOf(host, port);
    OstrelErrorCode result = E_ok;
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        if (connections_.count(key))
            result = E_already_connected;
    }
    Connection entry;
    if (result == E_ok) {
        entry.socket = std::make_unique<OstrelTcpSocket>(&logger_, verbose_);
        if (entry.socket->create() == E_ok)
            entry.socket->setNonBlocking();
        result = entry.socket->connect(host, port, timeoutMs);
    }
    if (result == E_ok) {
        // The handshake runs on the caller's thread, outside the lock: the event thread goes on
        // serving the other connections meanwhile.
        entry.adapter = std::make_unique<OstrelRpcAdapterTcp>(&logger_);
        entry.adapter->attach(entry.socket.get(), &socketSet_, connection_, verbose_, OstrelRpcAdapterTcp::CLIENT);
        result = entry.adapter->handshakeClient(errorMessage, timeoutMs);
    }
    if (result == E_ok) {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        if (connections_.count(key)) {
            result = E_already_connected;  // another thread won the race
        } else {
            socketSet_.addSocket(entry.socket.get());
            connections_[key] = std::move(entry);
            socketSet_.stopWaitForEvent();
        }
    }
    if (entry.socket && entry.socket->isConnected())
        entry.socket->close();
    if (entry.adapter)
        entry.adapter->setState(OstrelRpcAdapterTcp::DISCONNECTED);
    if (verbose_ >= 1)
        logger_.info("OstrelServiceClient::connectService(): leave (%s)\n", getOstrelErrorCodeName(result));
    return result;
}

OstrelErrorCode OstrelServiceClient::disconnectService(const std::string& host, uint16_t port) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    auto found = connections_.find(keyOf(host, port));
    if (found == connections_.end())
        return E_not_connected;
    OstrelErrorCode result = E_ok;
    OstrelRpcAdapterTcp& adapter = *found->second.adapter;
    OstrelTcpSocket& socket = *found->second.socket;
    if (adapter.state() == OstrelRpcAdapterTcp::CONNECTED) {
        if (socket.isConnected())
            result = socket.close();
        adapter.setState(OstrelRpcAdapterTcp::DISCONNECTED);
    }
    if (socket.isConnected()) {
        const OstrelErrorCode closed = socket.close();
        if (result == E_ok)
            result = closed;
    }
    // Woken, the event thread drops the entry at once, so the service can be connected again.
    socketSet_.stopWaitForEvent();
    return result;
}

size_t OstrelServiceClient::connectionCount() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return connections_.size();
}

void OstrelServiceClient::runConnection(OstrelRpcAdapterTcp& adapter) {
    OstrelTcpSocket& socket = *adapter.socket();
    for (int round = 0; round < 2; ++round) {
        if (verbose_ >= 2)
            logger_.info("OstrelRpcAdapterTcp::processEventsClient(): enter (state=%d)\n", adapter.state());
        if (adapter.state() == OstrelRpcAdapterTcp::CONNECTED) {
            const OstrelErrorCode code = socket.sendReceive();
            if (code == E_ok) {
                adapter.handleIncomingMessages();
                break;
            }
            if (code == E_timeout)
                break;
            if (socket.isConnected())
                socket.close();
            adapter.setState(OstrelRpcAdapterTcp::DISCONNECTED);
        } else {
            if (adapter.state() == OstrelRpcAdapterTcp::DISCONNECTED)
                adapter.cancelInFlightRequests();
            break;
        }
    }
    if (verbose_ >= 2)
        logger_.info("OstrelRpcAdapterTcp::processEventsClient(): leave (state=%d)\n", adapter.state());
}

void OstrelServiceClient::processEvents() {
    if (verbose_ >= 1)
        logger_.info("OstrelServiceClient::processEvents() enter\n");
    std::lock_guard<std::recursive_mutex> lock(lock_);
    for (auto it = connections_.begin(); it != connections_.end();) {
        OstrelRpcAdapterTcp& adapter = *it->second.adapter;
        OstrelTcpSocket& socket = *it->second.socket;
        // Each connection has its own catch: one peer's bad input closes that connection only.
        try {
            runConnection(adapter);
        } catch (const std::exception& e) {
            logger_.error("OstrelServiceClient::processEvents(): closing connection after error: %s\n", e.what());
            adapter.disconnect();
        }
        if (adapter.state() == OstrelRpcAdapterTcp::CONNECTED && socket.isConnected()) {
            ++it;
            continue;
        }
        if (verbose_ >= 1)
            logger_.info("OstrelServiceClient: removing closed connection.\n");
        if (socket.isConnected())
            socket.close();
        adapter.setState(OstrelRpcAdapterTcp::DISCONNECTED);
        try {
            adapter.cancelInFlightRequests();
        } catch (const std::exception&) {
        }
        it->second.adapter.reset();
        socketSet_.removeSocket(&socket);
        it = connections_.erase(it);
    }
    if (verbose_ >= 1)
        logger_.info("OstrelServiceClient::processEvents(): leave\n");
}

void OstrelServiceClient::waitForEvent() {
    if (verbose_ >= 1)
        logger_.info("OstrelServiceClient::waitForEvent() enter\n");
    socketSet_.waitForEvent(-1);
    if (verbose_ >= 1)
        logger_.info("OstrelServiceClient::waitForEvent() leave\n");
}

void OstrelServiceClient::stopWaitForEvent() {
    if (verbose_ >= 1)
        logger_.info("OstrelServiceClient::stopWaitForEvent()\n");
    socketSet_.stopWaitForEvent();
}

} // namespace ostrel::impl
