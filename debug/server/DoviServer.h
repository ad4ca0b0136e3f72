#pragma once
// The server side of one debug target, or of the broker. It answers the requests of every
// channel bound to its name, and it is the callback object of its target (and the error and
// simulation callback of the simulation it selected): every callback it gets is fanned out to
// the server-side callback objects of the debuggers that registered.

#include "debug/server/DoviCallSender.h"
#include "debug/server/DoviServerCallbacks.h"
#include "vuruvi/CAInterfaceRegistry.h"
#include "vuruvi/Dovi.h"
#include "vuruvi/DoviBroker.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vuruvi {

class DoviServer;

// The per-target hook of a Dovi server object, implemented by the server's host.
class DoviWrapperHostInterface {
public:
    virtual ~DoviWrapperHostInterface() = default;
    virtual void attachServer(DoviServer* server) = 0;
    virtual Dovi* getDovi() = 0;
    virtual DoviReturn_t addRef(uint16_t& count) = 0;
    virtual DoviReturn_t release(uint16_t& count) = 0;
    virtual void released() = 0;
    virtual void setPeerVersion(uint32_t version) = 0;
    virtual DoviReturn_t setApplication(const char* application) = 0;
    virtual void consoleOutput(const char* text) = 0;
    virtual void readConsoleInput(uint32_t stream, uint32_t maximumCount, uint32_t* count, char* buffer) = 0;
};

struct DoviRequest;

class DoviServer : public DoviCallbackObj,
                   public DoviProfilingCallbacks,
                   public DoviErrorCallback,
                   public DoviSimulationCallback,
                   public IRequestServer {
public:
    DoviServer(IResponseReceiver* responseReceiver, ICallSender* callSender);
    ~DoviServer() override;
    DoviServer(const DoviServer&) = delete;
    DoviServer& operator=(const DoviServer&) = delete;

    // Registers on the target with every callback kind and fetches its profiling interface.
    void setTarget(Dovi* target, DoviWrapperHostInterface* wrapper);
    void setBroker(DoviBroker* broker) { broker_ = broker; }
    void detachFromTarget();

    CAInterface* ObtainInterface(const char* ifName, if_rev_t minRev, if_rev_t* actualRev) override;

    void handleRequest(ChannelMessage message) override;
    void channelClosed(IChannel* channel) override;

    // Callbacks of the target, fanned out to the debuggers.
    uint32_t appliOpen(const char* fileName, const char* mode) override;
    void appliInput(uint32_t streamId, uint32_t count, uint32_t* actualCount, char* buffer) override;
    void appliOutput(uint32_t streamId, uint32_t count, uint32_t* actualCount, const char* buffer) override;
    uint32_t appliClose(uint32_t streamId) override;
    void doString(const char* text) override;
    void modeChange(uint32_t newMode, uint32_t breakpointId) override;
    void reset(uint32_t resetLevel) override;
    void cycleTick() override;
    void killInterface() override;
    uint32_t bypass(uint32_t commandLength, const char* command, uint32_t maxResponseLength, char* response) override;
    uint32_t lookupSymbol(uint32_t symbolLength, const char* symbol, uint32_t maxResponseLength,
                          char* response) override;
    void refresh(uint32_t reason) override;
    virtual DoviDisassembler* getTargetDisassembler();
    void profileResourceAccess(const char* resource, uint32_t value) override;
    void profileRegisterHazard(const DoviProfileRegisterHazard_t* hazard) override;
    void Error(uint32_t severity, int32_t errorCode, uint32_t erroneousParameterId, const char* message) override;
    void simMessage(const char* message) override;
    void simShutdown() override;
    void simKilled() override;

    DoviServerCallback* getOrCreateCallback(IChannel* channel, const bool (&flags)[DOVI_CB_Count]);
    DoviServerErrorCallback* addErrorCallback(IChannel* channel, uint64_t objectHandle);
    DoviServerSimulationCallback* addSimulationCallback(IChannel* channel, uint64_t objectHandle, const bool (&flags)[3]);
    // What killInterface does to the debuggers, for a server that goes while its target stays:
    // the server remains registered on the target until it is detached.
    void disconnectDebuggers();
    // A debugger has queued application input: wakes the input wait without the server lock.
    void notifyInput();

    Dovi* target() const { return target_; }
    DoviWrapperHostInterface* wrapper() const { return wrapper_; }
    ICallSender* callSender() const { return callSender_; }
    DoviBroker* broker() const { return broker_; }
    DoviSimulation* simulation() const { return simulation_; }
    bool callbacksAdded() const { return callbacksAdded_; }
    size_t callbackCount();

private:
    friend struct DoviRequest;
    friend struct DoviCalls;

    // The caller holds the server lock.
    DoviServerCallback* findCallback(IChannel* channel);
    void removeChannel(IChannel* channel);
    void killDebuggers();
    void removeSimulationCallbacks(IChannel* channel);
    bool channelHasCallback(IChannel* channel);
    DoviSimulationFactory* factoryFor(uint64_t handle);

    std::vector<std::unique_ptr<DoviServerCallback>> callbacks_;
    std::vector<std::unique_ptr<DoviServerErrorCallback>> errorCallbacks_;
    std::vector<std::unique_ptr<DoviServerSimulationCallback>> simulationCallbacks_;
    std::mutex lock_;
    DoviSimulation* simulation_ = nullptr;
    // Read by requests while a callback may clear it.
    std::atomic<bool> callbacksAdded_{false};
    std::map<IChannel*, std::string> pendingInputNames_;
    Dovi* target_ = nullptr;
    DoviWrapperHostInterface* wrapper_ = nullptr;
    DoviBroker* broker_ = nullptr;
    IResponseReceiver* responseReceiver_;
    DoviProfiling* profiling_ = nullptr;
    ICallSender* callSender_;
    CAInterfaceRegistry interfaceRegistry_{"vuruvi::DoviServer"};

    // The input wait has its own lock, so a notification never waits for the server lock and is
    // never lost between the waiter's check and its wait.
    std::mutex inputLock_;
    std::condition_variable inputCondition_;
    bool inputReady_ = false;
    uint64_t channelRemovals_ = 0;
};

} // namespace vuruvi
