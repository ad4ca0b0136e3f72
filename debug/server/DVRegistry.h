#pragma once
// The process-wide hub of the Dovi debug server. Its host fills it with the broker, a host hook
// and one entry per debug target, then starts the server: the whole stack is built in a fixed
// order, one request server per channel name ("_BROKER_CHANNEL_" and every target's instance
// name), and torn down in a fixed order.

#include "debug/server/DoviCallSender.h"
#include "debug/server/DoviConnServer.h"
#include "debug/server/DoviServer.h"
#include "debug/server/Semaphore.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vuruvi {

class ConnServer;
class DoviBroker;
class DoviCallReceiver;
struct DoviTargetInfo_t;

// How the registry lets its host take part.
class DoviHostInterface {
public:
    virtual void simulationSelected() = 0;
    virtual void shutdownRequested(bool shutdown) = 0;
    // Every debugger request; the host hands it to the call receiver.
    virtual void dispatchRequest(ChannelMessage request, DoviCallReceiver* receiver) = 0;
    virtual void getTargetInfo(const ServerTargetEntry& entry, DoviTargetInfo_t* info) = 0;
    virtual ~DoviHostInterface() = default;
};

// Hands every request to the host; refuses them once the server is being released, so the
// receiver thread never starts a target call that the releasing thread would have to wait for.
class DoviFrontEndCallReceiver : public IRequestServer {
public:
    explicit DoviFrontEndCallReceiver(DoviCallReceiver* receiver) : receiver_(receiver) {}
    void handleRequest(ChannelMessage message) override;
    void channelClosed(IChannel* channel) override;

private:
    DoviCallReceiver* receiver_;
};

class DVRegistry {
public:
    virtual ~DVRegistry() = default;
    virtual void setBroker(DoviBroker* broker) = 0;
    virtual DoviBroker* getBroker() = 0;
    virtual void addTarget(const std::string& instanceName, DoviWrapperHostInterface* wrapper,
                           const std::string& targetName) = 0;
    virtual size_t removeTarget(const std::string& instanceName) = 0;
    virtual Dovi* getTarget(const std::string& instanceName) = 0;
    virtual std::string getTargetName(const std::string& instanceName) = 0;
    virtual void createTargetServers() = 0;
    // The bound port, or -1.
    virtual int startServer(const char* listenAddress, int firstPort, int lastPort) = 0;
    virtual void shutdown() = 0;
    virtual void acceptConnections() = 0;
    virtual int waitForRelease() = 0;
    virtual bool releaseServer() = 0;
    virtual void killInterfaces(DoviServer* except) = 0;
    virtual void simulationShutdown() = 0;
    virtual void detachTargets() = 0;
    virtual void setHostInterface(DoviHostInterface* host) = 0;
    virtual DoviHostInterface* getHostInterface() = 0;
    virtual const std::vector<DoviWrapperHostInterface*>& getTargetWrappers() = 0;
    virtual void consoleOutput(const std::string& text, DoviServer* server) = 0;
};

class DefaultDVRegistry : public DVRegistry {
public:
    DefaultDVRegistry();
    ~DefaultDVRegistry() override;

    void setBroker(DoviBroker* broker) override { broker_ = broker; }
    DoviBroker* getBroker() override { return broker_; }
    void addTarget(const std::string& instanceName, DoviWrapperHostInterface* wrapper,
                   const std::string& targetName) override;
    size_t removeTarget(const std::string& instanceName) override;
    Dovi* getTarget(const std::string& instanceName) override;
    std::string getTargetName(const std::string& instanceName) override;
    void createTargetServers() override;
    int startServer(const char* listenAddress, int firstPort, int lastPort) override;
    void shutdown() override;
    void acceptConnections() override;
    int waitForRelease() override;
    bool releaseServer() override;
    void killInterfaces(DoviServer* except) override;
    void simulationShutdown() override;
    void detachTargets() override;
    void setHostInterface(DoviHostInterface* host) override { hostInterface_ = host; }
    DoviHostInterface* getHostInterface() override { return hostInterface_; }
    const std::vector<DoviWrapperHostInterface*>& getTargetWrappers() override { return wrappers_; }
    void consoleOutput(const std::string& text, DoviServer* server) override;

    // Whether requests are still served (until releaseServer).
    bool serving() const { return serving_; }
    // The server objects, for tests: the broker's (or null) and the targets', in name order.
    DoviServer* brokerServer() const { return brokerServer_.get(); }
    size_t targetServerCount() const { return targetServers_.size(); }
    int32_t callTimeoutMs() const { return callTimeoutMs_; }

private:
    DoviBroker* broker_ = nullptr;
    std::unique_ptr<DoviServer> brokerServer_;
    std::map<std::string, DoviWrapperHostInterface*> targets_;
    std::map<std::string, std::string> targetNames_;
    std::vector<DoviWrapperHostInterface*> wrappers_;
    std::vector<std::unique_ptr<DoviServer>> targetServers_;
    DoviHostInterface* hostInterface_ = nullptr;
    std::unique_ptr<DoviWireCodec> codec_;
    std::unique_ptr<DoviCallSender> callSender_;
    std::unique_ptr<DoviCallReceiver> callReceiver_;
    std::unique_ptr<DoviFrontEndCallReceiver> frontEndReceiver_;
    std::unique_ptr<DoviConnectionCB> connectionCallback_;
    ConnServer* connServer_ = nullptr;
    Semaphore releaseSemaphore_;
    std::atomic<bool> serving_{true};
    int32_t callTimeoutMs_ = 0;
};

DVRegistry* getDefaultDVRegistry();
void releaseDefaultDVRegistry();
// The process's registry, or null while none exists (never creates one).
DVRegistry* currentDVRegistry();
// The port of the running server; 0 until one started.
int listeningPort();
int serverDebugLevel();

} // namespace vuruvi
