#pragma once
// The hub of Ostrel in the process: the instance registry (ids and names), the channels that
// deliver to instances, and the routing of every message to its addressee through the current
// proxy. It is instance 0, "framework.GlobalInstance"; id 1 is kept for
// "framework.SimulationEngine".

#include "ostrel/OstrelConnectionInterface.h"
#include "ostrel/OstrelInstance.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ostrel::r0main {

class OstrelGlobalInstance : public OstrelInterface, public OstrelConnectionInterface {
public:
    // Hands every message straight to its target on the routing thread.
    class DefaultOstrelProxyInterface : public OstrelProxyInterface {
    public:
        OstrelErrorCode proxyOstrelMessage(OstrelInterface* target, const uint64_t* words, size_t count) override;
        uint32_t processQueuedMessages(bool wait) override;
    };

    OstrelGlobalInstance();
    ~OstrelGlobalInstance() override;
    OstrelGlobalInstance(const OstrelGlobalInstance&) = delete;
    OstrelGlobalInstance& operator=(const OstrelGlobalInstance&) = delete;

    // Routes one message by the instance id in its word 2. A word 0 that is no header, or a
    // header claiming more words than `count`, raises E_u64json_encoding_error. A request to an
    // unknown id is answered with E_unknown_instance_id; other messages to it are dropped.
    OstrelErrorCode ostrelHandleMessage(const uint64_t* words, size_t count) override;

    uint64_t registerOstrelInterface(OstrelInterface* target) override;
    void unregisterOstrelInterface(uint64_t channelId) override;
    uint32_t processEvents(bool wait) override;
    OstrelInterface* getGlobalOstrelInterface() override { return this; }
    void setProxyInterface(OstrelProxyInterface* proxy) override;
    uint64_t registerInstance(std::string& name, uint64_t channelId, bool uniquify) override;
    void unregisterInstance(uint64_t instId) override;
    uint64_t findInstance(const std::string& name) override;

    OstrelProxyInterface* currentProxy() const { return proxy_.load(); }
    OstrelInstance& ownInstance() { return *own_; }

private:
    // Outlives its registration: a message queued for it before the instance went finds the
    // channel closed instead of a deleted target.
    class Channel : public OstrelInterface {
    public:
        explicit Channel(OstrelInterface* target) : target_(target) {}
        OstrelErrorCode ostrelHandleMessage(const uint64_t* words, size_t count) override;
        void close() { target_.store(nullptr); }

    private:
        std::atomic<OstrelInterface*> target_;
    };
    struct Record {
        std::string name;
        uint64_t channelId = ~uint64_t(0);
        Channel* channel = nullptr;
        bool occupied() const { return channel != nullptr; }
    };

    uint64_t assignId(const std::string& name, uint64_t channelId);
    Channel* routeTarget(uint64_t instId);
    void answerUnknownInstance(const uint64_t* words, size_t length);

    DefaultOstrelProxyInterface defaultProxy_;
    std::atomic<OstrelProxyInterface*> proxy_{&defaultProxy_};
    std::mutex registryLock_;
    std::vector<Record> records_;
    std::vector<uint64_t> freeIds_;
    std::map<std::string, uint64_t> names_;
    std::mutex channelLock_;
    std::vector<std::unique_ptr<Channel>> channels_;
    std::vector<uint64_t> freeChannelIds_;
    std::vector<std::unique_ptr<Channel>> closedChannels_;
    std::unique_ptr<OstrelInstance> own_;
};

} // namespace ostrel::r0main
