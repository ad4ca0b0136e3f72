#pragma once
// One participant of the Ostrel system: an instance id and a name in the global instance's
// registry, a function decoder for its own functions, properties, outgoing calls that wait for
// their answers, and its add-ons.

#include "ostrel/OstrelConnectionInterface.h"
#include "ostrel/OstrelFunctionDecoder.h"
#include "ostrel/OstrelValue.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace ostrel::r0main {

class OstrelInstanceAddOns;
class OstrelInstanceEvent;

// Registration flags: bit 0 lets the registry make the name unique, bit 1 makes a failure throw.
enum : uint64_t { OSTREL_REGISTER_UNIQUIFY = 1, OSTREL_REGISTER_THROW = 2 };

class OstrelInstance {
public:
    // Registers under the name when there is a connection and the name is not empty.
    OstrelInstance(OstrelConnectionInterface* connection, const std::string& name, uint64_t flags);
    ~OstrelInstance();
    OstrelInstance(const OstrelInstance&) = delete;
    OstrelInstance& operator=(const OstrelInstance&) = delete;

    void setConnectionInterface(OstrelConnectionInterface* connection);
    OstrelConnectionInterface* getConnectionInterface() const { return connection_; }
    OstrelErrorCode registerInstance(const std::string& name, uint64_t flags);
    bool isRegistered() const { return registered_; }
    uint64_t getInstId() const { return instId_; }
    const std::string& getName() const { return name_; }
    // The global instance names its embedded instance 0 itself.
    void setIdentity(uint64_t instId, const std::string& name, uint64_t channelId);

    OstrelFunctionDecoder& getDecoder() { return decoder_; }

    void setProperty(const std::string& name, const OstrelValue& value) { properties_[name] = value; }
    void setProperty(const std::string& name, const std::string& value) { setProperty(name, OstrelValue::string(value)); }
    void setProperty(const std::string& name, uint64_t value) { setProperty(name, OstrelValue::numberU64(value)); }
    const std::map<std::string, OstrelValue>& properties() const { return properties_; }

    OstrelInstanceAddOns& getAddOns();
    void setEventAddOn(OstrelInstanceEvent* addOn) { eventAddOn_ = addOn; }
    OstrelInstanceEvent* getEventAddOn() const { return eventAddOn_; }

    // Sends the request from this instance and, unless it is a notification, waits for the
    // answer: a thread with a message queue keeps working it off meanwhile, any other thread
    // sleeps until the answer is there. Returns the answer's code.
    int32_t call(OstrelPendingRequest& request);
    // Hands a finished message (a deferred response, say) to the global instance.
    void sendMessage(const std::vector<uint64_t>& words);

private:
    // Receives the answers to this instance's requests and wakes their callers.
    class PendingRequestSet : public OstrelInterface {
    public:
        OstrelErrorCode ostrelHandleMessage(const uint64_t* words, size_t count) override;
        void add(OstrelPendingRequest* request);
        void remove(OstrelPendingRequest* request);
        // False once the answer is there.
        bool waitFor(OstrelPendingRequest* request, bool sleep);

    private:
        std::mutex lock_;
        std::condition_variable answered_;
        std::map<uint64_t, OstrelPendingRequest*> pending_;
    };

    void registerOwnFunctions();

    OstrelFunctionDecoder decoder_;
    PendingRequestSet pending_;
    OstrelConnectionInterface* connection_ = nullptr;
    OstrelInterface* sendInterface_ = nullptr;
    uint64_t instId_ = ~uint64_t(0);
    std::string name_;
    bool registered_ = false;
    uint64_t channelId_ = ~uint64_t(0);
    std::mutex counterLock_;
    uint32_t requestCounter_ = 0;
    std::map<std::string, OstrelValue> properties_;
    std::unique_ptr<OstrelInstanceAddOns> addOns_;
    OstrelInstanceEvent* eventAddOn_ = nullptr;
};

} // namespace ostrel::r0main
