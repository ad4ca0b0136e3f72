#pragma once
// One participant of the Ostrel system: an instance id and a name in the global instance's
// registry, a function decoder for its own functions, properties, outgoing calls that wait for
// their answers (throwing or not), in-process object interfaces, event callbacks and its add-ons.

#include "ostrel/OstrelConnectionInterface.h"
#include "ostrel/OstrelFunctionDecoder.h"
#include "ostrel/OstrelLogger.h"
#include "ostrel/OstrelRecords.h"
#include "ostrel/OstrelRequestSender.h"
#include "ostrel/OstrelValue.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <unistd.h>

namespace ostrel::r0main {

class OstrelInstanceAddOns;
class OstrelInstanceEvent;

// Registration flags: bit 0 lets the registry make the name unique, bit 1 makes a failure throw
// and the throwing caller the default.
enum : uint64_t { OSTREL_REGISTER_UNIQUIFY = 1, OSTREL_REGISTER_THROW = 2 };

// What eventStream_create asks for.
struct EventStreamRequest {
    uint64_t evSrcId = kNoId;
    uint64_t ecInstId = kNoId;
    const std::vector<std::string>* fields = nullptr;
    std::string ecFunc;
    bool counter = false;
    uint64_t startVal = 0;
    const EventCounterMode* counterMode = nullptr;
    bool disable = false;
    bool syncEc = false;
    const std::map<std::string, OstrelValue>* options = nullptr;
    uint64_t minEsId = 0;
    bool isProxy = false;
};

// Calls of other instances' functions through one request sender. With `throwOnError` an error
// answer throws OstrelErrorExceptionRequest; without, its code is returned and its text kept as
// the sender's last error text.
class OstrelFunctionCaller {
public:
    OstrelFunctionCaller(OstrelRequestSender* sender, bool throwOnError) : sender_(sender), throwOnError_(throwOnError) {}

    // Any request; the answer stays in it.
    int32_t call(OstrelPendingRequest& request);

    int32_t instanceRegistry_registerInstance(const std::string& instName, uint64_t channelId, bool uniquify,
                                              InstanceInfo& result);
    int32_t instanceRegistry_unregisterInstance(uint64_t aInstId);
    int32_t instanceRegistry_getList(const std::string& prefix, bool getProperties, std::vector<InstanceInfo>& result);
    int32_t instance_getProperties(uint64_t target, std::map<std::string, OstrelValue>& result);
    int32_t instance_getFunctionInfo(uint64_t target, const std::string& prefix, OstrelValue& result);
    int32_t instance_ping(uint64_t target, const OstrelValue* payload, OstrelValue& result);
    // Numbers of all ones are left out of the request.
    int32_t instance_ping2(uint64_t target, PingResult& result, const OstrelValue* payload, uint64_t recursive,
                           uint64_t nCalls, uint64_t seqNr);

    int32_t simulationTime_get(uint64_t target, SimulationTimeObject& result);
    int32_t event_getEventSource(uint64_t target, const std::string& name, EventSourceInfo& result);
    // Members other than evSrcId and ecInstId are sent only when they say something.
    int32_t eventStream_create(uint64_t target, const EventStreamRequest& stream, uint64_t& esId);
    int32_t eventStream_destroy(uint64_t target, uint64_t esId);
    // Every function of `target` whose name begins with `prefix` (all with an empty one); entries
    // already in `result` are replaced. A description that is no FunctionInfo keeps its text only.
    int32_t getFunctionInfo(uint64_t target, std::map<std::string, FunctionInfo>& result, const std::string& prefix);
    int32_t eventStreamEnable(uint64_t target, uint64_t esId);
    int32_t eventStreamDisable(uint64_t target, uint64_t esId);
    // The action's esId is sent unless it is all ones.
    int32_t eventStreamAction(uint64_t target, uint64_t esId, const std::string& action, uint64_t actionEsId);
    int32_t simulationTime_stop(uint64_t target);

    bool throwsOnError() const { return throwOnError_; }
    const std::string& lastErrorText() const { return sender_->lastErrorText(); }

private:
    // One client operation: the request's members after "instId", then the result's reader.
    template <class WriteArgs, class ReadResult>
    int32_t invoke(const char* method, uint64_t target, WriteArgs writeArgs, ReadResult readResult);

    OstrelRequestSender* sender_;
    bool throwOnError_;
};

// The handler of an ec_ function: (esId, fields, time, sInstId, syncEc, error text) -> status.
using EventCallbackDelegate = std::function<int32_t(uint64_t esId, const std::map<std::string, OstrelValue>& fields,
                                                    uint64_t time, uint64_t sInstId, bool syncEc,
                                                    std::string& errorText)>;
using RegistryChangedCallback = EventCallbackDelegate;

class OstrelInstance {
public:
    // Registers under the name when there is a connection and the name is not empty.
    OstrelInstance(OstrelConnectionInterface* connection, const std::string& name, uint64_t flags);
    // Leaves through its own channel only: the registry drops whatever is still registered on it.
    ~OstrelInstance();
    OstrelInstance(const OstrelInstance&) = delete;
    OstrelInstance& operator=(const OstrelInstance&) = delete;

    void setConnectionInterface(OstrelConnectionInterface* connection);
    OstrelConnectionInterface* getConnectionInterface() const { return connection_; }
    OstrelErrorCode registerInstance(const std::string& name, uint64_t flags);
    bool isRegistered() const { return registered_; }
    uint64_t getInstId() const { return instId_; }
    const std::string& getName() const { return name_; }
    uint64_t getChannelId() const { return channelId_; }
    // The global instance names its embedded instance 0 itself.
    void setIdentity(uint64_t instId, const std::string& name, uint64_t channelId);

