#include "ostrel/tcp/OstrelTcpFunctions.h"

#include "ostrel/OstrelFunctionDecoder.h"
#include "ostrel/OstrelGlobalInstance.h"
#include "ostrel/tcp/OstrelServiceClient.h"
#include "ostrel/tcp/OstrelTcpServer.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace ostrel::impl {

using namespace r0main;

namespace {

const OstrelU64JsonKey kConnectionSpec = makeU64JsonKey("connectionSpec");
const OstrelU64JsonKey kMinPort = makeU64JsonKey("minPort");
const OstrelU64JsonKey kMaxPort = makeU64JsonKey("maxPort");
const OstrelU64JsonKey kPort = makeU64JsonKey("port");
const OstrelU64JsonKey kHostname = makeU64JsonKey("hostname");

const char kConnectInfo[] = R"({
  "description": "Connects to a local or remote Ostrel service server.",
  "args": {
    "instId": {"description": "Opaque number uniquely identifying the target instance (0, the global instance).", "type": "NumberU64"},
    "hostname": {"description": "Hostname of OstrelService to connect to.", "type": "String"},
    "port": {"description": "Port of OstrelService to connect to.", "type": "NumberU64"}
  },
  "errors": ["E_already_connected", "E_unknown_hostname", "E_socket_error", "E_not_compatible", "E_connection_refused", "E_timeout"],
  "retval": {"description": "Function does not return a value.", "type": "Null"}
})";

const char kDisconnectInfo[] = R"({
  "description": "Disconnects from an already connected Ostrel service server.",
  "args": {
    "instId": {"description": "Opaque number uniquely identifying the target instance (0, the global instance).", "type": "NumberU64"},
    "hostname": {"description": "Hostname of the service to disconnect from.", "type": "String"},
    "port": {"description": "Port of the service to disconnect from.", "type": "NumberU64"}
  },
  "errors": ["E_socket_error", "E_not_connected"],
  "retval": {"description": "Function does not return a value.", "type": "Null"}
})";

// A port that does not fit 16 bits is refused instead of being cut to its low bits.
uint16_t readPort(OstrelU64JsonRequestReader& request) {
    const uint64_t port = readArgument<uint64_t>(request, kPort);
    if (port >= 65536)
        throw OstrelErrorExceptionString(E_data_size_error, "Port is too large");
    return static_cast<uint16_t>(port);
}

const char kStartInfo[] = R"({
  "description": "Start the Ostrel server. This can be either a TCP server (by specifying connectionSpec=tcpserver) or the server is directly connected to a UNIX domain socket (by specifying connectionSpec=socketfd=N).",
  "args": {
    "instId": {"description": "Opaque number uniquely identifying the target instance (0, the global instance).", "type": "NumberU64"},
    "connectionSpec": {"description": "Kind of server and its parameters: 'tcpserver[,port=PORT][,endport=ENDPORT][,allowRemote]' starts a TCP server on the first free port of PORT..ENDPORT (PORT defaults to 7100, ENDPORT to PORT + 63) accepting local connections only unless allowRemote is given; 'socketfd=FD' serves the established connection on socket descriptor FD; 'verbose=N' raises the server's verbosity to N (0..3).", "type": "String"}
  },
  "errors": ["E_server_already_running", "E_data_size_error"],
  "retval": {"description": "Parameters of the started server. TCP port number that the TCP server is listening on.", "type": "TcpServerStartResult"}
})";

const char kStopInfo[] = R"({
  "description": "Stops the running Ostrel server. Any instances connected using TCP are automatically unregistered in the process.",
  "args": {
    "instId": {"description": "Opaque number uniquely identifying the target instance (0, the global instance).", "type": "NumberU64"}
  },
  "errors": ["E_server_not_running"],
  "retval": {"description": "Function has no return value.", "type": "Null"}
})";

const char kGetPortInfo[] = R"({
  "description": "Gets the TCP port number that the Ostrel server is listening on.",
  "args": {
    "instId": {"description": "Opaque number uniquely identifying the target instance (0, the global instance).", "type": "NumberU64"}
  },
  "errors": ["E_server_not_running"],
  "retval": {"description": "TCP port number that the server is listening on.", "type": "NumberU64"}
})";

std::atomic<OstrelGlobalInstance*> latest{nullptr};

