#include "debug/server/DVRegistry.h"

#include "debug/server/CommLog.h"
#include "debug/server/ConnServer.h"
#include "framework/component/EnvironmentVariables.h"

#include <cstdio>
#include <cstdlib>

namespace vuruvi {

namespace {

DefaultDVRegistry* g_registry = nullptr;
int g_listeningPort = 0;
int g_serverDebugLevel = 0;
// The connection-request server and its record outlive every registry of the process.
std::unique_ptr<ServerProcessInfo> g_processInfo;
std::unique_ptr<DoviConnServer> g_connectionRequests;

constexpr char kBrokerChannel[] = "_BROKER_CHANNEL_";

} // namespace

DVRegistry* getDefaultDVRegistry() {
    if (!g_registry)
        g_registry = new DefaultDVRegistry;
    return g_registry;
}

DVRegistry* currentDVRegistry() { return g_registry; }

void releaseDefaultDVRegistry() {
    delete g_registry;
    g_registry = nullptr;
}

int listeningPort() { return g_listeningPort; }
int serverDebugLevel() { return g_serverDebugLevel; }

void DoviFrontEndCallReceiver::handleRequest(ChannelMessage message) {
    if (!g_registry || !g_registry->serving())
        return;
    if (DoviHostInterface* host = g_registry->getHostInterface())
        host->dispatchRequest(message, receiver_);
}

void DoviFrontEndCallReceiver::channelClosed(IChannel* channel) { receiver_->channelClosed(channel); }

DefaultDVRegistry::DefaultDVRegistry() {
    releaseSemaphore_.create(nullptr, true, 0, 10);
    std::string level;
    if (QZEnvironmentVariables::try_get_env("DVSERVER_DEBUG", level))
        g_serverDebugLevel = static_cast<int>(std::strtol(level.c_str(), nullptr, 0));
    if (g_serverDebugLevel)
        std::fputs("DoviServer: TCP-only-version p0\n", stdout);
}

DefaultDVRegistry::~DefaultDVRegistry() {
    // A registry torn down without shutdown must not leave the receiver thread serving it.
    if (connServer_)
        shutdown();
    releaseSemaphore_.close();
}

void DefaultDVRegistry::addTarget(const std::string& instanceName, DoviWrapperHostInterface* wrapper,
                                  const std::string& targetName) {
    targets_[instanceName] = wrapper;
    targetNames_[instanceName] = targetName;
}

size_t DefaultDVRegistry::removeTarget(const std::string& instanceName) {
    targetNames_.erase(instanceName);
    return targets_.erase(instanceName);
}

Dovi* DefaultDVRegistry::getTarget(const std::string& instanceName) {
    auto found = targets_.find(instanceName);
    return found != targets_.end() && found->second ? found->second->getDovi() : nullptr;
}

std::string DefaultDVRegistry::getTargetName(const std::string& instanceName) {
    auto found = targetNames_.find(instanceName);
    return found != targetNames_.end() ? found->second : std::string();
}

int DefaultDVRegistry::startServer(const char* listenAddress, int firstPort, int lastPort) {
    g_processInfo = std::make_unique<ServerProcessInfo>();
    g_connectionRequests = std::make_unique<DoviConnServer>(g_processInfo.get());
    DoviConnServer::setProcessInstance(g_connectionRequests.get());
    codec_ = std::make_unique<DoviWireCodec>(DoviWireCodec::kVersion2_0);
    int timeout = 5000;
    dovicomm::getEnvInt("SERVER", "DOVI_TIMEOUT", timeout, 5000);
    callTimeoutMs_ = timeout;
    callSender_ = std::make_unique<DoviCallSender>(timeout, codec_.get(), 0x20008);
    callReceiver_ = std::make_unique<DoviCallReceiver>();
    frontEndReceiver_ = std::make_unique<DoviFrontEndCallReceiver>(callReceiver_.get());
    connectionCallback_ =
        std::make_unique<DoviConnectionCB>(codec_.get(), callSender_.get(), frontEndReceiver_.get(), true);
    connServer_ = ConnServer::getInstance();
    connServer_->initialize(listenAddress, firstPort, lastPort, connectionCallback_.get());
    serving_ = true;
    if (broker_) {
        brokerServer_ = std::make_unique<DoviServer>(callReceiver_.get(), callSender_.get());
        connServer_->registerServer(kBrokerChannel, brokerServer_.get());
        brokerServer_->setBroker(broker_);
    }
    createTargetServers();
    if (!connServer_->start())
        return -1;
    g_listeningPort = connServer_->getListenPort();
    int printPort = 0;
    if (dovicomm::getEnvInt("SERVER", "DOVI_PRINT_PORT", printPort, 0) || g_serverDebugLevel) {
        std::fflush(stdout);
        std::printf("Dovi server started listening to port %d\n", g_listeningPort);
        std::fflush(stdout);
    }
    return g_listeningPort;
}

void DefaultDVRegistry::createTargetServers() {
    for (const auto& [instanceName, wrapper] : targets_) {
        const std::string targetName = getTargetName(instanceName);
        targetServers_.push_back(std::make_unique<DoviServer>(callReceiver_.get(), callSender_.get()));
        DoviServer* server = targetServers_.back().get();
        wrapper->attachServer(server);
        server->setTarget(wrapper->getDovi(), wrapper);
        wrappers_.push_back(wrapper);
        if (connServer_)
            connServer_->registerServer(instanceName, server);
        if (DoviConnServer* requests = DoviConnServer::processInstance())
            requests->process().addTargetEntry({targetName, instanceName, "6666"});
    }
}

void DefaultDVRegistry::shutdown() {
    serving_ = false;
    if (connServer_)
        connServer_->stop();
    brokerServer_.reset();
    for (auto& server : targetServers_) {
        server->detachFromTarget();
        server.reset();
    }
    targetServers_.clear();
    wrappers_.clear();
    if (connServer_) {
        ConnServer::destroyInstance();
        connServer_ = nullptr;
    }
    codec_.reset();
    callSender_.reset();
    callReceiver_.reset();
    frontEndReceiver_.reset();
    connectionCallback_.reset();
}

void DefaultDVRegistry::acceptConnections() {
    if (connServer_)
        connServer_->enableAccept();
}

int DefaultDVRegistry::waitForRelease() { return releaseSemaphore_.acquire(-1, 1); }

bool DefaultDVRegistry::releaseServer() {
    killInterfaces(nullptr);
    serving_ = false;
    if (connServer_)
        connServer_->disableAccept();
    return releaseSemaphore_.release(1);
}

void DefaultDVRegistry::killInterfaces(DoviServer* except) {
    for (auto& server : targetServers_)
        if (server.get() != except)
            server->disconnectDebuggers();
}

void DefaultDVRegistry::simulationShutdown() {
    if (brokerServer_)
        brokerServer_->simShutdown();
}

void DefaultDVRegistry::detachTargets() {
    for (auto& server : targetServers_)
        server->detachFromTarget();
}

void DefaultDVRegistry::consoleOutput(const std::string& text, DoviServer* server) {
    if (!server) {
        for (auto& each : targetServers_) {
            uint32_t taken = 0;
            each->appliOutput(1, static_cast<uint32_t>(text.size()), &taken, text.c_str());
        }
        return;
    }
    size_t index = 0;
    while (index < targetServers_.size() && targetServers_[index].get() != server)
        ++index;
    if (index == targetServers_.size()) {
        std::fputs("DoviServer: wrapper not found\n", stdout);
        index = 0;
    }
    if (index < wrappers_.size())
        wrappers_[index]->consoleOutput(text.c_str());
}

} // namespace vuruvi