    OstrelFunctionDecoder& getDecoder() { return decoder_; }
    OstrelLogger& getLogger() { return logger_; }

    OstrelFunctionCaller& throwingCaller() { return throwingCaller_; }
    OstrelFunctionCaller& nonThrowingCaller() { return nonThrowingCaller_; }
    OstrelFunctionCaller& defaultCaller() { return *defaultCaller_; }
    void setDefaultCaller(OstrelFunctionCaller& caller) { defaultCaller_ = &caller; }

    void setProperty(const std::string& name, const OstrelValue& value) { properties_[name] = value; }
    void setProperty(const std::string& name, const std::string& value) { setProperty(name, OstrelValue::string(value)); }
    void setProperty(const std::string& name, uint64_t value) { setProperty(name, OstrelValue::numberU64(value)); }
    const std::map<std::string, OstrelValue>& properties() const { return properties_; }

    OstrelInstanceAddOns& getAddOns();
    void setEventAddOn(OstrelInstanceEvent* addOn) { eventAddOn_ = addOn; }
    OstrelInstanceEvent* getEventAddOn() const { return eventAddOn_; }

    // Sends the request from this instance and, unless it is a notification, waits for the
    // answer. Returns the answer's code (never throws for an error answer).
    int32_t call(OstrelPendingRequest& request) { return nonThrowingCaller_.call(request); }
    // Hands a finished message (a deferred response, say) to the global instance.
    void sendMessage(const std::vector<uint64_t>& words);

    // An ec_ function of this instance, answered by `delegate`.
    void registerEventCallback(EventCallbackDelegate delegate, const std::string& name, const std::string& oneLine,
                               const char* className = "OstrelInstance");
    // Called for every OSTREL_INSTANCE_REGISTRY_CHANGED event that reaches this instance; the first
    // call creates the instance's stream on that event (its errors are thrown, the callback stays).
    void addRegistryChangedCallback(RegistryChangedCallback callback);
    // From a list of the registry kept by this instance; refilled once when the id is not in it.
    // Throws E_unknown_instance_id for an id the registry does not know either.
    const InstanceInfo& getInstanceInfo(uint64_t instId);
    // Publishes `object` to clients in this process as instance_getCppInterface<name>.
    template <class T>
    void addCppInterface(const std::string& name, T* object, const std::string& description);

    // Run state as reported by OSTREL_SIMULATION_TIME_EVENT.
    bool isRunning();

    // Set once a Dovi adapter serves this instance, or by a component that serves Ostrel itself.
    bool adapterAttached = false;

private:
    void registerOwnFunctions();
    void addCppInterfacePointer(const std::string& name, const std::string& description,
                                const CppInterfacePointer& pointer);
    void answerCppInterface(OstrelU64JsonRequestReader& request);
    void ping(OstrelU64JsonRequestReader& request);
    void ping2(OstrelU64JsonRequestReader& request);
    void dispatchEventCallback(OstrelU64JsonRequestReader& request);
    int32_t registryChanged(uint64_t esId, const std::map<std::string, OstrelValue>& fields, uint64_t time,
                            uint64_t sInstId, bool syncEc, std::string& errorText);
    void refillInstanceList();
    // The instance's own stream on a global event, created once; its id is kept in `esId`.
    void createGlobalEventStream(const char* source, const char* ecFunc, uint64_t& esId);

    OstrelLogger logger_;
    OstrelFunctionDecoder decoder_;
    OstrelRequestSender sender_;
    OstrelFunctionCaller throwingCaller_{&sender_, true};
    OstrelFunctionCaller nonThrowingCaller_{&sender_, false};
    OstrelFunctionCaller* defaultCaller_ = &throwingCaller_;
    OstrelConnectionInterface* connection_ = nullptr;
    OstrelInterface* sendInterface_ = nullptr;
    uint64_t instId_ = kNoId;
    std::string name_;
    bool registered_ = false;
    uint64_t channelId_ = kNoId;
    std::map<std::string, OstrelValue> properties_;
    std::map<std::string, EventCallbackDelegate> eventCallbacks_;
    std::map<std::string, CppInterfacePointer> cppInterfaces_;
    std::unique_ptr<OstrelInstanceAddOns> addOns_;
    OstrelInstanceEvent* eventAddOn_ = nullptr;
    std::mutex runStateLock_;
    std::condition_variable runStateChanged_;
    bool running_ = false;
    bool seenRunning_ = false;
    bool seenStopped_ = false;
    std::vector<RegistryChangedCallback> registryChangedCallbacks_;
    uint64_t shutdownLeaveEsId_ = kNoId;
    uint64_t registryChangedEsId_ = kNoId;
    std::mutex instanceListLock_;
    std::vector<InstanceInfo> instanceList_;
    std::vector<uint64_t> instanceIndex_;
};

template <class T>
void OstrelInstance::addCppInterface(const std::string& name, T* object, const std::string& description) {
    if (!object)
        return;
    CppInterfacePointer pointer;
    pointer.pointer = reinterpret_cast<uint64_t>(object);
    pointer.typeidName = typeid(T).name();
    pointer.typeidHashCode = typeid(T).hash_code();
    pointer.size = sizeof(T);
    pointer.pid = static_cast<uint64_t>(::getpid());
    addCppInterfacePointer(name, description, pointer);
}

} // namespace ostrel::r0main
