#pragma once
// The base of the host bridge's back ends: a worker thread that talks to the host, and the ring
// and asynchronous signal that carry frames from that thread to the simulation thread.

#include "components/hostbridge/FrameRing.h"
#include "framework/timing/AsyncSignal.h"
#include "platform/glue/ProtocolCatalogue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class HostBridgeComponent;

class VEPBackend {
public:
    VEPBackend(zt::SimulationContext* context, HostBridgeComponent& bridge, VirtualEthernet& eth, uint32_t offload);
    VEPBackend(const VEPBackend&) = delete;
    VEPBackend& operator=(const VEPBackend&) = delete;

    // On the simulation thread; true when the frame was accepted for the host.
    virtual bool sendToHost(const uint8_t* bytes, uint32_t length, uint32_t* sent = nullptr) = 0;
    // One iteration of the worker thread.
    virtual void pollOnce() = 0;
    virtual void prepareStart() {}
    virtual void wakeWorker() {}
    virtual ~VEPBackend();
    // Once, at configure time; false makes the back end unusable.
    virtual bool open() { return true; }
    virtual bool setOffload(uint32_t value) {
        offload_ = value;
        return true;
    }
    virtual uint32_t getState3() { return 0; }
    virtual uint64_t getState4() { return 0; }

    // Every start stops first; both discard the frames not yet delivered.
    void startWorker();
    void stopWorker();
    bool hasWorker() const { return worker_ != nullptr; }
    uint32_t offload() const { return offload_; }

    // Worker thread: false when the frame was dropped (empty, too long or no room).
    bool queueToGuest(const uint8_t* bytes, uint32_t length);
    // Simulation thread: every queued frame to the device's "sendToMaster", or dropped unbound.
    void deliverQueued();

    bool stopRequested() const { return stopRequested_.load(std::memory_order_acquire); }
    // The bridge's instance path below the top and ": ", which starts every back-end message.
    std::string messagePrefix() const;
    void error(const std::string& text);
    void info(const std::string& text);

protected:
    HostBridgeComponent& bridge_;
    uint32_t offload_;

private:
    VirtualEthernet& eth_;
    std::unique_ptr<std::thread> worker_;
    std::atomic<bool> stopRequested_{false};
    FrameRing toGuest_;
    zt::AsyncSignal async_;
};