class TcpExtension : public OstrelGlobalExtension {
public:
    explicit TcpExtension(OstrelGlobalInstance& global) : global_(global) {
        OstrelFunctionDecoder& decoder = global.ownInstance().getDecoder();
        const struct {
            const char* name;
            void (TcpExtension::*handler)(OstrelU64JsonRequestReader&);
            const char* info;
        } rows[] = {
            {"tcpServer_start", &TcpExtension::start, kStartInfo},
            {"tcpServer_stop", &TcpExtension::stop, kStopInfo},
            {"tcpServer_getPort", &TcpExtension::getPort, kGetPortInfo},
            {"service_connect", &TcpExtension::connect, kConnectInfo},
            {"service_disconnect", &TcpExtension::disconnect, kDisconnectInfo},
        };
        for (const auto& row : rows) {
            decoder.unregisterFunction(row.name);
            decoder.registerFunction(
                row.name, [this, handler = row.handler](OstrelU64JsonRequestReader& r) { (this->*handler)(r); },
                row.info, "OstrelGlobalInstance");
        }
        latest.store(&global);
    }
    ~TcpExtension() override {
        OstrelGlobalInstance* self = &global_;
        latest.compare_exchange_strong(self, nullptr);
        joinRetiring();
        server_.reset();
        client_.reset();
    }

private:
    void joinRetiring() {
        if (retiring_.joinable())
            retiring_.join();
    }

    void start(OstrelU64JsonRequestReader& request) {
        if (server_)
            throw OstrelErrorExceptionString(E_server_already_running,
                                             "Failed to start Ostrel server. Ostrel server is already running");
        std::string connection;
        const bool portRange = request.params().hasMember("maxPort");
        if (portRange) {
            const uint64_t maxPort = readArgument<uint64_t>(request, kMaxPort);
            const uint64_t minPort = readArgument<uint64_t>(request, kMinPort);
            connection = "tcpserver,port=" + std::to_string(minPort) + ",endport=" + std::to_string(maxPort);
        } else {
            connection = readArgument<std::string>(request, kConnectionSpec);
        }
        joinRetiring();
        server_ = std::make_unique<OstrelTcpServer>(&global_);
        uint64_t port;
        try {
            port = server_->start(connection);
        } catch (...) {
            server_.reset();
            throw;
        }
        if (portRange) {
            request.beginResult().writeNumberU64(port);
            return;
        }
        OstrelU64JsonObjectWriter result = request.beginResult().openObject();
        if (port != ~uint64_t(0))
            result.writeMember(kPort, port);
        result.close();
    }

    void stop(OstrelU64JsonRequestReader& request) {
        if (!server_)
            throw OstrelErrorExceptionString(E_server_not_running,
                                             "Cannot stop Ostrel server. Ostrel server is not running");
        if (server_->onEventThread()) {
            // A remote tool asked through this very server: the event thread cannot join itself, so
            // the answer goes out first and another thread stops the server after this pass.
            joinRetiring();
            retiring_ = std::thread([server = std::shared_ptr<OstrelTcpServer>(std::move(server_))] {});
        } else {
            server_.reset();
        }
        request.setNullResult();
    }

    void getPort(OstrelU64JsonRequestReader& request) {
        if (!server_)
            throw OstrelErrorExceptionString(E_server_not_running,
                                             "Failed to get server port. Ostrel server is not running");
        request.beginResult().writeNumberU64(server_->port());
    }

    void connect(OstrelU64JsonRequestReader& request) {
        OstrelServiceClient& client = serviceClient();
        const std::string host = readArgument<std::string>(request, kHostname);
        const uint16_t port = readPort(request);
        std::string message;
        OstrelErrorCode code;
        try {
            code = client.connectService(host, port, 1000, message);
        } catch (const OstrelErrorException&) {
            throw;
        } catch (...) {
            throw OstrelErrorExceptionString(E_internal_error, "Error connecting to OstrelService");
        }
        if (code != E_ok)
            throw OstrelErrorExceptionString(code, "Failed to connect to OstrelService");
        request.setNullResult();
    }

    void disconnect(OstrelU64JsonRequestReader& request) {
        const std::string host = readArgument<std::string>(request, kHostname);
        const uint16_t port = readPort(request);
        std::lock_guard<std::mutex> lock(clientLock_);
        if (!client_)
            throw OstrelErrorExceptionString(E_internal_error,
                                             "Cannot disconnect Ostrel Client.Ostrel client not created");
        if (const OstrelErrorCode code = client_->disconnectService(host, port))
            throw OstrelErrorExceptionString(code, "Failed to disconnect from OstrelService.");
        request.setNullResult();
    }

    OstrelServiceClient& serviceClient() {
        std::lock_guard<std::mutex> lock(clientLock_);
        if (!client_)
            client_ = std::make_unique<OstrelServiceClient>(&global_);
        return *client_;
    }

    OstrelGlobalInstance& global_;
    std::mutex clientLock_;
    std::unique_ptr<OstrelServiceClient> client_;
    std::unique_ptr<OstrelTcpServer> server_;
    std::thread retiring_;
};

std::unique_ptr<OstrelGlobalExtension> install(OstrelGlobalInstance& global) {
    return std::make_unique<TcpExtension>(global);
}

} // namespace

OstrelGlobalInstance* latestOstrelTcpGlobalInstance() { return latest.load(); }

void installOstrelTcp() { OstrelGlobalInstance::setInstaller(&install); }

} // namespace ostrel::impl
