#pragma once
// The hub of Ostrel in the process: the instance registry (ids and names), the channels that
// deliver to instances, and the routing of every message to its addressee through the current
// proxy. It is instance 0, "framework.GlobalInstance"; id 1 is kept for
// "framework.SimulationEngine".
//
// Locks: the registry lock guards ids and names and is never held while waiting, sending or
// routing; routing reads the table of targets under its own short lock; the channel lock guards
// the channels. None is taken while another is held, except the route lock inside the registry lock.

#include "ostrel/OstrelConnectionInterface.h"
#include "ostrel/OstrelEventStream.h"
#include "ostrel/OstrelInstance.h"
#include "ostrel/OstrelLogger.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ostrel::r0main {

// A channel served by a plain function of a plug-in: a non-zero result is thrown as that code.
class OstrelCChannel : public OstrelInterface {
public:
    using Handler = int32_t (*)(void* context, const uint64_t* words);
    OstrelCChannel(Handler handler, void* context) : handler_(handler), context_(context) {}
    OstrelErrorCode ostrelHandleMessage(const uint64_t* words, size_t count) override;

private:
    Handler handler_;
    void* context_;
};

class OstrelGlobalInstance;

// What a transport library (the TCP server) keeps on a global instance: it installs its functions
// on instance 0 and is dropped first when the global instance goes.
class OstrelGlobalExtension {
public:
    virtual ~OstrelGlobalExtension();
};
using OstrelGlobalInstaller = std::unique_ptr<OstrelGlobalExtension> (*)(OstrelGlobalInstance& global);

class OstrelGlobalInstance : public OstrelInterface, public OstrelConnectionInterface {
public:
    // Run by every global instance made afterwards. Without one, the transport functions of
    // instance 0 answer E_not_implemented.
    static void setInstaller(OstrelGlobalInstaller installer);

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
    // The registry core, also behind instanceRegistry_registerInstance: E_index_out_of_range for a
    // channel that does not exist, E_instance_already_registered for a taken name without uniquify.
    uint64_t registerInstance(std::string& name, uint64_t channelId, bool uniquify) override;
    void unregisterInstance(uint64_t instId) override;
    uint64_t findInstance(const std::string& name) override;

    // One OSTREL_LOG_MESSAGE event on every enabled stream, with time 0. A message logged while
    // one is being sent (by a client's callback, say) is dropped.
    void emitLogMessage(const std::string& message, const std::string& severity);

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
        uint64_t channelId = kNoId;
        std::string pluginPath;
        bool occupied() const { return channelId != kNoId; }
    };

    Channel* channel(uint64_t channelId);
    // With the registry lock held.
    uint64_t assignId(const std::string& name, uint64_t channelId, Channel* target);
    // Frees the record and sends the "removed" events; the name it had, or false when the id was
    // free. With `mayWait` false nothing waits for an answer (time 0, callbacks as notifications):
    // a channel may go while no thread serves the proxy's queue.
    bool releaseId(uint64_t instId, std::string& name, bool mayWait = true);
    // Simulation time from the engine's instance; 0 without one.
    uint64_t currentTime();
    // With the event lock held.
    bool registryListenerBesides(uint64_t instId);
    void addGlobalEventSources();
    Channel* routeTarget(uint64_t instId);
    void answerUnknownInstance(const uint64_t* words, size_t length);
    void registerRegistryFunctions();
    void registerInstanceFunction(OstrelU64JsonRequestReader& request);
    void unregisterInstanceFunction(OstrelU64JsonRequestReader& request);
    void getListFunction(OstrelU64JsonRequestReader& request);
    void getInstanceInfoByInstIdFunction(OstrelU64JsonRequestReader& request);
    void getInstanceInfoByNameFunction(OstrelU64JsonRequestReader& request);
    void setStateAllFunction(OstrelU64JsonRequestReader& request);
    void getStateAllFunction(OstrelU64JsonRequestReader& request);
    // The ids of the registered instances, ascending.
    std::vector<uint64_t> occupiedIds();
    void pluginLoadFunction(OstrelU64JsonRequestReader& request);
    // Opens the library, runs its entry point and keeps it loaded; throws on every failure.
    void loadPlugin(const std::string& path);

    // A loaded plug-in library; the channels it made live as long as it does.
    struct Plugin {
        OstrelGlobalInstance* owner = nullptr;
        std::string path;
        void* library = nullptr;
        std::vector<std::unique_ptr<OstrelCChannel>> channels;
        ~Plugin();
    };
    friend struct PluginConnection;
    // Sends the finished response to `target` itself, bypassing routing and the proxy.
    void answerDirectly(OstrelU64JsonRequestReader& request, OstrelInterface* target);

    OstrelLogger logger_{"OstrelGI"};
    uint32_t logMessages_ = 0;
    DefaultOstrelProxyInterface defaultProxy_;
    std::atomic<OstrelProxyInterface*> proxy_{&defaultProxy_};
    std::mutex registryLock_;
    std::vector<Record> records_;
    std::vector<uint64_t> freeIds_;
    std::map<std::string, uint64_t> names_;
    std::mutex routeLock_;
    std::vector<Channel*> routes_;
    std::mutex channelLock_;
    std::vector<std::unique_ptr<Channel>> channels_;
    std::vector<uint64_t> freeChannelIds_;
    std::vector<std::unique_ptr<Channel>> closedChannels_;
    // The path of the plug-in that made a channel, taken by the first instance registered on it.
    // Taken inside the registry lock.
    std::mutex channelOwnersLock_;
    std::map<uint64_t, std::string> channelOwners_;
    std::mutex pluginLock_;
    std::map<std::string, std::unique_ptr<Plugin>> plugins_;
    // The streams of the four global sources. Registration and unregistration may run on any
    // thread; the lock keeps the sets whole meanwhile. Recursive: a client's callback may enable
    // or disable a stream on the emitting thread.
    std::recursive_mutex eventLock_;
    OstrelEventStreamSet registrySet_;
    OstrelEventStreamSet shutdownEnterSet_;
    OstrelEventStreamSet shutdownLeaveSet_;
    OstrelEventStreamSet logSet_;
    bool emittingLog_ = false;
    std::unique_ptr<OstrelInstance> own_;
    std::unique_ptr<OstrelGlobalExtension> extension_;
};

} // namespace ostrel::r0main
