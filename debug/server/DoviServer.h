#pragma once
// The request server of one channel name: the broker's or one target's. This one answers every
// call "unknown command" (status 2) with its call type and the request's sequence prefix; the
// calls themselves come with the full server.

#include "debug/server/DoviCallSender.h"
#include "vuruvi/Dovi.h"

#include <cstdint>

namespace vuruvi {

class DoviBroker;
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

class DoviServer : public IRequestServer {
public:
    DoviServer(IResponseReceiver* responseReceiver, ICallSender* callSender)
        : responseReceiver_(responseReceiver), callSender_(callSender) {}

    void handleRequest(ChannelMessage message) override;
    void channelClosed(IChannel*) override {}

    void setTarget(Dovi* target, DoviWrapperHostInterface* wrapper) {
        target_ = target;
        wrapper_ = wrapper;
    }
    void setBroker(DoviBroker* broker) { broker_ = broker; }
    void detachFromTarget() { target_ = nullptr; }
    // Callbacks towards the debuggers: none has registered with this server.
    void killInterface() {}
    void simShutdown() {}
    void appliOutput(uint32_t, uint32_t, uint32_t* actualCount, const char*) {
        if (actualCount)
            *actualCount = 0;
    }

    Dovi* target() const { return target_; }
    DoviWrapperHostInterface* wrapper() const { return wrapper_; }
    ICallSender* callSender() const { return callSender_; }
    DoviBroker* broker() const { return broker_; }

private:
    IResponseReceiver* responseReceiver_;
    ICallSender* callSender_;
    Dovi* target_ = nullptr;
    DoviWrapperHostInterface* wrapper_ = nullptr;
    DoviBroker* broker_ = nullptr;
};

} // namespace vuruvi
