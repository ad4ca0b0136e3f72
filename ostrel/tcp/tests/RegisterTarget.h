#pragma once
// What a register breakpoint needs, without a simulation: an engine at instance 1 whose time
// runs and stops, and a component with two registers whose accesses its register events report.
// The caller creates the engine before any other instance, so that it gets instance id 1.

#include "ostrel/OstrelGlobalInstance.h"
#include "ostrel/OstrelInstanceAddOns.h"
#include "ostrel/OstrelSimulationAddOns.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace ostrel::test_target {

using namespace ostrel::r0main;

class StoppableEngine {
public:
    explicit StoppableEngine(OstrelGlobalInstance& global) : instance_(&global, "framework.SimulationEngine", 0) {
        time_.setRunDelegate([this] { return running_ = true, int32_t(E_ok); });
        time_.setStopDelegate([this] { return running_ = false, int32_t(E_ok); });
        time_.setGetDelegate([this](uint64_t& ticks, uint64_t& tickHz, bool& isRunning) {
            ticks = ticks_;
            tickHz = 1000000;
            isRunning = running_;
            return int32_t(E_ok);
        });
    }
    bool running() const { return running_; }
    // Time goes on only while running.
    void advance() {
        if (running_)
            ++ticks_;
    }
    OstrelInstance& instance() { return instance_; }

private:
    OstrelInstance instance_;
    OstrelInstanceSimulationTime time_{&instance_, instance_.getEventAddOn()};
    std::atomic<bool> running_{true};
    std::atomic<uint64_t> ticks_{0};
};

// Lets one thread at a time into the instances: a request from the server's thread waits until
// the simulation is between two steps, as the engine serves requests on its own thread. The
// simulation holds `step` while it runs a step.
class SimulationLock : public OstrelProxyInterface {
public:
    OstrelErrorCode proxyOstrelMessage(OstrelInterface* target, const uint64_t* words, size_t count) override {
        std::lock_guard<std::recursive_mutex> hold(step);
        return target ? target->ostrelHandleMessage(words, count) : OstrelErrorCode(E_ok);
    }
    uint32_t processQueuedMessages(bool) override { return E_current_thread_does_not_have_a_message_queue; }

    std::recursive_mutex step;
};

// Registers CTRL (rscId 0) and DATA (rscId 1), both read and written through register events.
class RegisterComponent {
public:
    enum : uint64_t { CTRL = 0, DATA = 1 };

    RegisterComponent(OstrelGlobalInstance& global, const std::string& name)
        : instance_(&global, name, OSTREL_REGISTER_THROW) {
        OstrelInstanceAddOns& addOns = instance_.getAddOns();
        // A tool's resource_read and resource_write are debug accesses.
        addOns.setDefaultResourceReadDelegate([this](const ResourceInfo& r, ResourceValue& v) {
            v.data = {read(r.rscId, true)};
            return int32_t(E_ok);
        });
        addOns.setDefaultResourceWriteDelegate([this](const ResourceInfo& r, const ResourceValue& v) {
            if (v.data.empty())
                return int32_t(E_data_size_error);
            write(r.rscId, v.data[0], true);
            return int32_t(E_ok);
        });
        addOns.beginResourceGroup("Registers", "The component's registers.", kNoId);
        addOns.registerReadEvent("REGISTER_READ", &reads_);
        addOns.registerUpdateEvent("REGISTER_UPDATE", &updates_);
        addOns.addRegister("CTRL", 32, "Control.", 0x0);
        addOns.addRegister("DATA", 32, "Data.", 0x4);
        addOns.finalizeReadEvents();
        addOns.finalizeUpdateEvents();
    }

    // An access of the component's bus (debug false) or of a debugger (debug true).
    uint64_t read(uint64_t rscId, bool debug = false) {
        uint64_t value;
        {
            std::lock_guard<std::mutex> lock(lock_);
            value = values_[rscId & 1];
        }
        reads_.reportRead(rscId, value, debug);
        return value;
    }
    void write(uint64_t rscId, uint64_t value, bool debug = false) {
        uint64_t old;
        {
            std::lock_guard<std::mutex> lock(lock_);
            old = values_[rscId & 1];
            values_[rscId & 1] = value & 0xFFFFFFFF;
        }
        updates_.reportUpdate(rscId, old, value & 0xFFFFFFFF, debug);
    }
    OstrelInstance& instance() { return instance_; }

private:
    // The emitters outlive the instance whose streams join them.
    OstrelEventEmitter reads_;
    OstrelEventEmitter updates_;
    OstrelInstance instance_;
    std::mutex lock_;
    uint64_t values_[2] = {};
};

} // namespace ostrel::test_target
