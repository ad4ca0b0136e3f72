#include "ostrel/tcp/OstrelTcpServer.h"

#include "ostrel/OstrelInstance.h"
#include "ostrel/OstrelUtilities.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>

namespace ostrel::impl {

using namespace r0main;

const char OstrelTcpServer::kHelpText[] =
    "Supported connection types:\ntcpserver[,port=PORT][,endport=ENDPORT][,allowRemote]\n  Start TCP server on the "
    "first free port in the range [PORT..ENDPORT]. Default for PORT is 7100. Default for ENDPORT is PORT + 63. Only "
    "local connections are allowed, unless allowRemote is specified.\n\nsocketfd=FD\n  Use socket file descriptor FD "
    "as an established UNIX domain socket connection.\n\nGeneral parameters:\n  verbose=N: Increase verbose level of "
    "OstrelTcpServer to level N (0..3).\n";

namespace {

// Connection parameters: name=value items; every name counts as unused until read.
class Parameters {
public:
    explicit Parameters(const std::string& text) {
        for (const std::string& item : split(text, ',')) {
            if (item.empty())
                continue;
            const size_t equals = item.find('=');
            const std::string name = trim(item.substr(0, equals));
            if (name.empty())
                throw OstrelErrorExceptionString(
                    E_syntax_error, "Parameter name in parameter assignment must not be empy (got '" + item + "')");
            values_[name] = equals == std::string::npos ? "1" : trim(item.substr(equals + 1));
            unused_.insert(name);
        }
    }
    bool has(const std::string& name) {
        unused_.erase(name);
        return values_.count(name) != 0;
    }
    uint64_t readUint(const std::string& name, uint64_t defaultValue) {
        if (!has(name))
            return defaultValue;
        bool error = false;
        const uint64_t value = parseSize(values_[name], error);
        if (error)
            throw OstrelErrorExceptionString(E_syntax_error, "Parse error in uint value '" + values_[name] +
                                                                 "' of parameter '" + name + "'");
        return value;
    }
    bool readBool(const std::string& name, bool defaultValue) {
        if (!has(name))
            return defaultValue;
        bool error = false;
        const bool value = parseBoolean(values_[name], &error);
        if (error)
            throw OstrelErrorExceptionString(E_syntax_error, "Parse error in bool value '" + values_[name] +
                                                                 "' of parameter '" + name + "'");
        return value;
    }
    std::vector<std::string> unused() const { return {unused_.begin(), unused_.end()}; }

private:
    std::map<std::string, std::string> values_;
    std::set<std::string> unused_;
};

} // namespace

OstrelTcpServer::OstrelTcpServer(OstrelConnectionInterface* connection)
    : connection_(connection), serverSocket_(&logger_, 0), socketSet_(&logger_, 0) {
    setVerbose(static_cast<uint32_t>(getEnvU64("OSTREL_TCP_SERVER_VERBOSE", 0)));
    socketSet_.addSocket(&serverSocket_);
}

OstrelTcpServer::~OstrelTcpServer() { stopServer(); }

void OstrelTcpServer::setVerbose(uint32_t level) {
    verbose_ = level;
    if (level)
        logger_.info("OstrelTcpServer: verbose logging enabled (level %d)\n", static_cast<int>(level));
    serverSocket_.setVerbose(level);
    socketSet_.setVerbose(level);
}

uint64_t OstrelTcpServer::start(const std::string& text) {
    Parameters parameters(text);
    uint64_t result = ~uint64_t(0);
    if (parameters.has("help"))
        throw OstrelErrorExceptionString(E_help_message, kHelpText);
    const uint64_t verbose = parameters.readUint("verbose", 0);
    if (verbose >= verbose_ && verbose != verbose_)
        setVerbose(static_cast<uint32_t>(std::min<uint64_t>(verbose, 0xFFFFFFFF)));
    const bool tcpserver = parameters.has("tcpserver");
    const bool socketfd = parameters.has("socketfd");
    if (tcpserver == socketfd)
        throw OstrelErrorExceptionString(E_not_connected,
                                         "Exactly one out of \"tcpserver\", \"socketfd\" and \"help\" must be "
                                         "specified. Specify \"help\" to get a list of all supported connection types.");
    if (tcpserver) {
        const uint64_t port = parameters.readUint("port", 7100);
        const uint64_t endport = parameters.readUint("endport", port + 63);
        const bool allowRemote = parameters.readBool("allowRemote", false);
        const std::vector<std::string> unused = parameters.unused();
        if (!unused.empty())
            throw OstrelErrorExceptionString(E_not_connected, "Error in connection parameters: Unused parameter(s): " +
                                                                  join(unused, ", "));
        if (port > 65535 || endport > 65535)
            throw OstrelErrorExceptionString(E_data_size_error, "port out of range [0..65535]");
        if (const OstrelErrorCode code =
                startServer(static_cast<uint16_t>(port), static_cast<uint16_t>(endport), allowRemote))
            throw OstrelErrorExceptionString(code, "Error starting TCP server.");
        result = port_;
    } else {
        connectSocketFd(parameters.readUint("socketfd", 0));
    }
    return result;
}

OstrelErrorCode OstrelTcpServer::startServer(uint16_t firstPort, uint16_t lastPort, bool allowRemote) {
    if (serverSocket_.hasHandle())
        stopServer();
    const bool remote = allowRemote || getEnvU64("OSTREL_ALLOW_REMOTE_CONNECTION", 0) != 0;
    if (const OstrelErrorCode code = serverSocket_.create())
        return code;
    OstrelErrorCode code = serverSocket_.bindAndListen(firstPort, lastPort, remote);
    if (code == E_ok && !serverSocket_.setNonBlocking())
        code = E_socket_error;
    if (code != E_ok) {
        serverSocket_.close();
        return code;
    }
    port_ = serverSocket_.port();
    running_ = true;
    if (verbose_ >= 1)
        logger_.info("OstrelTcpServer::startServer(): started on port %d\n", port_);
    eventThread_ = std::make_unique<OstrelEventThread>(this, "TcpServerSock");
    return E_ok;
}

void OstrelTcpServer::connectSocketFd(uint64_t fd) {
    if (verbose_ >= 1)
        logger_.info("OstrelTcpServer::connectSocketFd(socketfd=%llu)\n", static_cast<unsigned long long>(fd));
    if (serverSocket_.hasHandle())
        throw OstrelErrorExceptionString(E_already_connected, "Already connected.");
    // Only a connected stream socket is taken: any other number (0 is standard input) is refused.
    if (fd > 0x7FFFFFFF || serverSocket_.adopt(static_cast<int>(fd)) != E_ok)
        throw OstrelErrorExceptionString(E_socket_error, "Error initializing server on socketfd.");
    serverSocket_.setNonBlocking();
    auto adapter = std::make_unique<OstrelRpcAdapterTcp>(&logger_);
    if (const OstrelErrorCode code =
            adapter->attach(&serverSocket_, &socketSet_, connection_, verbose_, OstrelRpcAdapterTcp::SERVER))
        throw OstrelErrorExceptionString(code, "Error initializing server on socketfd.");
    connections_.push_back(std::move(adapter));
    connectionCount_ = connections_.size();
    socketSet_.stopWaitForEvent();
    eventThread_ = std::make_unique<OstrelEventThread>(this, "TcpServerSock");
}

void OstrelTcpServer::stopServer() {
    if (eventThread_) {
        eventThread_->requestStop();
        while (!eventThread_->finished()) {
            const uint32_t code = connection_->processEvents(false);
            if (code == E_current_thread_does_not_have_a_message_queue)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        eventThread_.reset();
    }
    if (!serverSocket_.hasHandle() && connections_.empty())
        return;
    if (verbose_ >= 1)
        logger_.info("OstrelTcpServer: stopping and disconnecting from all clients\n");
    for (auto& adapter : connections_) {
        if (adapter->socket() && adapter->socket()->isConnected())
            adapter->socket()->close();
        adapter->setState(OstrelRpcAdapterTcp::DISCONNECTED);
        adapter->cancelInFlightRequests();
    }
    connections_.clear();
    connectionCount_ = 0;
    if (serverSocket_.hasHandle())
        serverSocket_.close();
    socketSet_.removeSocket(&serverSocket_);
    for (auto& socket : sockets_)
        socketSet_.removeSocket(socket.get());
    sockets_.clear();
    running_ = false;
    port_ = 0;
}

void OstrelTcpServer::runConnection(OstrelRpcAdapterTcp& adapter) {
    OstrelTcpSocket& socket = *adapter.socket();
    for (int round = 0; round < 3; ++round) {
        if (verbose_ >= 2)
            logger_.info("OstrelRpcAdapterTcp::processEventsServer(): enter (state=%d)\n", adapter.state());
        const int32_t before = adapter.state();
        if (before == OstrelRpcAdapterTcp::AWAITING_HANDSHAKE) {
            socket.sendReceive();
            adapter.tryToEstablishConnectionFromServerSide();
        } else if (before == OstrelRpcAdapterTcp::CONNECTED) {
            const OstrelErrorCode code = socket.sendReceive();
            if (code == E_ok) {
                adapter.handleIncomingMessages();
                if (!socket.isConnected())
                    adapter.setState(OstrelRpcAdapterTcp::DISCONNECTED);
            } else if (code != E_timeout) {
                if (socket.isConnected())
                    socket.close();
                adapter.setState(OstrelRpcAdapterTcp::DISCONNECTED);
            }
        } else {
            adapter.cancelInFlightRequests();
        }
        if (adapter.state() == before || (before == OstrelRpcAdapterTcp::CONNECTED && socket.isConnected()))
            break;
    }
    if (adapter.state() == OstrelRpcAdapterTcp::DISCONNECTED)
        adapter.cancelInFlightRequests();
    if (verbose_ >= 2)
        logger_.info("OstrelRpcAdapterTcp::processEventsServer(): leave (state=%d)\n", adapter.state());
}

void OstrelTcpServer::processEvents() {
    if (verbose_ >= 1)
        logger_.info("OstrelTcpServer::processEvents() enter\n");
    while (running_) {
        std::unique_ptr<OstrelTcpSocket> socket = serverSocket_.accept();
        if (!socket)
            break;
        if (verbose_ >= 1)
            logger_.info("OstrelTcpServer::processEvents(): new incoming connection from %s\n",
                         socket->getPeerAddress().c_str());
        socket->setNonBlocking();
        socketSet_.addSocket(socket.get());
        auto adapter = std::make_unique<OstrelRpcAdapterTcp>(&logger_);
        if (adapter->attach(socket.get(), &socketSet_, connection_, verbose_, OstrelRpcAdapterTcp::SERVER) == E_ok) {
            connections_.push_back(std::move(adapter));
            sockets_.push_back(std::move(socket));
        } else {
            socketSet_.removeSocket(socket.get());
        }
    }
    for (size_t i = 0; i < connections_.size();) {
        OstrelRpcAdapterTcp& adapter = *connections_[i];
        // Each connection has its own catch: one peer's bad input closes that connection only.
        try {
            runConnection(adapter);
        } catch (const std::exception& e) {
            logger_.error("OstrelTcpServer::processEvents(): closing connection after error: %s\n", e.what());
            adapter.disconnect();
            try {
                adapter.cancelInFlightRequests();
            } catch (const std::exception&) {
            }
        }
        OstrelTcpSocket* socket = adapter.socket();
        if (socket->isConnected()) {
            ++i;
            continue;
        }
        if (verbose_ >= 1)
            logger_.info("OstrelTcpServer: removing closed connection (%s)\n", socket->getPeerAddress().c_str());
        socketSet_.removeSocket(socket);
        connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
        if (socket == &serverSocket_) {
            requestShutdown();
        } else {
            sockets_.erase(std::find_if(sockets_.begin(), sockets_.end(),
                                        [socket](const auto& s) { return s.get() == socket; }));
        }
    }
    connectionCount_ = connections_.size();
    if (verbose_ >= 1)
        logger_.info("OstrelTcpServer::processEvents(): leave\n");
}

void OstrelTcpServer::requestShutdown() {
    if (verbose_ >= 1)
        logger_.info("OstrelTcpServer: socketfd mode: Client disconnected: Calling simulation_requestShutdown()\n");
    try {
        OstrelInstance instance(connection_, "framework.OstrelTcpServer", 1);
        OstrelPendingRequest request("simulation_requestShutdown", 1);
        instance.call(request);
    } catch (const std::exception& e) {
        logger_.error("OstrelTcpServer: simulation_requestShutdown() failed: %s\n", e.what());
    }
}

void OstrelTcpServer::waitForEvent() {
    if (verbose_ >= 1)
        logger_.info("OstrelTcpServer::waitForEvent() enter\n");
    socketSet_.waitForEvent(-1);
    if (verbose_ >= 1)
        logger_.info("OstrelTcpServer::waitForEvent() leave\n");
}

void OstrelTcpServer::stopWaitForEvent() {
    if (verbose_ >= 1)
        logger_.info("OstrelTcpServer::stopWaitForEvent()\n");
    socketSet_.stopWaitForEvent();
}

} // namespace ostrel::impl
