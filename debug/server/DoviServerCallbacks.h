#pragma once
// Server-side stand-ins for a debugger's callback objects. A debugger cannot hand the simulation
// an object across the network, so each of these is bound to the debugger's channel and turns
// every callback it gets into a callback message (kind 1); those that return something wait for
// the debugger's reply (kind 2) through the call sender.

#include "debug/server/Channel.h"
#include "debug/server/DoviWireCodec.h"
#include "vuruvi/Dovi.h"
#include "vuruvi/DoviBroker.h"

#include <array>
#include <functional>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vuruvi {

// What every channel-bound object holds: where its messages go.
class CallbackBinding {
public:
    CallbackBinding(IChannel* channel, ICallSender* sender) : channel_(channel), sender_(sender) {}
    IChannel* channel() const { return channel_; }
    // The channel's version now (2.0 until it announces one): the payload's encoding.
    uint32_t version() const;

    // A message: kind 1, the call type, then what payload writes.
    void sendOneWay(uint32_t callType, const std::function<void(WireWriter&, const DoviWireCodec&)>& payload) const;
    // The same, waiting for the reply; the reply's fields after its header, or nothing when no
    // reply came in time.
    std::optional<std::vector<uint8_t>> sendAndWait(uint32_t callType,
                                                    const std::function<void(WireWriter&, const DoviWireCodec&)>& payload) const;

private:
    WireWriter message(uint32_t callType, const std::function<void(WireWriter&, const DoviWireCodec&)>& payload) const;
    IChannel* channel_;
    ICallSender* sender_;
};

class DoviServerCallback : public DoviCallbackObj, public DoviProfilingCallbacks {
public:
    DoviServerCallback(IChannel* channel, ICallSender* sender, const bool (&flags)[DOVI_CB_Count]);

    CAInterface* ObtainInterface(const char*, if_rev_t, if_rev_t*) override { return nullptr; }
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
    void profileResourceAccess(const char* resource, uint32_t value) override;
    void profileRegisterHazard(const DoviProfileRegisterHazard_t* hazard) override;

    IChannel* channel() const { return binding_.channel(); }
    uint32_t peerVersion() const { return peerVersion_; }
    bool enabled(uint32_t kind) const { return kind < DOVI_CB_Count && flags_[kind]; }
    void setFlag(uint32_t kind, bool on) { flags_[kind] = on; }
    const std::string& debuggerName() const { return debuggerName_; }
    void setDebuggerName(const std::string& name) { debuggerName_ = name; }

private:
    // One row per callback kind: whether this debugger gets it at all.
    bool sends(uint32_t callType) const;

    CallbackBinding binding_;
    uint32_t peerVersion_;
    std::array<bool, DOVI_CB_Count> flags_{};
    std::string debuggerName_;
};

class DoviServerErrorCallback : public DoviErrorCallback {
public:
    DoviServerErrorCallback(IChannel* channel, ICallSender* sender, uint64_t objectHandle)
        : binding_(channel, sender), objectHandle_(objectHandle) {}
    CAInterface* ObtainInterface(const char*, if_rev_t, if_rev_t*) override { return nullptr; }
    void Error(uint32_t severity, int32_t errorCode, uint32_t erroneousParameterId, const char* message) override;
    IChannel* channel() const { return binding_.channel(); }

private:
    CallbackBinding binding_;
    uint64_t objectHandle_;
};

class DoviServerSimulationCallback : public DoviSimulationCallback {
public:
    DoviServerSimulationCallback(IChannel* channel, ICallSender* sender, uint64_t objectHandle, const bool (&flags)[3])
        : binding_(channel, sender), objectHandle_(objectHandle), flags_{flags[0], flags[1], flags[2]} {}
    CAInterface* ObtainInterface(const char*, if_rev_t, if_rev_t*) override { return nullptr; }
    void simMessage(const char* message) override;
    void simShutdown() override;
    void simKilled() override;
    IChannel* channel() const { return binding_.channel(); }

private:
    void send(int index, uint32_t callType, const char* message);
    CallbackBinding binding_;
    uint64_t objectHandle_;
    bool flags_[3];
};

// Collects what a disassembler delivers during one request.
class DoviServerDisassemblerCB : public DoviDisassemblerCB {
public:
    CAInterface* ObtainInterface(const char*, if_rev_t, if_rev_t*) override { return nullptr; }
    void ReceiveModeName(uint32_t mode, const char* modeName) override;
    void ReceiveSourceReference(const DoviAddr_t& addr, const char* sourceFile, uint32_t sourceLine) override;
    void ReceiveDisassembly(const DoviAddr_t& addr, const char* opcodes, const char* disassembly) override;

    struct Line {
        DoviAddr_t addr;
        std::string opcodes;
        std::string disassembly;
    };
    int32_t calls = 0;
    std::vector<std::pair<uint32_t, std::string>> modes;
    DoviAddr_t sourceAddr;
    std::string sourceFile;
    uint32_t sourceLine = 0;
    std::vector<Line> lines;
};

} // namespace vuruvi
